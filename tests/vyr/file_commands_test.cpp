// SPDX-License-Identifier: MIT
// The file commands of the program list window: what each event changes, the extension
// rule, lossless open and save, the failures and what they leave, and closing.
#include <sys/resource.h>

#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <csignal>

#include "lang.h"
#include "message_texts.h"
#include "shell_fixture.h"

namespace {

// Lets writes grow no file beyond a few bytes while it lives, as a full disk would.
class TFileSizeLimit {
 public:
  // Lowers only the soft limit, keeping the hard one, so the destructor can raise it back without
  // privilege. The return values of getrlimit and setrlimit are not checked.
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // By default SIGXFSZ ends the process when a write passes the limit. While it is ignored, such
    // a write fails with an error instead, which is what lets the program report the failure and
    // the test go on.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores the limit before the handler, so no write can pass the lowered limit while SIGXFSZ is
  // back at its previous handling.
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  // The limits the process had before, put back whole by the destructor.
  rlimit old_{};
  // Whatever SIGXFSZ handling was in place before, put back as it was.
  void (*previousHandler_)(int);
};

}  // namespace

// Each case gets a fresh TSession from init and drives the program list window through its menu
// actions. Dialog replies are queued in s->desktop.answers before the command that asks.
class TFileCommandsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TSession> s;

  // Checks the state the file commands change. Both picture dialogs take the one expected name,
  // since every step here moves them together.
  void CheckState(bool changed, const QString& programFile, const QString& box, const QString& saveAs,
                  const QString& pictures) {
    QCOMPARE(s->M().ProgramChanged, changed);
    QCOMPARE(s->M().ProgramFileName, programFile);
    QCOMPARE(s->M().Edit1->text(), box);
    QCOMPARE(s->M().SaveDialog1.FileName, saveAs);
    QCOMPARE(s->M().SaveDialog2.FileName, pictures);
    QCOMPARE(s->M().SaveDialog3.FileName, pictures);
  }
  // Queues the reply for the next file dialog. std::nullopt plays a cancelled dialog.
  void Answer(const std::optional<QString>& answer) { s->desktop.answers.push_back(answer); }
  // An empty text when no message has been shown, so a case can compare without first checking the
  // count.
  QString LastMessage() const { return s->desktop.messages.empty() ? QString() : s->desktop.messages.back().text; }

 private slots:
  void init() { s = std::make_unique<TSession>(); }
  // A dialog shown with no queued answer sets unexpectedQuestion. Checking it here catches that in
  // every case before the session is dropped.
  void cleanup() {
    QVERIFY(!s->desktop.unexpectedQuestion);
    s.reset();
  }

  void dialogsHaveTheirFiltersAndInitialNames() {
    QCOMPARE(s->M().OpenDialog1.Filter, QString("グラフィック記述言語 (*.vyr)"));
    QCOMPARE(s->M().OpenDialog1.FileName, QString("*.vyr"));
    QCOMPARE(s->M().SaveDialog1.Filter, QString("グラフィック描画言語 (noname.vyr)"));
    QCOMPARE(s->M().SaveDialog2.Filter, QString("JPGファイル (*.jpg)"));
    QCOMPARE(s->M().SaveDialog3.Filter, QString("BMPファイル (*.bmp)"));
    QCOMPARE(s->M().OpenDialog1.mode, TFileDialogMode::fdOpen);
    QCOMPARE(s->M().SaveDialog1.mode, TFileDialogMode::fdSave);
  }

  // One sequence of events: start, type, open, overwrite save, type, save as, BMP export, then
  // open again. After each step the flag and the names are checked.
  void eventTable() {
    CheckState(false, "noname.vyr", "noname", "noname", "noname");

    s->Type("LINE 1 1 2 2 1\n");
    CheckState(true, "noname.vyr", "noname", "noname", "noname");

    const QString house = s->Path("my.house.vyr");
    WriteBytes(house, "REM\r\n");
    Answer(house);
    s->M().N1->trigger();
    // The first open dialog starts from the initial "*.vyr", not from the noname program.
    QCOMPARE(s->desktop.questions.back().fileName, QString("*.vyr"));
    QCOMPARE(s->desktop.questions.back().filter, s->M().OpenDialog1.Filter);
    CheckState(false, house, house, "my.house", "my.house");
    QCOMPARE(s->MemoText(), QString("REM\n"));
    QCOMPARE(s->M().OpenDialog1.FileName, house);

    // Overwrite save gives the save-as dialog the full path, while the picture dialogs keep the
    // bare "my.house".
    s->M().Save2->trigger();
    CheckState(false, house, house, house, "my.house");
    QCOMPARE(LastMessage(), QString("上書き保存をしました"));
    QCOMPARE(s->desktop.messages.back().icon, QMessageBox::NoIcon);

    s->Type("END\n");
    CheckState(true, house, house, house, "my.house");

    const QString boat = s->Path("boat.vyr");
    Answer(s->Path("boat"));
    s->M().Save1->trigger();
    // The save-as dialog starts from the current program file, and ".vyr" is added to the bare
    // "boat".
    QCOMPARE(s->desktop.questions.back().fileName, house);
    CheckState(false, boat, boat, boat, "boat");
    QCOMPARE(ReadBytes(boat), std::string("END\r\n"));
    // Still one message: save as shows none, only the earlier overwrite save did.
    QCOMPARE(s->desktop.messages.size(), std::size_t{1});

    Answer(s->Path("pic"));
    // The BMP export records the chosen name with ".bmp" in SaveDialog3 only. The JPG dialog, the
    // program file and the changed flag stay as they were.
    s->M().BMP->trigger();
    QCOMPARE(s->desktop.questions.back().fileName, QString("boat"));
    QCOMPARE(s->M().SaveDialog3.FileName, s->Path("pic.bmp"));
    QCOMPARE(s->M().SaveDialog2.FileName, QString("boat"));
    QCOMPARE(s->M().ProgramChanged, false);
    QCOMPARE(s->M().ProgramFileName, boat);

    // The open dialog keeps the last name chosen in it, whatever else was saved since.
    Answer(std::nullopt);
    s->M().N1->trigger();
    QCOMPARE(s->desktop.questions.back().fileName, house);
  }

  // Even with no file opened, overwrite save writes the start-up listing. Its two lines are
  // written with CRLF ends into noname.vyr in the session's folder.
  void overwriteSaveAtStartUpWritesTheDefaultListing() {
    s->M().Save2->trigger();
    QCOMPARE(ReadBytes(s->Path("noname.vyr")), std::string("REM\r\nEND\r\n"));
    QCOMPARE(LastMessage(), QString("上書き保存をしました"));
    CheckState(false, "noname.vyr", "noname", "noname.vyr", "noname");
  }

  // The rule adds ".vyr" unless the name already ends in ".vyr" exactly. "house.VYR" gets a second
  // extension because the check keeps case, "ab" is shorter than the extension yet still gets it,
  // and in "my.house" only the last part counts.
  void saveAsAppliesTheExtensionRule_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("bare") << "house"
                          << "house.vyr";
    QTest::newRow("with extension") << "house.vyr"
                                    << "house.vyr";
    QTest::newRow("capitals") << "house.VYR"
                              << "house.VYR.vyr";
    QTest::newRow("short") << "ab"
                           << "ab.vyr";
    QTest::newRow("dotted") << "my.house"
                            << "my.house.vyr";
  }
  void saveAsAppliesTheExtensionRule() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    Answer(s->Path(chosen));
    s->M().Save1->trigger();
    QCOMPARE(ReadBytes(s->Path(written)), std::string("REM\r\nEND\r\n"));
    QCOMPARE(s->M().SaveDialog1.FileName, s->Path(written));
    // The folder holds only the written file, so nothing else was created.
    QCOMPARE(QDir(s->Path("")).entryList(QDir::Files), QStringList{written});
  }

  // Cancelling both the open and the save-as dialog leaves the typed list, the changed flag and
  // the names, and writes no file.
  void cancelledDialogsChangeNothing() {
    s->Type("X");
    Answer(std::nullopt);
    s->M().N1->trigger();
    Answer(std::nullopt);
    s->M().Save1->trigger();
    CheckState(true, "noname.vyr", "noname", "noname", "noname");
    QCOMPARE(s->MemoText(), QString("X"));
    QVERIFY(QDir(s->Path("")).entryList(QDir::Files).isEmpty());
  }

  // CRLF, LF and a lone CR all become list line breaks, and saving writes CRLF. A zero byte ends
  // the text read, so "AB\0CD\r\n" gives "AB". The lead-trail pair becomes one character, and the
  // following LF is still a line end.
  void openTakesEveryLineEnd_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QByteArray>("saved");
    QTest::newRow("crlf") << QByteArray("A\r\nB\r\n") << "A\nB\n" << QByteArray("A\r\nB\r\n");
    QTest::newRow("lf") << QByteArray("A\nB\n") << "A\nB\n" << QByteArray("A\r\nB\r\n");
    QTest::newRow("cr") << QByteArray("A\rB") << "A\nB" << QByteArray("A\r\nB");
    QTest::newRow("zero byte") << QByteArray("AB\0CD\r\n", 7) << "AB" << QByteArray("AB");
    QTest::newRow("trail byte like lf") << QByteArray("\x83\x5c\x0a") << "ソ\n" << QByteArray("\x83\x5c\r\n");
    QTest::newRow("empty") << QByteArray() << "" << QByteArray();
  }
  void openTakesEveryLineEnd() {
    QFETCH(QByteArray, file);
    QFETCH(QString, list);
    QFETCH(QByteArray, saved);
    const QString path = s->Path("in.vyr");
    WriteBytes(path, file.toStdString());
    Answer(path);
    s->M().N1->trigger();
    QCOMPARE(s->MemoText(), list);
    s->M().Save2->trigger();
    QCOMPARE(QByteArray::fromStdString(ReadBytes(path)), saved);
  }

  // Each row is opened, then written back by overwrite save and by save as into copy.vyr, and both
  // files must match the bytes read.
  void openAndSaveKeepEveryByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << QByteArray("REM\r\nLINE 1 2 3 4 5\r\nEND");
    QTest::newRow("double-byte") << QByteArray("TEXT 1 20 0 \x82\xa0\x88\x9f\x83\x5c\r\n");
    QTest::newRow("half-width kana") << QByteArray("\xb1\xb2\xb3\r\n");
    QTest::newRow("not code page 932") << QByteArray("\x80\xa0\xfd\xfe\xff\r\n\x85\x40\xeb\x40\r\n");
    QTest::newRow("lead byte at the end") << QByteArray("A\x82");
    QTest::newRow("lead byte before a break") << QByteArray("A\x82\r\nB");
    QTest::newRow("nec and ibm duplicates") << QByteArray("\x87\x90\xfa\x54\xed\x40\xee\xef\r\n");
    QTest::newRow("controls") << QByteArray("\x01\x09\x1b\x7f\r\n");
  }
  void openAndSaveKeepEveryByte() {
    QFETCH(QByteArray, bytes);
    const QString path = s->Path("same.vyr");
    WriteBytes(path, bytes.toStdString());
    Answer(path);
    s->M().N1->trigger();
    s->M().Save2->trigger();
    QCOMPARE(QByteArray::fromStdString(ReadBytes(path)), bytes);
    Answer(s->Path("copy"));
    s->M().Save1->trigger();
    QCOMPARE(QByteArray::fromStdString(ReadBytes(s->Path("copy.vyr"))), bytes);
  }

  // Every double-byte character of the code page, one line for each lead byte: the list shows
  // each as its character, and saving writes back each code as it was read.
  void openAndSaveKeepEveryDoubleByteCharacter() {
    std::string file;
    int characters = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!vyr::IsLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        const std::string code = {static_cast<char>(lead), static_cast<char>(trail)};
        std::size_t pos = 0;
        vyr::DecodeCp932Char(code, pos);
        if (pos != 2) continue;
        file += code;
        ++characters;
      }
      file += "\r\n";
    }
    QCOMPARE(characters, 9604);
    const QString path = s->Path("every.vyr");
    WriteBytes(path, file);
    Answer(path);
    s->M().N1->trigger();
    // Form marks are stripped before comparing with the direct conversion of the file, CRLF turned
    // into LF.
    const QString shown = vyr::WithoutFormMarks(s->MemoText().toStdString()).c_str();
    QCOMPARE(shown, QString::fromStdString(vyr::Cp932ToUtf8(file)).replace("\r\n", "\n"));
    // No shown character lies in the 256 code points from kRawByteBase, so each pair appeared as a
    // character.
    for (const QChar c : shown) QVERIFY(c.unicode() < vyr::kRawByteBase || c.unicode() > vyr::kRawByteBase + 0xFF);
    s->M().Save2->trigger();
    QCOMPARE(QByteArray::fromStdString(ReadBytes(path)), QByteArray::fromStdString(file));
  }

  void openingAFileThatCannotBeReadChangesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "missing.vyr";
    QTest::newRow("a folder") << "folder.vyr";
    QTest::newRow("below a file") << "plain.vyr/x.vyr";
  }
  // Each path fails in a different way: it does not exist, it is a folder, or it lies below a
  // plain file. Each shows the Critical cannot-open message and keeps the typed list and names.
  // Yet the open dialog still remembers the chosen path.
  void openingAFileThatCannotBeReadChangesNothing() {
    QFETCH(QString, name);
    QDir(s->Path("")).mkdir("folder.vyr");
    WriteBytes(s->Path("plain.vyr"), "REM\r\n");
    const QString path = s->Path(name);
    s->Type("A");
    Answer(path);
    s->M().N1->trigger();
    QCOMPARE(LastMessage(), Shown(vyr::testing::CannotOpenText(path.toStdString())));
    QCOMPARE(s->desktop.messages.back().icon, QMessageBox::Critical);
    CheckState(true, "noname.vyr", "noname", "noname", "noname");
    QCOMPARE(s->MemoText(), QString("A"));
    QCOMPARE(s->M().OpenDialog1.FileName, path);
  }

  // A file one byte over kListCapacity is refused with the list's limit message. The list stays at
  // the start-up listing and is not marked changed.
  void openingAFileTooLargeForTheListChangesNothing() {
    const QString path = s->Path("large.vyr");
    WriteBytes(path, std::string(static_cast<std::size_t>(kListCapacity) + 1, 'A'));
    Answer(path);
    s->M().N1->trigger();
    QCOMPARE(LastMessage(), QString("文字列の大きさが メモ の制限を越えました."));
    CheckState(false, "noname.vyr", "noname", "noname", "noname");
    QCOMPARE(s->MemoText(), QString("REM\nEND\n"));
  }

  void saveAsWhereNoFileCanBeCreatedIsReported_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("missing folder") << "no such folder/x";
    QTest::newRow("below a file") << "plain.vyr/x";
    QTest::newRow("onto a folder") << "folder";
  }
  // ".vyr" is added before the file is made, so the message names chosen+".vyr". In the "folder"
  // row that is the existing folder. The save-as dialog keeps the attempted name while the program
  // file stays noname.vyr, and neither existing entry is touched.
  void saveAsWhereNoFileCanBeCreatedIsReported() {
    QFETCH(QString, name);
    QDir(s->Path("")).mkdir("folder.vyr");
    WriteBytes(s->Path("plain.vyr"), "REM\r\n");
    s->Type("A");
    const QString chosen = s->Path(name);
    Answer(chosen);
    s->M().Save1->trigger();
    QCOMPARE(LastMessage(), Shown(vyr::testing::CannotCreateText((chosen + ".vyr").toStdString())));
    CheckState(true, "noname.vyr", "noname", chosen + ".vyr", "noname");
    QCOMPARE(ReadBytes(s->Path("plain.vyr")), std::string("REM\r\n"));
    QVERIFY(QFileInfo(s->Path("folder.vyr")).isDir());
  }

  void overwriteOfAReadOnlyFileIsRefused() {
    const QString path = s->Path("locked.vyr");
    WriteBytes(path, "OLD\r\n");
    Answer(path);
    s->M().N1->trigger();
    // Made read-only only after opening, so the open itself succeeds and only the later overwrite
    // save meets the permission bits.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    s->Type("NEW\n");
    s->M().Save2->trigger();
    QCOMPARE(LastMessage(), Shown(vyr::testing::CannotCreateText(path.toStdString())));
    // One message only: the refusal, with no success message after it.
    QCOMPARE(s->desktop.messages.size(), std::size_t{1});
    QCOMPARE(ReadBytes(path), std::string("OLD\r\n"));
    QVERIFY(s->M().ProgramChanged);
  }

  // 4000 typed characters against a 1000-byte limit make the write fail part way. The file keeps
  // its old bytes, and no other file, hidden ones included, is left in the folder.
  void aWriteThatFailsPartWayKeepsTheOldFile() {
    const QString path = s->Path("kept.vyr");
    WriteBytes(path, "OLD\r\n");
    Answer(path);
    s->M().N1->trigger();
    s->Type(QString(4000, 'A'));
    {
      const TFileSizeLimit limit(1000);
      s->M().Save2->trigger();
    }
    QCOMPARE(LastMessage(), Shown(vyr::testing::kWriteErrorText));
    QCOMPARE(s->desktop.messages.size(), std::size_t{1});
    QCOMPARE(ReadBytes(path), std::string("OLD\r\n"));
    QCOMPARE(QDir(s->Path("")).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.vyr"});
    QVERIFY(s->M().ProgramChanged);
  }

  void closing_data() {
    QTest::addColumn<QString>("before");
    // A closing that should ask queues one reply; case 3 names a file in a folder that does not
    // exist.
    QTest::addColumn<int>("answer");  // 0 none expected, 1 cancel, 2 a good name, 3 a name that cannot be created
    QTest::addColumn<bool>("ends");
    QTest::newRow("unchanged") << "" << 0 << true;
    QTest::newRow("typed, cancelled") << "type" << 1 << true;
    QTest::newRow("typed, saved") << "type" << 2 << true;
    // Only a save that fails while closing keeps the window open; every other row ends.
    QTest::newRow("typed, save fails") << "type" << 3 << false;
    QTest::newRow("opened") << "open" << 0 << true;
    QTest::newRow("saved as") << "save as" << 0 << true;
    // After the run command, closing asks once even though nothing was typed.
    QTest::newRow("run") << "run" << 1 << true;
    QTest::newRow("exit command") << "exit" << 1 << true;
  }
  void closing() {
    QFETCH(QString, before);
    QFETCH(int, answer);
    QFETCH(bool, ends);
    if (before == "type" || before == "exit") s->Type("X");
    if (before == "open") {
      s->Type("X");
      WriteBytes(s->Path("a.vyr"), "A");
      Answer(s->Path("a.vyr"));
      s->M().N1->trigger();
    }
    if (before == "save as") {
      s->Type("X");
      Answer(s->Path("b"));
      s->M().Save1->trigger();
    }
    if (before == "run") s->M().N4->trigger();
    const std::size_t asked = s->desktop.questions.size();
    if (answer == 1) Answer(std::nullopt);
    if (answer == 2) Answer(s->Path("closing"));
    if (answer == 3) Answer(s->Path("missing/closing"));

    // The exit command is judged by whether the window was hidden, since triggering an action
    // returns nothing. The other rows use close()'s result.
    bool closed = false;
    if (before == "exit") {
      s->M().N2->trigger();
      closed = !s->M().isVisible();
    } else {
      closed = s->M().close();
    }
    QCOMPARE(closed, ends);
    // Exactly one dialog when a reply was queued, none otherwise.
    QCOMPARE(s->desktop.questions.size() - asked, std::size_t{answer == 0 ? 0u : 1u});
    // The saved file holds just "X", since the typed text had no line end.
    if (answer == 2) QCOMPARE(ReadBytes(s->Path("closing.vyr")), std::string("X"));
    if (answer == 3) {
      QVERIFY(s->M().ProgramChanged);
      QVERIFY(LastMessage().endsWith("を作成できません."));
    }
  }
};

#include "file_commands_test.moc"
// Returns a new test object; the caller owns it.
QObject* MakeFileCommandsTest() { return new TFileCommandsTest; }

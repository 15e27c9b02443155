// SPDX-License-Identifier: MIT
// Starting vyr from the desktop: the command line (read before any display is needed), the
// program file it opens as the open command does, and where the help command finds its page.
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <sstream>

#include "command_line.h"
#include "help_page.h"
#include "shell_fixture.h"

namespace {

struct TParsed {
  TCommandLine line;
  std::string out;
  std::string err;
};

TParsed Parse(const QStringList& arguments) {
  std::vector<std::string> words{"vyr"};
  for (const QString& a : arguments) words.push_back(a.toStdString());
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  std::ostringstream out;
  std::ostringstream err;
  TParsed p{ParseCommandLine(static_cast<int>(words.size()), argv.data(), out, err), "", ""};
  p.out = out.str();
  p.err = err.str();
  return p;
}

}  // namespace

class TCommandLineTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TSession> s;

 private slots:
  void cleanup() { s.reset(); }

  void parsing_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");  // -1: the program starts
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("out");  // what standard output begins with
    QTest::newRow("nothing") << QStringList{} << -1 << ""
                             << "";
    QTest::newRow("one file") << QStringList{"house.vyr"} << -1 << "house.vyr"
                              << "";
    QTest::newRow("a file named -") << QStringList{"-"} << -1 << "-"
                                    << "";
    QTest::newRow("a file after --") << QStringList{"--", "--help"} << -1 << "--help"
                                     << "";
    QTest::newRow("toolkit options") << QStringList{"-platform", "offscreen", "a.vyr", "--style", "Fusion", "-reverse"}
                                     << -1 << "a.vyr"
                                     << "";
    QTest::newRow("help") << QStringList{"--help"} << 0 << ""
                          << "usage: vyr [FILE]\n";
    QTest::newRow("help after a file") << QStringList{"a.vyr", "--help"} << 0 << ""
                                       << "usage: vyr [FILE]\n";
    QTest::newRow("version") << QStringList{"--version"} << 0 << ""
                             << "vyr " VYR_VERSION "\n";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                    << "";
    QTest::newRow("unknown short option") << QStringList{"-x", "a.vyr"} << 2 << ""
                                          << "";
    QTest::newRow("two files") << QStringList{"a.vyr", "b.vyr"} << 2 << ""
                               << "";
    QTest::newRow("two files around --") << QStringList{"a.vyr", "--", "b.vyr"} << 2 << ""
                                         << "";
    QTest::newRow("toolkit option without its value") << QStringList{"-platform"} << 2 << ""
                                                      << "";
  }

  void parsing() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, file);
    QFETCH(QString, out);
    const TParsed p = Parse(arguments);
    QCOMPARE(p.line.exitStatus.value_or(-1), status);
    QCOMPARE(QString::fromStdString(p.line.file.value_or("")), file);
    if (status == -1 || status == 0) {
      QVERIFY(p.err.empty());
    } else {
      // One line, naming the program.
      QVERIFY(p.err.starts_with("vyr: "));
      QCOMPARE(std::count(p.err.begin(), p.err.end(), '\n'), 1);
      QVERIFY(p.err.ends_with("\n"));
    }
    if (out.isEmpty()) {
      QVERIFY(p.out.empty());
    } else {
      QVERIFY2(p.out.starts_with(out.toStdString()), p.out.c_str());
    }
  }

  // The real program answers without any display to connect to.
  void theProgramAnswersWithoutADisplay_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<int>("errLines");
    QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("vyr " VYR_VERSION "\n") << 0;
    QTest::newRow("unknown") << QStringList{"--frobnicate"} << 2 << QByteArray() << 1;
    QTest::newRow("two files") << QStringList{"a.vyr", "b.vyr"} << 2 << QByteArray() << 1;
  }

  void theProgramAnswersWithoutADisplay() {
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, out);
    QFETCH(int, errLines);
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VYR_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    QCOMPARE(program.readAllStandardOutput(), out);
    QCOMPARE(program.readAllStandardError().count('\n'), errLines);
  }

  void theHelpPageIsWhatTheProgramPrintsFirst() {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VYR_PROGRAM), {QStringLiteral("--help")});
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 0);
    const QByteArray help = program.readAllStandardOutput();
    QVERIFY(help.startsWith("usage: vyr [FILE]\n"));
    QVERIFY(help.contains("--version"));
    QVERIFY(program.readAllStandardError().isEmpty());
  }

  // A file from the command line is opened as the open command opens a chosen one: the list,
  // the program's file name and changed state, the file-name box and the dialogs' names are
  // what choosing it in the open dialog gives.
  void aFileIsOpenedAsTheOpenCommandOpensIt() {
    s = std::make_unique<TSession>();
    QDir().mkdir(s->Path("class"));
    WriteBytes(s->Path("class/my.house.vyr"), "LINE 1 1 5 5 1\r\nEND\r\n");
    s->windows->OpenAtStart(QStringLiteral("class/../class/./my.house.vyr"));
    const QString absolute = QDir(s->Path("class")).absoluteFilePath("my.house.vyr");
    QCOMPARE(s->MemoText(), QString("LINE 1 1 5 5 1\nEND\n"));
    QCOMPARE(s->M().ProgramFileName, absolute);
    QVERIFY(QFileInfo(s->M().ProgramFileName).isAbsolute());
    QCOMPARE(s->M().Edit1->text(), absolute);
    QCOMPARE(s->M().OpenDialog1.FileName, absolute);
    QCOMPARE(s->M().SaveDialog1.FileName, QString("my.house"));
    QCOMPARE(s->M().SaveDialog2.FileName, QString("my.house"));
    QCOMPARE(s->M().SaveDialog3.FileName, QString("my.house"));
    QVERIFY(!s->M().ProgramChanged);
    QVERIFY(s->desktop.messages.empty());
    // No dialog was shown, and the next open shows one again.
    QVERIFY(s->desktop.questions.empty());
    s->desktop.answers.push_back(std::nullopt);
    s->M().N1->trigger();
    QCOMPARE(s->desktop.questions.size(), std::size_t{1});
    QCOMPARE(s->desktop.questions[0].fileName, absolute);
    QVERIFY(!s->desktop.unexpectedQuestion);
  }

  void aFileThatCannotBeReadShowsTheOpenCommandsMessage() {
    s = std::make_unique<TSession>();
    s->windows->OpenAtStart(QStringLiteral("missing.vyr"));
    QCOMPARE(s->desktop.messages.size(), std::size_t{1});
    // The program goes on as started.
    QCOMPARE(s->MemoText(), QString("REM\nEND\n"));
    QCOMPARE(s->M().ProgramFileName, QString("noname.vyr"));
    QCOMPARE(s->M().Edit1->text(), QString("noname"));
    QVERIFY(s->M().isVisible());
    QVERIFY(s->desktop.questions.empty());
    // The open command shows the same for the same file.
    s->desktop.answers.push_back(s->Path("missing.vyr"));
    s->M().N1->trigger();
    QCOMPARE(s->desktop.messages.size(), std::size_t{2});
    QCOMPARE(s->desktop.messages[0].icon, s->desktop.messages[1].icon);
    QCOMPARE(s->desktop.messages[0].text, s->desktop.messages[1].text);
    QVERIFY(s->desktop.messages[0].text.contains(s->Path("missing.vyr")));
  }

  // The next open dialog starts from the file named on the command line, as it does after the
  // same file was chosen in it, whether or not the file could be opened.
  void theOpenDialogRemembersTheFileAsAfterAChoice_data() {
    QTest::addColumn<QString>("name");  // from the session's folder
    QTest::newRow("a program") << "house.vyr";
    QTest::newRow("missing") << "missing.vyr";
    QTest::newRow("a folder") << "folder.vyr";
  }
  void theOpenDialogRemembersTheFileAsAfterAChoice() {
    QFETCH(QString, name);
    struct TAfter {
      QString remembered;
      QString offered;
      QString programFile;
      std::size_t messages = 0;
      bool unexpectedQuestion = false;
    };
    // Each way in a session of its own, so that neither sees the other's traces; the paths
    // are taken relative to the session's folder.
    const auto openedBy = [&](bool startUp) {
      // The session before puts the real desktop back as it ends, so it ends first.
      s.reset();
      s = std::make_unique<TSession>();
      WriteBytes(s->Path("house.vyr"), "LINE 1 1 5 5 1\r\nEND\r\n");
      QDir().mkdir(s->Path("folder.vyr"));
      if (startUp) {
        s->windows->OpenAtStart(name);
      } else {
        s->desktop.answers.push_back(s->Path(name));
        s->M().N1->trigger();
      }
      const QDir folder(s->Path(""));
      TAfter after;
      after.remembered = folder.relativeFilePath(s->M().OpenDialog1.FileName);
      after.programFile = folder.relativeFilePath(s->M().ProgramFileName);
      after.messages = s->desktop.messages.size();
      s->desktop.answers.push_back(std::nullopt);
      s->M().N1->trigger();
      after.offered = folder.relativeFilePath(s->desktop.questions.back().fileName);
      after.unexpectedQuestion = s->desktop.unexpectedQuestion;
      return after;
    };
    const TAfter byChoice = openedBy(false);
    const TAfter byStartUp = openedBy(true);
    QCOMPARE(byChoice.remembered, name);
    QCOMPARE(byStartUp.remembered, byChoice.remembered);
    QCOMPARE(byStartUp.offered, byChoice.offered);
    QCOMPARE(byStartUp.programFile, byChoice.programFile);
    QCOMPARE(byStartUp.messages, byChoice.messages);
    QVERIFY(!byChoice.unexpectedQuestion && !byStartUp.unexpectedQuestion);
  }

  void theHelpPageOfTheCurrentFolderComesFirst() {
    QTemporaryDir current;
    QTemporaryDir installed;
    const QString here = QDir(current.path()).absoluteFilePath("vyrhelp.htm");
    const QString there = QDir(installed.path()).absoluteFilePath("vyrhelp.htm");
    QCOMPARE(FindHelpPage(current.path(), installed.path()), std::nullopt);
    WriteBytes(there, "<html></html>");
    QCOMPARE(FindHelpPage(current.path(), installed.path()), std::optional<QString>(there));
    WriteBytes(here, "<html></html>");
    QCOMPARE(FindHelpPage(current.path(), installed.path()), std::optional<QString>(here));
    // A folder of that name is no page.
    QFile::remove(there);
    QFile::remove(here);
    QDir(current.path()).mkdir("vyrhelp.htm");
    QCOMPARE(FindHelpPage(current.path(), installed.path()), std::nullopt);
  }

  void theInstalledPageIsInTheDataFolderUnderThePrefix() {
    QVERIFY(InstalledDataFolder().endsWith("/share/vyr"));
    QVERIFY(QFileInfo(InstalledDataFolder()).isAbsolute());
  }
};

QObject* MakeCommandLineTest() { return new TCommandLineTest; }

#include "command_line_test.moc"

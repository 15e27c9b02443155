// SPDX-License-Identifier: MIT
// The picture commands: bitmap and JPEG saves through their dialogs, and clearing.
#include <sys/resource.h>

#include <QImage>
#include <QLabel>
#include <QTest>
#include <csignal>

#include "files.h"
#include "message_texts.h"
#include "shell_fixture.h"

// init gives each test function and data row a new TSession.
class TPictureCommandsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TSession> s;
  // Adds the reply the desktop gives to the next file question, here a path inside the session's
  // folder.
  void Answer(const QString& answer) { s->desktop.answers.emplace_back(answer); }

 private slots:
  void init() { s = std::make_unique<TSession>(); }
  // Fails the test if the desktop flagged a question that no queued answer was ready for.
  void cleanup() {
    QVERIFY(!s->desktop.unexpectedQuestion);
    s.reset();
  }

  void names_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // The extension is added unless the name already ends in the lower-case one: "pic.BMP" becomes
    // "pic.BMP.bmp", "pic.jpeg" becomes "pic.jpeg.jpg", and asterisks are dropped.
    QTest::newRow("bmp bare") << "BMP"
                              << "pic"
                              << "pic.bmp";
    QTest::newRow("bmp with extension") << "BMP"
                                        << "pic.bmp"
                                        << "pic.bmp";
    QTest::newRow("bmp capitals") << "BMP"
                                  << "pic.BMP"
                                  << "pic.BMP.bmp";
    QTest::newRow("bmp asterisks") << "BMP"
                                   << "p*i*c*"
                                   << "pic.bmp";
    QTest::newRow("jpg bare") << "JPG"
                              << "pic"
                              << "pic.jpg";
    QTest::newRow("jpg jpeg") << "JPG"
                              << "pic.jpeg"
                              << "pic.jpeg.jpg";
    QTest::newRow("jpg capitals") << "JPG"
                                  << "pic.JPG"
                                  << "pic.JPG.jpg";
  }
  void names() {
    QFETCH(QString, command);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    Answer(s->Path(chosen));
    const bool bitmap = command == "BMP";
    (bitmap ? s->M().BMP : s->M().JPG)->trigger();
    // Exactly one file is written, and its path is remembered by the dialog of the command used.
    QCOMPARE(QDir(s->Path("")).entryList(QDir::Files), QStringList{written});
    QCOMPARE((bitmap ? s->M().SaveDialog3 : s->M().SaveDialog2).FileName, s->Path(written));
    QCOMPARE(s->desktop.questions.back().filter, (bitmap ? s->M().SaveDialog3 : s->M().SaveDialog2).Filter);
    // Saves are 641 by 481 pixels for both formats.
    QCOMPARE(QImage(s->Path(written)).size(), QSize(641, 481));
    QVERIFY(s->desktop.messages.empty());
  }

  void aSaveRightAfterStartUpIsWhite() {
    Answer(s->Path("white"));
    s->M().BMP->trigger();
    // The bitmap saved before any run must equal the encoding of a new surface of that size, byte
    // for byte.
    const vyr::TSurface white(641, 481);
    const std::vector<std::uint8_t> expected = vyr::EncodeBmp(white);
    QCOMPARE(ReadBytes(s->Path("white.bmp")), std::string(expected.begin(), expected.end()));
    Answer(s->Path("white"));
    s->M().JPG->trigger();
    const QImage jpeg(s->Path("white.jpg"));
    QCOMPARE(jpeg.size(), QSize(641, 481));
    QCOMPARE(jpeg.pixelColor(300, 200), QColor(Qt::white));
    QVERIFY(!s->M().ProgramChanged);
  }

  void theBitmapHoldsWhatTheRunDrew() {
    // The run stops at BOGUS, so CIRCLE never draws. (420, 240) lies on the circle's path, 100
    // pixels right of its centre, and stays white.
    s->Type("BOX 10 10 20 20 2\nLINE 1 1 2 2 1\nBOGUS\nCIRCLE 320 240 100 0\n");
    s->M().N4->trigger();
    Answer(s->Path("drawn"));
    s->M().BMP->trigger();
    const std::vector<std::uint8_t> expected = vyr::EncodeBmp(s->G().Picture.Get());
    QCOMPARE(ReadBytes(s->Path("drawn.bmp")), std::string(expected.begin(), expected.end()));
    const QImage saved(s->Path("drawn.bmp"));
    QCOMPARE(saved.pixelColor(10, 470), QColor(255, 0, 0));
    // The run stopped before the circle.
    QCOMPARE(saved.pixelColor(420, 240), QColor(Qt::white));
  }

  void pictureDialogsOfferTheProgramsName() {
    const QString house = s->Path("house.vyr");
    WriteBytes(house, "REM\r\n");
    s->desktop.answers.emplace_back(house);
    // Opening house.vyr gives the bitmap dialog "house" as its offered name. After the save, that
    // dialog offers the full path it wrote, while the JPEG dialog still offers "house".
    s->M().N1->trigger();
    Answer(s->Path("house"));
    s->M().BMP->trigger();
    QCOMPARE(s->desktop.questions.back().fileName, QString("house"));
    QVERIFY(QFile::exists(s->Path("house.bmp")));
    QCOMPARE(s->M().SaveDialog3.FileName, s->Path("house.bmp"));
    QCOMPARE(s->M().SaveDialog2.FileName, QString("house"));
    Answer(s->Path("again"));
    s->M().BMP->trigger();
    QCOMPARE(s->desktop.questions.back().fileName, s->Path("house.bmp"));
  }

  void aFailedSaveKeepsTheOldPicture_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("bmp") << "BMP";
    QTest::newRow("jpg") << "JPG";
  }
  void aFailedSaveKeepsTheOldPicture() {
    QFETCH(QString, command);
    const QString path = s->Path(command == "BMP" ? "old.bmp" : "old.jpg");
    WriteBytes(path, "OLD PICTURE");
    Answer(path);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The file-size limit is cut to 100 bytes, and SIGXFSZ is ignored so an oversized write fails
    // with an error instead of ending the process. Both are restored right after the save.
    small.rlim_cur = 100;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    (command == "BMP" ? s->M().BMP : s->M().JPG)->trigger();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    QCOMPARE(s->desktop.messages.size(), std::size_t{1});
    QCOMPARE(s->desktop.messages[0].text, Shown(vyr::testing::kWriteErrorText));
    QCOMPARE(ReadBytes(path), std::string("OLD PICTURE"));
    // Counting hidden files too, only the old picture is left, so the failed save leaves no other
    // file behind.
    QCOMPARE(QDir(s->Path("")).entryList(QDir::Files | QDir::Hidden).size(), 1);
  }

  void aSaveIntoAMissingFolderIsReported() {
    const QString name = s->Path("nowhere/pic");
    Answer(name);
    s->M().JPG->trigger();
    // The message names the path with ".jpg" added, and the dialog still remembers that path.
    QCOMPARE(s->desktop.messages.at(0).text, Shown(vyr::testing::CannotCreateText((name + ".jpg").toStdString())));
    QCOMPARE(s->M().SaveDialog2.FileName, name + ".jpg");
  }

  void clearingMakesThePictureWhite() {
    s->Type("PAINT 1 1 2 0\n");
    s->M().N4->trigger();
    QCOMPARE(s->G().Image1->pixmap().toImage().pixelColor(5, 5), QColor(255, 0, 0));
    s->M().ProgramChanged = false;
    // Clearing whitens both the shown pixmap and the picture held by G(), and it is not counted as
    // a change of the program.
    s->M().N6->trigger();
    QCOMPARE(s->G().Image1->pixmap().toImage().pixelColor(5, 5), QColor(Qt::white));
    QCOMPARE(s->G().Picture.Get().Pixel(5, 5), vyr::TColor{0xFFFFFF});
    QVERIFY(!s->M().ProgramChanged);
  }
};

#include "picture_commands_test.moc"
// The object is allocated with new, and the caller owns it.
QObject* MakePictureCommandsTest() { return new TPictureCommandsTest; }

// SPDX-License-Identifier: MIT
// Nothing lost when the list is thrown away: a listing with unsaved changes is copied to the
// recovery folder before an open replaces it and before a close ends the program, without a
// question; the file dialogs offer that folder.
#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "files.h"
#include "shell_fixture.h"
#include "snapshot.h"

class TRecoveryTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TSession> s;

  void Answer(const std::optional<QString>& answer) { s->desktop.answers.push_back(answer); }
  void Open(const QString& name, const std::string& bytes) {
    WriteBytes(s->Path(name), bytes);
    Answer(s->Path(name));
    s->M().N1->trigger();
  }
  // The one copy in the recovery folder: its name must be "YYYYMMDD-HHMMSS-NAME.vyr".
  std::string OnlyCopy(const QString& name) {
    const QStringList copies = s->RecoveryCopies();
    if (copies.size() != 1) return "<" + std::to_string(copies.size()) + " copies>";
    const QRegularExpression form("^\\d{8}-\\d{6}-" + QRegularExpression::escape(name) + "\\.vyr$");
    if (!form.match(copies.front()).hasMatch()) return "<named " + copies.front().toStdString() + ">";
    return ReadBytes(s->RecoveryFolder() + "/" + copies.front());
  }

 private slots:
  void init() { s = std::make_unique<TSession>(); }
  void cleanup() {
    QVERIFY(!s->desktop.unexpectedQuestion);
    s.reset();
  }

  void anOpenOverChangesKeepsTheListingFirst() {
    // Typed text, as the overwrite save would write it: line breaks as "\r\n", code page 932.
    s->Type("LINE 1 1 9 9 1\nTEXT 1 1 0 家");
    Open("my.house.vyr", "REM house\r\n");
    QCOMPARE(OnlyCopy("noname"), std::string("LINE 1 1 9 9 1\r\nTEXT 1 1 0 \x89\xc6"));
    QCOMPARE(s->MemoText(), QString("REM house\n"));
    QCOMPARE(s->desktop.questions.size(), std::size_t{1});
    QVERIFY(s->desktop.messages.empty());
    QVERIFY(!s->M().ProgramChanged);

    // The copy holds what the overwrite save writes, byte for byte.
    s->Type("REM changed\n");
    const std::string listing = s->M().Memo1->ListingBytes();
    Open("other.vyr", "REM other\r\n");
    const QStringList copies = s->RecoveryCopies();
    QCOMPARE(copies.size(), 2);
    const QString second = copies.filter(QRegularExpression("-my\\.house\\.vyr$")).value(0);
    QVERIFY(!second.isEmpty());
    QCOMPARE(ReadBytes(s->RecoveryFolder() + "/" + second), listing);
    s->Type("REM changed\n");
    s->M().Save2->trigger();
    QCOMPARE(ReadBytes(s->Path("other.vyr")), listing);
  }

  void nothingIsKeptWhereNothingIsLost() {
    // Unchanged: an open at start-up and after a save.
    Open("a.vyr", "REM a\r\n");
    s->Type("REM typed\n");
    s->M().Save2->trigger();
    Open("b.vyr", "REM b\r\n");
    // Changed, but the file cannot be read, so the list keeps its text.
    s->Type("REM typed\n");
    Answer(s->Path("missing.vyr"));
    s->M().N1->trigger();
    QCOMPARE(s->MemoText(), QString("REM typed\n"));
    // A cancelled open keeps the list too.
    Answer(std::nullopt);
    s->M().N1->trigger();
    // A close whose save as saved.
    Answer(s->Path("saved"));
    QVERIFY(s->M().close());
    QCOMPARE(s->RecoveryCopies(), QStringList());
    QVERIFY(!QFileInfo::exists(s->RecoveryFolder()));
  }

  void aCloseThatEndsWithTheDialogCancelledKeepsTheListing() {
    Open("boat.vyr", "REM\r\n");
    s->Type("BOX 1 1 5 5 2\n");
    Answer(std::nullopt);
    QVERIFY(s->M().close());
    QCOMPARE(OnlyCopy("boat"), std::string("BOX 1 1 5 5 2\r\n"));
    // The end of the session after the close keeps no second copy of the same listing.
    s->M().KeepListingForRecovery();
    QCOMPARE(s->RecoveryCopies().size(), 1);
  }

  void aRunCountsAsAChange() {
    s->M().N4->trigger();
    Open("a.vyr", "REM a\r\n");
    QCOMPARE(OnlyCopy("noname"), std::string("REM\r\nEND\r\n"));
  }

  void theEndOfTheSessionKeepsTheListingOnceForEachText() {
    s->M().KeepListingForRecovery();
    QCOMPARE(s->RecoveryCopies().size(), 0);
    s->Type("REM one\n");
    s->M().KeepListingForRecovery();
    s->M().KeepListingForRecovery();
    QCOMPARE(OnlyCopy("noname"), std::string("REM one\r\n"));
    s->Type("REM two\n");
    s->M().KeepListingForRecovery();
    QCOMPARE(s->RecoveryCopies().size(), 2);
    // The listing itself is not touched.
    QVERIFY(s->M().ProgramChanged);
    QCOMPARE(s->MemoText(), QString("REM two\n"));
  }

  void aCopyThatCannotBeKeptStopsNothing() {
    // The state folder is a file, so no folder can be made below it.
    WriteBytes(s->Path("state"), "x");
    qputenv("XDG_STATE_HOME", QFile::encodeName(s->Path("state")));
    s->Type("REM lost\n");
    Open("a.vyr", "REM a\r\n");
    QCOMPARE(s->MemoText(), QString("REM a\n"));
    QCOMPARE(s->M().ProgramFileName, s->Path("a.vyr"));
    s->Type("REM lost\n");
    Answer(std::nullopt);
    QVERIFY(s->M().close());
    QVERIFY(s->desktop.messages.empty());
    QCOMPARE(ReadBytes(s->Path("state")), std::string("x"));
  }

  // The 2 s after the last change and the 10 s after the first one not yet kept.
  void aSnapshotIsDueAfterAPauseOrAtTheLongest_data() {
    QTest::addColumn<QList<qint64>>("changes");
    QTest::addColumn<qint64>("due");
    QTest::newRow("one change") << QList<qint64>{0} << qint64(2000);
    QTest::newRow("a second change restarts the pause") << QList<qint64>{0, 1500} << qint64(3500);
    QTest::newRow("steady typing waits no longer than 10 s")
        << QList<qint64>{0, 1900, 3800, 5700, 7600, 9500} << qint64(10000);
    QTest::newRow("a pause before the longest wait") << QList<qint64>{100, 7000} << qint64(9000);
    // -1 marks a snapshot written: the next change starts afresh.
    QTest::newRow("after a snapshot") << QList<qint64>{0, 1000, -1, 12000, 13000} << qint64(15000);
    QTest::newRow("after a snapshot, steady")
        << QList<qint64>{0, -1, 5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000, 13000, 14000} << qint64(15000);
  }
  void aSnapshotIsDueAfterAPauseOrAtTheLongest() {
    QFETCH(QList<qint64>, changes);
    QFETCH(qint64, due);
    vyr::TSnapshotSchedule schedule;
    QVERIFY(!schedule.Due().has_value());
    for (const qint64 at : changes) {
      if (at < 0) {
        schedule.Settled();
        QVERIFY(!schedule.Due().has_value());
      } else {
        schedule.Changed(at);
      }
    }
    QCOMPARE(schedule.Due().value_or(-1), due);
  }

  // The snapshot as the editor keeps it, on clocks the test moves: written when due, to one
  // file named after the first unsaved change, and gone with a save.
  void theSnapshotFollowsTheUnsavedChanges() {
    qint64 now = 0;
    std::time_t wall = std::time(nullptr) - 3600;
    const std::time_t first = wall;
    TSnapshotKeeper& keeper = s->M().snapshots;
    keeper.UseClocks([&now] { return now; }, [&wall] { return wall; });
    const auto written = [&] {
      keeper.Check();
      keeper.WaitUntilWritten();
      return s->RecoveryCopies();
    };
    const QString name = QString::fromStdString(vyr::RecoveryCopyName(first, "noname", 1));

    s->Type("REM one\n");
    now = 1999;
    QCOMPARE(written(), QStringList());
    now = 2000;
    wall += 2;
    QCOMPARE(written(), QStringList{name});
    QCOMPARE(ReadBytes(s->RecoveryFolder() + "/" + name), std::string("REM one\r\n"));
    // Steady typing, a key each second: nothing is due until 10 s after the first change the
    // snapshot does not hold, then the same file holds the new text.
    for (now = 3000; now <= 13000; now += 1000) {
      wall += 1;
      s->Type("REM two 家 " + QString::number(now) + "\n");
      QCOMPARE(written(), QStringList{name});
      QCOMPARE(ReadBytes(s->RecoveryFolder() + "/" + name),
               now < 13000 ? std::string("REM one\r\n") : std::string("REM two \x89\xc6 13000\r\n"));
    }
    QVERIFY(s->M().ProgramChanged);
    QCOMPARE(s->MemoText(), QString("REM two 家 13000\n"));

    // A save removes it; the next change starts a snapshot of its own name.
    Answer(s->Path("saved"));
    s->M().Save1->trigger();
    QCOMPARE(s->RecoveryCopies(), QStringList());
    s->Type("REM three\n");
    now += 2000;
    const QStringList third = written();
    QCOMPARE(third, QStringList{QString::fromStdString(vyr::RecoveryCopyName(wall, "saved", 1))});

    // An open that keeps the usual copy removes it too: the copy alone is left.
    s->Type("REM four\n");
    Open("a.vyr", "REM a\r\n");
    const QStringList copies = s->RecoveryCopies();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(ReadBytes(s->RecoveryFolder() + "/" + copies.front()), std::string("REM four\r\n"));
    QVERIFY(keeper.Path().empty());
    // The open's own change of the text is no unsaved change.
    now += 20000;
    QCOMPARE(written(), copies);
  }

  void theFileDialogsOfferTheRecoveryAndSampleFolders() {
    const QStringList folders = FileDialogFolders();
    QCOMPARE(folders.size(), 2);
    QCOMPARE(folders[0], s->RecoveryFolder());
    QVERIFY2(folders[1].endsWith("/share/vyr/examples"), qPrintable(folders[1]));

    // Only folders that exist are listed, after the usual places.
    const QList<QUrl> usual = {QUrl::fromLocalFile(QDir::homePath())};
    QCOMPARE(SidebarPlaces(usual, {s->Path("none"), s->Path("")}),
             (QList<QUrl>{QUrl::fromLocalFile(QDir::homePath()), QUrl::fromLocalFile(s->Path(""))}));

    // The real dialog, once a copy has made the folder.
    s->Type("REM\n");
    s->M().KeepListingForRecovery();
    for (const TFileDialogMode mode : {TFileDialogMode::fdOpen, TFileDialogMode::fdSave}) {
      QList<QUrl> shown;
      QTimer poll;
      connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
          shown = dialog->sidebarUrls();
          dialog->reject();
        }
      });
      poll.start(10);
      TRealDesktop real;
      QVERIFY(!real.ChooseFile(&s->M(), mode, "グラフィック記述言語 (*.vyr)", "*.vyr").has_value());
      QVERIFY2(shown.contains(QUrl::fromLocalFile(s->RecoveryFolder())),
               qPrintable(QUrl::toStringList(shown).join(' ')));
    }
  }
};

#include "recovery_test.moc"
QObject* MakeRecoveryTest() { return new TRecoveryTest; }

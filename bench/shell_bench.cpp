// SPDX-License-Identifier: MIT
// Figures for the editor shell, measured on the real windows: start-up until every window
// is shown, opening a program of 100 000 lines, a run with its write-back over 10 000 lines
// (less the drawing itself), and typing into a listing of 100 000 lines, also while the
// listing's snapshot is written.
//
//   bench_shell            (offscreen, or in an X server when DISPLAY is set)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "desktop.h"
#include "files.h"
#include "fonts.h"
#include "startup.h"

namespace {

// Chooses one file for every file dialog and keeps every message to itself.
class TScriptedDesktop : public TDesktop {
 public:
  QString answer;
  std::optional<QString> ChooseFile(QWidget*, TFileDialogMode, const QString&, const QString&) override {
    return answer;
  }
  void ShowMessage(QWidget*, QMessageBox::Icon, const QString& text) override {
    std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
  }
  void OpenDocument(const QUrl&) override {}
};

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

std::string Listing(int lines, const std::string& line) {
  std::string text;
  text.reserve(static_cast<std::size_t>(lines) * (line.size() + 2));
  for (int i = 0; i < lines; ++i) text += line + "\r\n";
  return text;
}

void Report(const char* what, double ms, double limit) {
  std::printf("%-58s %9.1f ms   (at most %.0f ms)\n", what, ms, limit);
}

}  // namespace

int main(int argc, char* argv[]) {
  QElapsedTimer startUp;
  startUp.start();
  QApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  RegisterFontSubstitutions();
  QTemporaryDir folder;
  QDir::setCurrent(folder.path());
  // The open over the typed keys keeps a recovery copy; it goes with the folder.
  qputenv("XDG_STATE_HOME", QFile::encodeName(folder.path()));
  TScriptedDesktop desktop;
  TDesktop::Replace(&desktop);

  auto windows = std::make_unique<TWindows>();
  windows->ShowMain();
  if (!QTest::qWaitForWindowExposed(&windows->FormM) || !QTest::qWaitForWindowExposed(&windows->FormG)) return 1;
  QApplication::processEvents();
  Report("start-up until every window is shown", Milliseconds(startUp), 500);

  TFormM& formM = windows->FormM;
  // A program of 100 000 lines of the kinds a learner writes.
  const std::string big = Listing(100000, "CIRCLE 320 240 100 2  REM  the line is forty bytes");
  const QString bigPath = folder.filePath("big.vyr");
  vyr::WriteProgramFile(bigPath.toStdString(), big);
  desktop.answer = bigPath;
  QElapsedTimer open;
  open.start();
  formM.N1->trigger();
  QApplication::processEvents();
  Report("open a program of 100 000 lines", Milliseconds(open), 500);

  // Typing: one key at a time in the middle and at the end of that listing, each key
  // handled and painted before the next; then at the end again with a snapshot due at every
  // tenth key (the clock the snapshots run on is moved on by 2 s there), so that the writer
  // converts and flushes the whole listing while the keys come. The keys that took the
  // snapshot, and so copied the listing's text, are reported apart.
  std::int64_t fakeNow = 0;
  for (const int pass : {0, 1, 2}) {
    const bool atEnd = pass != 0;
    const bool snapshots = pass == 2;
    if (snapshots) {
      formM.snapshots.UseClocks([&fakeNow] { return fakeNow; }, [] { return std::time(nullptr); });
    }
    QTextCursor cursor = formM.Memo1->textCursor();
    if (atEnd) {
      cursor.movePosition(QTextCursor::End);
    } else {
      cursor.setPosition(formM.Memo1->document()->findBlockByNumber(50000).position());
    }
    formM.Memo1->setTextCursor(cursor);
    std::vector<double> keys;
    std::vector<double> snapshotKeys;
    for (int i = 0; i < 200; ++i) {
      QElapsedTimer key;
      key.start();
      QKeyEvent press(QEvent::KeyPress, i % 20 == 19 ? Qt::Key_Return : Qt::Key_A, Qt::NoModifier,
                      i % 20 == 19 ? QStringLiteral("\r") : QStringLiteral("a"));
      QApplication::sendEvent(formM.Memo1, &press);
      QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, press.text());
      QApplication::sendEvent(formM.Memo1, &release);
      const bool due = snapshots && i % 10 == 9;
      if (due) {
        fakeNow += vyr::kSnapshotQuiet;
        formM.snapshots.Check();
      }
      formM.Memo1->viewport()->repaint();
      QApplication::processEvents();
      (due ? snapshotKeys : keys).push_back(Milliseconds(key));
    }
    std::sort(keys.begin(), keys.end());
    double sum = 0;
    for (double k : keys) sum += k;
    const char* what = pass == 0   ? "typing at line 50 000 of 100 000: one key"
                       : pass == 1 ? "typing at the end of 100 000 lines: one key"
                                   : "the same while snapshots are written: any other key";
    std::printf("%-58s %9.2f ms mean, %.2f ms median, %.2f ms worst of %zu\n", what,
                sum / static_cast<double>(keys.size()), keys[keys.size() / 2], keys.back(), keys.size());
    if (snapshots) {
      std::sort(snapshotKeys.begin(), snapshotKeys.end());
      double taken = 0;
      for (double k : snapshotKeys) taken += k;
      formM.snapshots.WaitUntilWritten();
      std::printf("%-58s %9.2f ms mean, %.2f ms worst of %zu\n", "  a key that takes the snapshot",
                  taken / static_cast<double>(snapshotKeys.size()), snapshotKeys.back(), snapshotKeys.size());
    }
  }

  // A run over 10 000 lines that all need normalising; the drawing alone is timed on a
  // plain listing and taken off.
  const std::string program = Listing(10000, "  line 10 10 630 470 2  ");
  const QString programPath = folder.filePath("run.vyr");
  vyr::WriteProgramFile(programPath.toStdString(), program);
  desktop.answer = programPath;
  formM.N1->trigger();
  QElapsedTimer drawing;
  {
    vyr::TTextListing listing(program);
    vyr::TErrorList errors;
    vyr::TGraphicsState graphics;
    graphics.visible = true;
    vyr::TPicture picture;
    picture.Get();
    drawing.start();
    vyr::RunProgram(listing, errors, graphics, picture);
  }
  const double drawn = Milliseconds(drawing);
  QElapsedTimer run;
  run.start();
  formM.N4->trigger();
  QApplication::processEvents();
  const double whole = Milliseconds(run);
  std::printf("%-58s %9.1f ms\n", "run of 10 000 lines, driver on a plain listing", drawn);
  std::printf("%-58s %9.1f ms\n", "run of 10 000 lines from the menu, with write-back", whole);
  Report("run and write-back beyond the drawing itself", whole - drawn, 300);

  windows.reset();
  TDesktop::Replace(nullptr);
  return 0;
}

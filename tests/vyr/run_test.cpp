// SPDX-License-Identifier: MIT
// The run command: the listing goes to the run driver and comes back once, and the
// graphics and error windows show what the run left.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include "shell_fixture.h"

namespace {

// What the run driver makes of a listing when it edits a plain list of lines.
std::string NormalisedByTheDriver(const std::string& text) {
  // Runs a copy of the listing through vyr::RunProgram with a fresh error list, graphics state and
  // picture, and returns only the listing's text afterwards. The expected write-back therefore
  // comes from the driver itself and is not spelled out in each data row. The errors and the
  // picture from this run are thrown away.
  vyr::TTextListing listing(text);
  vyr::TErrorList errors;
  vyr::TGraphicsState graphics;
  vyr::TPicture picture;
  vyr::RunProgram(listing, errors, graphics, picture);
  return listing.Text();
}

}  // namespace

class TRunTest : public QObject {
  Q_OBJECT

 private:
  // A fresh session for each test function: init builds it and cleanup destroys it, so windows,
  // the current directory and the state folder never carry over between tests or data rows.
  std::unique_ptr<TSession> s;
  // Typing counts as a change, so the flag is cleared before N4 is triggered. Any true
  // ProgramChanged seen afterwards then comes from the trigger, not from the typing.
  void Run(const QString& program) {
    s->Type(program);
    s->M().ProgramChanged = false;
    s->M().N4->trigger();
  }

 private slots:
  void init() { s = std::make_unique<TSession>(); }
  void cleanup() { s.reset(); }

  // Triggered on the untouched starting listing: the flag still turns true even though the text
  // reads the same afterwards, the picture exists, and a point near its middle is white.
  void theDefaultListingClearsThePictureAndCountsAsAChange() {
    s->M().N4->trigger();
    QCOMPARE(s->MemoText(), QString("REM\nEND\n"));
    QVERIFY(s->M().ProgramChanged);
    QVERIFY(s->G().Picture.IsMade());
    QVERIFY(!s->E().isVisible());
    QCOMPARE(s->G().Image1->pixmap().toImage().pixelColor(320, 240), QColor(Qt::white));
  }

  // Each row is raw listing bytes with CR LF breaks, set through SetListing so that no typing
  // reshapes them first. The rows cover case, blanks, whitespace-only and empty lines, a missing
  // final break, a 300-character line, a line that fails and non-ASCII bytes.
  void writeBackIsWhatTheDriverMakesOfTheListing_data() {
    QTest::addColumn<QByteArray>("listing");
    QTest::newRow("lower case and blanks") << QByteArray("  line 10 10 100 100 1  \r\n\r\n\r\nrem x\r\nend\r\n");
    QTest::newRow("blank line stays") << QByteArray("LINE 1 1 2 2 1\r\n   \r\nLINE 3 3 4 4 1\r\n");
    QTest::newRow("no final break") << QByteArray("box 1 1 5 5 2\r\nEND");
    QTest::newRow("long line") << QByteArray("REM ") + QByteArray(300, 'x') + "\r\nEND\r\n";
    QTest::newRow("double-byte text") << QByteArray("text 10 20 0 \x82\xa0\x82\xa2 abc\r\n");
    QTest::newRow("first line blanks") << QByteArray("   \r\nLINE 1 1 2 2 1\r\n");
    QTest::newRow("empty lines only") << QByteArray("\r\n\r\n\r\n");
    QTest::newRow("failing line") << QByteArray("LINE 1 1\r\nline 1 1 2 2 1\r\n");
    QTest::newRow("second codes") << QByteArray("text 10 20 0 \xed\x40\x87\x90\xfa\x54\xee\xef\r\n  rem \x87\x9a\r\n");
  }
  // After N4 the list's bytes must equal what NormalisedByTheDriver makes of the same input. A
  // single undo must then give back the exact input bytes.
  void writeBackIsWhatTheDriverMakesOfTheListing() {
    QFETCH(QByteArray, listing);
    s->M().Memo1->SetListing(listing.toStdString());
    s->M().N4->trigger();
    QCOMPARE(QByteArray::fromStdString(s->M().Memo1->ListingBytes()),
             QByteArray::fromStdString(NormalisedByTheDriver(listing.toStdString())));
    QVERIFY(s->M().ProgramChanged);
    // The whole write-back is one step for undo.
    s->M().Memo1->undo();
    QCOMPARE(QByteArray::fromStdString(s->M().Memo1->ListingBytes()), listing);
  }

  // Both windows are closed after a run that left an error. A run of a lone empty line then keeps
  // the text and leaves the flag false, and only the graphics window is checked as reopened.
  void oneEmptyLineChangesNothingButShowsTheGraphicsWindow() {
    Run("LINE 1 1 2 2 9\n");
    // The 9 in the last field makes the run fail, so the error window opens.
    QVERIFY(s->E().isVisible());
    s->G().close();
    s->E().close();
    Run("\n");
    QCOMPARE(s->MemoText(), QString("\n"));
    QVERIFY(!s->M().ProgramChanged);
    QVERIFY(s->G().isVisible());
    // The earlier error's text is still there: closing the window kept it, and the empty run
    // neither cleared nor replaced it.
    QCOMPARE(s->E().Memo1->toPlainText(), QString("  1行：\"9\"は範囲外の数字です"));
  }

  void aFailingRunShowsItsNumberedLine() {
    Run("REM\n\nLINE 1 1 2 2 1\nBOGUS\nLINE 1\n");
    QVERIFY(s->E().isVisible());
    QCOMPARE(s->E().Memo1->toPlainText(), QString("  3行：命令の間違い"));
    QCOMPARE(s->MemoText(), QString("REM\nLINE 1 1 2 2 1\nBOGUS\nLINE 1\n"));
    Run("line 1\n");
    QCOMPARE(s->E().Memo1->toPlainText(), QString("  1行：設定値が足りません"));
    // A run without errors hides the error window and empties it.
    Run("END\n");
    QVERIFY(!s->E().isVisible());
    QCOMPARE(s->E().Memo1->toPlainText(), QString());
  }

  // The error window quotes a word of second codes as its characters, with nothing unseen.
  void theErrorWindowShowsSecondCodesAsTheirCharacters() {
    // Set as raw bytes so the word reaches the driver unchanged; the error text shows those bytes
    // as two characters, while the list keeps the bytes exactly, CR LF included.
    s->M().Memo1->SetListing("LINE \xed\x40\x87\x90 1 2 2 1\r\n");
    s->M().N4->trigger();
    QCOMPARE(s->E().Memo1->toPlainText(), QString("  1行：\"纊≒\"は数字ではありません"));
    QCOMPARE(s->M().Memo1->ListingBytes(), std::string("LINE \xed\x40\x87\x90 1 2 2 1\r\n"));
  }

  void theGraphicsWindowShowsThePicture() {
    Run("BOX 100 100 200 200 1\nPAINT 150 150 6 1\n");
    // Converted to RGB888 so that each row can be compared byte for byte. Each row compares Stride
    // bytes of the surface with the image's scan line, so the surface's row layout, padding
    // included, has to match the converted image.
    const QImage shown = s->G().Image1->pixmap().toImage().convertToFormat(QImage::Format_RGB888);
    const vyr::TSurface& surface = s->G().Picture.Get();
    QCOMPARE(shown.size(), QSize(surface.Width(), surface.Height()));
    for (int row = 0; row < surface.Height(); ++row) {
      QVERIFY(std::equal(surface.Data() + row * surface.Stride(), surface.Data() + (row + 1) * surface.Stride(),
                         shown.constScanLine(row)));
    }
    // Picture y counts up from the bottom: the box corner at y 100 is image row 380, which is 480
    // minus 100, and the painted point at y 150 is row 330.
    QCOMPARE(shown.pixelColor(100, 380), QColor(0, 0, 255));
    QCOMPARE(shown.pixelColor(150, 330), QColor(255, 255, 0));
    QCOMPARE(shown.pixelColor(10, 10), QColor(Qt::white));
  }

  // With the graphics window closed, N6 leaves it hidden, and only the later N4 shows it again.
  void aRunShowsAHiddenGraphicsWindowAndClearingDoesNot() {
    s->G().close();
    s->M().N6->trigger();
    QVERIFY(!s->G().isVisible());
    s->M().N4->trigger();
    QVERIFY(s->G().isVisible());
  }

  // The second run stops at END on its first line, yet the box from the first run remains: its
  // corner at y 10 is image row 470, 480 minus 10. The lower-case end is still written back
  // upper-cased.
  void endOnTheFirstLineKeepsThePicture() {
    Run("BOX 10 10 100 100 2\n");
    Run("end\nCIRCLE 1 1 1 1\n");
    QCOMPARE(s->MemoText(), QString("END\nCIRCLE 1 1 1 1\n"));
    QCOMPARE(s->G().Image1->pixmap().toImage().pixelColor(10, 470), QColor(255, 0, 0));
  }

  // The failing line, shown in the list.
  void theFailingLineIsMarkedAndScrolledIntoView() {
    QString listing;
    // Eighty lines with the only failing one at 65, far enough down that it starts outside the
    // list's view.
    for (int i = 1; i <= 80; ++i) listing += i == 65 ? QString("LINE 1 1\n") : QString("REM %1\n").arg(i);
    s->M().Memo1->SetListing(StorableText(listing).replace('\n', "\r\n").toStdString());
    QTextCursor caret = s->M().Memo1->textCursor();
    // A selection from 2 to 6 and the undo step count are taken before the run, to show afterwards
    // that marking the line changed neither.
    caret.setPosition(2);
    caret.setPosition(6, QTextCursor::KeepAnchor);
    s->M().Memo1->setTextCursor(caret);
    const int undoSteps = s->M().Memo1->document()->availableUndoSteps();
    const QTextBlock line = s->M().Memo1->document()->findBlockByNumber(64);
    const QRect view = s->M().Memo1->viewport()->rect();
    // Precondition: the failing line starts out of view, so the later contains check proves that
    // the run scrolled it in.
    QVERIFY(!view.intersects(s->M().Memo1->cursorRect(QTextCursor(line))));
    s->M().N4->trigger();

    // The line number is right-aligned in a field of three characters: one space before 65 here,
    // two before the single digits in the other tests.
    QCOMPARE(s->E().Memo1->toPlainText(), QString(" 65行：設定値が足りません"));
    QCOMPARE(s->M().Memo1->MarkedLine(), 65);
    const QList<QTextEdit::ExtraSelection> marks = s->M().Memo1->extraSelections();
    QCOMPARE(marks.size(), 1);
    // The mark spans the whole block; a block's length counts its separator, so the end is one
    // past the last character.
    QCOMPARE(marks[0].cursor.selectionStart(), line.position());
    QCOMPARE(marks[0].cursor.selectionEnd(), line.position() + line.length());
    // The colour 255,200,200 and the full-width property are what the next test looks for in drawn
    // pixels.
    QCOMPARE(marks[0].format.background().color(), QColor(0xFF, 0xC8, 0xC8));
    QVERIFY(marks[0].format.boolProperty(QTextFormat::FullWidthSelection));
    // Text, caret, selection and undo history are as they were; the flag is the run's.
    QCOMPARE(s->M().Memo1->textCursor().anchor(), 2);
    QCOMPARE(s->M().Memo1->textCursor().position(), 6);
    QCOMPARE(s->M().Memo1->document()->availableUndoSteps(), undoSteps);
    QVERIFY(s->M().ProgramChanged);
    QCOMPARE(s->MemoText(), listing);
    // Out of sight before, the line is now in the list's view.
    QVERIFY(view.contains(s->M().Memo1->cursorRect(QTextCursor(line))));

    // It goes with the next change of the text, and with the next run.
    s->M().Memo1->insertPlainText("X");
    // Any edit drops the mark; each run then sets it afresh, to the new failing line or to 0 when
    // the run has no error.
    QCOMPARE(s->M().Memo1->MarkedLine(), 0);
    QVERIFY(s->M().Memo1->extraSelections().isEmpty());
    Run("REM\nLINE 1 1\n");
    QCOMPARE(s->M().Memo1->MarkedLine(), 2);
    Run("LINE 1 1\n");
    QCOMPARE(s->M().Memo1->MarkedLine(), 1);
    Run("REM\n");
    QCOMPARE(s->M().Memo1->MarkedLine(), 0);
    QVERIFY(s->M().Memo1->extraSelections().isEmpty());
  }

  void theMarkFillsEveryDisplayRowOfTheLineAndNothingElse_data() {
    QTest::addColumn<QString>("listing");
    QTest::addColumn<int>("line");
    // The wrapped row fails on a line long enough to span several display rows; the blank row's
    // failing line is the whitespace-only one.
    QTest::newRow("wrapped") << "REM\nBOGUS " + QString(120, 'X') + "\nREM\n" << 2;
    QTest::newRow("last, no break") << "REM\nREM\nLINE 1 1" << 3;
    QTest::newRow("blank line") << "REM\n   \nEND\n" << 2;
  }
  void theMarkFillsEveryDisplayRowOfTheLineAndNothingElse() {
    QFETCH(QString, listing);
    QFETCH(int, line);
    Run(listing);
    QCOMPARE(s->M().Memo1->MarkedLine(), line);
    TListEdit* memo = s->M().Memo1;
    // The viewport is grabbed as an image so that the mark is checked in drawn pixels, not only in
    // selection data.
    const QImage shot = memo->viewport()->grab().toImage();
    const QTextBlock block = memo->document()->findBlockByNumber(line - 1);
    // From the top of the line's first display row to the bottom of its last.
    QTextCursor start(block);
    QTextCursor end(block);
    end.movePosition(QTextCursor::EndOfBlock);
    // From the top of the cursor at the block's start to the bottom of the cursor at its end,
    // which covers every display row when the line wraps.
    const QRect place(memo->cursorRect(start).topLeft(), memo->cursorRect(end).bottomRight());
    const QColor mark(0xFF, 0xC8, 0xC8);
    for (int y = 0; y < shot.height(); y += 1) {
      const bool inside = y >= place.top() && y <= place.bottom();
      // Five columns on each row: two at each edge, where letters never cover the mark, and the
      // middle one, which is only checked outside the line.
      for (const int x : {0, 1, shot.width() / 2, shot.width() - 2, shot.width() - 1}) {
        // Letters are drawn over the mark: an edge column shows it on every row.
        if (x != shot.width() / 2 && inside)
          QVERIFY2(shot.pixelColor(x, y) == mark,
                   qPrintable(QString("%1,%2 in %3,%4").arg(x).arg(y).arg(place.top()).arg(place.bottom())));
        if (!inside) QVERIFY2(shot.pixelColor(x, y) != mark, qPrintable(QString("%1,%2").arg(x).arg(y)));
      }
    }
    // Guards the wrapped row: with fewer than three display rows it would not exercise wrapping at
    // all.
    if (QTest::currentDataTag() == QString("wrapped")) QVERIFY(block.layout()->lineCount() >= 3);
  }

  void theLineNumberBoxKeepsItsNumberOverARun() {
    s->M().Mmln->setText("5");
    // The text put in Mmln before the run must be the same after it.
    s->M().N4->trigger();
    QCOMPARE(s->M().Mmln->text(), QString("5"));
  }
};

#include "run_test.moc"
// The caller owns the returned object; main wraps it in a unique_ptr.
QObject* MakeRunTest() { return new TRunTest; }

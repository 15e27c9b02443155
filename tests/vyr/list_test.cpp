// The program list: its text as the interpreter sees it, the line-number box, typing and
// pasting, and its capacity.
#include <QClipboard>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>

#include "shell_fixture.h"

namespace {

// A listing of lines of 63 characters that the list holds as the given number of characters.
std::string TextOfLength(qsizetype characters) {
  const std::string line = std::string(63, 'A') + "\r\n";
  std::string text;
  for (qsizetype left = characters; left > 0; left -= 64) {
    text += left >= 64 ? line : std::string(static_cast<std::size_t>(left), 'A');
  }
  return text;
}

}  // namespace

class ListTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<Session> s;
  ListEdit* Memo() { return s->M().Memo1; }
  void PlaceCaret(int position) {
    QTextCursor cursor = Memo()->textCursor();
    cursor.setPosition(position);
    Memo()->setTextCursor(cursor);
  }

 private slots:
  void init() { s = std::make_unique<Session>(); }
  void cleanup() { s.reset(); }

  void listingBytesSeparateLinesWithCrLf() {
    QCOMPARE(Memo()->ListingBytes(), std::string("REM\r\nEND\r\n"));
    s->Type("あ\nB");
    QCOMPARE(Memo()->ListingBytes(), std::string("\x82\xa0\r\nB"));
  }

  void rawBytesSurviveTheList() {
    const std::string bytes = "\x80\xa0\xfd\xfe\xff\r\n\x81";
    Memo()->SetListing(bytes);
    QCOMPARE(Memo()->ListingBytes(), bytes);
  }

  void lineNumberFollowsTheCaretAtLineBreaksOnly() {
    // The first line wraps for display many times, and still counts as one line.
    s->Type(QString(400, 'A') + "\nB\nC");
    PlaceCaret(399);
    QTest::keyRelease(Memo(), Qt::Key_Right);
    QCOMPARE(s->M().Mmln->text(), QString("1"));
    PlaceCaret(403);
    QTest::keyRelease(Memo(), Qt::Key_Right);
    QCOMPARE(s->M().Mmln->text(), QString("3"));
    PlaceCaret(401);
    QTest::mouseRelease(Memo()->viewport(), Qt::RightButton, {}, QPoint(2, 2));
    QCOMPARE(s->M().Mmln->text(), QString("3"));
    QTest::mouseClick(Memo()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    // The click put the caret at the top left, on the first line.
    QCOMPARE(Memo()->textCursor().position(), 0);
    QCOMPARE(s->M().Mmln->text(), QString("1"));
  }

  void lineNumberOfASelectionIsWhereItBegins() {
    s->Type("A\nB\nC\nD");
    QTextCursor cursor = Memo()->textCursor();
    cursor.setPosition(6);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    Memo()->setTextCursor(cursor);
    QCOMPARE(Memo()->CaretLine(), 2);
  }

  void lineNumberBoxIsNotTouchedByOtherEvents() {
    s->M().Mmln->setText("7");
    s->Type("X\nY");
    QCOMPARE(s->M().Mmln->text(), QString("7"));
  }

  void typingIntoTheLineNumberBoxChangesNothing() {
    QTest::keyClicks(s->M().Mmln, "12");
    QCOMPARE(s->M().Mmln->text(), QString("12"));
    QVERIFY(!s->M().ProgramChanged);
    QCOMPARE(s->MemoText(), QString("REM\nEND\n"));
  }

  void enterStartsANewLineEvenWithShift() {
    s->Type("AB");
    PlaceCaret(1);
    QTest::keyClick(Memo(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(Memo(), Qt::Key_Return);
    QCOMPARE(Memo()->blockCount(), 3);
    QCOMPARE(Memo()->ListingBytes(), std::string("A\r\n\r\nB"));
  }

  void typedCharacterOutsideTheCodePageIsWhatTheFileStores() {
    s->Type("");
    for (const QString& typed : {QString("a"), QString::fromUtf8("\xc3\xa9")}) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
      QApplication::sendEvent(Memo(), &press);
    }
    QCOMPARE(s->MemoText(), QString("a?"));
  }

  void inputMethodIsOff() {
    s->windows->ShowMain();
    QVERIFY(QTest::qWaitForWindowActive(&s->M()));
    Memo()->setFocus();
    QCOMPARE(QGuiApplication::focusObject(), Memo());
    // Both ways a platform asks: the query event, and the query with an argument by name.
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
    QApplication::sendEvent(Memo(), &query);
    QVERIFY(query.value(Qt::ImEnabled).isValid());
    QVERIFY(!query.value(Qt::ImEnabled).toBool());
    const QVariant asked = QInputMethod::queryFocusObject(Qt::ImEnabled, QVariant());
    QVERIFY(asked.isValid());
    QVERIFY(!asked.toBool());
    // The other queries still answer, so that a platform can place its windows.
    QVERIFY(QInputMethod::queryFocusObject(Qt::ImCursorRectangle, QVariant()).toRect().isValid());
  }

  void committedInputMethodTextIsTypedAsTheFileStoresIt_data() {
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("preedit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<std::string>("bytes");
    QTest::newRow("kana") << "あ" << "" << "Aあ" << std::string("A\x82\xa0");
    QTest::newRow("outside the code page") << QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80") << "" << "A??"
                                           << std::string("A??");
    QTest::newRow("with a line break") << "X\r\nY" << "" << "AX\nY" << std::string("AX\r\nY");
    QTest::newRow("composing only") << "" << "か" << "A" << std::string("A");
    QTest::newRow("composing after a commit") << "漢" << QString::fromUtf8("\xc3\xa9") << "A漢" << std::string("A\x8a\xbf");
  }
  void committedInputMethodTextIsTypedAsTheFileStoresIt() {
    QFETCH(QString, commit);
    QFETCH(QString, preedit);
    QFETCH(QString, shown);
    QFETCH(std::string, bytes);
    s->Type("A");
    s->M().ProgramChanged = false;
    QInputMethodEvent event(preedit, {});
    event.setCommitString(commit);
    QApplication::sendEvent(Memo(), &event);
    // What is being composed never shows in the list.
    QCOMPARE(s->MemoText(), shown);
    QCOMPARE(Memo()->ListingBytes(), bytes);
    QCOMPARE(s->M().ProgramChanged, !commit.isEmpty());
  }

  void pastedLineBreaksBecomeLines() {
    s->Type("");
    auto* copy = new QMimeData;
    copy->setText(QString("A\r\nB\rC") + QChar::LineSeparator + "D\n" + QString::fromUtf8("\xf0\x9f\x98\x80"));
    QApplication::clipboard()->setMimeData(copy);
    Memo()->paste();
    QCOMPARE(Memo()->blockCount(), 5);
    QCOMPARE(Memo()->ListingBytes(), std::string("A\r\nB\r\nC\r\nD\r\n?"));
  }

  void textLargerThanTheListIsRefused() {
    QVERIFY_THROWS_EXCEPTION(vyr::VyrError, Memo()->SetListing(TextOfLength(kListCapacity + 1)));
    QCOMPARE(s->MemoText(), QString("REM\nEND\n"));
    Memo()->SetListing(TextOfLength(kListCapacity));
    QCOMPARE(Memo()->document()->characterCount() - 1, int(kListCapacity));
  }

  void pasteBeyondTheCapacityIsRefusedWithTheMessage() {
    Memo()->SetListing(TextOfLength(kListCapacity - 1));
    auto* copy = new QMimeData;
    copy->setText("BB");
    QApplication::clipboard()->setMimeData(copy);
    Memo()->paste();
    QCOMPARE(Memo()->document()->characterCount() - 1, int(kListCapacity) - 1);
    QCOMPARE(s->desktop.messages.size(), std::size_t{1});
    QCOMPARE(s->desktop.messages[0].text, QString("文字列の大きさが メモ の制限を越えました."));
  }

  void aLineLongerThanTheListHoldsIsRefused() {
    const std::string longest(static_cast<std::size_t>(kLineCapacity), 'A');
    QVERIFY_THROWS_EXCEPTION(vyr::VyrError, Memo()->SetListing("REM\r\n" + longest + "A\r\nEND"));
    QCOMPARE(s->MemoText(), QString("REM\nEND\n"));
    Memo()->SetListing("REM\r\n" + longest + "\r\nEND");
    QCOMPARE(Memo()->document()->findBlockByNumber(1).length() - 1, int(kLineCapacity));
    // Pasting into the middle of that line would make it longer than a line may be.
    QTextCursor cursor = Memo()->textCursor();
    cursor.setPosition(10);
    Memo()->setTextCursor(cursor);
    auto* copy = new QMimeData;
    copy->setText("B");
    QApplication::clipboard()->setMimeData(copy);
    Memo()->paste();
    QCOMPARE(Memo()->document()->findBlockByNumber(1).length() - 1, int(kLineCapacity));
    QCOMPARE(s->desktop.messages.size(), std::size_t{1});
    // A line break in the pasted text splits it again.
    auto* split = new QMimeData;
    split->setText("B\nC");
    QApplication::clipboard()->setMimeData(split);
    Memo()->paste();
    QCOMPARE(Memo()->blockCount(), 4);
    QCOMPARE(s->desktop.messages.size(), std::size_t{1});
  }

  void everyChangeOfTheTextCountsAsAChange_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("typing") << "typing";
    QTest::newRow("deleting") << "deleting";
    QTest::newRow("pasting") << "pasting";
    QTest::newRow("cutting") << "cutting";
    QTest::newRow("undoing") << "undoing";
  }
  void everyChangeOfTheTextCountsAsAChange() {
    QFETCH(QString, change);
    if (change == "undoing") {
      QTest::keyClicks(Memo(), "x");
      s->M().ProgramChanged = false;
    }
    QVERIFY(!s->M().ProgramChanged);
    if (change == "typing") QTest::keyClicks(Memo(), "line");
    if (change == "deleting") {
      PlaceCaret(2);
      QTest::keyClick(Memo(), Qt::Key_Backspace);
    }
    if (change == "pasting") {
      auto* copy = new QMimeData;
      copy->setText("A");
      QApplication::clipboard()->setMimeData(copy);
      Memo()->paste();
    }
    if (change == "cutting") {
      Memo()->selectAll();
      Memo()->cut();
    }
    if (change == "undoing") Memo()->undo();
    QVERIFY(s->M().ProgramChanged);
  }

  void writeBackIsOneStepForUndo() {
    s->Type("A\nbb\nC\n");
    Memo()->WriteBack("A\r\nBB\r\nC\r\n");
    QCOMPARE(s->MemoText(), QString("A\nBB\nC\n"));
    Memo()->undo();
    QCOMPARE(s->MemoText(), QString("A\nbb\nC\n"));
  }
};

#include "list_test.moc"
QObject* MakeListTest() { return new ListTest; }

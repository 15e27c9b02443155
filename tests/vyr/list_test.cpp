// SPDX-License-Identifier: MIT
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

#include "lang.h"
#include "shell_fixture.h"

namespace {

// A listing of lines of 63 characters that the list holds as the given number of characters.
std::string TextOfLength(qsizetype characters) {
  // Each line is 63 letters and a CRLF, which the list holds as 64 characters because the CRLF
  // becomes one line break. The loop therefore takes 64 from the count per full line, and a
  // remainder under 64 is letters with no break. For example, 130 gives two full lines and "AA". A
  // count of zero or less gives an empty string.
  const std::string line = std::string(63, 'A') + "\r\n";
  std::string text;
  for (qsizetype left = characters; left > 0; left -= 64) {
    text += left >= 64 ? line : std::string(static_cast<std::size_t>(left), 'A');
  }
  return text;
}

// 纊 and ≒ in their second codes (NEC's copy of the IBM extensions, NEC's row 13), and in
// the codes that the characters encode to.
constexpr const char* kSecondCodes =
    "A\xed\x40\x87\x90"
    "B";
// Both strings put A before the two characters and B after them, so in the list A sits at position
// 0 and B follows the two characters and their marks.
constexpr const char* kPreferredCodes =
    "A\xfa\x5c\x81\xe0"
    "B";

}  // namespace

// init gives every test function and data row a new TSession, whose list starts as "REM\nEND\n",
// so no test sees another's text, clipboard state or messages.
class TListTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TSession> s;
  // Looked up through the current session on each call, so it always names the list of the session
  // init made.
  TListEdit* Memo() { return s->M().Memo1; }
  // textCursor hands back a copy, so the moved cursor has to be set back for the caret to move; no
  // selection is made.
  void PlaceCaret(int position) {
    QTextCursor cursor = Memo()->textCursor();
    cursor.setPosition(position);
    Memo()->setTextCursor(cursor);
  }
  // Repaints at once before grabbing, so two listings set one after the other can be compared
  // pixel for pixel.
  QImage ShownList() {
    Memo()->viewport()->repaint();
    return Memo()->viewport()->grab().toImage();
  }

 private slots:
  void init() { s = std::make_unique<TSession>(); }
  void cleanup() { s.reset(); }

  // Type replaces the whole text. Each line break becomes CRLF and the kana becomes two bytes. No
  // CRLF follows B, because the typed text does not end with a break.
  void listingBytesSeparateLinesWithCrLf() {
    QCOMPARE(Memo()->ListingBytes(), std::string("REM\r\nEND\r\n"));
    s->Type("あ\nB");
    QCOMPARE(Memo()->ListingBytes(), std::string("\x82\xa0\r\nB"));
  }

  // Bytes that stand for no character in the code page must come back from ListingBytes exactly as
  // SetListing was given them.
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

  // Type changes the text without the key releases or left clicks that update the box, so the 7
  // set by hand stays.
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

  // In a stock QPlainTextEdit, Shift+Return puts a line separator inside the same block. Here both
  // keys must split blocks: "A", an empty line, then "B", with two CRLFs.
  void enterStartsANewLineEvenWithShift() {
    s->Type("AB");
    PlaceCaret(1);
    QTest::keyClick(Memo(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(Memo(), Qt::Key_Return);
    QCOMPARE(Memo()->blockCount(), 3);
    QCOMPARE(Memo()->ListingBytes(), std::string("A\r\n\r\nB"));
  }

  // The lines the snapshot takes are the list's text after every kind of change.
  void theLinesFollowEveryChange_data() {
    QTest::addColumn<QString>("edits");
    // Each row is a script of steps split at '|', each written as name:argument; "caret" and
    // "select" take positions in the list's text.
    QTest::newRow("typing and new lines") << "type:AB|key:Return|type:C|key:Return|key:Return";
    QTest::newRow("backspace over line breaks") << "type:AB\nCD\nEF|caret:4|key:Backspace|key:Backspace";
    QTest::newRow("a selection across lines replaced") << "type:L1\nL2\nL3\nL4|select:1:9|type:X\nY";
    QTest::newRow("a paste of many lines") << "type:AB|caret:1|paste:1\n2\n3\n|key:Delete";
    // Position 5 is the end of "AB\nCD", so the Return and the two-line text go after CD before
    // being undone and redone.
    QTest::newRow("undo and redo") << "type:AB\nCD|caret:5|key:Return|type:EF\nG|undo|undo|redo";
    QTest::newRow("an open, then all removed") << "open:REM 1\r\nREM 2\r\n\r\n|select:0:12|key:Delete";
    QTest::newRow("a run's write-back") << "type:line 1 1 2 2 3\n rem\n|writeback:LINE 1 1 2 2 3\r\nREM\r\n";
  }
  // After every single step, the lines the list reports, joined with CRLF, must equal its listing
  // bytes. A change that updates one and not the other fails at that step.
  void theLinesFollowEveryChange() {
    QFETCH(QString, edits);
    s->Type("");
    for (const QString& edit : edits.split('|')) {
      const QString op = edit.section(':', 0, 0);
      // section(':', 1) keeps everything after the first colon, so "select:1:9" passes "1:9" on,
      // and texts holding colons stay whole.
      const QString arg = edit.section(':', 1);
      if (op == "type") {
        Memo()->insertPlainText(arg);
      } else if (op == "key") {
        // Any key name other than Return or Backspace is sent as Delete.
        const int key = arg == "Return" ? Qt::Key_Return : arg == "Backspace" ? Qt::Key_Backspace : Qt::Key_Delete;
        QTest::keyClick(Memo(), static_cast<Qt::Key>(key));
      } else if (op == "caret") {
        PlaceCaret(arg.toInt());
      } else if (op == "select") {
        QTextCursor cursor = Memo()->textCursor();
        cursor.setPosition(arg.section(':', 0, 0).toInt());
        cursor.setPosition(arg.section(':', 1, 1).toInt(), QTextCursor::KeepAnchor);
        Memo()->setTextCursor(cursor);
      } else if (op == "paste") {
        // setMimeData takes ownership of the data, so it is not deleted here.
        auto* data = new QMimeData;
        data->setText(arg);
        QApplication::clipboard()->setMimeData(data);
        Memo()->paste();
      } else if (op == "undo") {
        Memo()->undo();
      } else if (op == "redo") {
        Memo()->redo();
      } else if (op == "open") {
        Memo()->SetListing(arg.toStdString());
      } else if (op == "writeback") {
        Memo()->WriteBack(arg.toStdString());
      }
      // toStdString gives UTF-8 while ListingBytes gives code-page bytes; the rows use ASCII only,
      // so the two agree whenever the lines are current.
      QCOMPARE(Memo()->Lines().join("\r\n").toStdString(), Memo()->ListingBytes());
    }
  }

  void aKeyWithAltOrCtrlTypesNothing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    // Each row gives the key, its modifiers, the text the key event carries and what the list must
    // hold afterwards, starting from "AB" with the caret at the end.
    QTest::addColumn<QString>("listed");
    // The text each key carries as the platform delivers it; only the plain keys type it.
    QTest::newRow("F") << int(Qt::Key_F) << int(Qt::NoModifier) << "f"
                       << "ABf";
    QTest::newRow("Shift+F") << int(Qt::Key_F) << int(Qt::ShiftModifier) << "F"
                             << "ABF";
    QTest::newRow("Alt+F") << int(Qt::Key_F) << int(Qt::AltModifier) << "f"
                           << "AB";
    QTest::newRow("Alt+Shift+F") << int(Qt::Key_F) << int(Qt::AltModifier | Qt::ShiftModifier) << "F"
                                 << "AB";
    QTest::newRow("Alt+1") << int(Qt::Key_1) << int(Qt::AltModifier) << "1"
                           << "AB";
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << int(Qt::ControlModifier) << "f"
                            << "AB";
    QTest::newRow("Ctrl+Alt+F") << int(Qt::Key_F) << int(Qt::ControlModifier | Qt::AltModifier) << "f"
                                << "AB";
    // Still the list's commands: Ctrl+A selects all, so the plain key replaces the text.
    QTest::newRow("Ctrl+A, then X") << int(Qt::Key_A) << int(Qt::ControlModifier) << "a"
                                    << "x";
  }
  void aKeyWithAltOrCtrlTypesNothing() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QString, listed);
    s->Type("AB");
    PlaceCaret(2);
    // The event is built by hand so that it carries text even with Alt or Ctrl held, as a platform
    // may deliver it; only a press is sent.
    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
    QApplication::sendEvent(Memo(), &press);
    if (key == Qt::Key_A) QTest::keyClick(Memo(), Qt::Key_X);
    QCOMPARE(s->MemoText(), listed);
  }

  // The list shows what the file will store: the é has no code in the code page, so it is shown
  // and kept as '?'.
  void typedCharacterOutsideTheCodePageIsWhatTheFileStores() {
    s->Type("");
    for (const QString& typed : {QString("a"), QString::fromUtf8("\xc3\xa9")}) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
      QApplication::sendEvent(Memo(), &press);
    }
    QCOMPARE(s->MemoText(), QString("a?"));
  }

  void inputMethodIsOff() {
    // The window has to be shown and active for the list to become the focus object that
    // QInputMethod::queryFocusObject asks.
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
    QTest::newRow("kana") << "あ"
                          << ""
                          << "Aあ" << std::string("A\x82\xa0");
    QTest::newRow("outside the code page") << QString::fromUtf8("\xc3\xa9\xf0\x9f\x98\x80") << ""
                                           << "A??" << std::string("A??");
    // The committed CRLF becomes a single line break in the list and a CRLF in the bytes.
    QTest::newRow("with a line break") << "X\r\nY"
                                       << ""
                                       << "AX\nY" << std::string("AX\r\nY");
    QTest::newRow("composing only") << ""
                                    << "か"
                                    << "A" << std::string("A");
    QTest::newRow("composing after a commit")
        << "漢" << QString::fromUtf8("\xc3\xa9") << "A漢" << std::string("A\x8a\xbf");
  }
  void committedInputMethodTextIsTypedAsTheFileStoresIt() {
    QFETCH(QString, commit);
    QFETCH(QString, preedit);
    QFETCH(QString, shown);
    QFETCH(std::string, bytes);
    s->Type("A");
    // Cleared after the setup typing, so the check below sees only the input-method event's
    // effect: changed only when something was committed.
    s->M().ProgramChanged = false;
    // No attributes are given, and the preedit string stands for the text being composed.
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
    // CRLF, a lone CR, U+2028 and LF each end a line, giving A, B, C, D and the emoji as '?',
    // which is five blocks.
    copy->setText(QString("A\r\nB\rC") + QChar::LineSeparator + "D\n" + QString::fromUtf8("\xf0\x9f\x98\x80"));
    QApplication::clipboard()->setMimeData(copy);
    Memo()->paste();
    QCOMPARE(Memo()->blockCount(), 5);
    QCOMPARE(Memo()->ListingBytes(), std::string("A\r\nB\r\nC\r\nD\r\n?"));
  }

  void textLargerThanTheListIsRefused() {
    // One character over capacity throws, and the list keeps its starting text.
    QVERIFY_THROWS_EXCEPTION(vyr::TVyrError, Memo()->SetListing(TextOfLength(kListCapacity + 1)));
    QCOMPARE(s->MemoText(), QString("REM\nEND\n"));
    Memo()->SetListing(TextOfLength(kListCapacity));
    // characterCount counts the document's final paragraph separator, hence the minus one.
    QCOMPARE(Memo()->document()->characterCount() - 1, int(kListCapacity));
  }

  void pasteBeyondTheCapacityIsRefusedWithTheMessage() {
    // One character short of capacity: the two-character paste is refused whole rather than cut
    // down to one, and one message is shown.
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
    // The line is one character longer than kLineCapacity, so the whole listing is refused and the
    // old text stays.
    QVERIFY_THROWS_EXCEPTION(vyr::TVyrError, Memo()->SetListing("REM\r\n" + longest + "A\r\nEND"));
    QCOMPARE(s->MemoText(), QString("REM\nEND\n"));
    Memo()->SetListing("REM\r\n" + longest + "\r\nEND");
    QCOMPARE(Memo()->document()->findBlockByNumber(1).length() - 1, int(kLineCapacity));
    // Pasting into the middle of that line would make it longer than a line may be.
    QTextCursor cursor = Memo()->textCursor();
    // "REM\n" takes positions 0 to 3, so position 10 lies inside the full-length line of block 1.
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
    // The paste splits the line into six A's plus B, then C plus the remaining A's. Both are
    // shorter than the limit, giving four blocks and no new message.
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
    // For undo there must first be something to undo, so an "x" is typed and the flag is cleared
    // before the change under test.
    if (change == "undoing") {
      QTest::keyClicks(Memo(), "x");
      s->M().ProgramChanged = false;
    }
    QVERIFY(!s->M().ProgramChanged);
    if (change == "typing") QTest::keyClicks(Memo(), "line");
    if (change == "deleting") {
      // The list starts as "REM\nEND\n", so the backspace at 2 removes the first E.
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

  void secondCodesShowAsTheirCharacterAndKeepTheirBytes() {
    // The preferred codes are drawn first, as the picture that the second codes must match pixel
    // for pixel while their own bytes are kept.
    Memo()->SetListing(kPreferredCodes);
    const QImage preferred = ShownList();
    Memo()->SetListing(kSecondCodes);
    QCOMPARE(Memo()->ListingBytes(), std::string(kSecondCodes));
    const QImage second = ShownList();
    preferred.save("/tmp/codec/pref.png");
    second.save("/tmp/codec/second.png");
    QCOMPARE(second, preferred);
    // The list's text holds a mark after each of the two characters. Without the marks, the text
    // is the four plain characters.
    QCOMPARE(vyr::WithoutFormMarks(s->MemoText().toStdString()), std::string("A纊≒B"));
    QCOMPARE(StorableText(s->MemoText()), QString("A纊≒B"));
  }

  // The caret steps over a character and its mark at once, a click never lands between them,
  // and both keys that delete take the character whole.
  void theCaretTreatsACharacterAndItsMarkAsOne() {
    Memo()->SetListing(kSecondCodes);
    const QString text = s->MemoText();
    // Positions are 0 before A, 1 before 纊, 2 before its mark, 3 before ≒, 4 before its mark, 5
    // before B and 6 at the end.
    QCOMPARE(text.size(), 6);  // A 纊 mark ≒ mark B
    PlaceCaret(1);
    QTest::keyClick(Memo(), Qt::Key_Right);
    QCOMPARE(Memo()->textCursor().position(), 3);
    QTest::keyClick(Memo(), Qt::Key_Right);
    QCOMPARE(Memo()->textCursor().position(), 5);
    QTest::keyClick(Memo(), Qt::Key_Left);
    QCOMPARE(Memo()->textCursor().position(), 3);
    QTest::keyClick(Memo(), Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(Memo()->textCursor().selectedText(), text.mid(1, 2));
    QSet<int> clicked;
    // Clicks across the first 80 pixels of the line must never land at 2 or 4, and together they
    // must reach each of the other positions.
    for (int x = 0; x < 80; ++x) {
      QTest::mouseClick(Memo()->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
      const int position = Memo()->textCursor().position();
      QVERIFY2(position != 2 && position != 4, qPrintable(QString("x %1 gives %2").arg(x).arg(position)));
      clicked.insert(position);
    }
    QCOMPARE(clicked, QSet<int>({0, 1, 3, 5, 6}));

    PlaceCaret(3);
    // Backspace at 3 removes 纊 and its mark together; the bytes of ≒ stay as they were.
    QTest::keyClick(Memo(), Qt::Key_Backspace);
    QCOMPARE(Memo()->ListingBytes(), std::string("A\x87\x90"
                                                 "B"));
    QTest::keyClick(Memo(), Qt::Key_Delete);
    QCOMPARE(Memo()->ListingBytes(), std::string("AB"));
    // Each undo brings back its step with the second codes, not the preferred ones.
    Memo()->undo();
    QCOMPARE(Memo()->ListingBytes(), std::string("A\x87\x90"
                                                 "B"));
    Memo()->undo();
    QCOMPARE(Memo()->ListingBytes(), std::string(kSecondCodes));
  }

  // Another program gets the characters alone; a paste inside the list keeps every code.
  void cutAndPasteInsideTheListKeepTheCodes() {
    Memo()->SetListing(std::string(kSecondCodes) + "\r\nC");
    Memo()->selectAll();
    Memo()->cut();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    QCOMPARE(copied->text(), QString("A纊≒B\nC"));
    // None of the three mark sequences may appear in any format the cut offered, not just the
    // plain text.
    for (const QString& format : copied->formats()) {
      const QByteArray data = copied->data(format);
      for (const char* mark : {"\xef\xb8\x84", "\xef\xb8\x85", "\xef\xb8\x86"}) QVERIFY(!data.contains(mark));
    }
    QCOMPARE(Memo()->ListingBytes(), std::string());
    // The codes come back although the clipboard's text has no marks. Two pastes give the listing
    // twice, and three undos take back both pastes and the cut.
    Memo()->paste();
    Memo()->paste();
    QCOMPARE(Memo()->ListingBytes(), std::string(kSecondCodes) + "\r\nC" + kSecondCodes + "\r\nC");
    Memo()->undo();
    Memo()->undo();
    Memo()->undo();
    QCOMPARE(Memo()->ListingBytes(), std::string(kSecondCodes) + "\r\nC");
  }

  // Text from elsewhere, marked or not, takes each character's preferred code.
  void textFromOutsideTheListTakesThePreferredCodes() {
    s->Type("");
    auto* copy = new QMimeData;
    copy->setText(QString::fromUtf8(vyr::Cp932ToMarkedUtf8(kSecondCodes)));
    QApplication::clipboard()->setMimeData(copy);
    // A marked text from another program still gets the preferred codes, the same bytes as
    // kPreferredCodes.
    Memo()->paste();
    QCOMPARE(Memo()->ListingBytes(), std::string(kPreferredCodes));
    s->Type("");
    // A mark typed on its own after 纊 is dropped: the bytes are the two preferred codes, and the
    // text shows no mark.
    for (const QString& typed : {QString("纊"), QString(QChar(0xFE05)), QString("≒")}) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
      QApplication::sendEvent(Memo(), &press);
    }
    QCOMPARE(Memo()->ListingBytes(), std::string("\xfa\x5c\x81\xe0"));
    QCOMPARE(s->MemoText(), QString("纊≒"));
  }

  void writeBackKeepsSecondCodes() {
    Memo()->SetListing(std::string("rem ") + kSecondCodes);
    // The write-back turns "rem" into "REM" but keeps the second codes, and undo restores the
    // lower-case text with them.
    Memo()->WriteBack(std::string("REM ") + kSecondCodes);
    QCOMPARE(Memo()->ListingBytes(), std::string("REM ") + kSecondCodes);
    Memo()->undo();
    QCOMPARE(Memo()->ListingBytes(), std::string("rem ") + kSecondCodes);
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
// The object is allocated with new, and the caller owns it.
QObject* MakeListTest() { return new TListTest; }

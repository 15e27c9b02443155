#include "list_edit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

#include "failure.h"
#include "lang.h"

namespace {

const QString kLimitMessage = QStringLiteral("文字列の大きさが メモ の制限を越えました");

// Code page 932 text as the list holds it, with "\r\n" as "\n". Decoded here in one pass,
// straight to UTF-16, as opening a long program spends much of its time here.
QString ListText(std::string_view cp932) {
  // No character takes more UTF-16 units than bytes: the code page maps into the basic
  // plane only, and a raw byte is one private-use unit.
  QString text(static_cast<qsizetype>(cp932.size()), Qt::Uninitialized);
  QChar* out = text.data();
  qsizetype length = 0;
  std::size_t pos = 0;
  while (pos < cp932.size()) {
    const auto b = static_cast<unsigned char>(cp932[pos]);
    if (b < 0x80) {
      if (b != '\r' || pos + 1 == cp932.size() || cp932[pos + 1] != '\n') out[length++] = QChar(b);
      ++pos;
      continue;
    }
    out[length++] = QChar(static_cast<char16_t>(vyr::DecodeCp932Char(cp932, pos)));
  }
  text.truncate(length);
  return text;
}

std::string ToCp932(const QString& text) { return vyr::Utf8ToCp932(text.toUtf8().toStdString()); }

// Every kind of line break a pasted text may hold becomes the one the document keeps.
QString WithBlockBreaks(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

// The length of the longest line of a text whose lines end in "\n".
qsizetype LongestLine(const QString& text) {
  qsizetype longest = 0;
  qsizetype start = 0;
  for (;;) {
    const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    longest = std::max(longest, (end < 0 ? text.size() : end) - start);
    if (end < 0) return longest;
    start = end + 1;
  }
}

[[noreturn]] void ThrowLimit() { throw vyr::VyrError(kLimitMessage.toStdString()); }

}  // namespace

QString StorableText(const QString& text) { return ListText(ToCp932(text)); }

ListEdit::ListEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Only direct keyboard input: double-byte text comes in by pasting or from a file.
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

std::string ListEdit::ListingBytes() const {
  QString text = document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return ToCp932(text);
}

void ListEdit::SetListing(std::string_view cp932) {
  const QString text = ListText(cp932);
  if (text.size() > kListCapacity || LongestLine(text) > kLineCapacity) ThrowLimit();
  // A new text starts a new history; recording the old one for undo only costs time.
  document()->setUndoRedoEnabled(false);
  setPlainText(text);
  document()->setUndoRedoEnabled(true);
}

void ListEdit::WriteBack(std::string_view cp932) {
  const QString now = ListText(cp932);
  QString before = document()->toRawText();
  before.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));

  // Document positions count one per character and one per line break, as the raw text.
  const qsizetype shorter = std::min(before.size(), now.size());
  qsizetype head = 0;
  while (head < shorter && before[head] == now[head]) ++head;
  qsizetype tail = 0;
  while (tail < shorter - head && before[before.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
  if (head + tail == before.size() && head + tail == now.size()) return;

  QTextCursor cursor(document());
  cursor.setPosition(static_cast<int>(head));
  cursor.setPosition(static_cast<int>(before.size() - tail), QTextCursor::KeepAnchor);
  cursor.beginEditBlock();
  cursor.insertText(now.mid(head, now.size() - head - tail));
  cursor.endEditBlock();
}

int ListEdit::CaretLine() const { return document()->findBlock(textCursor().selectionStart()).blockNumber() + 1; }

void ListEdit::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & Qt::ShiftModifier)) {
    // Shift+Enter would break the line for display only; a line break here is always a new line.
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                    event->isAutoRepeat(), static_cast<ushort>(event->count()));
    QPlainTextEdit::keyPressEvent(&plain);
    return;
  }
  const QString typed = event->text();
  if (!isReadOnly() && !typed.isEmpty() && typed.at(0).isPrint()) {
    // A character that code page 932 cannot hold is typed as what the file would store.
    bool handled = false;
    Guarded(this, [&] {
      const QString stored = StorableText(typed);
      if (stored != typed) {
        insertPlainText(stored);
        handled = true;
      }
    });
    if (handled) return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void ListEdit::keyReleaseEvent(QKeyEvent* event) {
  QPlainTextEdit::keyReleaseEvent(event);
  emit KeyReleased();
}

void ListEdit::mouseReleaseEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) emit Clicked();
}

void ListEdit::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || !source->hasText()) return;
  Guarded(this, [&] {
    const QString text = StorableText(WithBlockBreaks(source->text()));
    const QTextCursor cursor = textCursor();
    const qsizetype replaced = cursor.selectionEnd() - cursor.selectionStart();
    if (document()->characterCount() - 1 - replaced + text.size() > kListCapacity) ThrowLimit();
    // The pasted text's first and last lines join the parts of the line around the selection.
    const QTextBlock first = document()->findBlock(cursor.selectionStart());
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    const QString joined = first.text().left(cursor.selectionStart() - first.position()) + text +
                           last.text().mid(cursor.selectionEnd() - last.position());
    if (LongestLine(joined) > kLineCapacity) ThrowLimit();
    insertPlainText(text);
  });
}

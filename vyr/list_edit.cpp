#include "list_edit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>

#include "failure.h"
#include "vyr/lang/lang.h"

namespace {

const QString kLimitMessage = QStringLiteral("文字列の大きさが メモ の制限を越えました");

QString FromCp932(std::string_view cp932) { return QString::fromUtf8(vyr::Cp932ToUtf8(cp932)); }

std::string ToCp932(const QString& text) { return vyr::Utf8ToCp932(text.toUtf8().toStdString()); }

// Every kind of line break a pasted text may hold becomes the one the document keeps.
QString WithBlockBreaks(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return text;
}

}  // namespace

QString StorableText(const QString& text) { return FromCp932(ToCp932(text)); }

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
  QString text = FromCp932(cp932);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text.size() > kListCapacity) throw vyr::VyrError(kLimitMessage.toStdString());
  setPlainText(text);
}

void ListEdit::WriteBack(std::string_view cp932) {
  QString now = FromCp932(cp932);
  now.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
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
    const qsizetype replaced = textCursor().selectionEnd() - textCursor().selectionStart();
    if (document()->characterCount() - 1 - replaced + text.size() > kListCapacity) {
      throw vyr::VyrError(kLimitMessage.toStdString());
    }
    insertPlainText(text);
  });
}

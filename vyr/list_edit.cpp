// SPDX-License-Identifier: MIT
#include "list_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "failure.h"
#include "lang.h"

namespace {

const QString kLimitMessage = QStringLiteral("文字列の大きさが メモ の制限を越えました");

// The list's own clipboard format: the selection's code page 932 bytes, so that a cut and a
// paste inside the list keep every code, while other programs get plain text.
const QString kBytesFormat = QStringLiteral("application/x-vyr-cp932");

// Code page 932 text as the list holds it, with "\r\n" as "\n" and each second code of a
// character marked (see codec.h). Decoded here in one pass, straight to UTF-16, as opening a
// long program spends much of its time here.
QString ListText(std::string_view cp932) {
  // No character takes more UTF-16 units than bytes: the code page maps into the basic
  // plane only, a raw byte is one private-use unit, and only a double-byte code has a mark.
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
    char32_t mark = 0;
    out[length++] = QChar(static_cast<char16_t>(vyr::DecodeCp932Char(cp932, pos, mark)));
    if (mark != 0) out[length++] = QChar(static_cast<char16_t>(mark));
  }
  text.truncate(length);
  return text;
}

std::string ToCp932(const QString& text) { return vyr::Utf8ToCp932(text.toUtf8().toStdString()); }

QString WithoutFormMarks(QString text) {
  text.removeIf([](QChar c) { return vyr::IsFormMark(c.unicode()); });
  return text;
}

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

[[noreturn]] void ThrowLimit() { throw vyr::TVyrError(kLimitMessage.toStdString()); }

// A form mark has no glyph in the list's face, and font merging would take one from some
// other face, whose taller cell moves the line's baseline; drawn in the list's face alone, the
// mark is an invisible nothing. Done for the blocks of each change, as they are laid out anew.
void KeepMarksInTheListFace(QTextDocument* document, int from, int added) {
  constexpr int kHasMarks = 1;
  QTextCharFormat listFaceOnly;
  listFaceOnly.setFontStyleStrategy(QFont::NoFontMerging);
  const QTextBlock end = document->findBlock(from + added).next();
  for (QTextBlock block = document->findBlock(from); block.isValid() && block != end; block = block.next()) {
    QList<QTextLayout::FormatRange> marks;
    const QString text = block.text();
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (vyr::IsFormMark(text[i].unicode())) marks.append({static_cast<int>(i), 1, listFaceOnly});
    }
    // The block's state tells whether its layout holds formats, so that a block with no mark,
    // nearly every one, costs no layout of its own before it is shown.
    if (marks.isEmpty() && block.userState() != kHasMarks) continue;
    block.setUserState(marks.isEmpty() ? -1 : kHasMarks);
    block.layout()->setFormats(marks);
    document->markContentsDirty(block.position(), block.length());
  }
}

// A click beside a mark, which is drawn apart from its character, may land between the two;
// the caret and the selection's ends then go past the mark, so that the two stay one character.
void KeepCaretOffMarks(QPlainTextEdit* edit) {
  const QTextDocument* document = edit->document();
  // A position is between the two when the character after it is a mark.
  const auto between = [&](int position) { return vyr::IsFormMark(document->characterAt(position).unicode()); };
  QTextCursor cursor = edit->textCursor();
  const int anchor = cursor.anchor();
  const int position = cursor.position();
  if (!between(anchor) && !between(position)) return;
  cursor.setPosition(between(anchor) ? anchor + 1 : anchor);
  cursor.setPosition(between(position) ? position + 1 : position, QTextCursor::KeepAnchor);
  edit->setTextCursor(cursor);
}

}  // namespace

QString StorableText(const QString& text) { return ListText(ToCp932(WithoutFormMarks(text))); }

TListEdit::TListEdit(QWidget* parent) : QPlainTextEdit(parent) {
  connect(document(), &QTextDocument::contentsChange, this, [this](int from, int, int added) {
    KeepMarksInTheListFace(document(), from, added);
    FollowChange(from, added);
  });
  lines_ = {QString()};
  connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { KeepCaretOffMarks(this); });
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Only direct keyboard input: double-byte text comes in by pasting or from a file.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  connect(this, &QPlainTextEdit::textChanged, this, &TListEdit::ClearMarkedLine);
}

TListEdit::~TListEdit() {
  // The document goes after the lines, with the editor's base.
  disconnect(document(), nullptr, this, nullptr);
}

std::string TListEdit::ListingBytes() const {
  QString text = document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  return ToCp932(text);
}

void TListEdit::SetListing(std::string_view cp932) {
  if (!vyr::FitsTheEditor(cp932)) ThrowLimit();
  const QString text = ListText(cp932);
  // A new text starts a new history; recording the old one for undo only costs time.
  document()->setUndoRedoEnabled(false);
  setPlainText(text);
  document()->setUndoRedoEnabled(true);
}

void TListEdit::WriteBack(std::string_view cp932) {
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

void TListEdit::FollowChange(int from, int added) {
  // Only the lines from the change's start to its end are new; those before are as they were,
  // and those after only moved, by as many lines as the document gained.
  const QTextDocument* document = this->document();
  const QTextBlock first = document->findBlock(from);
  QTextBlock last = document->findBlock(from + added);
  if (!last.isValid()) last = document->lastBlock();
  const int firstLine = first.isValid() ? first.blockNumber() : 0;
  const int newLines = last.blockNumber() - firstLine + 1;
  const qsizetype oldLines = newLines - (document->blockCount() - lines_.size());
  if (!first.isValid() || oldLines < 1 || firstLine + oldLines > lines_.size()) {
    // Never met; should the document ever report a change that does not fit, the lines are
    // all taken afresh rather than kept wrong.
    lines_.clear();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) lines_.append(block.text());
    return;
  }
  const qsizetype common = std::min<qsizetype>(oldLines, newLines);
  QTextBlock block = first;
  for (qsizetype i = 0; i < common; ++i, block = block.next()) lines_[firstLine + i] = block.text();
  if (oldLines > newLines) {
    lines_.remove(firstLine + common, oldLines - common);
  } else if (newLines > oldLines) {
    QStringList inserted;
    inserted.reserve(newLines - common);
    for (qsizetype i = common; i < newLines; ++i, block = block.next()) inserted.append(block.text());
    lines_.insert(firstLine + common, newLines - common, QString());
    for (qsizetype i = 0; i < inserted.size(); ++i) lines_[firstLine + common + i] = inserted[i];
  }
}

int TListEdit::CaretLine() const { return document()->findBlock(textCursor().selectionStart()).blockNumber() + 1; }

void TListEdit::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & Qt::ShiftModifier)) {
    // Shift+Enter would break the line for display only; a line break here is always a new line.
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                    event->isAutoRepeat(), static_cast<ushort>(event->count()));
    QPlainTextEdit::keyPressEvent(&plain);
    return;
  }
  if (event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier) && !isReadOnly()) {
    // The key takes back one code unit, and a form mark alone shows nothing: it takes the
    // character before the mark with it, as it takes any other character whole.
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() && cursor.position() > 0 &&
        vyr::IsFormMark(document()->characterAt(cursor.position() - 1).unicode())) {
      cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
      setTextCursor(cursor);
      return;
    }
  }
  if (!event->text().isEmpty() && (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
    // A key with Alt or Ctrl is a command (Alt+F on its way to the menu bar) and never types
    // its character; without the text the list still takes it as a command (Ctrl+A, Ctrl+Z).
    QKeyEvent command(event->type(), event->key(), event->modifiers(), QString(), event->isAutoRepeat(),
                      static_cast<ushort>(event->count()));
    QPlainTextEdit::keyPressEvent(&command);
    event->setAccepted(command.isAccepted());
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

void TListEdit::keyReleaseEvent(QKeyEvent* event) {
  QPlainTextEdit::keyReleaseEvent(event);
  emit KeyReleased();
}

void TListEdit::mouseReleaseEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) emit Clicked();
}

QMimeData* TListEdit::createMimeDataFromSelection() const {
  QString text = textCursor().selectedText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  auto* data = new QMimeData;
  data->setText(WithoutFormMarks(text));
  const std::string bytes = ToCp932(text);
  data->setData(kBytesFormat, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return data;
}

void TListEdit::insertFromMimeData(const QMimeData* source) {
  if (source == nullptr || !source->hasText()) return;
  Guarded(this, [&] {
    // Text from the list keeps each code it had; text from elsewhere takes the preferred ones.
    const QString text = source->hasFormat(kBytesFormat)
                             ? WithBlockBreaks(ListText(source->data(kBytesFormat).toStdString()))
                             : StorableText(WithBlockBreaks(source->text()));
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

QVariant TListEdit::inputMethodQuery(Qt::InputMethodQuery query) const { return inputMethodQuery(query, QVariant()); }

QVariant TListEdit::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const {
  // Only direct keyboard input is typed: no input method composes into the list.
  if (query == Qt::ImEnabled) return false;
  return QPlainTextEdit::inputMethodQuery(query, argument);
}

void TListEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Nothing is composed in the list; text a platform commits all the same is typed as what
  // the file would store.
  event->accept();
  if (isReadOnly() || event->commitString().isEmpty()) return;
  Guarded(this, [&] {
    QInputMethodEvent committed;
    committed.setCommitString(StorableText(WithBlockBreaks(event->commitString())), event->replacementStart(),
                              event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&committed);
  });
}

void TListEdit::MarkLine(int line) {
  const QTextBlock block = document()->findBlockByNumber(line - 1);
  if (line < 1 || !block.isValid()) {
    ClearMarkedLine();
    return;
  }
  QTextEdit::ExtraSelection mark;
  mark.format.setBackground(kMarkedLineColor);
  mark.format.setProperty(QTextFormat::FullWidthSelection, true);
  // Spanning the whole line, with its line break where it has one, the mark fills every
  // display row of it from edge to edge; an empty line is marked by its one row.
  mark.cursor = QTextCursor(block);
  if (block.length() > 1) {
    const int end = std::min(block.position() + block.length(), document()->characterCount() - 1);
    mark.cursor.setPosition(end, QTextCursor::KeepAnchor);
  }
  setExtraSelections({mark});
  markedLine_ = line;
  ScrollIntoView(block);
}

void TListEdit::ClearMarkedLine() {
  if (markedLine_ == 0) return;
  markedLine_ = 0;
  setExtraSelections({});
}

void TListEdit::ScrollIntoView(const QTextBlock& block) {
  // The vertical scroll bar counts display rows: its value is the row at the top.
  QScrollBar* bar = verticalScrollBar();
  const int first = block.firstLineNumber();
  const int rows = std::max(1, block.lineCount());
  const int visible = std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
  if (first >= bar->value() && first + rows <= bar->value() + visible) return;
  // The line comes to the middle, with the lines around it, or to the top when it is taller
  // than the list.
  bar->setValue(first - std::max(0, (visible - rows) / 2));
}

void TListEdit::paintEvent(QPaintEvent* event) {
  // The mark's own full width runs from where the text starts to where it wraps; the rows
  // are filled beforehand from edge to edge, so that the document's margins, where nothing
  // is drawn, are marked too. The text is drawn over them.
  if (markedLine_ != 0) {
    const QTextBlock block = document()->findBlockByNumber(markedLine_ - 1);
    if (block.isValid()) {
      QTextCursor first(block);
      QTextCursor last(block);
      last.movePosition(QTextCursor::EndOfBlock);
      const int top = cursorRect(first).top();
      const int bottom = cursorRect(last).bottom();
      QPainter painter(viewport());
      painter.fillRect(QRect(0, top, viewport()->width(), bottom - top + 1), kMarkedLineColor);
    }
  }
  QPlainTextEdit::paintEvent(event);
}

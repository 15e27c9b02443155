// SPDX-License-Identifier: MIT
// The program list: a plain-text editor whose text is the listing. Lines are the text's
// blocks, so a line wrapped for display stays one line, and the text goes to and comes from
// the interpreter as code page 932 bytes with "\r\n" between lines.
#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QStringList>
#include <string>
#include <string_view>

#include "program_file.h"

class QTextBlock;

// The most characters the list holds, and the most one line of it holds: the rule a program
// file is held to (see program_file.h), which the class mode shares. The interpreter reads
// 255 bytes of a line; the work of each key grows with its line's length.
inline constexpr qsizetype kListCapacity = static_cast<qsizetype>(vyr::kProgramCharacterLimit);
inline constexpr qsizetype kLineCapacity = static_cast<qsizetype>(vyr::kProgramLineLimit);

class TListEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TListEdit(QWidget* parent);
  ~TListEdit() override;

  // The whole text as code page 932 bytes, lines separated by "\r\n".
  std::string ListingBytes() const;
  // Replaces the whole text (code page 932, lines ended by "\r\n"). Throws TVyrError with
  // the list's limit message, changing nothing, when the text or one of its lines is larger
  // than the list holds.
  void SetListing(std::string_view cp932);
  // Puts the text (code page 932) in place of the list's text as one step for undo,
  // editing only the range where the two differ.
  void WriteBack(std::string_view cp932);
  // The lines as the list holds them, kept up to date at each change, so that a copy of the
  // whole listing is taken at once (a list of shared strings), however long it is: what the
  // snapshot of the listing takes on the user-interface thread. Joined with "\r\n" and
  // converted to code page 932 they are ListingBytes.
  QStringList Lines() const { return lines_; }
  // The number, counted from 1, of the line that holds the caret or the selection's start.
  int CaretLine() const;

  // Shows the line (counted from 1) as the one a run failed on: its background across the
  // whole width of every display row, scrolled into view if out of sight. Text, caret,
  // selection and undo history stay as they are. The mark goes at the next change of the
  // text or with ClearMarkedLine. A number beyond the lines marks nothing.
  void MarkLine(int line);
  void ClearMarkedLine();
  // The marked line's number, or 0 when none is marked.
  int MarkedLine() const { return markedLine_; }

 signals:
  void Clicked();
  void KeyReleased();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The selection leaves the list as plain text without form marks, and as its code page 932
  // bytes for a paste into the list.
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;
  // The input method is off: the list tells the platform so, and committed text that a
  // platform still delivers comes in as typed keys do.
  void inputMethodEvent(QInputMethodEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 public:
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;

 private:
  void ScrollIntoView(const QTextBlock& block);
  void FollowChange(int from, int added);

  int markedLine_ = 0;
  QStringList lines_;
};

// The background of the line a run failed on.
inline const QColor kMarkedLineColor = QColor(0xFF, 0xC8, 0xC8);

// The text as it comes back from code page 932: what the list would store of it, each
// character in its preferred code.
QString StorableText(const QString& text);

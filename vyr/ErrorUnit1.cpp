// SPDX-License-Identifier: MIT
#include "ErrorUnit1.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "failure.h"
#include "fonts.h"
#include "window_frame.h"

namespace {

// The window's size with its border and caption.
constexpr QSize kOuterSize(399, 594);

}  // namespace

TFormE::TFormE() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("FormE"));
  setWindowTitle(QStringLiteral("ＶＹＲエラー"));
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(PGothicFont(12));
  SetBackground(this, ButtonFaceColor());
  // kOuterSize is passed so that the placement counts the border and caption in the window's size.
  PlaceOuterCorner(this, QPoint(315, 214), kOuterSize);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(8, 8, 369, 505);
  Memo1->setReadOnly(true);
  Memo1->setFont(PGothicFont(16));
  // With both scroll bars off, long lines wrap at the widget's width.
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // The palette is copied and changed so that only the text turns red.
  QPalette red = Memo1->palette();
  red.setColor(QPalette::Text, Qt::red);
  Memo1->setPalette(red);

  Button1 = new QPushButton(QStringLiteral("閉じる"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(288, 520, 73, 25);
  Button1->setFont(PGothicFont(16));
  connect(Button1, &QPushButton::clicked, this, [this] { Guarded(this, [this] { Button1Click(); }); });
}

void TFormE::Clear() { Memo1->clear(); }

// Each call adds a new paragraph, with the code page 932 bytes decoded to UTF-8 first.
void TFormE::Add(std::string_view line) { Memo1->appendPlainText(QString::fromUtf8(vyr::Cp932ToUtf8(line))); }

void TFormE::Show() {
  show();
  // raise brings the window to the front even when it is already visible.
  raise();
}

// Hiding keeps the text, unlike the close button.
void TFormE::Hide() { hide(); }

// The text is cleared before the window hides, so the next Show starts empty unless Add is called
// first.
void TFormE::Button1Click() {
  Memo1->clear();
  hide();
}

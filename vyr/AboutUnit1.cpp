// SPDX-License-Identifier: MIT
#include "AboutUnit1.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "crisp_pixels.h"
#include "failure.h"
#include "fonts.h"
#include "window_frame.h"

namespace {

#include "resources/vyr.xpm"

}  // namespace

TFormA::TFormA() : QWidget(nullptr, kFixedWindowFlags) {
  setObjectName(QStringLiteral("FormA"));
  setWindowTitle(QStringLiteral("ＶＹＲ"));
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(PGothicFont(14));
  SetBackground(this, ButtonFaceColor());
  setFixedSize(244, 128);
  // The box's outer corner is set at a fixed screen point, whatever the screen.
  PlaceOuterCorner(this, QPoint(554, 423));

  // The icon is built from the XPM data included in this file.
  BitBtn1 = new QPushButton(CrispIcon(QImage(vyr_xpm)), QStringLiteral("　ＶＹＲ　Ｖｅｒ １.４"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(31, 12, 181, 63);
  BitBtn1->setIconSize(QSize(32, 32));
  // The one thing the box offers: it has the keyboard, so Enter or Space closes the box.
  BitBtn1->setAutoDefault(true);
  BitBtn1->setFocus();
  // The click goes through Guarded, so a failure in the handler is dealt with by it.
  connect(BitBtn1, &QPushButton::clicked, this, [this] { Guarded(this, [this] { BitBtn1Click(); }); });

  Label2 = new QLabel(QStringLiteral("制作：ＶＹＲ開発グループ"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(19, 93, 216, 16);
  Label2->setFont(GothicFont(16));
}

// Focus is given to the button on every show, because closing only hides the box and it may be
// shown again.
void TFormA::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  BitBtn1->setFocus();
}

// With no delete-on-close attribute set, close only hides the box, so TFormM::N3Click can show it
// again later.
void TFormA::BitBtn1Click() { close(); }

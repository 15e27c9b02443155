// SPDX-License-Identifier: MIT
#include "GraphUnit1.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "crisp_pixels.h"
#include "fonts.h"
#include "window_frame.h"

TFormG::TFormG() : QWidget(nullptr, kFixedWindowFlags) {
  setObjectName(QStringLiteral("FormG"));
  setWindowTitle(QStringLiteral("VYRグラフィック"));
  setAttribute(Qt::WA_QuitOnClose, false);
  setFont(PGothicFont(12));
  setFixedSize(vyr::kPictureWidth, vyr::kPictureHeight);
  SetBackground(this, Qt::white);
  PlaceOuterCorner(this, QPoint(19, 181));

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, vyr::kPictureWidth, vyr::kPictureHeight);
  Image1->installEventFilter(this);

  // Visible from start-up: shown as soon as it is made, before the windows made after it.
  show();
}

void TFormG::ShowPicture() {
  if (!Picture.IsMade()) return;
  const vyr::TSurface& surface = Picture.Get();
  const QImage view(surface.Data(), surface.Width(), surface.Height(), static_cast<qsizetype>(surface.Stride()),
                    QImage::Format_RGB888);
  // The pixmap takes a copy, so the surface may change under later commands. It holds the
  // picture's device pixels, so that no smoothing comes between the picture's pixels.
  shownRatio_ = Image1->devicePixelRatioF();
  Image1->setPixmap(QPixmap::fromImage(DevicePixels(view, shownRatio_)));
}

bool TFormG::eventFilter(QObject* watched, QEvent* event) {
  // A window moved to a screen of another pixel density shows the picture at that density.
  if (watched == Image1 && event->type() == QEvent::Paint && shownRatio_ != 0 &&
      shownRatio_ != Image1->devicePixelRatioF()) {
    ShowPicture();
  }
  return QWidget::eventFilter(watched, event);
}

bool TFormG::IsVisible() const { return isVisible(); }

void TFormG::Show() {
  show();
  raise();
}

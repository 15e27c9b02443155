// SPDX-License-Identifier: MIT
#include "window_frame.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QPalette>
#include <QWindow>

namespace {

// Watches one window through its first showing, until its frame is known.
class TOuterPlacement : public QObject {
 public:
  TOuterPlacement(QWidget* window, QPoint place, std::optional<QSize> outerSize)
      : QObject(window), window_(window), place_(place), outerSize_(outerSize) {
    // Qt places a window by its frame only while nothing has resized it since its native
    // window was made: a window that sizes itself to its contents takes that size now.
    window->ensurePolished();
    if (QLayout* layout = window->layout()) layout->activate();
    window->move(place);
    if (outerSize) window->resize(*outerSize);
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || done_) return false;
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Paint:
      case QEvent::WindowActivate:
        // The window manager moves the window inside its frame once it has made the frame,
        // or leaves it where it is; either way the window is shown and drawn after that.
        if (window_->isVisible()) FrameKnown();
        break;
      case QEvent::Hide: done_ = true; break;
      default: break;
    }
    return false;
  }

 private:
  void FrameKnown() {
    QWindow* native = window_->windowHandle();
    if (native == nullptr) return;
    const QMargins frame = native->frameMargins();
    if (frame.isNull()) return;
    done_ = true;
    // The native window knows where it is now; the widget learns it only from the events
    // that follow.
    if (outerSize_) {
      native->resize(*outerSize_ - QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
    }
    if (native->framePosition() != place_) native->setPosition(place_ + QPoint(frame.left(), frame.top()));
  }

  QWidget* window_;
  const QPoint place_;
  const std::optional<QSize> outerSize_;
  bool done_ = false;
};

}  // namespace

void SetBackground(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QColor ButtonFaceColor() { return QApplication::palette().color(QPalette::Button); }

void PlaceOuterCorner(QWidget* window, QPoint place, std::optional<QSize> outerSize) {
  new TOuterPlacement(window, place, outerSize);
}

/*
 * Fills widgets' backgrounds through their palette and reads the application's button colour for
 * the dialog-like windows.
 */
#include "window_frame.h"

#include <QApplication>
#include <QPalette>

void SetBackground(QWidget* widget, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, color);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QColor ButtonFaceColor() { return QApplication::palette().color(QPalette::Button); }

// What the windows share about their frames and backgrounds.
#pragma once

#include <QColor>
#include <QWidget>

// A window of fixed size with a close box and no minimise or maximise box.
inline constexpr Qt::WindowFlags kFixedWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Fills the widget's background with the colour.
void SetBackground(QWidget* widget, const QColor& color);

// The colour of buttons' faces, the background of the dialog-like windows.
QColor ButtonFaceColor();

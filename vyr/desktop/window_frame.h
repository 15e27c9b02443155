// SPDX-License-Identifier: MIT
// What the windows share about their frames and backgrounds.
#pragma once

#include <QColor>
#include <QPoint>
#include <QSize>
#include <QWidget>
#include <optional>

// A window of fixed size with a close box and no minimise or maximise box.
inline constexpr Qt::WindowFlags kFixedWindowFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Fills the widget's background with the colour.
void SetBackground(QWidget* widget, const QColor& color);

// The colour of buttons' faces, the background of the dialog-like windows.
QColor ButtonFaceColor();

// Places the window's outer corner, the top-left of its frame, at the screen position when it
// is first shown, and gives it the outer size, frame included, where one is given. A window
// manager reports the frame only after the window is shown: the place holds from the start,
// and the size is made good once the frame is known. With no window manager there is no frame
// and the window's own corner and size are the outer ones. Later showings keep whatever place
// and size the user gave the window.
void PlaceOuterCorner(QWidget* window, QPoint place, std::optional<QSize> outerSize = std::nullopt);

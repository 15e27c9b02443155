// SPDX-License-Identifier: MIT
// Pictures shown as pixels on a screen of any pixel density. Places and sizes are logical
// pixels, and at a device pixel ratio r each picture pixel covers r × r device pixels: device
// pixel (u, v) shows picture pixel (⌊u / r⌋, ⌊v / r⌋), with no smoothing between them.
#pragma once

#include <QIcon>
#include <QImage>

// The picture at the ratio: ⌈width × r⌉ × ⌈height × r⌉ device pixels, with the ratio set so
// that it is drawn one device pixel to one.
QImage DevicePixels(const QImage& picture, qreal ratio);

// An icon of the picture that gives each ratio its device pixels, as DevicePixels does.
QIcon CrispIcon(const QImage& picture);

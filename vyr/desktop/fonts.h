// SPDX-License-Identifier: MIT
// The two faces of the windows, "ＭＳ Ｐゴシック" and "ＭＳ ゴシック", with the IPA
// faces standing in for them where they are not installed.
#pragma once

#include <QFont>

// Registers the stand-ins with Qt; call once the application exists.
void RegisterFontSubstitutions();

// The proportional face at a height in pixels.
QFont PGothicFont(int pixels);
// The fixed-pitch face at a height in pixels.
QFont GothicFont(int pixels);

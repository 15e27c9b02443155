// SPDX-License-Identifier: MIT
#include "fonts.h"

#include <QFontDatabase>

namespace {

// The full-width family names must match the installed faces' names exactly.
const QString kPGothic = QStringLiteral("ＭＳ Ｐゴシック");
const QString kGothic = QStringLiteral("ＭＳ ゴシック");

// The size is set in pixels rather than points.
QFont FontOf(const QString& family, int pixels) {
  QFont font(family);
  font.setPixelSize(pixels);
  return font;
}

}  // namespace

void RegisterFontSubstitutions() {
  // A substitute is registered only when the face itself is missing, so an installed face is
  // always used first.
  if (!QFontDatabase::hasFamily(kPGothic)) QFont::insertSubstitution(kPGothic, QStringLiteral("IPAPGothic"));
  if (!QFontDatabase::hasFamily(kGothic)) QFont::insertSubstitution(kGothic, QStringLiteral("IPAGothic"));
}

QFont PGothicFont(int pixels) { return FontOf(kPGothic, pixels); }
QFont GothicFont(int pixels) { return FontOf(kGothic, pixels); }

// SPDX-License-Identifier: MIT
#include "crisp_pixels.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The picture column or row that device pixel u shows.
int PictureIndex(int u, qreal ratio, int count) { return std::min(static_cast<int>(std::floor(u / ratio)), count - 1); }

// Keeps its own copy of the picture and makes each pixmap from it at the asked ratio, so the icon
// stays sharp on any screen instead of scaling one stored pixmap.
class TCrispIconEngine : public QIconEngine {
 public:
  explicit TCrispIconEngine(QImage picture) : picture_(std::move(picture)) {}

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    // Never larger than the picture, as an icon of one pixmap.
    return picture_.size().scaled(size.boundedTo(picture_.size()), Qt::KeepAspectRatio);
  }

  // A plain pixmap request is treated as one at ratio 1, so the logical size is also the device
  // size.
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // Qt asks for the device size, the logical one times the ratio.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    // A scale below 1 is drawn as at 1, so a picture pixel is never shrunk below one device pixel.
    const qreal ratio = std::max<qreal>(scale, 1.0);
    // For example, a 16×16 picture at ratio 1.5 gives 24×24 device pixels; asked for 32×32, the
    // size is bounded to 24×24 and kept as it is.
    QImage shown = DevicePixels(picture_, ratio);
    const QSize wanted = size.boundedTo(shown.size());
    // Asked for 20×20 instead, the wanted size differs from 24×24, so the picture at ratio 1 is
    // scaled straight to 20×20.
    if (wanted != shown.size()) shown = DevicePixels(picture_, 1.0).scaled(wanted);
    QPixmap pixmap = QPixmap::fromImage(shown);
    // A disabled icon is greyed by the style from the application palette, after the crisp pixmap
    // is made.
    if (mode == QIcon::Disabled) {
      QStyleOption option;
      option.palette = QApplication::palette();
      pixmap = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
    }
    return pixmap;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    // The ratio of the device being painted, or 1 when the painter has no device.
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    // The pixmap is asked for in device pixels and then given the ratio, so it fills exactly the
    // rect's logical size.
    QPixmap shown = scaledPixmap(rect.size() * ratio, mode, state, ratio);
    shown.setDevicePixelRatio(ratio);
    painter->drawPixmap(rect.topLeft(), shown);
  }

  // Qt copies an icon through its engine, so each copy gets an engine with the same picture.
  QIconEngine* clone() const override { return new TCrispIconEngine(picture_); }

 private:
  const QImage picture_;
};

}  // namespace

// Both formats hold 32 bits per pixel, which is why each scan line below can be read and written
// as an array of QRgb.
QImage DevicePixels(const QImage& picture, qreal ratio) {
  const QImage::Format format = picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
  const QImage source = picture.convertToFormat(format);
  // At ratio 1 the converted copy is the result, with no pixel mapping.
  if (ratio == 1) return source;
  // A fractional size rounds up: 10 pixels at ratio 1.25 become 13 device pixels.
  const int width = static_cast<int>(std::ceil(source.width() * ratio));
  const int height = static_cast<int>(std::ceil(source.height() * ratio));
  QImage shown(width, height, format);
  // The source column of each device column is worked out once and reused for every row; at ratio
  // 1.5 columns 0 to 5 read picture columns 0, 0, 1, 2, 2, 3.
  std::vector<int> columns(static_cast<std::size_t>(width));
  for (int u = 0; u < width; ++u) columns[static_cast<std::size_t>(u)] = PictureIndex(u, ratio, source.width());
  for (int v = 0; v < height; ++v) {
    const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(PictureIndex(v, ratio, source.height())));
    auto* to = reinterpret_cast<QRgb*>(shown.scanLine(v));
    for (int u = 0; u < width; ++u) to[u] = from[columns[static_cast<std::size_t>(u)]];
  }
  shown.setDevicePixelRatio(ratio);
  return shown;
}

// The icon takes the engine it is given, and the engine holds the picture from then on.
QIcon CrispIcon(const QImage& picture) { return QIcon(new TCrispIconEngine(picture)); }

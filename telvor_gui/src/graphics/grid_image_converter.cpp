/*
 * Turns grids of one byte per cell into images: _format picks the QImage format for the kind, the
 * bytes are wrapped or copied row by row, and _finish attaches the palette and mirrors on request.
 * The bytes are never recoloured, since an Indexed8 image looks each one up in its colour table.
 * Unusable input comes back as a null QImage, which callers have to expect. The convertCostmap
 * that takes a progress object sets the palette and flips by itself while copying.
 */
#include "graphics/grid_image_converter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "costmap/costmap_2d.h"
#include "progress/progress_counter.h"
#include "quor_msgs/map_msg.h"

namespace {

// The rising part of the costmap palettes: 0 at index 0 up to 88 at 252.
int rampValue(int index) {
  // Index 128 gives about 0.251, to the power 1.5 about 0.126, times 255, so 32. Truncation makes
  // indexes 1 to 12 come out as 0, which leaves them white in the costmap palette and fully clear
  // in the overlay.
  return int(std::pow(index * 0.5 / 255.0, 1.5) * 255.0);
}

QVector<QRgb> makeCostmapTable() {
  QVector<QRgb> table(256);
  table[0] = qRgba(255, 255, 255, 255);
  for (int i = 1; i <= 252; ++i) {
    const int v = rampValue(i);
    table[i] = qRgba(255 - v, 255, 255 - v, 255);
  }
  table[253] = qRgba(255, 192, 192, 255);
  table[254] = qRgba(255, 0, 0, 255);
  table[255] = qRgba(192, 192, 192, 255);
  return table;
}

QVector<QRgb> makeObstacleOverlayTable() {
  QVector<QRgb> table(256);
  table[0] = qRgba(0, 0, 0, 0);
  // Here the ramp goes into the alpha, so the green gets denser with cost; at 252 it is still as
  // translucent as 88 of 255.
  for (int i = 1; i <= 252; ++i)
    table[i] = qRgba(0, 255, 0, rampValue(i));
  table[253] = qRgba(255, 0, 0, 64);
  table[254] = qRgba(255, 0, 0, 255);
  table[255] = qRgba(255, 0, 255, 50);
  return table;
}

// Grey levels blended towards the blue (82, 133, 255) of the map image's
// unknown band: fully blue at 128, fading out to plain grey below 90 and to
// near white above 249. The weight is a logistic-like curve of the distance
// from 128, in single precision.
QVector<QRgb> makeMapColorsTable() {
  QVector<QRgb> table(256);
  for (int i = 0; i < 256; ++i) {
    const int n = 128 - i;
    float c = 0.0f;
    float d = 0.0f;
    if (i < 90 || i > 249) {
      // A distance of 255 brings the weight e to about 255, which leaves practically nothing of
      // the blue.
      d = 255.0f;
      c = i < 128 ? float(i) : 255.0f;
    } else if (i <= 127) {
      c = float(i);
      d = float(n) * 255.0f / 39.0f;
    } else {
      c = 255.0f;
      d = float(i - 128) * 255.0f / 122.0f;
    }
    // e runs from 0 at d = 0 to about 255. Each channel below is (c * e + blue * (255 - e)) / 255
    // rearranged, 20910 being 82 * 255. Index 128 has e = 0 and gives exactly (82, 133, 255);
    // index 100 has d of about 183 and e of about 250 and gives (99, 100, 102).
    const float e = 255.953f - 255.953f / (std::pow(d / 92.32309f, 5.501523f) + 1.0f);
    const int red = int(((c - 82.0f) * e + 20910.0f) / 255.0f);
    const int green = int(((c - 133.0f) * e + 33915.0f) / 255.0f);
    const int blue = int(((c - 255.0f) * e + 65025.0f) / 255.0f);
    table[i] = qRgba(red, green, blue, 255);
  }
  return table;
}

QVector<QRgb> makeZoneMaskTable() {
  QVector<QRgb> table(256, qRgba(0, 0, 0, 0));
  table[0] = qRgba(128, 255, 255, 128);
  return table;
}

}  // namespace

const QVector<QRgb>& GridImageConverter::colorTable(int32_t kind) {
  // The first call builds all the tables, whatever kind it asks for; the language makes this
  // initialisation safe between threads. Being static, the tables, and the empty one too, can be
  // returned by reference.
  static const QVector<QRgb> costmap = makeCostmapTable();
  static const QVector<QRgb> overlay = makeObstacleOverlayTable();
  static const QVector<QRgb> mapColors = makeMapColorsTable();
  static const QVector<QRgb> zoneMask = makeZoneMaskTable();
  static const QVector<QRgb> none;
  switch (kind) {
    case kImageKindCostmap:
      return costmap;
    case kImageKindObstacleOverlay:
      return overlay;
    case kImageKindMapColors:
      return mapColors;
    case kImageKindZoneMask:
      return zoneMask;
    default:
      return none;
  }
}

bool GridImageConverter::holdsGrid(size_t size, int64_t width, int64_t height) {
  // The signs are tested before the casts, as a negative side would turn into a huge unsigned
  // number. 70000 × 70000 is 4.9 billion cells, more than 32 bits hold.
  return width > 0 && height > 0 && uint64_t(width) * uint64_t(height) <= uint64_t(size);
}

bool GridImageConverter::fitsOneImage(int width, int height) {
  // The raster engine clips in 16-bit-safe coordinates, and a pixmap takes
  // four bytes per cell, which must stay within what QImage addresses.
  constexpr int kMaxSide = 16384;
  // At the largest side, 16384 × 16384 × 4 is 1,073,741,824 bytes, which is still below INT_MAX.
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         int64_t(width) * int64_t(height) * 4 <= int64_t(INT_MAX);
}

QImage::Format GridImageConverter::_format() const {
  if (kind == kImageKindGrey)
    return QImage::Format_Grayscale8;
  // The range test relies on the palette kinds being numbered without gaps from costmap to zone
  // mask.
  if (kind >= kImageKindCostmap && kind <= kImageKindZoneMask)
    return QImage::Format_Indexed8;
  return QImage::Format_Invalid;
}

QImage GridImageConverter::_finish(QImage image) const {
  if (image.isNull())
    return image;
  if (image.format() == QImage::Format_Indexed8)
    image.setColorTable(colorTable(kind));
  return flip ? image.mirrored(false, true) : image;
}

// The stride is given as width because the grid's rows are packed, whereas QImage by default
// expects rows padded to four bytes.
QImage GridImageConverter::convert(const uint8_t* data, size_t size, int width, int height) const {
  const QImage::Format format = _format();
  if (format == QImage::Format_Invalid || data == nullptr || !holdsGrid(size, width, height) ||
      !fitsOneImage(width, height))
    return QImage();
  // Over the caller's bytes, read-only: setting the colour table (kinds 2
  // to 5) detaches into a copy, kind 1 keeps referring to them.
  return _finish(QImage(data, width, height, width, format));
}

QImage GridImageConverter::convertRegion(const uint8_t* data, size_t size, int width, int height,
                                         const QRect& cells) const {
  const QImage::Format format = _format();
  if (format == QImage::Format_Invalid || data == nullptr || !holdsGrid(size, width, height))
    return QImage();
  const QRect window = cells.intersected(QRect(0, 0, width, height));
  // The size limit applies to the window and not to the grid, so a grid too large for convert()
  // can still be read piece by piece.
  if (window.isEmpty() || !fitsOneImage(window.width(), window.height()))
    return QImage();
  QImage image(window.width(), window.height(), format);
  if (image.isNull())
    return image;
  for (int row = 0; row < window.height(); ++row) {
    // With a width of 1000 and a window at (20, 3), its first row starts at byte 3020. The product
    // is taken in 64 bits because large grids exceed an int. Rows are copied one at a time as scan
    // lines may be padded.
    const uint8_t* source = data + (int64_t(window.y()) + row) * int64_t(width) + window.x();
    std::memcpy(image.scanLine(row), source, size_t(window.width()));
  }
  return _finish(std::move(image));
}

QImage GridImageConverter::convertCostmap(const quor::Costmap2D* costmap) const {
  if (costmap == nullptr || costmap->costs() == nullptr)
    return QImage();
  return convert(costmap->costs(), size_t(costmap->cellCount()), costmap->sizeX(),
                 costmap->sizeY());
}

QImage GridImageConverter::convertCostmap(const quor::Costmap2D* costmap,
                                          kivo::WorkProgress* progress) const {
  const QImage::Format format = _format();
  if (costmap == nullptr || costmap->costs() == nullptr || format == QImage::Format_Invalid ||
      !fitsOneImage(costmap->sizeX(), costmap->sizeY()))
    return QImage();
  const int width = costmap->sizeX();
  const int height = costmap->sizeY();
  QImage image(width, height, format);
  if (image.isNull())
    return image;
  if (format == QImage::Format_Indexed8)
    image.setColorTable(colorTable(kind));
  kivo::ProgressCounter rows(progress, uint64_t(height), 64);
  for (int row = 0; row < height; ++row) {
    // A stop drops the partly filled image, so the caller never sees a picture with unwritten
    // rows.
    if (!rows.step())
      return QImage();
    const uint8_t* source = costmap->costs() + int64_t(row) * width;
    std::memcpy(image.scanLine(flip ? height - 1 - row : row), source, size_t(width));
  }
  return image;
}

// For unflipped grey levels the image still points into the message's data, so the message must
// outlive it.
QImage GridImageConverter::convertMapMsg(const quor_msgs::MapMsg* map) const {
  if (map == nullptr)
    return QImage();
  return convert(map->data.data(), map->data.size(), map->metadata.width, map->metadata.height);
}

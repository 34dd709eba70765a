/*
 * Checks the grid's size before allocating the picture, then thresholds the costs one row at a
 * time. A stop asked for between rows discards the partly filled picture.
 */
#include "tools/black_white_map_image.h"

#include <QImage>
#include <cstdint>

#include "costmap/costmap_2d.h"
#include "progress/progress_counter.h"

namespace {

constexpr int64_t kMaxCells = int64_t(1) << 28;
constexpr uint8_t kLethalCost = 254;

}  // namespace

QImage blackWhiteMapImage(const quor::Costmap2D* costmap, kivo::WorkProgress* progress) {
  if (costmap == nullptr || costmap->costs() == nullptr) {
    return QImage();
  }
  const int width = costmap->sizeX();
  const int height = costmap->sizeY();
  // The product is taken in 64 bits: 65536 by 65536 cells would overflow an int before the
  // comparison.
  if (width <= 0 || height <= 0 || int64_t(width) * int64_t(height) > kMaxCells) {
    return QImage();
  }
  QImage image(width, height, QImage::Format_Grayscale8);
  if (image.isNull()) {
    return image;
  }
  const uint8_t* costs = costmap->costs();
  kivo::ProgressCounter rows(progress, uint64_t(height));
  for (int row = 0; row < height; ++row) {
    if (!rows.step()) {
      return QImage();
    }
    const uint8_t* source = costs + int64_t(row) * width;
    uchar* line = image.scanLine(height - 1 - row);
    for (int x = 0; x < width; ++x) {
      line[x] = source[x] < kLethalCost ? 255 : 0;
    }
  }
  return image;
}

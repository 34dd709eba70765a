#pragma once
// GridImageConverter: turns a grid of one byte per cell (a map message, a
// costmap, a result mask) into a QImage, one pixel per cell, row 0 first.
// The image is not flipped: row 0 is the grid's origin row, which the map
// view shows at the bottom because it draws world y upwards.
//
// Image kinds (the palettes, kImageKind*):
//   1 grey levels: Format_Grayscale8 of the bytes themselves;
//   2 costmap colours: white free space through green to the light-red
//     inscribed (253), red lethal (254) and grey unknown (255) cells;
//   3 obstacle overlay: like 2 but translucent, so the map shows through;
//   4 map colours: grey levels blended towards a blue for the unknown
//     band of the map image (around 128);
//   5 zone mask: translucent light cyan where the byte is 0, clear elsewhere.
// Kinds 2 to 5 are Format_Indexed8 with a 256-entry colour table.
//
// Inputs are checked before a cell is read: a width or height not above 0,
// or fewer bytes than width × height (computed in 64 bits), gives a null
// image. A grid larger than one QImage can hold also gives a null image
// from convert(); convertRegion() converts a window of it, which is how
// the map items draw such grids in tiles.
//
// A small value object made on the spot; any thread.

#include <QImage>
#include <QRect>
#include <QVector>
#include <cstddef>
#include <cstdint>

#include "messages/message_fwd.h"
#include "progress/work_progress.h"

namespace quor {
class Costmap2D;
}  // namespace quor

constexpr int32_t kImageKindGrey = 1;
constexpr int32_t kImageKindCostmap = 2;
constexpr int32_t kImageKindObstacleOverlay = 3;
constexpr int32_t kImageKindMapColors = 4;
constexpr int32_t kImageKindZoneMask = 5;

class GridImageConverter {
 public:
  GridImageConverter() = default;
  explicit GridImageConverter(int32_t kind, bool flip = false) : kind(kind), flip(flip) {}

  // The image kind, 1 to 5; any other kind converts to a null image.
  int32_t kind = kImageKindGrey;
  // Mirror the image vertically (row 0 at the bottom of the image), as the
  // obstacle-map export writes it.
  bool flip = false;

  // The colour table of a palette kind (2 to 5; empty for any other kind),
  // non-premultiplied ARGB, built once per process.
  static const QVector<QRgb>& colorTable(int32_t kind);
  // Whether a grid of that many cells fits one image (and one pixmap of
  // four bytes per cell).
  static bool fitsOneImage(int width, int height);

  // The image of `size` bytes read as width × height cells. For kind 1 the
  // image refers to the caller's bytes until it is converted or copied.
  QImage convert(const uint8_t* data, size_t size, int width, int height) const;
  // The image of the cells inside `cells` (clipped to the grid), always a
  // copy; null when the clipped window is empty or the input is short.
  QImage convertRegion(const uint8_t* data, size_t size, int width, int height,
                       const QRect& cells) const;
  // The image of the costmap's cost bytes; null for a null or empty
  // costmap.
  QImage convertCostmap(const quor::Costmap2D* costmap) const;
  // The same image made row by row, reporting to `progress` every few rows
  // (a whole site's picture takes a few tenths of a second); null also when
  // the progress asks to stop.
  QImage convertCostmap(const quor::Costmap2D* costmap, kivo::WorkProgress* progress) const;
  // The image of the message's cell bytes; null for a null message or a
  // short or negative grid.
  QImage convertMapMsg(const quor_msgs::MapMsg* map) const;

  // Whether `size` bytes hold a width × height grid (both above 0).
  static bool holdsGrid(size_t size, int64_t width, int64_t height);

 private:
  QImage::Format _format() const;
  QImage _finish(QImage image) const;
};

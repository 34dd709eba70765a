#pragma once
// Drawing a grid straight from its cells, without a picture of the whole
// grid: each paint turns only what the painter shows into pixels. The map
// items draw grids this way when a picture of the whole grid would take
// more memory than the grid itself many times over (a pixmap takes four
// bytes a cell).
//
// Item coordinates are cells, as for the pixmap items: cell (i, j) covers
// the rectangle (i, j, 1, 1). Where a cell covers at least one pixel the
// cells in view are converted and drawn as a pixmap of the whole grid
// would be, so the picture is that pixmap's;
// further out, each pixel shows the cell under its centre, as a scaled
// pixmap does (where a pixel's centre falls exactly on a cell edge, the
// two may show either cell).
//
// GUI thread only.

#include <QImage>
#include <QRect>
#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class QPainter;

// A grid's pixels, made on demand. Both functions are called only with
// cells inside the grid.
struct GridPixels {
  int32_t width = 0;
  int32_t height = 0;
  // The image of a window of cells, in the format the grid's pixmap would
  // be made from (its palette, or ARGB32 colours).
  std::function<QImage(const QRect& cells)> region;
  // The premultiplied colours of the cells (columns[i], row), i < count.
  std::function<void(int32_t row, const int32_t* columns, int count, QRgb* out)> row;

  bool isEmpty() const { return width <= 0 || height <= 0 || !region || !row; }
};

// The pixels of width × height bytes in the palette `kind`
// (grid_image_converter.h), kept alive by `owner` (which may be null when
// the caller keeps them).
GridPixels bytePixels(std::shared_ptr<const void> owner, const uint8_t* cells, int32_t width,
                      int32_t height, int32_t kind);

// Draws the part of `pixels` the painter shows; nothing for an empty grid.
void paintGridPixels(QPainter* painter, const GridPixels& pixels);

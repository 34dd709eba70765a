#include "graphics/grid_cell_painter.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "graphics/cell_grid_overlay.h"
#include "graphics/grid_image_converter.h"

namespace {

// The premultiplied colour of every cell value in the palette `kind`.
std::array<QRgb, 256> premultipliedColors(int32_t kind) {
  std::array<QRgb, 256> colors;
  const QVector<QRgb>& table = GridImageConverter::colorTable(kind);
  for (int value = 0; value < 256; ++value) {
    colors[size_t(value)] =
        table.isEmpty() ? qRgb(value, value, value) : qPremultiply(table[value]);
  }
  return colors;
}

// The grid cell under the centre of each pixel from `first` on along one
// axis, where cell c spans pixels [offset + c * scale, offset + (c + 1) *
// scale); clamped to the grid as the raster engine clamps its texture
// reads at the grid's edges.
std::vector<int32_t> cellsUnderPixels(int first, int count, double scale, double offset,
                                      int32_t cells) {
  std::vector<int32_t> indexes(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    const double cell = std::floor((double(first + i) + 0.5 - offset) / scale);
    indexes[size_t(i)] = int32_t(std::clamp(cell, 0.0, double(cells - 1)));
  }
  return indexes;
}

// Cells of a pixel or more: the cells in view, whole, drawn as the whole
// grid's pixmap would be. The picture's edges round to pixels at or beyond
// the edges of the view, so no pixel in view takes another rounding than
// the whole pixmap's.
void paintCellsInView(QPainter* painter, const GridPixels& pixels, const QRectF& visible) {
  const QRect cells = visible.toAlignedRect().intersected(QRect(0, 0, pixels.width, pixels.height));
  const QImage image = cells.isEmpty() ? QImage() : pixels.region(cells);
  if (!image.isNull())
    painter->drawPixmap(cells.topLeft(), QPixmap::fromImage(image));
}

// Less than a pixel a cell (the map view only scales and flips): one
// pixel per screen pixel, each the cell under its centre, drawn unscaled.
void paintSampledCells(QPainter* painter, const GridPixels& pixels, const QRectF& visible) {
  const QTransform& world = painter->worldTransform();
  // The pixels the whole grid would cover, between its rounded corners.
  const QPointF a = world.map(QPointF(0, 0));
  const QPointF b = world.map(QPointF(pixels.width, pixels.height));
  const QRect covered(
      QPoint(qRound(std::min(a.x(), b.x())), qRound(std::min(a.y(), b.y()))),
      QPoint(qRound(std::max(a.x(), b.x())) - 1, qRound(std::max(a.y(), b.y())) - 1));
  const QRect screen = world.mapRect(visible).toAlignedRect().intersected(covered);
  if (screen.isEmpty())
    return;
  const std::vector<int32_t> columns =
      cellsUnderPixels(screen.x(), screen.width(), world.m11(), world.dx(), pixels.width);
  const std::vector<int32_t> rows =
      cellsUnderPixels(screen.y(), screen.height(), world.m22(), world.dy(), pixels.height);
  QImage image(screen.size(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull())
    return;
  for (int y = 0; y < screen.height(); ++y) {
    pixels.row(rows[size_t(y)], columns.data(), screen.width(),
               reinterpret_cast<QRgb*>(image.scanLine(y)));
  }
  painter->save();
  painter->setWorldTransform(QTransform());
  painter->drawImage(screen.topLeft(), image);
  painter->restore();
}

}  // namespace

GridPixels bytePixels(std::shared_ptr<const void> owner, const uint8_t* cells, int32_t width,
                      int32_t height, int32_t kind) {
  GridPixels pixels;
  if (cells == nullptr || width <= 0 || height <= 0)
    return pixels;
  pixels.width = width;
  pixels.height = height;
  const size_t size = size_t(width) * size_t(height);
  pixels.region = [owner, cells, width, height, size, kind](const QRect& window) {
    return GridImageConverter(kind).convertRegion(cells, size, width, height, window);
  };
  const auto colors = std::make_shared<const std::array<QRgb, 256>>(premultipliedColors(kind));
  pixels.row = [owner, cells, width, colors](int32_t row, const int32_t* columns, int count,
                                             QRgb* out) {
    const uint8_t* line = cells + size_t(row) * size_t(width);
    for (int i = 0; i < count; ++i)
      out[i] = (*colors)[line[columns[i]]];
  };
  return pixels;
}

void paintGridPixels(QPainter* painter, const GridPixels& pixels) {
  if (pixels.isEmpty())
    return;
  QRectF visible = CellGridOverlay::visibleRect(painter, QRectF(0, 0, pixels.width, pixels.height));
  if (painter->hasClipping())
    visible = visible.intersected(painter->clipBoundingRect());
  if (visible.isEmpty())
    return;
  const QTransform& world = painter->worldTransform();
  if (world.type() > QTransform::TxScale ||
      QStyleOptionGraphicsItem::levelOfDetailFromTransform(world) >= 1.0) {
    paintCellsInView(painter, pixels, visible);
  } else {
    paintSampledCells(painter, pixels, visible);
  }
}

/*
 * Walks a voxel grid message once and keeps a square for each nonzero column, which paint() later
 * draws in a single call. setVoxelGrid() resets the squares, the count and the bounds first, so a
 * null or rejected grid leaves the item empty. The colour is not part of the stored squares, so
 * setColor() only repaints.
 */
#include "graphics/voxel_grid_item.h"

#include <QPainter>
#include <cmath>

#include "graphics/grid_image_converter.h"
#include "quor_msgs/voxel_grid_msg.h"

VoxelGridItem::VoxelGridItem(QGraphicsItem* parent) : QGraphicsItem(parent) {}

VoxelGridItem::~VoxelGridItem() = default;

void VoxelGridItem::setVoxelGrid(const quor_msgs::VoxelGridMsgConstPtr& grid) {
  if (grid && grid == _grid)
    return;
  _grid = grid;
  // Qt needs this call before boundingRect() changes, or the scene's index goes stale.
  prepareGeometryChange();
  _rects.clear();
  _occupiedColumnCount = 0;
  _boundingRect = QRectF();
  if (!grid)
    return;
  ++_conversionCount;
  const int32_t width = grid->width;
  const int32_t height = grid->height;
  const double resolution = grid->resolution;
  const double originX = grid->origin.position.x;
  const double originY = grid->origin.position.y;
  // Written as !(resolution > 0.0) so that NaN is rejected too.
  if (!GridImageConverter::holdsGrid(grid->data.size(), width, height) || !(resolution > 0.0) ||
      !std::isfinite(resolution) || !std::isfinite(originX) || !std::isfinite(originY))
    return;
  for (int32_t y = 0; y < height; ++y) {
    const uint16_t* row = grid->data.data() + int64_t(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      if (row[x] == 0)
        continue;
      // Counting goes on past the limit: with 131073 occupied columns the last one is counted but
      // gets no square.
      if (++_occupiedColumnCount > kMaxShownColumns)
        continue;
      const QRectF square(x * resolution + originX, y * resolution + originY, resolution,
                          resolution);
      _rects.push_back(square);
      _boundingRect = _boundingRect.united(square);
    }
  }
}

void VoxelGridItem::setColor(const QColor& color) {
  _color = color;
  update();
}

QRectF VoxelGridItem::boundingRect() const {
  return _boundingRect;
}

void VoxelGridItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (_rects.empty())
    return;
  painter->save();
  painter->setPen(QPen(QBrush(_lineColor), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  painter->setBrush(QBrush(_color));
  painter->drawRects(_rects.data(), int(_rects.size()));
  painter->restore();
}

/*
 * Draws the borders of a grid's cells and, when asked, lines at whole metres, in coordinates where
 * one unit is one cell. The geometry has to be set first, from a costmap or directly; draw() then
 * cuts the grid down to what the painter shows and hands that rectangle to both line passes, so
 * their cost follows the view and not the size of the map.
 */
#include "graphics/cell_grid_overlay.h"

#include <QLineF>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QVector>
#include <algorithm>
#include <cmath>

#include "costmap/costmap_2d.h"

namespace {

// A metre grid with more lines than this across the view would be a solid
// colour on any screen; a map with an absurd resolution must not make the
// view draw billions of lines.
constexpr int64_t kMaxMeterLines = 4096;

}  // namespace

void CellGridOverlay::setFromCostmap(const quor::Costmap2D* costmap) {
  const GridGeometry geometry = GridGeometry::of(costmap);
  setGeometry(&geometry);
}

void CellGridOverlay::setGeometry(const GridGeometry* geometry) {
  if (geometry == nullptr || !geometry->isValid()) {
    // The zero resolution is what makes draw() return at once for a missing or invalid geometry.
    width = height = 0;
    originX = originY = resolution = 0.0f;
  } else {
    width = std::max(geometry->width, 0);
    height = std::max(geometry->height, 0);
    originX = geometry->originX;
    originY = geometry->originY;
    resolution = geometry->resolution;
  }
  gridRect = QRectF(0, 0, width, height);
}

QRectF CellGridOverlay::visibleRect(const QPainter* painter, const QRectF& bounds) {
  bool invertible = false;
  // The inverse transform takes the painter's window back to cell coordinates; under a rotation
  // mapRect gives the bounding box, which may exceed what is seen. A transform with no inverse
  // yields an empty rectangle, and draw() stops there.
  const QTransform inverse = painter->worldTransform().inverted(&invertible);
  if (!invertible)
    return QRectF();
  return inverse.mapRect(QRectF(painter->window())).intersected(bounds);
}

void CellGridOverlay::draw(QPainter* painter) const {
  // Written as a negated comparison so that NaN is turned away along with zero and negative
  // values.
  if (!(resolution > 0.0f))
    return;
  const QRectF visible = visibleRect(painter, gridRect);
  if (visible.isEmpty())
    return;
  drawCellBorders(painter, visible);
  if (showMeterGrid)
    drawMeterGrid(painter, visible);
}

void CellGridOverlay::drawCellBorders(QPainter* painter, const QRectF& visible) const {
  const qreal lod = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
  if (lod < 10)
    return;
  QPen pen = painter->pen();
  // A cosmetic pen keeps its width in pixels at any zoom; otherwise the lines would thicken with
  // the cells.
  pen.setCosmetic(true);
  QColor lineColor = color;
  // Borders fade in with the zoom: at a level of detail of 10 alpha is 0, at 55 it is 45 / 90 *
  // 128 = 64, and from 100 on it stays at 128.
  lineColor.setAlpha(lod > 100 ? 128 : int((lod - 10) / 90 * 128));
  pen.setColor(lineColor);
  painter->setPen(pen);

  QVector<QLineF> lines;
  // First border strictly right of the visible edge: a view from 2.5 to 6.2 draws 3, 4, 5 and 6.
  // The border at 0 is left out, while the one at `width` is drawn when in view.
  const int64_t firstX = std::max<int64_t>(0, int64_t(std::floor(float(visible.left())))) + 1;
  const int64_t lastX = std::min<int64_t>(width, int64_t(std::floor(float(visible.right()))));
  for (int64_t k = firstX; k <= lastX; ++k)
    lines.append(QLineF(qreal(k), visible.top(), qreal(k), visible.bottom()));
  const int64_t firstY = std::max<int64_t>(0, int64_t(std::floor(float(visible.top())))) + 1;
  const int64_t lastY = std::min<int64_t>(height, int64_t(std::floor(float(visible.bottom()))));
  for (int64_t k = firstY; k <= lastY; ++k)
    lines.append(QLineF(visible.left(), qreal(k), visible.right(), qreal(k)));
  painter->drawLines(lines);
}

void CellGridOverlay::drawMeterGrid(QPainter* painter, const QRectF& visible) const {
  if (!(resolution > 0.0f))
    return;
  QPen pen = painter->pen();
  pen.setCosmetic(true);
  QColor lineColor = color;
  lineColor.setAlpha(64);
  pen.setColor(lineColor);
  painter->setPen(pen);

  QVector<QLineF> lines;
  // Cells to metres, and back again in the loop. With origin -1, resolution 0.5 and cells 0 to 10
  // in view, the range is -1 to 4 m; lines fall at 0 to 4 m, the first at cell (0 + 1) / 0.5 = 2.
  const double left = visible.left() * resolution + originX;
  const double right = visible.right() * resolution + originX;
  const double firstX = std::floor(left) + 1;
  const double lastX = std::floor(right);
  // Each axis is checked by itself, so one with too many lines or a non-finite bound is skipped
  // while the other is still drawn.
  if (std::isfinite(firstX) && std::isfinite(lastX) && lastX - firstX < kMaxMeterLines) {
    for (double m = firstX; m <= lastX; m += 1.0) {
      const qreal x = (m - originX) / resolution;
      lines.append(QLineF(x, visible.top(), x, visible.bottom()));
    }
  }
  // The rectangle's top is its smallest y, hence the lower bound in metres.
  const double bottom = visible.top() * resolution + originY;
  const double top = visible.bottom() * resolution + originY;
  const double firstY = std::floor(bottom) + 1;
  const double lastY = std::floor(top);
  if (std::isfinite(firstY) && std::isfinite(lastY) && lastY - firstY < kMaxMeterLines) {
    for (double m = firstY; m <= lastY; m += 1.0) {
      const qreal y = (m - originY) / resolution;
      lines.append(QLineF(visible.left(), y, visible.right(), y));
    }
  }
  painter->drawLines(lines);
}

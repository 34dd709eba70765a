/*
 * Finds the cells in the painter's view, asks the callback for each one's text and draws it in
 * device coordinates, using the transform read before it is reset.
 */
#include "graphics/grid_cell_texts.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "graphics/cell_grid_overlay.h"

void drawGridCellTexts(QPainter* painter, int width, int height,
                       const std::function<QString(int x, int y, QColor* color)>& text) {
  if (width <= 0 || height <= 0)
    return;
  const QRectF visible = CellGridOverlay::visibleRect(painter, QRectF(0, 0, width, height));
  if (visible.isEmpty())
    return;
  const int firstX = std::max(0, int(std::floor(visible.left())));
  // A right edge at exactly 7.0 floors to 7, so a cell touched just at its edge is still visited;
  // the min keeps the index inside the grid.
  const int lastX = std::min(width - 1, int(std::floor(visible.right())));
  const int firstY = std::max(0, int(std::floor(visible.top())));
  const int lastY = std::min(height - 1, int(std::floor(visible.bottom())));
  // Copied because the painter's own transform is reset below, while mapRect still needs it to
  // place each cell on the device.
  const QTransform world = painter->worldTransform();
  painter->save();
  painter->setWorldTransform(QTransform());
  for (int y = firstY; y <= lastY; ++y) {
    for (int x = firstX; x <= lastX; ++x) {
      QColor color = Qt::black;
      const QString value = text(x, y, &color);
      if (value.isEmpty())
        continue;
      painter->setPen(QPen(color));
      painter->drawText(world.mapRect(QRectF(x, y, 1, 1)), Qt::AlignCenter, value);
    }
  }
  painter->restore();
}

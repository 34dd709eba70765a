/*
 * Shows a costmap as a coloured grid, with optional cell borders and an outline drawn over it.
 * Both setCostmap() overloads end in _show(), which sets picture, borders and outline together so
 * that they describe the same costmap. The display switches only ask for a repaint.
 */
#include "graphics/obstacle_map_item.h"

#include <QPainter>

#include "costmap/costmap_2d.h"
#include "graphics/grid_image_converter.h"

ObstacleMapItem::ObstacleMapItem(QGraphicsItem* parent) : GridPixmapItem(parent) {
  _overlay.color = Qt::blue;
}

ObstacleMapItem::~ObstacleMapItem() = default;

void ObstacleMapItem::setCostmap(const std::shared_ptr<const quor::Costmap2D>& costmap) {
  // A null pointer goes on to _show(), which clears the item.
  if (costmap && costmap == _shown)
    return;
  _shown = costmap;
  _show(costmap.get());
}

void ObstacleMapItem::setCostmap(const quor::Costmap2D* costmap) {
  // Forgetting the shared costmap makes setCostmap() convert it anew if it is handed over again
  // later.
  _shown.reset();
  _show(costmap);
}

void ObstacleMapItem::_show(const quor::Costmap2D* costmap) {
  if (costmap == nullptr) {
    clearGrid();
    _overlay.setFromCostmap(nullptr);
    _outline = QRectF();
    return;
  }
  showCostmap(costmap, kImageKindObstacleOverlay, _shown);
  _overlay.setFromCostmap(costmap);
  _outline = QRectF(0, 0, costmap->sizeX(), costmap->sizeY());
  update();
}

void ObstacleMapItem::setShowCellBorder(bool show) {
  if (show == _showCellBorder)
    return;
  _showCellBorder = show;
  update();
}

void ObstacleMapItem::setShowOutline(bool show) {
  if (show == _showOutline)
    return;
  _showOutline = show;
  update();
}

void ObstacleMapItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  paintGrid(painter);
  if (!_showCellBorder && !(_showOutline && _outline.isValid()))
    return;
  painter->save();
  if (_showCellBorder)
    _overlay.draw(painter);
  if (_showOutline && _outline.isValid()) {
    QPen pen = painter->pen();
    // Cosmetic, so the width stays in pixels instead of growing with the cells.
    pen.setCosmetic(true);
    pen.setColor(QColor(0, 0, 0, 128));
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(_outline);
  }
  painter->restore();
}

#include "graphics/zero_static_cost_zone_item.h"

#include "costmap/costmap_2d.h"
#include "graphics/grid_image_converter.h"

ZeroStaticCostZoneItem::ZeroStaticCostZoneItem(QGraphicsItem* parent) : GridPixmapItem(parent) {}

ZeroStaticCostZoneItem::~ZeroStaticCostZoneItem() = default;

void ZeroStaticCostZoneItem::setCostmap(const std::shared_ptr<const quor::Costmap2D>& costmap) {
  if (costmap == _costmap)
    return;
  _costmap = costmap;
  if (!costmap) {
    clearGrid();
    return;
  }
  if (costmap->resolution() > 0.0f) {
    setPos(costmap->originX(), costmap->originY());
    setScale(costmap->resolution());
  }
  const GridImageConverter converter(kImageKindZoneMask);
  const uint8_t* costs = costmap->costs();
  const size_t size = costs ? size_t(costmap->cellCount()) : 0;
  const int width = costmap->sizeX();
  const int height = costmap->sizeY();
  showGrid(width, height, [&](const QRect& cells) {
    return converter.convertRegion(costs, size, width, height, cells);
  });
}

void ZeroStaticCostZoneItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  paintGrid(painter);
}

/*
 * Hands a costmap to the GridPixmapItem base as a zone mask and leaves the painting to it.
 */
#include "graphics/zero_static_cost_zone_item.h"

#include "costmap/costmap_2d.h"
#include "graphics/grid_image_converter.h"

ZeroStaticCostZoneItem::ZeroStaticCostZoneItem(QGraphicsItem* parent) : GridPixmapItem(parent) {}

ZeroStaticCostZoneItem::~ZeroStaticCostZoneItem() = default;

void ZeroStaticCostZoneItem::setCostmap(const std::shared_ptr<const quor::Costmap2D>& costmap) {
  // _costmap starts out null, so a first call with null also returns here.
  if (costmap == _costmap)
    return;
  _costmap = costmap;
  showCostmap(costmap.get(), kImageKindZoneMask, costmap);
}

void ZeroStaticCostZoneItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  paintGrid(painter);
}

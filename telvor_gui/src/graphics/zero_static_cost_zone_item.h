#pragma once
// ZeroStaticCostZoneItem: the cells of the inflated static costmap whose
// cost is 0, in translucent light cyan; everything else is clear. Shows
// where the planner sees no cost at all from the static map.
//
// The costmap is held; the same object handed over again is not converted
// again.
//
// GUI thread only; owned by the scene.

#include <memory>

#include "graphics/grid_pixmap_item.h"

namespace quor {
class Costmap2D;
}  // namespace quor

class ZeroStaticCostZoneItem : public GridPixmapItem {
 public:
  explicit ZeroStaticCostZoneItem(QGraphicsItem* parent = nullptr);
  ~ZeroStaticCostZoneItem() override;

  // Null shows nothing.
  void setCostmap(const std::shared_ptr<const quor::Costmap2D>& costmap);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  std::shared_ptr<const quor::Costmap2D> _costmap;
};

#pragma once
// ObstacleMapItem: a costmap drawn translucently over the map (the palette
// of the obstacle overlay: free cells clear, costs in green, inscribed and
// lethal cells red, unknown cells faint magenta). The main window shows the
// low- and high-resolution obstacle costmaps with it, and the pages the
// keep-side, pathway and tunnel costmaps.
//
// The item sits at the costmap's origin scaled by its resolution (item
// coordinates are cells). Optional blue cell borders (from 10 pixels per
// cell) and a black outline of the costmap's extent.
//
// A costmap handed over as a shared pointer is held, and the same object
// handed over again is not converted again; one handed over as a plain
// pointer is converted at once and not kept.
//
// GUI thread only; owned by the scene.

#include <QRectF>
#include <cstddef>
#include <memory>

#include "graphics/cell_grid_overlay.h"
#include "graphics/grid_pixmap_item.h"

namespace quor {
class Costmap2D;
}  // namespace quor

class ObstacleMapItem : public GridPixmapItem {
 public:
  explicit ObstacleMapItem(QGraphicsItem* parent = nullptr);
  ~ObstacleMapItem() override;

  // Shows the costmap (null: nothing, and a null outline); converts only
  // when it is another object than the one shown.
  void setCostmap(const std::shared_ptr<const quor::Costmap2D>& costmap);
  // Shows a costmap the caller keeps; always converts.
  void setCostmap(const quor::Costmap2D* costmap);
  // Shows nothing.
  void setCostmap(std::nullptr_t) { setCostmap(static_cast<const quor::Costmap2D*>(nullptr)); }

  bool showCellBorder() const { return _showCellBorder; }
  void setShowCellBorder(bool show);
  bool showOutline() const { return _showOutline; }
  void setShowOutline(bool show);
  // (0, 0, size x, size y) in cells; null without a costmap.
  const QRectF& outline() const { return _outline; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  void _show(const quor::Costmap2D* costmap);

  bool _showCellBorder = false;
  CellGridOverlay _overlay;
  bool _showOutline = false;
  QRectF _outline;
  std::shared_ptr<const quor::Costmap2D> _shown;
};

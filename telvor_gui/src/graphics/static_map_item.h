#pragma once
// StaticMapItem: the static map under everything else on the map view, in
// one of the styles of StaticMapStyle: the map's grey levels, the web
// colours of the map image (of the map with its overlays, or of the raw
// map), or one of the inflated costmaps of the planning-map cache (the
// static costmap, the same with the low-resolution obstacles merged in, or
// the raw map's).
//
// The item reads its source from the RouterAtlas it is given and converts
// it only when the style or the source object changed since the last
// drawing; it holds every source it drew, so a new map can never be taken
// for the old one. The main window hands it the atlas again whenever the
// current maps may have changed.
//
// Item coordinates are map cells; the item sits at the map origin scaled
// by the resolution. While cell borders are on, black cell borders (from
// 10 pixels per cell) and, with the metre grid on, a one-metre grid at
// every zoom are drawn over the map.
//
// GUI thread only; owned by the scene.

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <memory>

#include "core/option_enums.h"
#include "graphics/cell_grid_overlay.h"
#include "graphics/grid_pixmap_item.h"
#include "messages/message_fwd.h"
#include "object/sp.h"

class RouterAtlas;

namespace quor {
class Costmap2D;
}  // namespace quor

class StaticMapItem : public GridPixmapItem {
 public:
  explicit StaticMapItem(QGraphicsItem* parent = nullptr);
  ~StaticMapItem() override;

  // Keeps the atlas (null allowed) and updates the picture.
  void setRouterAtlas(const sp<RouterAtlas>& atlas);
  StaticMapStyle style() const { return StaticMapStyle(_style); }
  // Stores the style and updates the picture; none shows nothing.
  void setStyle(StaticMapStyle style);
  bool showCellBorder() const { return _showCellBorder; }
  void setShowCellBorder(bool show);
  bool showMeterGrid() const { return _showMeterGrid; }
  // The metre grid is drawn only together with the cell borders.
  void setShowMeterGrid(bool show);

  // Converts the style's source when it differs from the last drawing.
  void updatePixmap();

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 private:
  using CostmapPtr = std::shared_ptr<quor::Costmap2D>;

  void _showNothing();
  void _showMap(const quor_msgs::MapMsgConstPtr& map, int32_t kind);
  void _showCostmap(const CostmapPtr& costmap);
  void _forgetSources();

  sp<RouterAtlas> _routerAtlas;
  int32_t _style = int32_t(StaticMapStyle::grayscale);
  bool _showCellBorder = false;
  bool _showMeterGrid = false;
  CellGridOverlay _overlay;
  quor_msgs::MapMsgConstPtr _drawnStaticMap;
  quor_msgs::MapMsgConstPtr _drawnRawStaticMap;
  CostmapPtr _drawnInflatedStaticCostmap;
  CostmapPtr _drawnCombinedCostmap;
  CostmapPtr _drawnInflatedRawStaticCostmap;
  // -1 until the first drawing.
  int32_t _drawnStyle = -1;
};

/*
 * Turns the source of the chosen style into the item's picture and paints it, with the cell
 * overlay on top when borders are on. setRouterAtlas() and setStyle() both end in updatePixmap(),
 * which asks the atlas for the source and compares it with the one last drawn. A changed source
 * goes to _showMap() or _showCostmap(), which set the picture and the overlay together. The border
 * and metre grid switches need no conversion and only request a repaint.
 */
#include "graphics/static_map_item.h"

#include <QPainter>

#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "graphics/grid_image_converter.h"
#include "quor_msgs/map_msg.h"

StaticMapItem::StaticMapItem(QGraphicsItem* parent) : GridPixmapItem(parent) {
  _overlay.color = Qt::black;
}

StaticMapItem::~StaticMapItem() = default;

void StaticMapItem::setRouterAtlas(const sp<RouterAtlas>& atlas) {
  _routerAtlas = atlas;
  updatePixmap();
}

void StaticMapItem::setStyle(StaticMapStyle style) {
  _style = int32_t(style);
  updatePixmap();
}

void StaticMapItem::setShowCellBorder(bool show) {
  if (show == _showCellBorder)
    return;
  _showCellBorder = show;
  update();
}

void StaticMapItem::setShowMeterGrid(bool show) {
  // The overlay's own flag is written before the early return, so it follows `show` even when
  // _showMeterGrid already matches.
  _overlay.showMeterGrid = show;
  if (show == _showMeterGrid)
    return;
  _showMeterGrid = show;
  update();
}

void StaticMapItem::updatePixmap() {
  if (!_routerAtlas || _style == int32_t(StaticMapStyle::none)) {
    _showNothing();
    return;
  }
  // The style is compared as well as the pointer because grayscale and webColor share
  // _drawnStaticMap: a switch between them finds the same map but needs other colours.
  const bool sameStyle = _style == _drawnStyle;
  switch (StaticMapStyle(_style)) {
    case StaticMapStyle::grayscale:
    case StaticMapStyle::webColor: {
      const quor_msgs::MapMsgConstPtr staticMap = _routerAtlas->staticMap();
      if (sameStyle && staticMap == _drawnStaticMap)
        return;
      _showMap(staticMap,
               _style == int32_t(StaticMapStyle::grayscale) ? kImageKindGrey : kImageKindMapColors);
      // Must come after _showMap(), which resets this pointer through _forgetSources().
      _drawnStaticMap = staticMap;
      break;
    }
    case StaticMapStyle::webColorRaw: {
      // Only this style asks for the raw map: making it from a map image
      // decodes the image.
      const quor_msgs::MapMsgConstPtr staticMap = _routerAtlas->staticMap();
      const quor_msgs::MapMsgConstPtr rawStaticMap = _routerAtlas->rawStaticMap();
      // Both maps are compared because the static map is what gets drawn while the raw one is
      // null.
      if (sameStyle && staticMap == _drawnStaticMap && rawStaticMap == _drawnRawStaticMap)
        return;
      _showMap(rawStaticMap ? rawStaticMap : staticMap, kImageKindMapColors);
      _drawnStaticMap = staticMap;
      _drawnRawStaticMap = rawStaticMap;
      break;
    }
    case StaticMapStyle::inflated: {
      const CostmapPtr costmap = _routerAtlas->inflatedStaticCostmap();
      // Only the pointers are compared, so a costmap altered in place is not redrawn; a change has
      // to arrive as a new object.
      if (sameStyle && costmap == _drawnInflatedStaticCostmap)
        return;
      _showCostmap(costmap);
      _drawnInflatedStaticCostmap = costmap;
      break;
    }
    case StaticMapStyle::inflatedCombined: {
      const CostmapPtr costmap = _routerAtlas->combinedCostmap();
      if (sameStyle && costmap == _drawnCombinedCostmap)
        return;
      _showCostmap(costmap);
      _drawnCombinedCostmap = costmap;
      break;
    }
    case StaticMapStyle::inflatedRaw: {
      const CostmapPtr costmap = _routerAtlas->inflatedRawStaticCostmap();
      if (sameStyle && costmap == _drawnInflatedRawStaticCostmap)
        return;
      _showCostmap(costmap);
      _drawnInflatedRawStaticCostmap = costmap;
      break;
    }
    default:
      // A style the enumeration does not hold shows nothing.
      _showNothing();
      return;
  }
  _drawnStyle = _style;
}

void StaticMapItem::_showNothing() {
  clearGrid();
  _overlay.setGeometry(nullptr);
  // Every source is let go, so the next style draws its source anew.
  _forgetSources();
  // A null source equals a reset pointer, so the pointers alone could match; this value makes
  // sameStyle false for the next style that draws.
  _drawnStyle = int32_t(StaticMapStyle::none);
}

// The shared_ptr given to showCells() has a deleter that frees nothing but captures `map` by
// value, so the message lives at least as long as the last copy of that pointer. A map that is
// null or fails the size check clears the picture, yet updatePixmap() still records it, so the
// same object is not tried again.
void StaticMapItem::_showMap(const quor_msgs::MapMsgConstPtr& map, int32_t kind) {
  // Only the source of the style shown is held.
  _forgetSources();
  const int width = map ? map->metadata.width : 0;
  const int height = map ? map->metadata.height : 0;
  if (!map || !GridImageConverter::holdsGrid(map->data.size(), width, height)) {
    clearGrid();
    _overlay.setGeometry(nullptr);
    return;
  }
  const GridGeometry geometry = GridGeometry::of(*map);
  if (geometry.isValid()) {
    setPos(geometry.originX, geometry.originY);
    setScale(geometry.resolution);
  }
  _overlay.setGeometry(&geometry);
  // A map drawn from its cells is kept by the drawing.
  showCells(map->data.data(), map->data.size(), width, height, kind,
            std::shared_ptr<const void>(map.get(), [map](const void*) {}));
}

void StaticMapItem::_showCostmap(const CostmapPtr& costmap) {
  _forgetSources();
  showCostmap(costmap.get(), kImageKindCostmap, costmap);
  _overlay.setFromCostmap(costmap.get());
}

void StaticMapItem::_forgetSources() {
  _drawnStaticMap.reset();
  _drawnRawStaticMap.reset();
  _drawnInflatedStaticCostmap.reset();
  _drawnCombinedCostmap.reset();
  _drawnInflatedRawStaticCostmap.reset();
}

void StaticMapItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  paintGrid(painter);
  if (!_showCellBorder)
    return;
  painter->save();
  _overlay.draw(painter);
  painter->restore();
}

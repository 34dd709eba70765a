/*
 * Digests the map overlays into two lists of shapes with bounding boxes, replacing the earlier
 * contents on each update.
 */
#include "map_center/map_feature_set.h"

#include "map_info/map_enums.h"
#include "map_info/map_info.h"

namespace quor {

sp<MapFeatureSet> MapFeatureSet::make() {
  return kivo::makeObject<MapFeatureSet>();
}

// Clears before looking at info, so a null one leaves both lists empty instead of stale.
bool MapFeatureSet::update(const MapInfo* info) {
  virtualWalls.clear();
  noPassingZones.clear();
  if (!info)
    return true;
  for (const MapPolyline& line : info->polylines) {
    if (line.type != int32_t(MapPolylineType::virtualWall) || !line.polyline)
      continue;
    kivo::Box2 bounds = line.polyline->boundingBox();
    // A wall from (1, 2) to (3, 2) has a box of no height; growing it gives y from 1.95 to 2.05.
    bounds.minX -= kVirtualWallTouchDistance;
    bounds.minY -= kVirtualWallTouchDistance;
    bounds.maxX += kVirtualWallTouchDistance;
    bounds.maxY += kVirtualWallTouchDistance;
    virtualWalls.push_back({bounds, line.polyline});
  }
  for (const MapPolygon& polygon : info->polygons) {
    if (polygon.type != int32_t(MapPolygonType::noPassingZone) || !polygon.area)
      continue;
    noPassingZones.push_back({polygon.area->boundingBox(), polygon.area});
  }
  return true;
}

}  // namespace quor

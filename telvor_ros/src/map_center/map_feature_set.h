#pragma once
// quor::MapFeatureSet: the overlay features a start pose may not lie on,
// digested from the map overlays (quor::MapInfo): the virtual walls and the
// no-passing zones, each with a bounding box for a fast first test. Shapes
// are shared with the overlays, not copied.
//
// Made and filled by the map center, then only read.

#include <vector>

#include "geometry/box2.h"
#include "object/kivo_object.h"
#include "polyline/kivo_polyline.h"

namespace quor {

class MapInfo;

// The distance (metres) within which a start pose touches a virtual wall;
// a wall's bounds are grown by it.
constexpr float kVirtualWallTouchDistance = 0.05f;

struct MapFeature {
  // Min edges inclusive, max edges exclusive when tested (see TelvorPlanner).
  kivo::Box2 bounds;
  sp<KivoPolyline> shape;
};

class MapFeatureSet : public KivoObject {
 public:
  static sp<MapFeatureSet> make();

  // Refills both lists from the overlays (none for a null info); always
  // true. Overlay elements without a shape are left out.
  bool update(const MapInfo* info);

  // Lines of type virtualWall, bounds grown by kVirtualWallTouchDistance.
  std::vector<MapFeature> virtualWalls;
  // Polygons of type noPassingZone, bounds exactly the ring's box.
  std::vector<MapFeature> noPassingZones;

 private:
  template <class T, class... Args>
  friend sp<T> kivo::makeObject(Args&&... args);
  MapFeatureSet() = default;
};

}  // namespace quor

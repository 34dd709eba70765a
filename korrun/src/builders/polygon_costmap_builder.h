#pragma once
// The costmap of a polygon (the robot's field of view or its footprint) in
// world metres: a grid just large enough for the polygon, with 254 on the
// outline turned into a 253 ring around it, and optionally inflated outwards
// or inwards from that ring.

#include <cstdint>
#include <memory>

#include "costmap/costmap_2d.h"
#include "geometry/point2.h"

namespace quor {

struct PolygonCostmapInput {
  // Borrowed for the call; the polygon is closed implicitly.
  const kivo::Point2* points = nullptr;
  int32_t count = 0;
  float resolution = 0.0f;
  // True: the outside is free (0) and the inside unknown (255); false: the
  // outside unknown and the inside free.
  bool unknownInside = false;
  // Metres; 0 for no inflation.
  float inflationRadius = 0.0f;
  float costScalingFactor = 0.0f;
};

// Null for null points, fewer than 3 points, a resolution not above 0, or
// geometry too large for a grid (non-finite points, more than 2^28 cells).
// The grid spans the polygon's cells with a margin of 2 cells (3 above),
// grown by the inflation radius when the inside is unknown. After the
// outline and the fill, the outline cells hold 0 and every unknown (255)
// cell touching them 253; with a radius, those 253 cells become 254 and the
// free cells within the radius get trunc(252 exp(-s d)), d the distance in
// metres from the nearest ring cell, while unknown cells stay 255.
std::shared_ptr<Costmap2D> makeFootprintCostmap(const PolygonCostmapInput& input);

}  // namespace quor

/*
 * Measures a footprint polygon around its own origin, places it at a pose and finds its bounding
 * box. calcFootprintDimensions tests the point count and the box first and then takes the radii
 * from calcFootprintRadii, whose only failure, too few points, is ruled out by then. No state is
 * kept between calls.
 */
#include "builders/footprint_geometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "geometry/distance.h"
#include "geometry/polygon.h"

namespace quor {

bool calcFootprintRadii(const std::vector<kivo::Point2>& footprint, float* inscribed,
                        float* circumscribed) {
  if (footprint.size() < 3)
    return false;
  float smallest = FLT_MAX;
  float largest = 0.0f;
  const kivo::Point2 origin{0.0f, 0.0f};
  for (size_t i = 0; i < footprint.size(); ++i) {
    const kivo::Point2 a = footprint[i];
    // The modulo closes the polygon: with 4 points, i = 3 pairs the last point with point 0.
    const kivo::Point2 b = footprint[(i + 1) % footprint.size()];
    const float vertex = std::hypot(a.x, a.y);
    const float edge = kivo::distanceToSegment(origin, a, b);
    // The nearest point may lie within an edge: a square with corners at (±1, ±1) has vertices at
    // 1.414 but edges at 1, giving radii 1 and 1.414.
    smallest = std::min({smallest, vertex, edge});
    largest = std::max({largest, vertex, edge});
  }
  if (inscribed)
    *inscribed = smallest;
  if (circumscribed)
    *circumscribed = largest;
  return true;
}

bool calcFootprintDimensions(const std::vector<kivo::Point2>& footprint, FootprintDimensions* out) {
  if (footprint.size() < 3)
    return false;
  const kivo::Box2 box = polygonBoundingBox(footprint.data(), int(footprint.size()));
  // The bounds are half open: an x range of 0 to 1 passes, -1 to 0 fails.
  if (!(box.minX <= 0.0f && 0.0f < box.maxX && box.minY <= 0.0f && 0.0f < box.maxY))
    return false;
  FootprintDimensions dimensions;
  calcFootprintRadii(footprint, &dimensions.inscribedRadius, &dimensions.circumscribedRadius);
  dimensions.extentX = box.maxX - box.minX;
  dimensions.extentY = box.maxY - box.minY;
  dimensions.maxY = box.maxY;
  dimensions.minusMinY = -box.minY;
  if (out)
    *out = dimensions;
  return true;
}

void transformFootprint(float x, float y, float yaw, const std::vector<kivo::Point2>& footprint,
                        std::vector<kivo::Point2>* out) {
  const float c = std::cos(yaw);
  const float s = std::sin(yaw);
  out->resize(footprint.size());
  for (size_t i = 0; i < footprint.size(); ++i) {
    // Copied before the write, so both new coordinates come from the old point even when out is
    // the footprint itself.
    const kivo::Point2 p = footprint[i];
    (*out)[i] = {p.x * c - p.y * s + x, p.x * s + p.y * c + y};
  }
}

kivo::Box2 polygonBoundingBox(const kivo::Point2* points, int count) {
  kivo::Box2 box;
  if (points && count > 0)
    kivo::boundingBox(points, size_t(count), &box);
  return box;
}

}  // namespace quor

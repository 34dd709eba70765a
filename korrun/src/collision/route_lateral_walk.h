#pragma once
// The walk shared by the two route clearance collectors: the route points
// within the input's length, each with its lateral half-width and offset,
// and the cells a lateral segment crosses. Internal to the collision code.

#include <cmath>
#include <cstdint>

#include "collision/route_lateral_input.h"
#include "costmap/cell_math.h"
#include "geometry/box2.h"
#include "geometry/point2.h"

namespace quor {
namespace lateral {

// Calls visit(point, halfWidth, offset) for each route point in order up
// to maxLength metres along the route. The offset is halfWidth times the
// unit right-hand normal of the direction to the next point; the last point
// reuses the previous point's offset. Where the next point repeats this
// one, the direction is taken from the nearest distinct point (ahead, else
// behind); a route of one repeated point has no direction and a zero
// offset.
template <class Visit>
void walkRoute(const RouteLateralInput& input, Visit&& visit) {
  const kivo::Point2* p = input.points;
  const int32_t count = input.count;
  float along = 0.0f;
  kivo::Point2 offset;
  int32_t nextDistinct = 1;       // first index after i whose point differs from p[i]
  int32_t previousDistinct = -1;  // last index before i whose point differs from p[i]
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) {
      along += (p[i] - p[i - 1]).length();
      if (p[i] != p[i - 1])
        previousDistinct = i - 1;
    }
    if (along > input.maxLength)
      break;
    const float halfWidth = std::fmin(input.maxHalfWidth, input.halfWidthPerMetre * along);
    if (i + 1 < count) {
      if (nextDistinct <= i)
        nextDistinct = i + 1;
      while (nextDistinct < count && p[nextDistinct] == p[i])
        ++nextDistinct;
      kivo::Point2 d;
      if (nextDistinct < count)
        d = p[nextDistinct] - p[i];
      else if (previousDistinct >= 0)
        d = p[i] - p[previousDistinct];
      const float length = d.length();
      offset = length > 0.0f ? kivo::Point2{d.y, -d.x} * (halfWidth / length) : kivo::Point2{};
    }
    visit(p[i], halfWidth, offset);
  }
}

// Walks the cells of the segment between two points given in fractional
// cells of a sizeX x sizeY grid with the segment cell walk, calling
// visit(x, y) for each. A segment far longer than the grid (or with ends
// that are not numbers) is first clipped to the grid grown by one cell, so
// the walk stays bounded; the cells it then leaves out all lie outside the
// grid. Returns whether cells outside the grid were left out that way.
template <class Visit>
bool walkLateralCells(kivo::Point2 from, kivo::Point2 to, int32_t sizeX, int32_t sizeY,
                      Visit&& visit) {
  const float extent = std::fabs(to.x - from.x) + std::fabs(to.y - from.y);
  const float bound = 2.0f * (float(sizeX) + float(sizeY)) + 8.0f;
  bool leftOut = false;
  if (!(extent <= bound)) {
    kivo::Box2 box{-1.0f, -1.0f, float(sizeX) + 1.0f, float(sizeY) + 1.0f};
    leftOut = true;
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) ||
        !std::isfinite(to.y) || !box.clipSegment(&from, &to))
      return leftOut;
  }
  cellmath::walkSegmentCells(from.x, from.y, to.x, to.y, visit);
  return leftOut;
}

}  // namespace lateral
}  // namespace quor

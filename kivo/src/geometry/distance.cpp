#include "geometry/distance.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

float distanceBetween(Point2 a, Point2 b) {
  return (a - b).length();
}

}  // namespace

float distanceToSegment(Point2 p, Point2 a, Point2 b, Point2* closest) {
  const Point2 ab = b - a;
  const float lengthSquared = dot(ab, ab);
  Point2 nearest = a;
  if (lengthSquared > 0) {
    const float t = dot(p - a, ab) / lengthSquared;
    // The clamped ends are taken as given: a + 1 * (b - a) need not round
    // back to b.
    if (t >= 1) {
      nearest = b;
    } else if (t > 0) {
      nearest = a + ab * t;
      if (closest)
        *closest = nearest;
      // Beside the segment the distance is the perpendicular one. Taken from
      // the cross product it is exactly 0 for a point on the segment's line
      // whenever that product is exact (axis-aligned routes, cell grids),
      // where |p - nearest| would keep the rounding of t: the route
      // simplifier must see a straight run as straight.
      return std::fabs(cross(ab, p - a)) / std::sqrt(lengthSquared);
    }
  }
  if (closest)
    *closest = nearest;
  return distanceBetween(p, nearest);
}

float distanceToLine(Point2 p, Point2 a, Point2 b, Point2* foot) {
  const Point2 ab = b - a;
  const float lengthSquared = dot(ab, ab);
  Point2 nearest = a;
  if (lengthSquared > 0)
    nearest = a + ab * (dot(p - a, ab) / lengthSquared);
  if (foot)
    *foot = nearest;
  return distanceBetween(p, nearest);
}

float distanceToBox(Point2 p, const Box2& box, Point2* closest) {
  if (box.contains(p)) {
    if (closest)
      *closest = p;
    return 0;
  }
  // min(max()) rather than std::clamp: an empty box has min above max.
  const Point2 nearest{std::min(std::max(p.x, box.minX), box.maxX),
                       std::min(std::max(p.y, box.minY), box.maxY)};
  if (closest)
    *closest = nearest;
  return distanceBetween(p, nearest);
}

}  // namespace kivo

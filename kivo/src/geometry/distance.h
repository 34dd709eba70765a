#pragma once
// Distances from a point to segments, lines and boxes (float metres). Every
// `closest`/`foot` out-argument may be null.

#include "geometry/box2.h"
#include "geometry/point2.h"

namespace kivo {

// Distance from p to the segment a-b: the projection parameter is clamped to
// [0, 1], so beyond an end the distance is to that end (and closest is that
// very end). Beside the segment it is the perpendicular distance, exactly 0
// for points on an axis-aligned segment. A zero-length segment gives
// |p - a| with closest = a.
float distanceToSegment(Point2 p, Point2 a, Point2 b, Point2* closest = nullptr);

// Distance from p to the infinite line through a and b. The line needs two
// distinct points; when a equals b the distance is |p - a| with foot = a.
float distanceToLine(Point2 p, Point2 a, Point2 b, Point2* foot = nullptr);

// 0 with closest = p when p lies inside or on the box; otherwise the distance
// to the box's nearest point (x clamped to [minX, maxX], y to [minY, maxY]).
float distanceToBox(Point2 p, const Box2& box, Point2* closest = nullptr);

}  // namespace kivo

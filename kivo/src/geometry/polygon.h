#pragma once
// Polygon tests over plain arrays of `kivo::Point2` (float metres). A polygon
// is its vertex list; the closing edge from the last vertex back to the first
// is always implied.

#include <cstddef>

#include "geometry/box2.h"
#include "geometry/point2.h"

namespace kivo {

// True when the segments a1-a2 and b1-b2 meet; touching counts.
bool segmentsIntersect(Point2 a1, Point2 a2, Point2 b1, Point2 b2);

// Even-odd crossing test; false for fewer than 3 vertices. A point exactly on
// an edge or a vertex has no tolerance band: it falls on the side that the
// test's half-open rule gives it (a vertex counts as above p when its
// y >= p.y; a point on a horizontal bottom edge is outside, on a vertical
// edge inside).
bool pointInPolygon(const Point2* points, size_t count, Point2 p);

// Signed shoelace area: positive for counter-clockwise order with y up.
float polygonArea(const Point2* points, size_t count);

// True when the two polygons overlap or one holds the other. Polygons whose
// bounding boxes only touch do not intersect; fewer than 3 vertices never do.
bool polygonsIntersect(const Point2* a, size_t countA, const Point2* b, size_t countB);

// The empty box widened by every point; no points give the empty box.
void boundingBox(const Point2* points, size_t count, Box2* out);

}  // namespace kivo

/*
 * Answers overlap, containment and area questions about polygons in plain float arithmetic, with
 * no tolerance. The polygon overlap test builds on the others: it compares bounding boxes first,
 * then looks for one vertex of each polygon inside the other, and only then compares edges pair by
 * pair. Nothing is kept between calls, and the vertex arrays are only read.
 */
#include "geometry/polygon.h"

#include <algorithm>

namespace kivo {

namespace {

bool rangesOverlap(float a1, float a2, float b1, float b2) {
  return std::max(a1, a2) >= std::min(b1, b2) && std::max(b1, b2) >= std::min(a1, a2);
}

bool segmentMissesBox(Point2 a, Point2 b, const Box2& box) {
  return !rangesOverlap(a.x, b.x, box.minX, box.maxX) ||
         !rangesOverlap(a.y, b.y, box.minY, box.maxY);
}

}  // namespace

bool segmentsIntersect(Point2 a1, Point2 a2, Point2 b1, Point2 b2) {
  // The cross products below are all 0 for collinear segments, so this range check is what keeps
  // (0,0)-(1,0) and (2,0)-(3,0) apart.
  if (!rangesOverlap(a1.x, a2.x, b1.x, b2.x) || !rangesOverlap(a1.y, a2.y, b1.y, b2.y))
    return false;
  const Point2 da = a2 - a1;
  const Point2 db = b2 - b1;
  return cross(da, b2 - a1) * cross(da, b1 - a1) <= 0 &&
         cross(db, a2 - b1) * cross(db, a1 - b1) <= 0;
}

bool pointInPolygon(const Point2* points, size_t count, Point2 p) {
  if (count < 3)
    return false;
  bool inside = false;
  Point2 v = points[count - 1];
  bool vAbove = v.y >= p.y;
  for (size_t i = 0; i < count; ++i) {
    const Point2 w = points[i];
    const bool wAbove = w.y >= p.y;
    if (vAbove != wAbove) {
      // True when the edge meets the ray from p towards +x. Multiplying out avoids a division, but
      // the edge's direction flips the inequality, hence the comparison with wAbove. The two
      // heights differ here, so horizontal edges never arrive.
      if (((w.y - p.y) * (v.x - w.x) >= (v.y - w.y) * (w.x - p.x)) == wAbove)
        inside = !inside;
    }
    v = w;
    vAbove = wAbove;
  }
  return inside;
}

float polygonArea(const Point2* points, size_t count) {
  if (count == 0)
    return 0;
  float sum = 0;
  for (size_t i = 0; i < count; ++i) {
    const Point2 a = points[i];
    const Point2 b = points[i + 1 == count ? 0 : i + 1];
    sum += a.x * b.y - a.y * b.x;
  }
  return sum * 0.5f;
}

bool polygonsIntersect(const Point2* a, size_t countA, const Point2* b, size_t countB) {
  if (countA < 3 || countB < 3)
    return false;
  Box2 boxA;
  Box2 boxB;
  boundingBox(a, countA, &boxA);
  boundingBox(b, countB, &boxB);
  const float overlapX = std::min(boxA.maxX, boxB.maxX) - std::max(boxA.minX, boxB.minX);
  const float overlapY = std::min(boxA.maxY, boxB.maxY) - std::max(boxA.minY, boxB.minY);
  if (!(overlapX > 0 && overlapY > 0))
    return false;
  // If no edges meet, either one polygon holds the other whole or they are apart, so one vertex of
  // each settles it.
  if (pointInPolygon(a, countA, b[0]) || pointInPolygon(b, countB, a[0]))
    return true;
  for (size_t i = 0; i < countA; ++i) {
    const Point2 a1 = a[i];
    const Point2 a2 = a[i + 1 == countA ? 0 : i + 1];
    if (segmentMissesBox(a1, a2, boxB))
      continue;
    for (size_t j = 0; j < countB; ++j) {
      const Point2 b1 = b[j];
      const Point2 b2 = b[j + 1 == countB ? 0 : j + 1];
      if (segmentsIntersect(a1, a2, b1, b2))
        return true;
    }
  }
  return false;
}

void boundingBox(const Point2* points, size_t count, Box2* out) {
  Box2 box;
  for (size_t i = 0; i < count; ++i)
    box.expand(points[i]);
  *out = box;
}

}  // namespace kivo

/*
 * Keeps a private copy of a point list and answers box, containment and centroid questions from
 * it, passing the first two on to the geometry functions. The constructor cannot return a failure,
 * so it leaves the count at 0, and make compares counts to detect that.
 */
#include "polyline/kivo_polyline.h"

#include <cstdlib>
#include <cstring>

#include "geometry/polygon.h"
#include "log/logger.h"

KivoPolyline::KivoPolyline(const kivo::Point2* points, int count, bool closed) : _closed(closed) {
  if (!points || count <= 0)
    return;
  auto* copy = static_cast<kivo::Point2*>(std::malloc(sizeof(kivo::Point2) * size_t(count)));
  if (!copy) {
    KIVO_LOG_ERROR("out of memory for %d polyline points", count);
    return;
  }
  std::memcpy(copy, points, sizeof(kivo::Point2) * size_t(count));
  _points = copy;
  _count = count;
  _ownsPoints = true;
}

KivoPolyline::~KivoPolyline() {
  if (_ownsPoints)
    std::free(_points);
}

sp<KivoPolyline> KivoPolyline::make(const kivo::Point2* points, int count, bool closed) {
  sp<KivoPolyline> polyline = kivo::makeObject<KivoPolyline>(points, count, closed);
  // Null or empty input is no failure and gives an empty polyline.
  if (points && count > 0 && polyline->count() != count)
    return nullptr;
  return polyline;
}

kivo::Box2 KivoPolyline::boundingBox() const {
  kivo::Box2 box;
  kivo::boundingBox(_points, size_t(_count), &box);
  return box;
}

bool KivoPolyline::contains(kivo::Point2 p) const {
  return kivo::pointInPolygon(_points, size_t(_count), p);
}

kivo::Point2 KivoPolyline::centroid() const {
  if (_count == 0)
    return {};
  float sumE = 0;
  float sumX = 0;
  float sumY = 0;
  for (int32_t i = 0; i < _count; ++i) {
    const kivo::Point2 a = _points[i];
    const kivo::Point2 b = _points[i + 1 == _count ? 0 : i + 1];
    // Twice the signed area of the triangle (0,0), a, b. For the square (0,0), (2,0), (2,2), (0,2)
    // sumE is 8 and sumX is 24, so x is 24 / (3 * 8) = 1; the reverse point order flips both signs
    // and gives the same.
    const float e = a.x * b.y - b.x * a.y;
    sumE += e;
    sumX += (a.x + b.x) * e;
    sumY += (a.y + b.y) * e;
  }
  if (sumE != 0)
    return {sumX / (3 * sumE), sumY / (3 * sumE)};
  // Degenerate areas (a door drawn as a line, say) still need a stand point.
  float meanX = 0;
  float meanY = 0;
  for (int32_t i = 0; i < _count; ++i) {
    meanX += _points[i].x;
    meanY += _points[i].y;
  }
  return {meanX / float(_count), meanY / float(_count)};
}

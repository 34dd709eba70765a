#pragma once
// KivoPolyline: a reference-counted, immutable list of `kivo::Point2`
// (metres), open (a polyline) or closed (a polygon). The points are copied at
// construction into a malloc'd array that the object owns and frees with
// free, so either deliverable may release a polyline the other made.

#include <cstdint>

#include "geometry/box2.h"
#include "geometry/point2.h"
#include "object/kivo_object.h"

class KivoPolyline : public KivoObject {
 public:
  // Copies `count` points. A negative count or null points give an empty
  // polyline; when the heap cannot supply the copy the polyline is empty too
  // (count 0) and the failure is logged. `make` reports that case instead.
  KivoPolyline(const kivo::Point2* points, int count, bool closed);
  ~KivoPolyline() override;

  // A new polyline, or null when the points could not be copied.
  static sp<KivoPolyline> make(const kivo::Point2* points, int count, bool closed);

  bool isClosed() const { return _closed; }
  bool ownsPoints() const { return _ownsPoints; }
  int32_t count() const { return _count; }
  const kivo::Point2* points() const { return _points; }
  const kivo::Point2& operator[](int32_t index) const { return _points[index]; }

  // The box of the points; the empty box for none.
  kivo::Box2 boundingBox() const;
  // Even-odd point-in-polygon test over the points (closing edge implied),
  // false for fewer than 3 points, whether or not the polyline is closed.
  bool contains(kivo::Point2 p) const;
  // Area-weighted centroid of the polygon of the points, closing edge
  // included. A polygon of zero area has none: the mean of its points is
  // returned instead, and (0, 0) for no points.
  kivo::Point2 centroid() const;

 private:
  bool _closed;
  bool _ownsPoints = false;
  int32_t _count = 0;
  kivo::Point2* _points = nullptr;
};

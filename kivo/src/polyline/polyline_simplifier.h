#pragma once
// PolylineSimplifier: Douglas-Peucker route simplification driven by a
// max-heap, so the most significant split is always made first and a point
// limit stops at the best points. Works in place on an array of
// `kivo::Point2` (metres). One simplifier keeps its keep-bits and heap
// between calls to avoid reallocating; it is not for use from two threads at
// once.

#include <cstdint>
#include <vector>

#include "geometry/point2.h"

namespace kivo {

class PolylineSimplifier {
 public:
  // A range of points [first, end) with the distance of its farthest
  // interior point from the chord first -> end - 1.
  struct Segment {
    int32_t first;
    int32_t end;  // exclusive
    float distance;
    int32_t farthest;
  };

  // Keeps the first and the last point, then splits the range whose farthest
  // point lies farthest from its chord while that distance exceeds
  // `tolerance` and fewer than `maxPoints` points are kept. The kept points
  // are moved, in order, to the front of `points`; returns their number.
  // A count of 2 or less is returned unchanged. A negative tolerance acts as
  // 0 (points on a chord are always dropped). With maxPoints below 2 both
  // end points are still kept.
  int simplify(Point2* points, int count, float tolerance, int maxPoints);

  // Moves the items whose keep-bit the last `simplify` set, in order, to the
  // front of `items` (count of them, at most the count simplified); returns
  // how many were moved.
  int compact(Point2* items, int count) const;

 private:
  // The farthest point of [first, end); false when the range has no
  // interior point.
  bool _farthest(const Point2* points, int32_t first, int32_t end, Segment* out) const;

  std::vector<bool> _keep;
  std::vector<Segment> _heap;
};

}  // namespace kivo

#include "polyline/polyline_simplifier.h"

#include <algorithm>

#include "geometry/distance.h"

namespace kivo {

namespace {

// Max-heap on distance, with the push and pop order of a priority queue.
bool closerToChord(const PolylineSimplifier::Segment& a, const PolylineSimplifier::Segment& b) {
  return a.distance < b.distance;
}

}  // namespace

bool PolylineSimplifier::_farthest(const Point2* points, int32_t first, int32_t end,
                                   Segment* out) const {
  if (end - first <= 2)
    return false;
  const Point2 a = points[first];
  const Point2 b = points[end - 1];
  float best = 0;
  int32_t bestIndex = first;
  for (int32_t i = first + 1; i <= end - 2; ++i) {
    const float d = distanceToSegment(points[i], a, b);
    // Strictly greater: on ties the lowest index wins.
    if (d > best) {
      best = d;
      bestIndex = i;
    }
  }
  *out = {first, end, best, bestIndex};
  return true;
}

int PolylineSimplifier::simplify(Point2* points, int count, float tolerance, int maxPoints) {
  if (count <= 2)
    return count;
  _keep.assign(size_t(count), false);
  _keep[0] = true;
  _keep[size_t(count) - 1] = true;
  _heap.clear();

  Segment segment;
  if (_farthest(points, 0, count, &segment))
    _heap.push_back(segment);
  // A segment of distance 0 has no interior point off its chord (its
  // farthest index is its own first point), so splitting it would push the
  // same range again: stop there even for a negative tolerance.
  const float threshold = tolerance < 0 ? 0 : tolerance;
  int kept = 2;
  while (!_heap.empty() && kept < maxPoints) {
    const Segment top = _heap.front();
    if (!(top.distance > threshold))
      break;
    std::pop_heap(_heap.begin(), _heap.end(), closerToChord);
    _heap.pop_back();
    _keep[size_t(top.farthest)] = true;
    ++kept;
    if (_farthest(points, top.first, top.farthest + 1, &segment)) {
      _heap.push_back(segment);
      std::push_heap(_heap.begin(), _heap.end(), closerToChord);
    }
    if (_farthest(points, top.farthest, top.end, &segment)) {
      _heap.push_back(segment);
      std::push_heap(_heap.begin(), _heap.end(), closerToChord);
    }
  }
  return compact(points, count);
}

int PolylineSimplifier::compact(Point2* items, int count) const {
  const int limit = std::min(count, int(_keep.size()));
  int kept = 0;
  for (int i = 0; i < limit; ++i) {
    if (_keep[size_t(i)])
      items[kept++] = items[i];
  }
  return kept;
}

}  // namespace kivo

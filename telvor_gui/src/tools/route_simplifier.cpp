/*
 * Splits a route at the first point outside the start box: the points before it are copied with
 * their headings, the rest go through the polyline simplifier as bare positions. `_scratch`
 * carries those positions in and the kept ones out.
 */
#include "tools/route_simplifier.h"

#include <climits>
#include <cmath>

namespace quor {
namespace {

constexpr float kRadiansToDegrees = 57.295776f;

}  // namespace

const kivo::Pose2* RouteSimplifier::simplify(const kivo::Pose2* points, int count, int* outCount) {
  if (count <= 0 || !points) {
    *outCount = 0;
    return points;
  }
  const float x0 = points[0].x;
  const float y0 = points[0].y;
  const float b = boxHalfSize;
  int firstOutside = 0;
  // Only the leading run counts: a route that later returns to the box is still simplified there.
  while (firstOutside < count) {
    const kivo::Pose2& p = points[firstOutside];
    // Written so that a NaN coordinate fails the test and counts as outside.
    const bool inside = p.x >= x0 - b && p.x < x0 + b && p.y >= y0 - b && p.y < y0 + b;
    if (!inside)
      break;
    ++firstOutside;
  }
  if (firstOutside == count) {
    *outCount = count;
    return points;
  }

  const int k = firstOutside;
  _output.assign(points, points + k + 1);
  _scratch.resize(size_t(count - k));
  for (int i = k; i < count; ++i)
    _scratch[size_t(i - k)] = kivo::Point2{points[i].x, points[i].y};
  const int kept = _simplifier.simplify(_scratch.data(), int(_scratch.size()), tolerance, INT_MAX);
  // The first kept position is point k itself, already in the output.
  for (int i = 1; i < kept; ++i) {
    kivo::Pose2& last = _output.back();
    const kivo::Point2 next = _scratch[size_t(i)];
    // A heading is known only once the next kept point is: from (6, 0) to (6, 2) it is 90 degrees.
    last.theta = std::atan2(next.y - last.y, next.x - last.x) * kRadiansToDegrees;
    _output.push_back(kivo::Pose2{next.x, next.y, 0.0f});
  }
  // The last point starts no segment, so it repeats the heading before it.
  if (_output.size() > 1)
    _output.back().theta = _output[_output.size() - 2].theta;
  *outCount = int(_output.size());
  return _output.data();
}

}  // namespace quor

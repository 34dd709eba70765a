#pragma once
// RouteSimplifier: the simplified copy of a route that the model shows
// beside the route itself. The points within a box of ±boxHalfSize around
// the route's start stay as they are; from the first point outside the box
// the positions are simplified (Douglas-Peucker within `tolerance`) and the
// headings recomputed along the kept segments. Positions in metres,
// headings in degrees.
//
// One simplifier is owned by the model and reused: it keeps its buffers
// from call to call. Not for use from two threads at once.

#include <vector>

#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "polyline/polyline_simplifier.h"

namespace quor {

class RouteSimplifier {
 public:
  // The simplified points and their number in `outCount`. When every point
  // lies in the start box (or count is 0) the input pointer and count come
  // back unchanged; otherwise the result points into this simplifier's
  // buffer, valid until the next call. A NaN coordinate counts as outside.
  const kivo::Pose2* simplify(const kivo::Pose2* points, int count, int* outCount);

  float boxHalfSize = 5.0f;  // metres
  float tolerance = 0.05f;   // metres

 private:
  std::vector<kivo::Pose2> _output;
  std::vector<kivo::Point2> _scratch;
  kivo::PolylineSimplifier _simplifier;
};

}  // namespace quor

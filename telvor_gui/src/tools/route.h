#pragma once
// quor::Route: a route as the route and planning pages exchange it: points
// in map metres with a heading each (radians, or NaN when the route came
// from a file that carries positions only). Held by std::shared_ptr.

#include <vector>

#include "geometry/pose2.h"

namespace quor {

struct Route {
  std::vector<kivo::Pose2> points;
};

}  // namespace quor

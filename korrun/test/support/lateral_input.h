#pragma once
// The route clearance input the collision tests share: the first metre of
// the route, a band widening by a third of the distance up to 0.1 m on
// either side (the Tools menu's values).

#include <cstdint>
#include <vector>

#include "collision/route_lateral_input.h"
#include "geometry/point2.h"

namespace quor {
namespace test {

inline RouteLateralInput lateralInputFor(const std::vector<kivo::Point2>& points,
                                         const Costmap2D* grid = nullptr) {
  RouteLateralInput input;
  input.maxLength = 1.0f;
  input.maxHalfWidth = 0.1f;
  input.halfWidthPerMetre = 0.333f;
  input.points = points.data();
  input.count = int32_t(points.size());
  input.costmap = grid;
  return input;
}

}  // namespace test
}  // namespace quor

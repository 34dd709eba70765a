#pragma once
// quor::RouteLateralCostCollector: the route clearance in costs. Along the
// route (see RouteLateralInput) it gives, per route point, the smallest cost
// over the cells of the point's lateral segment (cells outside the grid
// read as its default cost), or the cost of the point's own cell where the
// half-width is 0 (255 outside the grid). Holds no state.

#include <cstdint>
#include <vector>

#include "collision/route_lateral_input.h"

namespace quor {

class RouteLateralCostCollector {
 public:
  // One byte per visited point. False, out empty, for no points, count < 1,
  // no costmap or a costmap whose resolution is not positive.
  static bool collect(std::vector<uint8_t>* out, const RouteLateralInput& input);
};

}  // namespace quor

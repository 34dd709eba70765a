/*
 * Reduces each visited route point to one byte by folding the costs met across the route there
 * into a running minimum. The shared route walk supplies the point, half-width and offset; the
 * callback turns the segment's ends into fractional cells and hands them to the cell walk.
 */
#include "collision/route_lateral_cost_collector.h"

#include <algorithm>

#include "collision/route_lateral_walk.h"
#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"

namespace quor {

bool RouteLateralCostCollector::collect(std::vector<uint8_t>* out, const RouteLateralInput& input) {
  out->clear();
  if (!input.points || input.count < 1 || !input.costmap)
    return false;
  const Costmap2D& grid = *input.costmap;
  // Without a positive resolution there are no cells to walk through.
  if (!(grid.resolution() > 0.0f))
    return false;
  const float inv = 1.0f / grid.resolution();
  lateral::walkRoute(input, [&](kivo::Point2 p, float halfWidth, kivo::Point2 offset) {
    uint8_t smallest = kUnknownCost;
    if (halfWidth != 0.0f) {
      const kivo::Point2 from{(p.x + offset.x - grid.originX()) * inv,
                              (p.y + offset.y - grid.originY()) * inv};
      const kivo::Point2 to{(p.x - offset.x - grid.originX()) * inv,
                            (p.y - offset.y - grid.originY()) * inv};
      const bool leftOut = lateral::walkLateralCells(
          from, to, grid.sizeX(), grid.sizeY(),
          [&](int32_t x, int32_t y) { smallest = std::min(smallest, grid.getCost(x, y)); });
      // Clipping leaves out only cells outside the grid, and the callback never sees them. Their
      // default cost is folded in once here, so a clipped segment still counts what lies beyond
      // the border.
      if (leftOut)
        smallest = std::min(smallest, grid.defaultCost());
    } else {
      int mx = 0;
      int my = 0;
      if (grid.worldToMap(p.x, p.y, &mx, &my))
        smallest = grid.getCost(mx, my);
    }
    out->push_back(smallest);
  });
  return true;
}

}  // namespace quor

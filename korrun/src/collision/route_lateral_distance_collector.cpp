/*
 * Measures how much room there is across the route at each visited point, in metres. One entry
 * point checks the input, builds the obstacle distance map and passes it on; the other takes a
 * ready map and walks the route over it. Per point the largest stored value wins and is turned
 * into metres only at the end.
 */
#include "collision/route_lateral_distance_collector.h"

#include <algorithm>
#include <cmath>

#include "collision/collision_detector.h"
#include "collision/route_lateral_walk.h"
#include "costmap/costmap_2d.h"
#include "distance_map/obstacle_distance_map.h"
#include "progress/progress_stage.h"

namespace quor {

bool RouteLateralDistanceCollector::collect(std::vector<float>* out, const RouteLateralInput& input,
                                            kivo::WorkProgress* progress) {
  out->clear();
  if (!input.points || input.count < 1 || !input.costmap)
    return false;
  // A grid without a positive resolution has no cells to measure in.
  if (!(input.costmap->resolution() > 0.0f))
    return false;
  kivo::ProgressStage stage(progress, 0, 1000, 1000);
  const ObstacleDistanceMap distances(*input.costmap, CollisionDetector::kDistanceMapMaximum,
                                      stage.get());
  // Leaving here, before the route walk, keeps out empty after a stop and the map unread.
  if (stage.stopped())
    return false;
  collectFrom(out, input, *input.costmap, distances);
  return true;
}

void RouteLateralDistanceCollector::collectFrom(std::vector<float>* out,
                                                const RouteLateralInput& input,
                                                const Costmap2D& grid,
                                                const ObstacleDistanceMap& distances) {
  out->clear();
  // Needs a positive resolution; collect has tested that before it calls here.
  const float inv = 1.0f / grid.resolution();
  lateral::walkRoute(input, [&](kivo::Point2 p, float halfWidth, kivo::Point2 offset) {
    // Stays 0 when no cell yields a value, which then comes out as 0 m.
    uint32_t largest = 0;
    if (halfWidth != 0.0f) {
      const kivo::Point2 from{(p.x + offset.x - grid.originX()) * inv,
                              (p.y + offset.y - grid.originY()) * inv};
      const kivo::Point2 to{(p.x - offset.x - grid.originX()) * inv,
                            (p.y - offset.y - grid.originY()) * inv};
      lateral::walkLateralCells(from, to, grid.sizeX(), grid.sizeY(), [&](int32_t x, int32_t y) {
        uint16_t value = 0;
        if (distances.getValue(x, y, &value))
          largest = std::max<uint32_t>(largest, value);
      });
    } else {
      int mx = 0;
      int my = 0;
      uint16_t value = 0;
      if (grid.worldToMap(p.x, p.y, &mx, &my) && distances.getValue(mx, my, &value))
        largest = value;
    }
    // Stored values are squared distances in cells, so they can be compared as they are and need
    // one root per point: 25 at 0.05 m per cell is 5 cells, or 0.25 m. The beyond-limit mark is
    // not a distance and must be caught before the root.
    out->push_back(largest == ObstacleDistanceMap::kBeyondLimit
                       ? distances.maxDistance()
                       : std::sqrt(float(largest)) * distances.resolution());
  });
}

}  // namespace quor

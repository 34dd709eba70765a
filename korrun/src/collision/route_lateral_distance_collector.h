#pragma once
// quor::RouteLateralDistanceCollector: the route clearance in metres. Along
// the route (see RouteLateralInput) it gives, per route point, the largest
// obstacle distance over the cells of the point's lateral segment, or the
// distance at the point's own cell where the half-width is 0; 0 for a point
// whose cells all lie outside the grid. The distances come from an obstacle
// distance map of the input's costmap with the collision detector's maximum
// (1.0 m): the answers of
// CollisionDetector::collectRouteLateralMaxObstacleDistance, without the
// footprint and the collision marks a detector makes for its other tests.
// Holds no state.

#include <vector>

#include "collision/route_lateral_input.h"
#include "progress/work_progress.h"

namespace quor {

class Costmap2D;
class ObstacleDistanceMap;

class RouteLateralDistanceCollector {
 public:
  // One distance per visited point. The distance map is made here;
  // `progress`, when given, hears how far it has come and may stop it.
  // False, out empty, for no points, count < 1, no costmap, a costmap whose
  // resolution is not positive, or a stop.
  static bool collect(std::vector<float>* out, const RouteLateralInput& input,
                      kivo::WorkProgress* progress = nullptr);
  // The same from the distance map made of `grid`, whatever the input's
  // costmap; the input has at least one point.
  static void collectFrom(std::vector<float>* out, const RouteLateralInput& input,
                          const Costmap2D& grid, const ObstacleDistanceMap& distances);
};

}  // namespace quor

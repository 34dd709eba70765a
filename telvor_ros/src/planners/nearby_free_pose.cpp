/*
 * Keeps a pose whose own cell is usable, and otherwise scans a square window of cells around it
 * for the nearest usable centre within the radius.
 */
#include "planners/nearby_free_pose.h"

#include <algorithm>

#include "costmap/cost_values.h"

namespace quor {

bool findNearbyFreePose(const Costmap2D& costmap, const kivo::Pose2& pose, float radius,
                        kivo::Pose2* out) {
  const int sizeX = costmap.sizeX();
  const int sizeY = costmap.sizeY();
  int mx = 0;
  int my = 0;
  costmap.worldToMapNoBounds(pose.x, pose.y, &mx, &my);
  // The index tests stand before getCost because the conversion above does no bounds check.
  if (mx >= 1 && mx < sizeX - 1 && my >= 1 && my < sizeY - 1 &&
      costmap.getCost(mx, my) < kInscribedCost) {
    *out = pose;
    return true;
  }

  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  costmap.worldToMapNoBounds(pose.x - radius, pose.y - radius, &x0, &y0);
  costmap.worldToMapNoBounds(pose.x + radius, pose.y + radius, &x1, &y1);
  // On a grid 100 cells wide x1 is at most 99, so the loop ends at column 98, the last interior
  // one. A window wholly off the grid leaves an empty range.
  x0 = std::max(x0, 1);
  y0 = std::max(y0, 1);
  x1 = std::min(x1, sizeX - 1);
  y1 = std::min(y1, sizeY - 1);

  const float radiusSquared = radius * radius;
  bool found = false;
  float bestSquared = 0.0f;
  float bestX = 0.0f;
  float bestY = 0.0f;
  for (int x = x0; x < x1; ++x) {
    for (int y = y0; y < y1; ++y) {
      if (costmap.getCost(x, y) >= kInscribedCost)
        continue;
      float cx = 0.0f;
      float cy = 0.0f;
      costmap.mapToWorld(x, y, &cx, &cy);
      const float dx = cx - pose.x;
      const float dy = cy - pose.y;
      const float squared = dx * dx + dy * dy;
      // The square's corners lie beyond the radius and fail here.
      if (squared <= radiusSquared && (!found || squared < bestSquared)) {
        found = true;
        bestSquared = squared;
        bestX = cx;
        bestY = cy;
      }
    }
  }
  if (!found)
    return false;
  *out = kivo::Pose2{bestX, bestY, pose.theta};
  return true;
}

}  // namespace quor

#pragma once
// The route clearance of the Tools menu: along the first metre of the
// robot's current path, the smallest cost and the largest obstacle distance
// across a band that widens from 0 to 0.1 m on either side, both collected
// on the high-resolution obstacle costmap (see route_lateral_input.h). An
// engineer pastes the two lists into a plot to see how close the path
// runs to obstacles.
//
// Points are (x, y) in metres, map frame. Neither list depends on the
// robot's footprint: only the obstacle distances are made for the route, so
// a whole-site costmap costs one distance map and not the collision marks
// of a footprint.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/point2.h"
#include "progress/work_progress.h"

namespace quor {
class Costmap2D;
}  // namespace quor

struct RouteLateralCosts {
  // Whether each collector succeeded; both always run.
  bool costsCollected = false;
  bool distancesCollected = false;
  // One entry per visited route point.
  std::vector<uint8_t> costs;
  std::vector<float> distances;  // metres

  bool succeeded() const { return costsCollected && distancesCollected; }
  // "costs:", one unsigned cost per line, "distances:", one distance per
  // line with 6 significant digits; lines joined by "\n", no final break.
  QString clipboardText() const;
  // The collectors that failed, one line each, joined by "\n"; empty when
  // both succeeded.
  QString failureText() const;
};

// Collects both lists along `route` (may be empty: both collectors then
// fail). `costmap` may be null (both fail as well). `progress`, when given,
// hears how far the distance map has come and may stop it: the distances
// then fail too, and the caller who stopped drops the result.
RouteLateralCosts collectRouteLateralCosts(const std::vector<kivo::Point2>& route,
                                           const std::shared_ptr<quor::Costmap2D>& costmap,
                                           kivo::WorkProgress* progress = nullptr);

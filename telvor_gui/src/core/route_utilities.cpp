/*
 * Stateless conversions between the forms of a route, plus a costmap and a search built on its
 * positions. Headings are dropped for the costmap, derived from neighbouring points for plain
 * points, and copied for path points.
 */
#include "core/route_utilities.h"

#include <cmath>
#include <limits>

#include "builders/corridor_costmap_builder.h"
#include "costmap/costmap_2d.h"
#include "planner_api/planner_records.h"

namespace {

constexpr float kTunnelResolution = 0.05f;
// The free core of a tunnel stops this far inside its radius, so the cost
// already rises where the robot's body would leave the corridor.
constexpr float kTunnelInscribedMargin = 0.6f;
constexpr float kTunnelCostScalingFactor = 2.0f;

}  // namespace

std::shared_ptr<quor::Costmap2D> makeTunnelCostmap(const std::vector<kivo::Pose2>& route,
                                                   float radius) {
  std::vector<kivo::Point2> points;
  points.reserve(route.size());
  for (const kivo::Pose2& pose : route)
    points.push_back({pose.x, pose.y});
  quor::PolylineCostmapInput input;
  input.points = points.data();
  input.count = int32_t(points.size());
  input.params.resolution = kTunnelResolution;
  input.params.inflationRadius = radius;
  // A radius of 1.0 m gives an inscribed radius of 0.4 m; 0.5 m gives -0.1 m, which is passed on
  // as it is.
  input.params.inscribedRadius = radius - kTunnelInscribedMargin;
  input.params.costScalingFactor = kTunnelCostScalingFactor;
  // The input points into the local `points` vector, which therefore has to live until this call
  // returns.
  return quor::makePolylineCostmap(input);
}

void posesFromPoints(std::vector<kivo::Pose2>& poses, const std::vector<kivo::Point2>& points) {
  poses.clear();
  if (points.empty())
    return;
  poses.reserve(points.size());
  // Declared outside the loop so that the last point, which has no successor, reuses the previous
  // heading; with a single point the NaN is never replaced.
  float theta = std::numeric_limits<float>::quiet_NaN();
  for (size_t i = 0; i < points.size(); ++i) {
    if (i + 1 < points.size())
      theta = std::atan2(points[i + 1].y - points[i].y, points[i + 1].x - points[i].x);
    poses.push_back({points[i].x, points[i].y, theta});
  }
}

void posesFromPathPoints(std::vector<kivo::Pose2>& poses,
                         const std::vector<quor::PathPoint>& pathPoints) {
  poses.clear();
  poses.reserve(pathPoints.size());
  for (const quor::PathPoint& point : pathPoints)
    poses.push_back({point.x, point.y, point.theta});
}

int nearestPointIndex(const std::vector<kivo::Point2>& points, const kivo::Point2& point) {
  int best = -1;
  float bestDistance = 0.0f;
  for (size_t i = 0; i < points.size(); ++i) {
    const float dx = points[i].x - point.x;
    const float dy = points[i].y - point.y;
    const float distance = dx * dx + dy * dy;
    // `best < 0` takes the first point whatever its distance, since `bestDistance` means nothing
    // until then. The strict comparison keeps the lower index on ties. For the point (3, 3),
    // candidates (0, 0) and (3, 4) score 18 and 1, so index 1 wins.
    if (best < 0 || distance < bestDistance) {
      best = int(i);
      bestDistance = distance;
    }
  }
  return best;
}

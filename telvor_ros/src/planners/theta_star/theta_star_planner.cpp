/*
 * Adapts the Theta* search to the planner interface: each call stores the costmap and both poses
 * in the planner's one search object, runs it, records an error if it fails and converts its world
 * points into path points.
 */
#include "planners/theta_star/theta_star_planner.h"

#include "planners/planner_errors.h"

namespace quor {

namespace {

// The planner's fixed search weights: the cell-cost term, the travelled
// distance and the heuristic, and all eight neighbours.
constexpr float kTraversalWeight = 10.0f;
constexpr float kEuclideanWeight = 1.0f;
constexpr float kHeuristicWeight = 1.0f;
constexpr int32_t kNeighbourCount = 8;

}  // namespace

ThetaStarPlanner::ThetaStarPlanner()
    : _thetaStar(kTraversalWeight, kEuclideanWeight, kHeuristicWeight, kNeighbourCount) {}

ThetaStarPlanner::~ThetaStarPlanner() = default;

int32_t ThetaStarPlanner::generatePath(const Costmap2D* costmap, const kivo::Pose2& start,
                                       const kivo::Pose2& goal, std::vector<PathPoint>* path) {
  _thetaStar.setCostmap(costmap);
  _thetaStar.setStartPose(start);
  _thetaStar.setGoalPose(goal);
  std::vector<kivo::Point2> points;
  const int32_t result = _thetaStar.generatePath(&points);
  // Success is at least 1 and failure is -1. There is no early return, so the conversion below
  // also runs on failure, with zero points.
  if (result < 1)
    _setError(kPlannerErrorCalculationFailed, "Error in ThetaStar::generatePath().");
  _toPathPoints(points.data(), int(points.size()), path);
  return result;
}

}  // namespace quor

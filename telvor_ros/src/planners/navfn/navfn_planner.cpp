/*
 * Runs one complete search per call on a single NavFn core: the grid is adopted first, then the
 * poses are set, the search runs and its points are converted. Both paths past adoption end with
 * the grid arrays released.
 */
#include "planners/navfn/navfn_planner.h"

#include "costmap/costmap_2d.h"
#include "planners/planner_errors.h"

namespace quor {

NavFnPlanner::NavFnPlanner(bool useAStar) : _useAStar(useAStar) {}

NavFnPlanner::~NavFnPlanner() = default;

int32_t NavFnPlanner::generatePath(const Costmap2D* costmap, const kivo::Pose2& start,
                                   const kivo::Pose2& goal, std::vector<PathPoint>* path) {
  if (!_navFn.setCostmap(costmap)) {
    _setError(kPlannerErrorCalculationFailed, "NavFn::setCostmap() fails: not enough memory.");
    path->clear();
    return -1;
  }
  _navFn.setStartPose(start);
  _navFn.setGoalPose(goal);
  std::vector<kivo::Point2> points;
  const int32_t result = _navFn.generatePath(_useAStar, &points);
  // A failed search does not return here: the conversion then works on no points, and a debug
  // record still receives the potentials, which show how far the wave came.
  if (result < 1)
    _setError(kPlannerErrorCalculationFailed, "Error in NavFn::generatePath().");
  _toPathPoints(points.data(), int(points.size()), path);

  PlannerDebugInfo* debug = debugInfo();
  if (debug && costmap && _navFn.hasGridArrays()) {
    debug->width = uint32_t(costmap->sizeX());
    debug->height = uint32_t(costmap->sizeY());
    debug->originX = costmap->originX();
    debug->originY = costmap->originY();
    debug->resolution = costmap->resolution();
    _navFn.movePotentialsInto(&debug->potential);
  }
  _navFn.setCostmap(nullptr);
  return result;
}

}  // namespace quor

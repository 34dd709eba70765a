/*
 * Supplies value equality for the planning options and their routers, and the default router list.
 * Comparing two option records descends into the router vectors, which compare element by element
 * in order, so the same routers in another order count as different.
 */
#include "core/planning_options.h"

#include <cstring>

// The ids are compared by content because equal texts may sit at different addresses; null counts
// as empty, since strcmp can't take it.
bool operator==(const RouterOption& a, const RouterOption& b) {
  return a.enabled == b.enabled && a.name == b.name && a.resultColor == b.resultColor &&
         std::strcmp(a.id ? a.id : "", b.id ? b.id : "") == 0;
}

std::vector<RouterOption> defaultRouterOptions() {
  return {
      {false, QStringLiteral("NavFn A*"), QColor(0x00, 0x80, 0x80), "nav_fn_a_star"},
      {true, QStringLiteral("NavFn Dijkstra"), QColor(0x80, 0x80, 0x00), "nav_fn_dijkstra"},
      {false, QStringLiteral("Theta*"), QColor(0x80, 0x00, 0x00), "theta_star"},
  };
}

// Floats are compared exactly, without tolerance. A field added to the struct has to be added here
// too, or records differing only in it compare equal.
bool operator==(const PlanningOptions& a, const PlanningOptions& b) {
  return a.primaryIsReroute == b.primaryIsReroute &&
         a.costmapScalingFactor == b.costmapScalingFactor &&
         a.costmapPotentialRadius == b.costmapPotentialRadius && a.tunnelRadius == b.tunnelRadius &&
         a.secondaryTargetRule == b.secondaryTargetRule &&
         a.secondaryTargetIgnoreFov == b.secondaryTargetIgnoreFov &&
         a.allowAlternativeEnd == b.allowAlternativeEnd &&
         a.routeOptimizationInFovEnabled == b.routeOptimizationInFovEnabled &&
         a.fovInflationEnabled == b.fovInflationEnabled &&
         a.secondaryJointSmoothRadius == b.secondaryJointSmoothRadius &&
         a.secondaryTargetNoDetourRadius == b.secondaryTargetNoDetourRadius &&
         a.givenRouteMaxObstacleDistanceToAvoid == b.givenRouteMaxObstacleDistanceToAvoid &&
         a.givenRouteFreeDistanceAfterObstacle == b.givenRouteFreeDistanceAfterObstacle &&
         a.givenRouteDodgeDistance == b.givenRouteDodgeDistance &&
         a.givenRouteAdvanceDriftRatio == b.givenRouteAdvanceDriftRatio &&
         a.primaryPlannerName == b.primaryPlannerName &&
         a.secondaryPlannerName == b.secondaryPlannerName && a.routers == b.routers;
}

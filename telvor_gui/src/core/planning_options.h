#pragma once
// The user's planning options: how the two-stage planning run is steered,
// how the planning maps are inflated, and the routers it may use. A plain
// value; every field is named after its key in the settings file's group
// "planning" (the routers form the array "routers"). Lengths in metres.
//
// The construction values are not quite the settings defaults: a freshly
// built record has `fovInflationEnabled` false and both planner names
// "all_enabled"; the settings reader overwrites every field, and a file
// without a key gives the settings default (see settings_file.h).

#include <QColor>
#include <QString>
#include <vector>

#include "core/option_enums.h"

// One router the planning run can use. The list always holds the three
// routers of `defaultRouterOptions`, in that order; the settings file only
// changes `enabled` and `resultColor`.
struct RouterOption {
  // Whether the router runs a pass when every enabled router is used.
  bool enabled = false;
  // Display name; also identifies the entry in the settings file and names
  // the router's result routes.
  QString name;
  // Colour of the router's first-stage result route.
  QColor resultColor;
  // Planner identifier handed to the planner library; a static text, never
  // stored in the settings file.
  const char* id = "";
};

bool operator==(const RouterOption& a, const RouterOption& b);
inline bool operator!=(const RouterOption& a, const RouterOption& b) {
  return !(a == b);
}

// "NavFn A*" (off, #008080, "nav_fn_a_star"), "NavFn Dijkstra" (on, #808000,
// "nav_fn_dijkstra"), "Theta*" (off, #800000, "theta_star").
std::vector<RouterOption> defaultRouterOptions();

// The planner name that identifies no single router: the run then uses every
// enabled router (the empty name does the same).
constexpr const char* kAllEnabledPlannerName = "all_enabled";

struct PlanningOptions {
  // Handed to the first-stage request of every pass.
  bool primaryIsReroute = false;
  // Cost scaling factor of the inflated planning maps.
  float costmapScalingFactor = 7.0f;
  // Added to half the robot width to give the planning maps' inflation radius.
  float costmapPotentialRadius = 0.352f;
  // Tunnel radius of the second-stage request; never negative after reading.
  float tunnelRadius = 1.5f;
  // Second-stage request settings.
  SecondaryTargetRule secondaryTargetRule = SecondaryTargetRule::normal;
  bool secondaryTargetIgnoreFov = false;
  bool allowAlternativeEnd = false;
  // When set, the second-stage request carries the robot's field-of-view
  // polygon and its fill flag.
  bool routeOptimizationInFovEnabled = false;
  // Inflate that field of view; also switches the inflation of the
  // field-of-view costmap the map view draws.
  bool fovInflationEnabled = false;
  float secondaryJointSmoothRadius = 0.0f;
  float secondaryTargetNoDetourRadius = 0.0f;
  // Second-stage request, given route.
  float givenRouteMaxObstacleDistanceToAvoid = 4.0f;
  float givenRouteFreeDistanceAfterObstacle = 0.8f;
  float givenRouteDodgeDistance = 0.0f;
  // A ratio, no unit.
  float givenRouteAdvanceDriftRatio = 0.0f;
  // Planner identifiers (a router's `id`) of the two stages, or
  // "all_enabled"; the empty text identifies no router either.
  QString primaryPlannerName = kAllEnabledPlannerName;
  QString secondaryPlannerName = kAllEnabledPlannerName;
  std::vector<RouterOption> routers = defaultRouterOptions();
};

bool operator==(const PlanningOptions& a, const PlanningOptions& b);
inline bool operator!=(const PlanningOptions& a, const PlanningOptions& b) {
  return !(a == b);
}

#pragma once
// The plain records that cross the boundary between the program and the
// planner library telvor_ros. Both deliverables compile this one header, and
// the static_asserts below pin every size and offset so that a change of
// layout on one side fails to build instead of corrupting the other side.
//
// Positions are world metres in the map frame, headings radians, floats
// 32-bit IEEE. Pointers in requests are borrowed for the call. Path vectors
// are grown by the library and freed by the program (one shared heap).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "object/some.h"

namespace quor {

// The target rule of the second planning stage.
enum SecondaryTargetRule : int32_t {
  kSecondaryTargetRuleNone = 0,
  kSecondaryTargetRuleNormal = 1,
  kSecondaryTargetRuleGivenRoute = 2,
};

// The inflation values of one planning run (see MapUtils::inflateCostmap).
struct InflateParams {
  float inflationRadius = 0.352f;  // metres beyond the inscribed radius
  float costScalingFactor = 7.0f;  // per metre
  float inscribedRadius = 0.248f;  // metres
};

inline bool operator==(const InflateParams& a, const InflateParams& b) {
  return a.inflationRadius == b.inflationRadius && a.costScalingFactor == b.costScalingFactor &&
         a.inscribedRadius == b.inscribedRadius;
}

// Input of GlobalPlanner::plan (first stage).
struct PlanRequest {
  // Try the map center's secondary costmap (primary map plus obstacles)
  // first, and the checked primary-map planning only when that fails.
  bool isReroute = false;
  kivo::Pose2 start;
  kivo::Pose2 goal;
};

// One point of a returned path; theta is the heading toward the next
// distinct point.
struct PathPoint {
  float x = 0.0f;
  float y = 0.0f;
  float theta = 0.0f;
};

// A polyline with a corridor around it, cut from startIndex on.
struct RouteSegment {
  const kivo::Point2* points = nullptr;
  int32_t count = 0;
  float tunnelRadius = 0.0f;  // metres, half-width of the corridor
  int32_t startIndex = 0;
};

// Input of GlobalPlanner::planAlongReference (second stage).
struct ReferencePlanRequest {
  kivo::Pose2 start;
  const kivo::Point2* route = nullptr;
  int32_t routeCount = 0;
  int32_t startIndex = 0;       // the route point nearest to start
  float routeEndHeading = NAN;  // NaN: none
  float secondaryTargetNoDetourRadius = 0.0f;
  int32_t secondaryTargetRule = kSecondaryTargetRuleNone;
  bool secondaryTargetIgnoreFov = false;
  bool followReferenceRoute = false;
  bool allowAlternativeEnd = false;
  std::vector<RouteSegment> tunnels;
  const kivo::Point2* fov = nullptr;  // robot frame; null when not used
  int32_t fovCount = 0;
  bool fovUnknownInside = false;
  bool fovInflationEnabled = true;
  float secondaryJointSmoothRadius = 0.0f;
  float givenRouteMaxObstacleDistanceToAvoid = 4.0f;
  float givenRouteFreeDistanceAfterObstacle = 0.8f;
  float givenRouteDodgeDistance = 0.0f;
  float givenRouteAdvanceDriftRatio = 0.0f;
};

// Output of GlobalPlanner::planAlongReference.
struct ReferencePlanResult {
  std::vector<PathPoint> path;
  int32_t joinIndex = -1;  // reference point where the path joins the route
  bool startOutOfTunnel = false;
  Some<kivo::Pose2> endPose;
};

// The layout both sides rely on (x86-64, LP64).
static_assert(sizeof(kivo::Pose2) == 12, "pose is three floats");
static_assert(sizeof(InflateParams) == 12 && offsetof(InflateParams, costScalingFactor) == 4 &&
                  offsetof(InflateParams, inscribedRadius) == 8,
              "InflateParams layout");
static_assert(sizeof(PlanRequest) == 28 && offsetof(PlanRequest, start) == 4 &&
                  offsetof(PlanRequest, goal) == 16,
              "PlanRequest layout");
static_assert(sizeof(PathPoint) == 12 && offsetof(PathPoint, y) == 4 &&
                  offsetof(PathPoint, theta) == 8,
              "PathPoint is {x, y, theta} without flag");
static_assert(sizeof(RouteSegment) == 24 && offsetof(RouteSegment, count) == 8 &&
                  offsetof(RouteSegment, tunnelRadius) == 12 &&
                  offsetof(RouteSegment, startIndex) == 16,
              "RouteSegment layout");
static_assert(sizeof(std::vector<RouteSegment>) == 24, "vector is three pointers");
static_assert(offsetof(ReferencePlanRequest, route) == 16 &&
                  offsetof(ReferencePlanRequest, routeCount) == 24 &&
                  offsetof(ReferencePlanRequest, startIndex) == 28 &&
                  offsetof(ReferencePlanRequest, routeEndHeading) == 32 &&
                  offsetof(ReferencePlanRequest, secondaryTargetNoDetourRadius) == 36 &&
                  offsetof(ReferencePlanRequest, secondaryTargetRule) == 40 &&
                  offsetof(ReferencePlanRequest, secondaryTargetIgnoreFov) == 44 &&
                  offsetof(ReferencePlanRequest, followReferenceRoute) == 45 &&
                  offsetof(ReferencePlanRequest, allowAlternativeEnd) == 46 &&
                  offsetof(ReferencePlanRequest, tunnels) == 48 &&
                  offsetof(ReferencePlanRequest, fov) == 72 &&
                  offsetof(ReferencePlanRequest, fovCount) == 80 &&
                  offsetof(ReferencePlanRequest, fovUnknownInside) == 84 &&
                  offsetof(ReferencePlanRequest, fovInflationEnabled) == 85 &&
                  offsetof(ReferencePlanRequest, secondaryJointSmoothRadius) == 88 &&
                  offsetof(ReferencePlanRequest, givenRouteMaxObstacleDistanceToAvoid) == 92 &&
                  offsetof(ReferencePlanRequest, givenRouteFreeDistanceAfterObstacle) == 96 &&
                  offsetof(ReferencePlanRequest, givenRouteDodgeDistance) == 100 &&
                  offsetof(ReferencePlanRequest, givenRouteAdvanceDriftRatio) == 104 &&
                  sizeof(ReferencePlanRequest) == 112,
              "ReferencePlanRequest layout");
static_assert(sizeof(Some<kivo::Pose2>) == 16, "Some is a flag and the pose");
static_assert(offsetof(ReferencePlanResult, joinIndex) == 24 &&
                  offsetof(ReferencePlanResult, startOutOfTunnel) == 28 &&
                  offsetof(ReferencePlanResult, endPose) == 32 && sizeof(ReferencePlanResult) == 48,
              "ReferencePlanResult layout");

}  // namespace quor

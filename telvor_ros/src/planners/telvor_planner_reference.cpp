// The second planning stage of every TelvorPlanner: planning from a
// secondary start along a reference route (planAlongReference) with the
// corridor costmap around the route and the smoothing of the joint.

#include "planners/telvor_planner.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "builders/corridor_costmap_builder.h"
#include "builders/polygon_costmap_builder.h"
#include "collision/charger_curve.h"
#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "geometry/angle.h"
#include "inflation/costmap_inflator.h"
#include "map_center/map_utils.h"
#include "map_center/quor_map_center.h"
#include "planners/planner_errors.h"
#include "planners/secondary_target_finder.h"

namespace quor {

namespace {

// The second-stage start may be moved this far onto a free cell (metres).
constexpr float kReferenceGroundRadius = 0.45f;
// The corridor is free within its radius less this margin of the route and
// rises to the inscribed cost at its radius (metres).
constexpr float kTunnelFreeMargin = 0.6f;
constexpr float kTunnelScalingFactor = 2.0f;
// Working resolution of a corridor without a static sub-costmap.
constexpr float kDefaultTunnelResolution = 0.05f;
// Spacing of the joint curve's points (metres).
constexpr float kJointPointInterval = 0.02f;

float headingFrom(kivo::Point2 a, kivo::Point2 b) {
  return std::atan2(b.y - a.y, b.x - a.x);
}

float distanceBetween(kivo::Point2 a, kivo::Point2 b) {
  return (b - a).length();
}

CellWindow wholeGrid(const Costmap2D& grid) {
  return CellWindow{0, 0, grid.sizeX(), grid.sizeY()};
}

// The last route point from the start index on, before the route first
// leaves the window, whose cell is free of the robot's inscribed circle;
// -1 when there is none or the route or its start index is not usable.
int32_t lastFreeRoutePoint(const Costmap2D& window, const ReferencePlanRequest& request) {
  if (!request.route || request.startIndex < 0)
    return -1;
  int32_t last = -1;
  for (int32_t i = request.startIndex; i < request.routeCount; ++i) {
    int mx = 0;
    int my = 0;
    if (!window.worldToMap(request.route[i].x, request.route[i].y, &mx, &my))
      break;
    if (window.getCost(mx, my) < kInscribedCost)
      last = i;
  }
  return last;
}

}  // namespace

int32_t TelvorPlanner::planAlongReference(const ReferencePlanRequest& request,
                                          ReferencePlanResult* result) {
  _beginRun();
  result->path.clear();
  result->joinIndex = -1;
  result->startOutOfTunnel = false;
  result->endPose = Some<kivo::Pose2>();

  QuorMapCenter* center = mapCenter();
  std::shared_ptr<Costmap2D> staticSub = center->staticSubCostmap();
  std::shared_ptr<Costmap2D> primaryWindow;
  if (staticSub) {
    std::shared_ptr<Costmap2D> primary = center->getPrimaryMap();
    if (primary && primary->resolution() == staticSub->resolution())
      primaryWindow = MapUtils::cutSubCostmap(primary.get(), staticSub->sizeX(), staticSub->sizeY(),
                                              staticSub->originX(), staticSub->originY());
  }

  kivo::Pose2 start = request.start;
  const bool startInGround =
      _isInGround(primaryWindow.get(), request.start, kReferenceGroundRadius, &start);
  if (!startInGround)
    start = request.start;
  // The last free route point ahead of the start before the route leaves
  // the window: the end point when no better target is found. Found now, so
  // that the window (hundreds of megabytes on a site's map) goes before the
  // corridor is built and searched.
  const bool hasPrimaryWindow = primaryWindow != nullptr;
  const int32_t lastFree =
      hasPrimaryWindow ? lastFreeRoutePoint(*primaryWindow, request) : int32_t(-1);
  primaryWindow.reset();

  // The corridor comes before the input checks: a failing request still
  // reports whether its start lies outside the corridor.
  bool outOfTunnel = false;
  std::shared_ptr<Costmap2D> corridor =
      _buildTunnelCostmap(staticSub, request, {start.x, start.y}, &outOfTunnel);
  result->startOutOfTunnel = outOfTunnel;

  const kivo::Point2* route = request.route;
  const int32_t count = request.routeCount;
  if (!route || count <= 0)
    return _fail(kPlannerErrorNoGlobalPath, "Invalid reference route.");
  if (request.startIndex < 0 || request.startIndex >= count)
    return _fail(kPlannerErrorNotGrabStartIndexOnGlobalPath,
                 "Invalid start index in reference route.");

  if (request.followReferenceRoute) {
    const kivo::Point2 p = route[request.startIndex];
    const float heading =
        request.startIndex + 1 < count ? headingFrom(p, route[request.startIndex + 1]) : 0.0f;
    result->path.assign(1, PathPoint{p.x, p.y, heading});
    result->joinIndex = request.startIndex;
    result->startOutOfTunnel = false;
    result->endPose = Some<kivo::Pose2>(kivo::Pose2{p.x, p.y, heading});
    return 1;
  }

  if (!staticSub || !(staticSub->resolution() > 0.0f))
    return _fail(kPlannerErrorControlCostmapError, "Secondary costmap not valid.");
  if (!hasPrimaryWindow)
    return _fail(kPlannerErrorControlCostmapError, "Static sub-costmap not available.");
  if (!startInGround)
    return _fail(kPlannerErrorStartingPointNotInGround, "Starting point not in ground.");

  const int32_t end = lastFree;
  if (end < 0)
    return _fail(kPlannerErrorNotGrabEndIndexOnGlobalPath,
                 "Failed in PlannerUtils_findEndPoint().");
  result->joinIndex = end;
  float endHeading = 0.0f;
  if (end + 1 < count)
    endHeading = headingFrom(route[end], route[end + 1]);
  else if (end >= 1)
    endHeading = headingFrom(route[end - 1], route[end]);
  else
    return _fail(kPlannerErrorNotGrabEndIndexOnGlobalPath,
                 "Failed to get end pose in reference route.");
  result->endPose = Some<kivo::Pose2>(kivo::Pose2{route[end].x, route[end].y, endHeading});

  if (outOfTunnel)
    return _fail(kPlannerErrorNotGrabStartIndexOnGlobalPath, "Start is out of tunnel.");

  const Costmap2D* finderMap = request.secondaryTargetIgnoreFov ? staticSub.get() : corridor.get();
  uint8_t threshold = kInscribedCost;
  if (request.givenRouteDodgeDistance > 0.0f) {
    // The cost the inflation gives at the dodge distance beyond the
    // inscribed radius: route cells from this cost on are too close to an
    // obstacle to pass without dodging.
    CostmapInflatorParams params;
    params.resolution = finderMap->resolution();
    params.inflationRadius = 0.0f;
    params.inscribedRadius = center->paramCenter().inscribedRadius();
    params.costScalingFactor =
        center->paramCenter().dynamicParams()->inflateParams.costScalingFactor;
    CostmapInflator inflator(params);
    threshold = inflator.computeCost((params.inscribedRadius + request.givenRouteDodgeDistance) /
                                     params.resolution);
  }
  SecondaryTargetQuery query;
  query.costmap = finderMap;
  query.rule = request.secondaryTargetRule;
  query.route = route;
  query.routeCount = count;
  query.startIndex = request.startIndex;
  query.routeEndHeading = request.routeEndHeading;
  query.start = {start.x, start.y};
  query.noDetourRadius = request.secondaryTargetNoDetourRadius;
  query.maxObstacleDistanceToAvoid = request.givenRouteMaxObstacleDistanceToAvoid;
  query.freeDistanceAfterObstacle = request.givenRouteFreeDistanceAfterObstacle;
  query.costThreshold = threshold;
  query.advanceDriftRatio = request.givenRouteAdvanceDriftRatio;
  SecondaryTarget target;
  if (_secondaryTargetFinder.find(query, &target)) {
    result->endPose = Some<kivo::Pose2>(kivo::Pose2{target.x, target.y, target.heading});
    result->joinIndex = target.index;
  } else if (!request.allowAlternativeEnd) {
    return _fail(kPlannerErrorNotGrabEndIndexOnGlobalPath, "SecondaryTargetFinder failed.");
  }

  const kivo::Pose2 from{start.x, start.y, request.start.theta};
  const int32_t searched =
      _runGeneratePath(corridor.get(), from, result->endPose.value, &result->path);
  if (searched <= 0)
    return searched;
  _smoothJoint(request, result);
  return int32_t(result->path.size());
}

std::shared_ptr<Costmap2D> TelvorPlanner::_buildTunnelCostmap(
    const std::shared_ptr<Costmap2D>& staticSub, const ReferencePlanRequest& request,
    kivo::Point2 start, bool* outOfTunnel) {
  *outOfTunnel = false;
  if (request.tunnels.empty() && !request.fov)
    return staticSub;
  std::shared_ptr<Costmap2D> combined;
  if (staticSub)
    combined = std::make_shared<Costmap2D>(*staticSub);
  const float resolution = combined ? combined->resolution() : kDefaultTunnelResolution;

  std::vector<kivo::Point2> polyline;
  for (const RouteSegment& segment : request.tunnels) {
    if (!segment.points || segment.count <= 0 || !(segment.tunnelRadius > 0.0f))
      continue;
    const float radius = segment.tunnelRadius;
    float minX = start.x - radius;
    float minY = start.y - radius;
    float maxX = start.x + radius;
    float maxY = start.y + radius;
    if (combined) {
      minX = combined->originX();
      minY = combined->originY();
      maxX = minX + float(combined->sizeX()) * resolution;
      maxY = minY + float(combined->sizeY()) * resolution;
    }
    auto inside = [&](kivo::Point2 p) {
      return p.x >= minX && p.x < maxX && p.y >= minY && p.y < maxY;
    };
    const int32_t anchor = segment.startIndex;
    if (anchor < 0 || anchor >= segment.count || !inside(segment.points[anchor])) {
      *outOfTunnel = true;
      continue;
    }
    // The route inside the window around the start index, with one point
    // beyond the window ahead so the corridor reaches the window's edge.
    int32_t first = anchor;
    while (first >= 1 && inside(segment.points[first - 1]))
      --first;
    int32_t end = anchor + 1;
    while (end < segment.count && inside(segment.points[end]))
      ++end;
    const int32_t last = end < segment.count ? end : end - 1;
    polyline.assign(segment.points + first, segment.points + last + 1);

    PolylineCostmapInput input;
    input.points = polyline.data();
    input.count = int32_t(polyline.size());
    input.params.resolution = resolution;
    input.params.inflationRadius = radius;
    input.params.inscribedRadius = radius - kTunnelFreeMargin;
    input.params.costScalingFactor = kTunnelScalingFactor;
    std::shared_ptr<Costmap2D> tunnel = makePolylineCostmap(input);
    if (!tunnel)
      continue;
    if (combined)
      tunnel->mergeInto(*combined, wholeGrid(*combined), Costmap2D::kMergeObstaclesOverUnknown);
    if (tunnel->getCostAtWorld(start.x, start.y) >= kInscribedCost)
      *outOfTunnel = true;
  }

  if (request.fov && request.fovCount >= 3 && combined) {
    // The field of view is given in the robot frame (y along the heading)
    // and placed at the requested start, not the ground-adjusted one.
    const float angle = request.start.theta - kivo::kHalfPiF;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    std::vector<kivo::Point2>& placed = fovScratch();
    placed.resize(size_t(request.fovCount));
    for (int32_t i = 0; i < request.fovCount; ++i) {
      const kivo::Point2 q = request.fov[i];
      placed[size_t(i)] = {q.x * c - q.y * s + request.start.x,
                           q.x * s + q.y * c + request.start.y};
    }
    PolygonCostmapInput input;
    input.points = placed.data();
    input.count = request.fovCount;
    input.resolution = resolution;
    input.unknownInside = request.fovUnknownInside;
    input.inflationRadius = 0.0f;
    input.costScalingFactor = kTunnelScalingFactor;
    if (request.fovInflationEnabled) {
      const std::shared_ptr<DynamicParams> params = mapCenter()->paramCenter().dynamicParams();
      input.inflationRadius = params->inflateParams.inflationRadius;
      input.costScalingFactor = params->inflateParams.costScalingFactor;
    }
    std::shared_ptr<Costmap2D> fovMap = makeFootprintCostmap(input);
    if (fovMap)
      fovMap->mergeInto(*combined, wholeGrid(*combined), Costmap2D::kMergeObstaclesOverUnknown);
  }
  return combined;
}

bool TelvorPlanner::_smoothJoint(const ReferencePlanRequest& request, ReferencePlanResult* result) {
  std::vector<PathPoint>& path = result->path;
  const float radius = request.secondaryJointSmoothRadius;
  if (!request.route || path.size() < 2 || !(radius > 0.0f))
    return false;
  const kivo::Point2 end{path.back().x, path.back().y};
  size_t i = path.size() - 1;
  while (i > 0 && distanceBetween({path[i].x, path[i].y}, end) < radius)
    --i;
  const kivo::Point2 from{path[i].x, path[i].y};
  const kivo::Pose2 curveStart{from.x, from.y, headingFrom(from, {path[i + 1].x, path[i + 1].y})};

  int32_t k = result->joinIndex + 1;
  if (k < 0 || k >= request.routeCount)
    return false;
  kivo::Point2 before = end;
  while (distanceBetween(request.route[k], end) < radius && k + 1 < request.routeCount) {
    before = request.route[k];
    ++k;
  }
  const kivo::Point2 to = request.route[k];
  const kivo::Pose2 curveEnd{to.x, to.y, headingFrom(before, to)};

  CurveOptions options;
  options.endStraightDistance = 0.0f;
  options.pointInterval = kJointPointInterval;
  std::vector<kivo::Pose2> curve;
  curveToCharger(curveStart, curveEnd, options, &curve);
  if (curve.size() < 3)
    return false;
  path.resize(i);
  for (const kivo::Pose2& p : curve)
    path.push_back(PathPoint{p.x, p.y, p.theta});
  result->joinIndex = k;
  return true;
}

}  // namespace quor

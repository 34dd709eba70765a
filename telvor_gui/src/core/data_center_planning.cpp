// The planning run of DataCenter: hands the planning maps to the planner
// library's map center, runs the routers' first stage (start to end) and
// second stage (from the secondary start along a reference route), turns
// every result into a route result and publishes the result lines.

#include "core/data_center.h"

#include <QColor>
#include <algorithm>
#include <chrono>

#include "core/busy_scope.h"
#include "core/planning_result_lines.h"
#include "core/repainted_call.h"
#include "core/route_utilities.h"
#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "map_info/map_info.h"
#include "planner_api/global_planner.h"
#include "planner_api/planner_debug_info.h"
#include "planner_api/planner_records.h"
#include "polyline/kivo_polyline.h"

namespace {

// Second-stage routes are drawn in a lighter shade of their router's colour.
constexpr int kSecondStageLighterFactor = 150;

// Whether a run is under way. The library's map center and planners serve
// one run at a time: a run asked for while another waits for the library
// (from an event handled meanwhile) is refused.
bool gPlanning = false;

class PlanningRun {
 public:
  PlanningRun() { gPlanning = true; }
  ~PlanningRun() { gPlanning = false; }
  PlanningRun(const PlanningRun&) = delete;
  PlanningRun& operator=(const PlanningRun&) = delete;
};

// Cells of the larger of the planning maps: from kLargeGridCells a search
// takes the library a good part of a second or more (its calls then run
// while the windows are repainted), from keptFieldCells only the potential
// field on show is kept.
uint64_t planningMapCells(const quor::MapCenter::CustomData& inputs) {
  uint64_t cells = 0;
  for (const quor::Costmap2D* map : {inputs.staticCostmap.get(), inputs.obstacleCostmap.get()}) {
    if (map)
      cells = std::max(cells, uint64_t(map->cellCount()));
  }
  return cells;
}

int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool sameInputs(const quor::MapCenter::CustomData& a, const quor::MapCenter::CustomData& b) {
  // Maps are compared by identity: the planning-map cache hands out a new
  // object whenever a map changes, and the record held keeps the old one
  // alive, so an address cannot come back for another map.
  return a.staticCostmap == b.staticCostmap && a.obstacleCostmap == b.obstacleCostmap &&
         a.mapInfo == b.mapInfo && a.pathways == b.pathways && a.inflateParams == b.inflateParams;
}

// Why the static map gave no costmap to plan on (a map too large for a
// planning map, or broken); empty when it gave one or there is none.
QString staticMapRefusal(RouterAtlas& atlas) {
  atlas.staticCostmap();
  return QString::fromStdString(atlas.refusal(RouterAtlas::Product::staticCostmap));
}

// Why the map's overlays were not read (a text too long to parse); empty
// when they were or there are none. Planning without them would ignore
// their virtual walls and no-passing zones.
QString mapInfoRefusal(RouterAtlas& atlas) {
  atlas.mapInfo();
  return QString::fromStdString(atlas.refusal(RouterAtlas::Product::mapInfo));
}

}  // namespace

std::shared_ptr<quor::MapCenter::CustomData> DataCenter::_planningInputs() {
  auto inputs = std::make_shared<quor::MapCenter::CustomData>();
  inputs->staticCostmap = routerAtlas->staticCostmap();
  inputs->inflateParams.inflationRadius = planningOptions.costmapPotentialRadius;
  inputs->inflateParams.costScalingFactor = planningOptions.costmapScalingFactor;
  inputs->inflateParams.inscribedRadius = robotDimension.dimensions().extentX * 0.5f;
  inputs->obstacleCostmap = routerAtlas->lowResObstacleCostmap();
  if (usePathwaysInPlanning)
    inputs->pathways = pathways;
  inputs->mapInfo = routerAtlas->mapInfo();
  // A new record empties the map center's caches; the one of the last run
  // keeps its primary map while every input is the same.
  if (_lastPlanningInputs && sameInputs(*_lastPlanningInputs, *inputs))
    return _lastPlanningInputs;
  _lastPlanningInputs = inputs;
  return inputs;
}

bool DataCenter::planRoute() {
  if (gPlanning)
    return false;
  const PlanningRun run;
  const BusyScope busy;
  QString refusal;
  if (!routerAtlas->inflatedStaticCostmap())
    refusal = tr("No static map loaded.");
  else if (const QString why = staticMapRefusal(*routerAtlas); !why.isEmpty())
    refusal = why;
  else if (!startPose.hasValue)
    refusal = tr("No start pose set.");
  else if (!endPose.hasValue)
    refusal = tr("No end pose set.");
  else if (!routerLoader.mapCenter)
    refusal = tr("Map center not available.");
  // Last: the overlays of a large map take a while to parse.
  else if (const QString why = mapInfoRefusal(*routerAtlas); !why.isEmpty())
    refusal = why;
  if (!refusal.isEmpty()) {
    setPlanningMessage(refusal);
    return false;
  }

  // The last run's results go first, with the potential fields the plan
  // page shows: nothing on show then reads what the library writes.
  clearRouteResults();
  quor::MapCenter* center = routerLoader.mapCenter;
  const std::shared_ptr<quor::MapCenter::CustomData> inputs = _planningInputs();
  const uint64_t cells = planningMapCells(*inputs);
  const bool largeMap = cells >= quor::kLargeGridCells;
  _lendDebugInfos(cells);
  center->setCustomData(inputs);
  // Builds the primary map now, so the first planner does not pay for it.
  quor::callWhileRepaintingIf(largeMap, [center] { center->getPrimaryMap(); });
  QStringList lines;
  QStringList notes;
  RouterEntry* primary = routerById(planningOptions.primaryPlannerName);
  RouterEntry* secondary = routerById(planningOptions.secondaryPlannerName);
  const bool bothFound = primary && secondary;

  for (RouterEntry& entry : routers) {
    if (!bothFound) {
      bool enabled = false;
      for (const RouterOption& option : planningOptions.routers) {
        if (option.name == entry.name) {
          enabled = option.enabled;
          break;
        }
      }
      if (!enabled)
        continue;
    }

    RouterEntry& first = primary ? *primary : entry;
    std::vector<quor::PathPoint> path;
    bool success = false;
    int64_t elapsed = 0;
    if (first.planner) {
      quor::PlanRequest request;
      request.isReroute = planningOptions.primaryIsReroute;
      request.start = startPose.value;
      request.goal = endPose.value;
      const int64_t begin = steadyNanoseconds();
      first.planner->setFootprint(robotDimension.footprint());
      quor::GlobalPlanner* planner = first.planner.get();
      quor::callWhileRepaintingIf(largeMap, [&] { success = planner->plan(request, &path) > 0; });
      elapsed = steadyNanoseconds() - begin;
    }
    formatPlanningResult(lines, "1st", first, success, elapsed);
    _noteWithheldField(first, cells, notes);
    sp<DisplayRoute> route = DisplayRoute::make();
    posesFromPathPoints(route->points, path);
    route->name = first.name + "(1st)";
    route->colour = first.colour;
    routeResults.push_back(route);

    RouterEntry& second = secondary ? *secondary : entry;
    if (_runSecondStage(second, path, largeMap, lines))
      _noteWithheldField(second, cells, notes);
    if (bothFound)
      break;
  }

  setPlanningMessage((lines + notes).join('\n'));
  emit routeResultChanged();
  return true;
}

bool DataCenter::_runSecondStage(RouterEntry& router, const std::vector<quor::PathPoint>& firstPath,
                                 bool largeMap, QStringList& lines) {
  std::vector<kivo::Point2> points;
  std::vector<kivo::Pose2> poses;
  if (!referenceRoute.empty()) {
    poses = referenceRoute;
  } else {
    posesFromPathPoints(poses, firstPath);
  }
  points.reserve(poses.size());
  for (const kivo::Pose2& pose : poses)
    points.push_back({pose.x, pose.y});
  if (points.empty() || !secondaryStartPose.hasValue || !router.planner)
    return false;

  const kivo::Pose2& start = secondaryStartPose.value;
  const int32_t startIndex = nearestPointIndex(points, {start.x, start.y});
  const int32_t count = int32_t(points.size());
  quor::ReferencePlanRequest request;
  request.start = start;
  request.route = points.data();
  request.routeCount = count;
  request.startIndex = startIndex;
  request.secondaryTargetNoDetourRadius = planningOptions.secondaryTargetNoDetourRadius;
  request.secondaryTargetRule = int32_t(planningOptions.secondaryTargetRule);
  request.secondaryTargetIgnoreFov = planningOptions.secondaryTargetIgnoreFov;
  request.followReferenceRoute = false;
  request.allowAlternativeEnd = planningOptions.allowAlternativeEnd;
  request.tunnels.push_back({points.data(), count, planningOptions.tunnelRadius, startIndex});
  if (planningOptions.routeOptimizationInFovEnabled) {
    const std::vector<kivo::Point2>& fov = robotDimension.fov();
    request.fov = fov.empty() ? nullptr : fov.data();
    request.fovCount = int32_t(fov.size());
    request.fovUnknownInside = robotDimension.fillUnknown();
    request.fovInflationEnabled = planningOptions.fovInflationEnabled;
  } else {
    request.fov = nullptr;
    request.fovCount = 0;
    request.fovUnknownInside = false;
    request.fovInflationEnabled = true;
  }
  request.secondaryJointSmoothRadius = planningOptions.secondaryJointSmoothRadius;
  request.givenRouteMaxObstacleDistanceToAvoid =
      planningOptions.givenRouteMaxObstacleDistanceToAvoid;
  request.givenRouteFreeDistanceAfterObstacle = planningOptions.givenRouteFreeDistanceAfterObstacle;
  request.givenRouteDodgeDistance = planningOptions.givenRouteDodgeDistance;
  request.givenRouteAdvanceDriftRatio = planningOptions.givenRouteAdvanceDriftRatio;

  quor::ReferencePlanResult result;
  result.joinIndex = -1;
  result.startOutOfTunnel = false;
  result.endPose = Some<kivo::Pose2>();
  const int64_t begin = steadyNanoseconds();
  quor::GlobalPlanner* planner = router.planner.get();
  bool success = false;
  quor::callWhileRepaintingIf(largeMap,
                              [&] { success = planner->planAlongReference(request, &result) > 0; });
  formatPlanningResult(lines, "2nd", router, success, steadyNanoseconds() - begin);
  if (!success)
    return true;

  sp<DisplayRoute> route = DisplayRoute::make();
  posesFromPathPoints(route->points, result.path);
  // The route continues on the reference after the point where the path
  // joins it. The index comes from the library: anything outside the
  // reference is taken as its nearest end, so a stray value neither reads
  // past the route nor drops its tail.
  const int32_t join = std::max(-1, std::min(result.joinIndex, count - 1));
  route->points.insert(route->points.end(), poses.begin() + (join + 1), poses.end());
  route->name = router.name + "(2nd)";
  route->colour = router.colour.lighter(kSecondStageLighterFactor);
  routeResults.push_back(route);
  return true;
}

void DataCenter::setShownFieldPlanner(const QString& plannerId) {
  _shownFieldPlannerId = plannerId;
}

sp<quor::PlannerDebugInfo> DataCenter::_debugInfoOf(const RouterEntry& router) const {
  if (router.id == QLatin1String("nav_fn_a_star"))
    return aStarDebugInfo;
  if (router.id == QLatin1String("nav_fn_dijkstra"))
    return dijkstraDebugInfo;
  return nullptr;
}

void DataCenter::_lendDebugInfos(uint64_t cells) {
  for (RouterEntry& router : routers) {
    const sp<quor::PlannerDebugInfo> info = _debugInfoOf(router);
    if (!info || !router.planner)
      continue;
    const bool keep = cells < keptFieldCells || router.id == _shownFieldPlannerId;
    const bool withheld = _withheldFieldPlanners.contains(router.id);
    // The library is told only of a change, so runs on ordinary maps hand
    // it nothing new.
    if (keep != withheld)
      continue;
    router.planner->setDebugInfo(keep ? info : sp<quor::PlannerDebugInfo>());
    if (keep)
      _withheldFieldPlanners.removeAll(router.id);
    else
      _withheldFieldPlanners.append(router.id);
  }
}

void DataCenter::_noteWithheldField(const RouterEntry& router, uint64_t cells,
                                    QStringList& lines) {
  if (!_withheldFieldPlanners.contains(router.id))
    return;
  const QString line =
      tr("%1: potential field not kept, the map has %2 cells; choose it under \"Show "
         "Potentials:\" and plan again to see it.")
          .arg(router.name)
          .arg(cells);
  if (!lines.contains(line))
    lines.append(line);
}

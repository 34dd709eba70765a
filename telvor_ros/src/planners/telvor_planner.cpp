/*
 * Runs the first planning stage and supplies the checks and conversions that the searches build
 * on. A reroute first tries the secondary costmap with the poses as given; every other request,
 * and a reroute whose search fails, goes through map, bounds, feature and ground checks on the
 * primary map before the search starts. Both routes end in generatePath, which each planner
 * supplies, through a wrapper that rejects paths too short to follow. The error code and message
 * are shared state: a run resets them first, and a check or search that fails overwrites them.
 */
#include "planners/telvor_planner.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "costmap/costmap_2d.h"
#include "geometry/distance.h"
#include "map_center/map_feature_set.h"
#include "map_center/quor_map_center.h"
#include "planners/planner_errors.h"
#include "string/string_slice.h"

namespace quor {

namespace {

// The radius (metres) within which plan looks for a free cell near a start
// or goal that lies on an obstacle.
constexpr float kGroundSearchRadius = 1.0f;

// Min edges inclusive, max edges exclusive.
bool boundsHold(const kivo::Box2& bounds, kivo::Point2 p) {
  return p.x >= bounds.minX && p.x < bounds.maxX && p.y >= bounds.minY && p.y < bounds.maxY;
}

// Cell indexes name a cell's lower corner, so half a cell is added before scaling: cell 3 at
// resolution 0.05 and origin -1 gives 3.5 * 0.05 - 1 = -0.825.
float cellCentre(int m, float resolution, float origin) {
  return (float(m) + 0.5f) * resolution + origin;
}

}  // namespace

TelvorPlanner::TelvorPlanner() : _mapCenter(QuorMapCenter::sharedInstance()) {}

TelvorPlanner::~TelvorPlanner() = default;

void TelvorPlanner::setFootprint(const std::vector<kivo::Point2>& footprint) {}

// The record stays attached across runs until it is replaced; with a null one, _beginRun skips the
// reset.
void TelvorPlanner::setDebugInfo(sp<PlannerDebugInfo> debugInfo) {
  _debugInfo = std::move(debugInfo);
}

void TelvorPlanner::setParamsJson(const StringSlice& json) {}

StringSlice TelvorPlanner::paramsJson() const {
  static const char kParams[] = "{}";
  // The slice does not own its text, so the array must be static to outlive the call. The length 2
  // leaves out the terminating zero.
  return StringSlice::makeUnowned(kParams, 2, true);
}

void TelvorPlanner::_beginRun() {
  _setError(kPlannerErrorNone, kPlannerNoErrorMessage);
  if (_debugInfo) {
    _debugInfo->resolution = 0.0f;
    // Its memory too: a field of a whole site held through the next search
    // would double what the search needs.
    std::vector<float>().swap(_debugInfo->potential);
  }
}

int32_t TelvorPlanner::_fail(int32_t code, const char* message) {
  _setError(code, message);
  return -1;
}

void TelvorPlanner::_setError(int32_t code, const char* message) {
  _errorCode = code;
  _errorMessage = message;
}

int32_t TelvorPlanner::plan(const PlanRequest& request, std::vector<PathPoint>* path) {
  _beginRun();

  if (request.isReroute) {
    const std::shared_ptr<Costmap2D> secondary = _mapCenter->secondaryCostmap();
    if (secondary && secondary->resolution() > 0.0f) {
      // This search gets the requested poses directly: the bounds, feature and ground checks below
      // apply to the primary map only.
      const int32_t result = _runGeneratePath(secondary.get(), request.start, request.goal, path);
      if (result > 0)
        return result;
    }
    // The failed secondary search has left its code and message behind. Without this reset, a
    // successful primary search could still report them.
    _setError(kPlannerErrorNone, kPlannerNoErrorMessage);
  }

  const std::shared_ptr<Costmap2D> primary = _mapCenter->primaryMap();
  // Written as a negated comparison so that a NaN resolution is refused along with zero and
  // negative ones.
  if (!primary || !(primary->resolution() > 0.0f))
    return _fail(kPlannerErrorGetMapFailed, "Static map not valid.");
  if (!_isInMap(*primary, request.start))
    return _fail(kPlannerErrorStartingPointOutOfMap, "Start point out of map.");
  if (!_isInMap(*primary, request.goal))
    return _fail(kPlannerErrorEndingPointOutOfMap, "Ending point out of map.");

  // Only the start is tested against the map's features: a goal inside one
  // is still planned to.
  const sp<MapFeatureSet> features = _mapCenter->mapFeatureSet();
  // The requested start is tested here, before the ground test may move it to another cell.
  if (features && _touchesFeature(*features, kivo::Point2{request.start.x, request.start.y})) {
    return _fail(kPlannerErrorStartingPointNotInGround,
                 "Start point in virtual wall or no passing zone.");
  }

  kivo::Pose2 start;
  if (!_isInGround(primary.get(), request.start, kGroundSearchRadius, &start))
    return _fail(kPlannerErrorStartingPointNotInGround, "Start point not in ground.");
  kivo::Pose2 goal;
  if (!_isInGround(primary.get(), request.goal, kGroundSearchRadius, &goal))
    return _fail(kPlannerErrorEndingPointNotInGround, "End point not in ground.");

  // The search runs between the adjusted poses, so the path may begin or end up to a metre from
  // what was requested.
  return _runGeneratePath(primary.get(), start, goal, path);
}

bool TelvorPlanner::_isInMap(const Costmap2D& map, const kivo::Pose2& pose) {
  // With origin -5 and 200 cells of 0.05 the upper edge is 5, and a pose at exactly 5 is already
  // outside.
  const float maxX = map.originX() + float(map.sizeX()) * map.resolution();
  const float maxY = map.originY() + float(map.sizeY()) * map.resolution();
  return pose.x >= map.originX() && pose.x < maxX && pose.y >= map.originY() && pose.y < maxY;
}

bool TelvorPlanner::_touchesFeature(const MapFeatureSet& features, kivo::Point2 point) {
  for (const MapFeature& wall : features.virtualWalls) {
    // The bounds are a cheap filter before the segment distances, but they also decide: a point
    // outside them does not touch the wall, however near a segment is.
    if (!wall.shape || !boundsHold(wall.bounds, point))
      continue;
    const KivoPolyline& line = *wall.shape;
    // Segments join neighbouring points, so a line of fewer than two points has none and cannot be
    // touched.
    for (int32_t i = 1; i < line.count(); ++i) {
      if (kivo::distanceToSegment(point, line[i - 1], line[i]) <= kVirtualWallTouchDistance)
        return true;
    }
  }
  for (const MapFeature& zone : features.noPassingZones) {
    if (zone.shape && boundsHold(zone.bounds, point) && zone.shape->contains(point))
      return true;
  }
  return false;
}

bool TelvorPlanner::_isInGround(const Costmap2D* costmap, const kivo::Pose2& pose, float radius,
                                kivo::Pose2* out) {
  if (!costmap)
    return false;
  int mx = 0;
  int my = 0;
  // A free cell keeps the exact pose; it is not snapped to the cell centre.
  if (costmap->worldToMap(pose.x, pose.y, &mx, &my) && costmap->getCost(mx, my) < kInscribedCost) {
    *out = pose;
    return true;
  }
  // The window corners below become cell indexes, so NaN and infinite values must be stopped
  // first.
  if (costmap->sizeX() <= 0 || costmap->sizeY() <= 0 || !std::isfinite(pose.x) ||
      !std::isfinite(pose.y) || !std::isfinite(radius))
    return false;

  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  costmap->worldToMapNoBounds(pose.x - radius, pose.y - radius, &x0, &y0);
  costmap->worldToMapNoBounds(pose.x + radius, pose.y + radius, &x1, &y1);
  // Clamping keeps getCost inside the grid. For a pose far outside, the lower index ends above the
  // upper one, the loops do not run and the result is false.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, costmap->sizeX() - 1);
  y1 = std::min(y1, costmap->sizeY() - 1);

  const float resolution = costmap->resolution();
  // Starting at the squared radius makes one strict comparison serve as both limit and minimum:
  // with radius 1, a centre exactly 1 m away is not taken.
  float best = radius * radius;
  bool found = false;
  // Copied from the pose so that the yaw survives; only x and y are replaced by a cell centre.
  kivo::Pose2 winner = pose;
  for (int x = x0; x <= x1; ++x) {
    for (int y = y0; y <= y1; ++y) {
      if (costmap->getCost(x, y) >= kInscribedCost)
        continue;
      const float cx = cellCentre(x, resolution, costmap->originX());
      const float cy = cellCentre(y, resolution, costmap->originY());
      const float dx = cx - pose.x;
      const float dy = cy - pose.y;
      const float d2 = dx * dx + dy * dy;
      if (d2 < best) {
        best = d2;
        winner.x = cx;
        winner.y = cy;
        found = true;
      }
    }
  }
  // On failure the output is left untouched, so callers must not rely on it then.
  if (found)
    *out = winner;
  return found;
}

bool TelvorPlanner::findNearbyFreePose(const Costmap2D* costmap, const kivo::Pose2& pose,
                                       float radius, kivo::Pose2* out) {
  if (!costmap || !std::isfinite(pose.x) || !std::isfinite(pose.y) || !std::isfinite(radius))
    return false;
  const int sizeX = costmap->sizeX();
  const int sizeY = costmap->sizeY();
  int mx = 0;
  int my = 0;
  costmap->worldToMapNoBounds(pose.x, pose.y, &mx, &my);
  // The outermost ring does not count as free here, unlike in _isInGround: on a grid 100 cells
  // wide, only columns 1 to 98 pass. A grid under three cells in either direction has no such
  // cell.
  if (mx >= 1 && mx < sizeX - 1 && my >= 1 && my < sizeY - 1 &&
      costmap->getCost(mx, my) < kInscribedCost) {
    *out = pose;
    return true;
  }

  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  costmap->worldToMapNoBounds(pose.x - radius, pose.y - radius, &x0, &y0);
  costmap->worldToMapNoBounds(pose.x + radius, pose.y + radius, &x1, &y1);
  x0 = std::max(x0, 1);
  y0 = std::max(y0, 1);
  x1 = std::min(x1, sizeX - 1);
  y1 = std::min(y1, sizeY - 1);

  const float resolution = costmap->resolution();
  const float limit = radius * radius;
  float best = 0.0f;
  bool found = false;
  kivo::Pose2 winner = pose;
  for (int x = x0; x < x1; ++x) {
    for (int y = y0; y < y1; ++y) {
      if (costmap->getCost(x, y) >= kInscribedCost)
        continue;
      const float cx = cellCentre(x, resolution, costmap->originX());
      const float cy = cellCentre(y, resolution, costmap->originY());
      const float dx = cx - pose.x;
      const float dy = cy - pose.y;
      const float d2 = dx * dx + dy * dy;
      // best holds no distance until something is found, so the first cell within the limit is
      // taken on the found flag alone; later ones must be strictly nearer.
      if (d2 <= limit && (!found || d2 < best)) {
        best = d2;
        winner.x = cx;
        winner.y = cy;
        found = true;
      }
    }
  }
  if (found)
    *out = winner;
  return found;
}

int32_t TelvorPlanner::_runGeneratePath(const Costmap2D* costmap, const kivo::Pose2& start,
                                        const kivo::Pose2& goal, std::vector<PathPoint>* path) {
  const kivo::Pose2 startCopy = start;
  const kivo::Pose2 goalCopy = goal;
  const int32_t result = generatePath(costmap, startCopy, goalCopy, path);
  // Only a claimed success is checked. Zero or negative results pass through with the code the
  // search set itself, and the -1 from here makes a reroute in plan fall back to the primary map.
  if (result >= 1 && path->size() < 2)
    return _fail(kPlannerErrorCalculationFailed, "Invalid result point count.");
  return result;
}

void TelvorPlanner::_toPathPoints(const kivo::Point2* points, int count,
                                  std::vector<PathPoint>* path) {
  // Cleared before the input check, so null or empty input leaves an empty path rather than an old
  // one.
  path->clear();
  if (!points || count < 1)
    return;
  path->reserve(size_t(count));
  int next = 0;
  for (int i = 0; i < count; ++i) {
    const kivo::Point2 p = points[i];
    // next is kept between iterations and only moves forward, so a long run of equal points is
    // scanned once, not once per point. For (0,0), (0,0), (1,0), (1,1) the first two points both
    // head to index 2 with 0, the third gets pi/2, and the last, with nothing after it, repeats
    // pi/2.
    if (next <= i)
      next = i + 1;
    while (next < count && points[next] == p)
      ++next;
    float theta = 0.0f;
    if (next < count)
      theta = std::atan2(points[next].y - p.y, points[next].x - p.x);
    else if (!path->empty())
      theta = path->back().theta;
    path->push_back(PathPoint{p.x, p.y, theta});
  }
}

}  // namespace quor

/*
 * Settles footprint queries from precomputed helpers first and walks covered cells only when those
 * leave the answer open. Collision tests and in-place turns go through _collide(), which asks the
 * marker about the centre cell before it scans spans; the clearance queries read the distance map.
 * The setters own invalidation: a new footprint affects the marker and the pre-placed spans, a new
 * grid affects the marker and the distance map, and the spans only through its resolution. The
 * marker is built at once in the setters, the other two by the _ensure functions when a query or
 * prepare() needs them.
 */
#include "collision/collision_detector.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "builders/footprint_geometry.h"
#include "collision/pre_placed_footprint.h"
#include "collision/route_lateral_distance_collector.h"
#include "collision/span_rasterizer.h"
#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "distance_map/costmap_collision_marker.h"
#include "distance_map/obstacle_distance_map.h"
#include "progress/progress_stage.h"
#include "string/string_slice.h"

namespace quor {

namespace {

// Half a degree, and the largest turn tested: 359.5 steps short of half a
// turn, so the last tested turn is half a turn.
constexpr float kTurnStep = 0.008726646f;
// Lies midway between steps 359 and 360, so rounding gathered by repeated addition can neither
// drop the last turn nor add another.
constexpr float kTurnLimit = 3.1372294f;
// The diagonal of a cell: how far a cell's centre may lie from the nearest
// point of the obstacle cell it is measured from.
constexpr float kCellDiagonal = 1.4142135f;

// Working buffers that keep their capacity between calls, so repeated tests rarely allocate. The
// contents mean nothing once the call that filled them ends.
struct Scratch {
  std::vector<kivo::Point2i> outline;
  std::vector<kivo::Point2> moved;
  std::vector<CellSpan> spans;
};

// One set for the collision tests, one for the outline distance, per
// thread; created empty on first use and freed when the thread ends.
struct ThreadScratch {
  Scratch collision;
  Scratch distance;
};

ThreadScratch& threadScratch() {
  thread_local ThreadScratch scratch;
  return scratch;
}

// When no radii can be computed both become 0, so values of an earlier footprint never linger.
void footprintRadii(const std::vector<kivo::Point2>& footprint, float* inscribed,
                    float* circumscribed) {
  if (!calcFootprintRadii(footprint, inscribed, circumscribed)) {
    *inscribed = 0.0f;
    *circumscribed = 0.0f;
  }
}

}  // namespace

CollisionDetector::CollisionDetector(const std::vector<kivo::Point2>& footprint)
    : _footprint(footprint) {
  footprintRadii(_footprint, &_inscribedRadius, &_circumscribedRadius);
}

CollisionDetector::~CollisionDetector() = default;

void CollisionDetector::setFootprint(const std::vector<kivo::Point2>& footprint) {
  if (footprint == _footprint)
    return;
  _footprint = footprint;
  footprintRadii(_footprint, &_inscribedRadius, &_circumscribedRadius);
  // Must follow the radii update, since the marker is built from both radii. The distance map
  // stays, because it depends on the grid alone.
  _rebuildMarker();
  _prePlaced.reset();
}

void CollisionDetector::setCostmap(const std::shared_ptr<Costmap2D>& costmap, bool force) {
  if (costmap == _costmap && !force)
    return;
  // Compares against the old grid, so this has to run before _costmap is overwritten. With force
  // on the same grid the resolutions match and the pre-placed footprint survives, while the
  // helpers built from the cell costs are renewed.
  if (!costmap || !_costmap || costmap->resolution() != _costmap->resolution())
    _prePlaced.reset();
  _costmap = costmap;
  _rebuildMarker();
  _distanceMap.reset();
}

void CollisionDetector::setCostmapFrom(const CollisionDetector& other) {
  // A marker holds only for the radii it was built with, so a different footprint needs its own.
  if (other._footprint != _footprint) {
    setCostmap(other._costmap);
    return;
  }
  if (!other._costmap || !_costmap || other._costmap->resolution() != _costmap->resolution())
    _prePlaced.reset();
  _costmap = other._costmap;
  // Shares the other detector's objects rather than copying them. Either may be null; a missing
  // distance map is then built here on first use.
  _marker = other._marker;
  _distanceMap = other._distanceMap;
}

void CollisionDetector::prepare() {
  _ensurePrePlaced();
  _ensureDistanceMap();
}

void CollisionDetector::_rebuildMarker() {
  _marker.reset();
  // Written as a negated comparison so that a NaN resolution is refused along with zero and
  // negative ones.
  if (_footprint.empty() || !_costmap || !(_costmap->resolution() > 0.0f))
    return;
  const MarkerParams params{_costmap->resolution(), _inscribedRadius, _circumscribedRadius};
  // A footprint too large for the marker's kernel is always tested cell by
  // cell.
  if (!CostmapCollisionMarker::fitsKernel(params))
    return;
  // The marker takes the first half of the builds' reports, the distance
  // map the second.
  kivo::ProgressStage stage(_progress, 0, 500, 1000);
  _marker = std::make_shared<CostmapCollisionMarker>(params, *_costmap, stage.get());
  // Keeps an earlier stop on record; only setProgress() clears it.
  _stopped = _stopped || stage.stopped();
}

void CollisionDetector::_ensurePrePlaced() {
  if (_prePlaced || !_usePrePlacedPose || _footprint.empty() || !_costmap ||
      !(_costmap->resolution() > 0.0f))
    return;
  _prePlaced = std::make_shared<PrePlacedFootprint>(_footprint, _costmap->resolution());
}

void CollisionDetector::_ensureDistanceMap() {
  // After a stop nothing more is built for the progress that asked.
  if (_distanceMap || !_costmap || !(_costmap->resolution() > 0.0f) || _stopped)
    return;
  kivo::ProgressStage stage(_progress, 500, 1000, 1000);
  _distanceMap = std::make_shared<ObstacleDistanceMap>(*_costmap, kDistanceMapMaximum, stage.get());
  _stopped = stage.stopped();
}

void CollisionDetector::_footprintSpans(const kivo::Pose2& pose,
                                        std::vector<kivo::Point2i>* outline,
                                        std::vector<kivo::Point2>* moved,
                                        std::vector<CellSpan>* spans) {
  _ensurePrePlaced();
  if (_prePlaced && _prePlaced->calc(_costmap.get(), pose, spans))
    return;
  // The footprint's y axis points along the heading, so the polygon turns by the heading less a
  // quarter turn: at heading 0 it turns by -90 degrees, which brings +y onto +x.
  transformFootprint(pose.x, pose.y, pose.theta - 1.5707964f, _footprint, moved);
  rasterizeFootprintSpans(outline, *_costmap, moved->data(), int(moved->size()), spans);
}

// Appends to cells and ORs into auxBits without clearing either, so callers reset them first and
// can gather results over several calls.
bool CollisionDetector::_collide(const kivo::Pose2& pose, std::vector<kivo::Point2i>* cells,
                                 uint8_t* auxBits) {
  if (_footprint.empty() || !_costmap)
    return false;
  int cx = 0;
  int cy = 0;
  _costmap->worldToMapNoBounds(pose.x, pose.y, &cx, &cy);
  if (_marker) {
    const uint8_t mark = _marker->valueAt(cx, cy);
    if (mark == 0)
      return false;
    // The marker can say that the pose collides but not with which cells, so a caller wanting
    // outputs goes on to the scan. Any other nonzero mark is undecided and is scanned too.
    if ((mark == 2 || mark == 3) && _trustMarker && !cells && !auxBits)
      return true;
  }

  Scratch& scratch = threadScratch().collision;
  _footprintSpans(pose, &scratch.outline, &scratch.moved, &scratch.spans);
  const Costmap2D& grid = *_costmap;
  const uint8_t* costs = grid.costs();
  const uint8_t* aux = grid.hasAuxLayer() ? grid.auxValues() : nullptr;
  bool hit = false;
  for (const CellSpan& span : scratch.spans) {
    // Widened to 64 bits before multiplying, so the index cannot overflow int on a large grid.
    // Costs are read without a bounds check here, so spans must lie inside the grid.
    const int64_t rowStart = int64_t(span.row) * grid.sizeX();
    for (int32_t x = span.firstColumn; x < span.firstColumn + span.length; ++x) {
      if (costs[rowStart + x] != kLethalCost)
        continue;
      // Without outputs the first lethal cell decides; with them the scan runs on to gather every
      // one.
      if (!cells && !auxBits)
        return true;
      hit = true;
      if (cells)
        cells->push_back({x, span.row});
      if (auxBits && aux)
        *auxBits |= aux[rowStart + x];
    }
  }
  return hit;
}

bool CollisionDetector::test(const kivo::Pose2& pose) {
  return _collide(pose, nullptr, nullptr);
}

bool CollisionDetector::collideCells(const kivo::Pose2& pose, std::vector<kivo::Point2i>* cells,
                                     uint8_t* auxBits) {
  if (cells)
    cells->clear();
  if (auxBits)
    *auxBits = 0;
  return _collide(pose, cells, auxBits);
}

bool CollisionDetector::rotationRange(const kivo::Pose2& pose, float* turnLeft, float* turnRight,
                                      std::vector<kivo::Point2i>* cells) {
  if (turnLeft)
    *turnLeft = 0.0f;
  if (turnRight)
    *turnRight = 0.0f;
  if (cells)
    cells->clear();
  if (_collide(pose, cells, nullptr))
    return false;
  float left = 0.0f;
  // Tests one step ahead and advances only when that turn is free. If the third step collides,
  // left stays at two steps, about 0.01745 rad. Intermediate angles between steps are not tested.
  while (left < kTurnLimit) {
    if (_collide({pose.x, pose.y, pose.theta + left + kTurnStep}, cells, nullptr))
      break;
    left += kTurnStep;
  }
  float right = 0.0f;
  while (right > -kTurnLimit) {
    // Adds to the cells found on the left, so a cell that blocks both directions is listed twice.
    if (_collide({pose.x, pose.y, pose.theta + right - kTurnStep}, cells, nullptr))
      break;
    right -= kTurnStep;
  }
  if (turnLeft)
    *turnLeft = left;
  if (turnRight)
    *turnRight = right;
  return true;
}

float CollisionDetector::outlineToObstacleDistance(const kivo::Pose2& pose, float limit) {
  if (_footprint.empty() || !_costmap)
    return limit;
  // May leave the map null, for a grid without positive resolution or after a stop; the limit is
  // then the answer.
  _ensureDistanceMap();
  if (!_distanceMap || !_distanceMap->hasObstacles())
    return limit;
  int cx = 0;
  int cy = 0;
  _costmap->worldToMapNoBounds(pose.x, pose.y, &cx, &cy);
  if (_marker) {
    const uint8_t mark = _marker->valueAt(cx, cy);
    if (mark == 2 || mark == 3)
      return 0.0f;
  }
  uint16_t centre = 0;
  // The stored value is a squared distance in cells. With 400 at 0.05 m per cell, the clearance is
  // (20 - 1.414) * 0.05 = 0.929 m; a circumscribed radius of 0.5 m leaves 0.429 m, so a limit of
  // 0.4 is returned without placing the footprint. An unlimited query (FLT_MAX) could never end
  // here and skips the lookup.
  if (limit != FLT_MAX && _distanceMap->getValue(cx, cy, &centre)) {
    // No part of the footprint can be nearer than the centre's clearance
    // less the circumscribed radius.
    const float clearance =
        centre == ObstacleDistanceMap::kBeyondLimit
            ? _distanceMap->maxDistance()
            : (std::sqrt(float(centre)) - kCellDiagonal) * _distanceMap->resolution();
    if (limit <= clearance - _circumscribedRadius)
      return limit;
  }

  Scratch& scratch = threadScratch().distance;
  _ensurePrePlaced();
  // Measures over the covered cells at the snapped pose; the fallback below measures only the
  // cells along the outline, at the exact pose.
  if (_prePlaced && _prePlaced->calc(_costmap.get(), pose, &scratch.spans)) {
    return std::min(
        limit, _distanceMap->minDistanceOverSpans(scratch.spans.data(), int(scratch.spans.size())));
  }
  transformFootprint(pose.x, pose.y, pose.theta - 1.5707964f, _footprint, &scratch.moved);
  tracePolygonOutline(_costmap->originX(), _costmap->originY(), _costmap->resolution(),
                      scratch.moved.data(), int(scratch.moved.size()), &scratch.outline);
  return std::min(limit, _distanceMap->minDistanceOverCells(scratch.outline.data(),
                                                            int(scratch.outline.size())));
}

bool CollisionDetector::collectRouteLateralMaxObstacleDistance(const RouteLateralInput& input,
                                                               std::vector<float>* out) {
  // Cleared before the checks, so a failed call leaves no results of an earlier one.
  out->clear();
  if (!input.points || input.count < 1 || !_costmap)
    return false;
  _ensureDistanceMap();
  // A grid without a positive resolution has no cells to measure in.
  if (!_distanceMap)
    return false;
  RouteLateralDistanceCollector::collectFrom(out, input, *_costmap, *_distanceMap);
  return true;
}

bool CollisionDetector::saveMarkerDebugImage(const StringSlice& path) const {
  return _marker && _marker->saveDebugImage(path);
}

}  // namespace quor

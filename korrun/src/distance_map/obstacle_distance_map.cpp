#include "distance_map/obstacle_distance_map.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "distance_map/cell_bits.h"
#include "distance_map/lethal_seed_walk.h"
#include "distance_map/wavefront.h"
#include "progress/assign_in_spans.h"

namespace quor {

namespace {

class DistancePolicy {
 public:
  using Key = uint32_t;

  DistancePolicy(const uint8_t* costs, uint16_t* values, uint32_t limit)
      : _costs(costs), _values(values), _limit(limit) {}

  bool neighbourKey(int64_t dx, int64_t dy, Key* key) const {
    const int64_t squared = dx * dx + dy * dy;
    *key = uint32_t(std::min<int64_t>(squared, ObstacleDistanceMap::kBeyondLimit));
    return *key <= _limit;
  }
  // A key is at most 65535, so a source is at most 255 cells away.
  int64_t maxSourceOffset() const { return 255; }
  WavefrontVisit visit(const WavefrontCell&, int64_t index, Key key) {
    _values[index] = uint16_t(key);
    return WavefrontVisit::kSpread;
  }
  bool isPendingSeed(int32_t, int32_t, int64_t index) const { return _costs[index] == kLethalCost; }
  // Until a cell is processed its value holds the smallest key it is
  // pending under (65535 for none), so the queue holds at most one live
  // entry per cell.
  bool claim(int64_t index, Key key) {
    if (key >= _values[index])
      return false;
    _values[index] = uint16_t(key);
    return true;
  }

 private:
  const uint8_t* _costs;
  uint16_t* _values;
  uint32_t _limit;
};

}  // namespace

ObstacleDistanceMap::ObstacleDistanceMap(const Costmap2D& costmap, float maxDistance,
                                         kivo::WorkProgress* progress)
    : _maxDistance(maxDistance) {
  _build(costmap, progress);
}

uint16_t ObstacleDistanceMap::squaredCellLimit(float maxDistance, float resolution) {
  if (maxDistance == FLT_MAX)
    return kBeyondLimit;
  const float v = maxDistance * maxDistance / resolution / resolution;
  if (v >= 65535.0f)
    return kBeyondLimit;
  // A limit that is not a number propagates nothing beyond the obstacles.
  if (!(v > 0.0f))
    return 0;
  return uint16_t(v);
}

void ObstacleDistanceMap::_build(const Costmap2D& costmap, kivo::WorkProgress* progress) {
  _sizeX = costmap.sizeX();
  _sizeY = costmap.sizeY();
  _resolution = costmap.resolution();
  _values.clear();
  const int64_t cellCount = costmap.cellCount();
  const uint8_t* costs = costmap.costs();
  if (cellCount <= 0 || !costs)
    return;
  if (std::find(costs, costs + cellCount, kLethalCost) == costs + cellCount)
    return;

  // Finding the first obstacle and filling the values take a few tenths of
  // a second on a whole site: the values are filled in spans, with a
  // report after each.
  if (!kivo::reportProgress(progress, 0, 1000))
    return;
  constexpr size_t kFillSpan = size_t(4) << 20;
  if (!kivo::assignInSpans(&_values, size_t(cellCount), kBeyondLimit, kFillSpan,
                           [progress] { return kivo::reportProgress(progress, 0, 1000); })) {
    _values.clear();
    return;
  }
  _hasObstacles = true;
  CellBits processed(cellCount);
  const uint16_t limit = squaredCellLimit(_maxDistance, _resolution);
  DistancePolicy policy(costs, _values.data(), limit);
  Wavefront<DistancePolicy> wavefront(_sizeX, _sizeY, &processed, &policy);
  wavefront.setProgress(progress, limit);
  wavefront.run([&](auto emit, auto emitEnclosed, auto rowPassed) {
    walkLethalSeeds(costmap, 0, _sizeY, 0, 0, emit, emitEnclosed, rowPassed);
  });
  // Every offer is processed in the end, so a cell never processed was
  // never offered and still holds 65535.
}

float ObstacleDistanceMap::_toMetres(uint32_t smallest) const {
  if (smallest >= kBeyondLimit)
    return _maxDistance;
  return std::sqrt(float(smallest)) * _resolution;
}

float ObstacleDistanceMap::minDistanceOverCells(const kivo::Point2i* cells, int count) const {
  if (!_hasObstacles || count == 0)
    return FLT_MAX;
  if (count < 0 || !cells)
    return _maxDistance;
  uint32_t smallest = kBeyondLimit;
  for (int i = 0; i < count; ++i) {
    const kivo::Point2i& c = cells[i];
    if (c.x < 0 || c.y < 0 || c.x >= _sizeX || c.y >= _sizeY)
      continue;
    const uint16_t value = _values[size_t(int64_t(c.y) * _sizeX + c.x)];
    if (value == 0)
      return 0.0f;
    smallest = std::min<uint32_t>(smallest, value);
  }
  return _toMetres(smallest);
}

float ObstacleDistanceMap::minDistanceOverSpans(const CellSpan* spans, int count) const {
  if (!_hasObstacles)
    return FLT_MAX;
  uint32_t smallest = kBeyondLimit;
  for (int i = 0; spans && i < count; ++i) {
    const CellSpan& span = spans[i];
    if (span.row < 0 || span.row >= _sizeY)
      continue;
    const int64_t from = std::max<int64_t>(span.firstColumn, 0);
    const int64_t to = std::min<int64_t>(int64_t(span.firstColumn) + span.length, _sizeX);
    const uint16_t* row = _values.data() + int64_t(span.row) * _sizeX;
    for (int64_t x = from; x < to; ++x)
      smallest = std::min<uint32_t>(smallest, row[x]);
  }
  return _toMetres(smallest);
}

bool ObstacleDistanceMap::getValue(int x, int y, uint16_t* out) const {
  if (x < 0 || y < 0 || x >= _sizeX || y >= _sizeY)
    return false;
  *out = _hasObstacles ? _values[size_t(int64_t(y) * _sizeX + x)] : kBeyondLimit;
  return true;
}

}  // namespace quor

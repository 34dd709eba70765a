#include "distance_map/obstacle_distance_map.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "distance_map/cell_bits.h"
#include "distance_map/lethal_seed_walk.h"
#include "distance_map/wavefront.h"
#include "progress/assign_in_spans.h"

namespace quor {

namespace {

// Values of type T: the squared distance of a reached cell, or its rank
// among the squared distances there can be (sums of two squares) when
// `ranks` is given; T's largest value beyond the limit (which must lie
// below it). Ranks keep the order of the distances, so the wave decides
// every cell as it does with the distances themselves.
template <class T>
class DistancePolicy {
 public:
  using Key = uint32_t;
  static constexpr uint32_t kBeyond = std::numeric_limits<T>::max();

  DistancePolicy(const uint8_t* costs, T* values, uint32_t limit, const T* ranks)
      : _costs(costs), _values(values), _limit(limit), _ranks(ranks) {}

  bool neighbourKey(int64_t dx, int64_t dy, Key* key) const {
    const int64_t squared = dx * dx + dy * dy;
    *key = uint32_t(std::min<int64_t>(squared, ObstacleDistanceMap::kBeyondLimit));
    return *key <= _limit;
  }
  // A key is at most 65535, so a source is at most 255 cells away.
  int64_t maxSourceOffset() const { return 255; }
  WavefrontVisit visit(const WavefrontCell&, int64_t index, Key key) {
    _values[index] = _stored(key);
    return WavefrontVisit::kSpread;
  }
  bool isPendingSeed(int32_t, int32_t, int64_t index) const { return _costs[index] == kLethalCost; }
  // Until a cell is processed its value holds the smallest key it is
  // pending under (beyond for none), so the queue holds at most one live
  // entry per cell.
  bool claim(int64_t index, Key key) {
    const T stored = _stored(key);
    if (stored >= _values[index])
      return false;
    _values[index] = stored;
    return true;
  }

 private:
  T _stored(Key key) const { return _ranks ? _ranks[key] : T(key); }

  const uint8_t* _costs;
  T* _values;
  uint32_t _limit;
  const T* _ranks;
};

// ranks[s]: how many sums of two squares lie at or below s, less one, for s
// up to `limit`: the rank of s where s is such a sum.
std::vector<uint8_t> squaredDistanceRanks(uint32_t limit) {
  std::vector<bool> isSum(size_t(limit) + 1, false);
  for (uint32_t a = 0; a * a <= limit; ++a)
    for (uint32_t b = a; a * a + b * b <= limit; ++b)
      isSum[a * a + b * b] = true;
  std::vector<uint8_t> ranks(size_t(limit) + 1);
  uint32_t count = 0;
  for (uint32_t value = 0; value <= limit; ++value) {
    count += isSum[value];
    ranks[value] = uint8_t(std::min<uint32_t>(count - 1, 255));
  }
  return ranks;
}

// The squared distances up to `limit` from the lethal cells of a costmap,
// beyond it T's largest value. False, values empty, without lethal cells
// or when stopped before the values were filled; a stop during the wave
// leaves them unfinished, for the caller to drop.
template <class T>
bool fillDistances(const Costmap2D& costmap, uint32_t limit, std::vector<T>* values,
                   kivo::WorkProgress* progress, const T* ranks = nullptr) {
  values->clear();
  const int64_t cellCount = costmap.cellCount();
  const uint8_t* costs = costmap.costs();
  if (cellCount <= 0 || !costs)
    return false;
  if (std::find(costs, costs + cellCount, kLethalCost) == costs + cellCount)
    return false;

  // Finding the first obstacle and filling the values take a few tenths of
  // a second on a whole site: the values are filled in spans, with a
  // report after each.
  if (!kivo::reportProgress(progress, 0, 1000))
    return false;
  constexpr size_t kFillSpan = size_t(4) << 20;
  if (!kivo::assignInSpans(values, size_t(cellCount), T(DistancePolicy<T>::kBeyond), kFillSpan,
                           [progress] { return kivo::reportProgress(progress, 0, 1000); })) {
    values->clear();
    return false;
  }
  CellBits processed(cellCount);
  DistancePolicy<T> policy(costs, values->data(), limit, ranks);
  Wavefront<DistancePolicy<T>> wavefront(costmap.sizeX(), costmap.sizeY(), &processed, &policy);
  wavefront.setProgress(progress, limit);
  wavefront.run([&](auto emit, auto emitEnclosed, auto rowPassed) {
    walkLethalSeeds(costmap, 0, costmap.sizeY(), 0, 0, emit, emitEnclosed, rowPassed);
  });
  // Every offer is processed in the end, so a cell never processed was
  // never offered and still holds the value beyond.
  return true;
}

template <class T>
void markNear(const std::vector<T>& values, int64_t within, CellBits* near) {
  near->reset(int64_t(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    if (int64_t(values[i]) <= within)
      near->set(int64_t(i));
  }
}

}  // namespace

bool obstacleNearCells(const Costmap2D& costmap, float maxDistance, int64_t squaredCells,
                       CellBits* near, kivo::WorkProgress* progress) {
  const uint16_t limit = ObstacleDistanceMap::squaredCellLimit(maxDistance, costmap.resolution());
  near->reset(0);
  // The distances a wave of a few dozen cells can give number fewer than
  // 255: their ranks fit a byte.
  const std::vector<uint8_t> ranks = squaredDistanceRanks(limit);
  if (ranks[limit] < std::numeric_limits<uint8_t>::max()) {
    std::vector<uint8_t> values;
    if (!fillDistances(costmap, limit, &values, progress, ranks.data()))
      return false;
    markNear(values, ranks[size_t(std::clamp<int64_t>(squaredCells, 0, limit))], near);
    return true;
  }
  std::vector<uint16_t> values;
  if (!fillDistances(costmap, limit, &values, progress))
    return false;
  markNear(values, squaredCells, near);
  return true;
}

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
  _hasObstacles =
      fillDistances(costmap, squaredCellLimit(_maxDistance, _resolution), &_values, progress);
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

#include "distance_map/obstacle_manhattan_distance_table.h"

#include <cstring>

#include "costmap/cell_math.h"
#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "distance_map/cell_bits.h"
#include "distance_map/wavefront.h"

namespace quor {

namespace {

bool isObstacle(uint8_t cost) {
  return cost == kInscribedCost || cost == kLethalCost;
}

class ManhattanPolicy {
 public:
  using Key = int64_t;

  ManhattanPolicy(const uint8_t* costs, int32_t* distances)
      : _costs(costs), _distances(distances) {}

  bool neighbourKey(int64_t dx, int64_t dy, Key* key) const {
    *key = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
    return true;
  }
  WavefrontVisit visit(const WavefrontCell&, int64_t index, Key key) {
    _distances[index] = cellmath::clampToInt(key);
    return WavefrontVisit::kSpread;
  }
  bool isPendingSeed(int64_t index) const { return isObstacle(_costs[index]); }

 private:
  const uint8_t* _costs;
  int32_t* _distances;
};

}  // namespace

ObstacleManhattanDistanceTable::ObstacleManhattanDistanceTable(const Costmap2D& costmap) {
  _build(costmap);
}

ObstacleManhattanDistanceTable::~ObstacleManhattanDistanceTable() = default;

void ObstacleManhattanDistanceTable::_build(const Costmap2D& costmap) {
  // A grid too large for an int32 count is taken as empty.
  const int64_t cellCount = costmap.cellCount();
  _cellCount = cellCount > 0 && cellCount <= INT32_MAX ? int32_t(cellCount) : 0;
  _distances.reset(new int32_t[size_t(_cellCount)]);
  std::memset(_distances.get(), 0, size_t(_cellCount) * sizeof(int32_t));
  const uint8_t* costs = costmap.costs();
  if (_cellCount == 0 || !costs)
    return;

  CellBits processed(cellCount);
  ManhattanPolicy policy(costs, _distances.get());
  Wavefront<ManhattanPolicy> wavefront(costmap.sizeX(), costmap.sizeY(), &processed, &policy);
  const int32_t sizeX = costmap.sizeX();
  const int32_t sizeY = costmap.sizeY();
  wavefront.run([&](auto emit) {
    for (int32_t y = 0; y < sizeY; ++y) {
      const uint8_t* row = costs + int64_t(y) * sizeX;
      for (int32_t x = 0; x < sizeX; ++x) {
        if (isObstacle(row[x]))
          emit(x, y);
      }
    }
  });
}

}  // namespace quor

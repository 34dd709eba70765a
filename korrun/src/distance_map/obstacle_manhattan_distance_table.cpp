#include "distance_map/obstacle_manhattan_distance_table.h"

#include <algorithm>
#include <cstring>

#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "progress/progress_counter.h"

namespace quor {

namespace {

// row[x] = min(row[x], beside[x] + 1).
void takeRowBeside(int32_t* row, const int32_t* beside, int32_t count) {
  for (int32_t x = 0; x < count; ++x)
    row[x] = std::min(row[x], beside[x] + 1);
}

}  // namespace

ObstacleManhattanDistanceTable::ObstacleManhattanDistanceTable(const Costmap2D& costmap,
                                                               kivo::WorkProgress* progress) {
  _build(costmap, progress);
}

ObstacleManhattanDistanceTable::~ObstacleManhattanDistanceTable() = default;

void ObstacleManhattanDistanceTable::_build(const Costmap2D& costmap,
                                            kivo::WorkProgress* progress) {
  // A grid too large for an int32 count is taken as empty.
  const int64_t cellCount = costmap.cellCount();
  _cellCount = cellCount > 0 && cellCount <= INT32_MAX ? int32_t(cellCount) : 0;
  _distances.reset(new int32_t[size_t(_cellCount)]);
  const uint8_t* costs = costmap.costs();
  if (_cellCount == 0 || !costs) {
    std::memset(_distances.get(), 0, size_t(_cellCount) * sizeof(int32_t));
    return;
  }

  // With four neighbours and a distance that grows by one per step, the
  // wavefront gives every cell the exact Manhattan distance to its nearest
  // obstacle, whatever order ties are taken in; two raster passes (from
  // below left, then from above right) compute the same numbers without a
  // queue.
  const int32_t sizeX = costmap.sizeX();
  const int32_t sizeY = costmap.sizeY();
  int32_t* d = _distances.get();
  constexpr int32_t kFar = INT32_MAX / 2;
  // The first values, then the two passes, by rows; a table of hundreds of
  // millions of cells takes a few tenths of a second a pass.
  kivo::ProgressCounter rows(progress, 3 * uint64_t(sizeY));
  bool anyObstacle = false;
  for (int32_t y = 0; y < sizeY; ++y) {
    if (!rows.step())
      return;
    const int64_t end = int64_t(y + 1) * sizeX;
    for (int64_t i = int64_t(y) * sizeX; i < end; ++i) {
      const bool obstacle = isInscribedOrLethal(costs[i]);
      d[i] = obstacle ? 0 : kFar;
      anyObstacle |= obstacle;
    }
  }
  if (!anyObstacle) {
    std::memset(d, 0, size_t(_cellCount) * sizeof(int32_t));
    return;
  }
  // Each pass first takes the row beside (vectorised), then runs along the
  // row: the same minimum as taking both at every cell.
  for (int32_t y = 0; y < sizeY; ++y) {
    if (!rows.step())
      return;
    int32_t* row = d + int64_t(y) * sizeX;
    if (y > 0)
      takeRowBeside(row, row - sizeX, sizeX);
    for (int32_t x = 1; x < sizeX; ++x)
      row[x] = std::min(row[x], row[x - 1] + 1);
  }
  for (int32_t y = sizeY - 1; y >= 0; --y) {
    if (!rows.step())
      return;
    int32_t* row = d + int64_t(y) * sizeX;
    if (y + 1 < sizeY)
      takeRowBeside(row, row + sizeX, sizeX);
    for (int32_t x = sizeX - 2; x >= 0; --x)
      row[x] = std::min(row[x], row[x + 1] + 1);
  }
}

}  // namespace quor

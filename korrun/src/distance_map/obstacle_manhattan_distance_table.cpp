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

// Writes the distances into d (a value for every cell), each at most `far`:
// with four neighbours and a distance that grows by one per step, the
// wavefront gives every cell the exact Manhattan distance to its nearest
// obstacle, whatever order ties are taken in; two raster passes (from below
// left, then from above right) compute the same numbers without a queue.
// False when the progress asked to stop.
bool fillManhattanDistances(const Costmap2D& costmap, int32_t* d, int32_t far,
                            kivo::WorkProgress* progress) {
  const uint8_t* costs = costmap.costs();
  const int32_t sizeX = costmap.sizeX();
  const int32_t sizeY = costmap.sizeY();
  const size_t cellCount = size_t(costmap.cellCount());
  // The first values, then the two passes, by rows; a table of hundreds of
  // millions of cells takes a few tenths of a second a pass.
  kivo::ProgressCounter rows(progress, 3 * uint64_t(sizeY));
  bool anyObstacle = false;
  for (int32_t y = 0; y < sizeY; ++y) {
    if (!rows.step())
      return false;
    const int64_t end = int64_t(y + 1) * sizeX;
    for (int64_t i = int64_t(y) * sizeX; i < end; ++i) {
      const bool obstacle = isInscribedOrLethal(costs[i]);
      d[i] = obstacle ? 0 : far;
      anyObstacle |= obstacle;
    }
  }
  if (!anyObstacle) {
    std::memset(d, 0, cellCount * sizeof(int32_t));
    return true;
  }
  // Each pass first takes the row beside (vectorised), then runs along the
  // row: the same minimum as taking both at every cell.
  for (int32_t y = 0; y < sizeY; ++y) {
    if (!rows.step())
      return false;
    int32_t* row = d + int64_t(y) * sizeX;
    if (y > 0)
      takeRowBeside(row, row - sizeX, sizeX);
    for (int32_t x = 1; x < sizeX; ++x)
      row[x] = std::min(row[x], row[x - 1] + 1);
  }
  for (int32_t y = sizeY - 1; y >= 0; --y) {
    if (!rows.step())
      return false;
    int32_t* row = d + int64_t(y) * sizeX;
    if (y + 1 < sizeY)
      takeRowBeside(row, row + sizeX, sizeX);
    for (int32_t x = sizeX - 2; x >= 0; --x)
      row[x] = std::min(row[x], row[x + 1] + 1);
  }
  return true;
}

// A grid too large for an int32 count is taken as empty.
int32_t countableCells(const Costmap2D& costmap) {
  const int64_t cellCount = costmap.cellCount();
  return cellCount > 0 && cellCount <= INT32_MAX ? int32_t(cellCount) : 0;
}

}  // namespace

ObstacleManhattanDistanceTable::ObstacleManhattanDistanceTable(const Costmap2D& costmap,
                                                               kivo::WorkProgress* progress)
    : _cellCount(countableCells(costmap)) {
  _owned.reset(new int32_t[size_t(_cellCount)]);
  _distances = _owned.get();
  if (_cellCount == 0 || !costmap.costs()) {
    std::memset(_distances, 0, size_t(_cellCount) * sizeof(int32_t));
    return;
  }
  fillManhattanDistances(costmap, _distances, INT32_MAX / 2, progress);
}

ObstacleManhattanDistanceTable::~ObstacleManhattanDistanceTable() = default;

}  // namespace quor

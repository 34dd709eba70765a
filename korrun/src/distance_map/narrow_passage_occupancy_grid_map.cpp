#include "distance_map/narrow_passage_occupancy_grid_map.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "distance_map/cell_bits.h"
#include "progress/assign_in_spans.h"

namespace quor {

namespace {

// Raster passes over the grid's rows that the build reports: the values
// filled with zeros, three passes while the obstacles grow, two for the
// ramp.
constexpr int kRowPasses = 6;

}  // namespace

NarrowPassageOccupancyGridMap::NarrowPassageOccupancyGridMap(const Costmap2D& costmap,
                                                             int dilationCells, int rampCells,
                                                             kivo::WorkProgress* progress,
                                                             std::vector<int32_t> storage)
    : NarrowPassageOccupancyGridMap(CostRows{costmap.costs(), costmap.sizeX(), costmap.sizeY()},
                                    dilationCells, rampCells, progress, std::move(storage)) {}

NarrowPassageOccupancyGridMap::NarrowPassageOccupancyGridMap(CostRows grid, int dilationCells,
                                                             int rampCells,
                                                             kivo::WorkProgress* progress,
                                                             std::vector<int32_t> storage)
    : _dilationCells(dilationCells), _rampCells(rampCells), _values(std::move(storage)) {
  kivo::ProgressCounter rows(progress, uint64_t(kRowPasses) * uint64_t(std::max(grid.sizeY, 0)));
  _build(grid, &rows);
}

NarrowPassageOccupancyGridMap::~NarrowPassageOccupancyGridMap() = default;

std::vector<int32_t> NarrowPassageOccupancyGridMap::takeValues() {
  _cellCount = 0;
  return std::move(_values);
}

void NarrowPassageOccupancyGridMap::_build(const CostRows& grid, kivo::ProgressCounter* rows) {
  // A grid too large for an int32 count is taken as empty.
  const int64_t cellCount =
      grid.sizeX > 0 && grid.sizeY > 0 ? int64_t(grid.sizeX) * grid.sizeY : 0;
  _cellCount = cellCount > 0 && cellCount <= INT32_MAX ? int32_t(cellCount) : 0;
  // The top value B + 1 must fit an int32.
  const bool ramps = _rampCells >= 0 && _rampCells < INT32_MAX && _dilationCells >= 0 &&
                     _cellCount > 0 && grid.costs;
  if (ramps && _values.size() >= size_t(_cellCount)) {
    // Memory left by a ramp before: the growth's first pass writes every
    // value, so it is not cleared first.
    _values.resize(size_t(_cellCount));
  } else if (!kivo::assignInSpans(&_values, size_t(_cellCount), 0,
                                  size_t(std::max(grid.sizeX, 1)),
                                  [rows] { return rows->step(); })) {
    // A row at a time: a whole site's values take hundreds of megabytes.
    _cellCount = 0;
    return;
  }
  if (!ramps)
    return;
  if (!_growObstacles(grid, rows))
    return;

  // The wavefront from the grown obstacles with Manhattan keys gives each
  // cell B + 1 less its exact Manhattan distance to them (four neighbours,
  // one step each, so ties cannot change a value), down to 1, and leaves
  // cells farther out at 0. Two raster passes that keep the larger of a
  // cell's value and its neighbour's value less one compute the same
  // numbers without a queue.
  // Each pass first takes the row beside (vectorised), then runs along the
  // row: the same maximum as taking both at every cell.
  const int32_t sizeX = grid.sizeX;
  const int32_t sizeY = grid.sizeY;
  int32_t* values = _values.data();
  const auto takeRowBeside = [sizeX](int32_t* row, const int32_t* beside) {
    for (int32_t x = 0; x < sizeX; ++x)
      row[x] = std::max(row[x], beside[x] - 1);
  };
  for (int32_t y = 0; y < sizeY; ++y) {
    if (!rows->step())
      return;
    int32_t* row = values + int64_t(y) * sizeX;
    if (y > 0)
      takeRowBeside(row, row - sizeX);
    for (int32_t x = 1; x < sizeX; ++x)
      row[x] = std::max(row[x], row[x - 1] - 1);
  }
  for (int32_t y = sizeY - 1; y >= 0; --y) {
    if (!rows->step())
      return;
    int32_t* row = values + int64_t(y) * sizeX;
    if (y + 1 < sizeY)
      takeRowBeside(row, row + sizeX);
    for (int32_t x = sizeX - 2; x >= 0; --x)
      row[x] = std::max(row[x], row[x + 1] - 1);
  }
}

// Sets every cell within the square of half-size A around a lethal cell to
// B + 1 and all others to 0; false when there is no lethal cell or the
// build was asked to stop. The square is grown in two passes, along the rows
// and then along the columns, so the cost does not depend on A.
bool NarrowPassageOccupancyGridMap::_growObstacles(const CostRows& grid,
                                                   kivo::ProgressCounter* rows) {
  const int32_t sizeX = grid.sizeX;
  const int32_t sizeY = grid.sizeY;
  const int64_t reach = _dilationCells;
  const uint8_t* costs = grid.costs;
  int32_t* values = _values.data();
  constexpr int64_t kFar = INT64_MIN / 4;

  // Along the rows: 1 where a lethal cell lies within A columns.
  bool anyLethal = false;
  for (int32_t y = 0; y < sizeY; ++y) {
    if (!rows->step())
      return false;
    const uint8_t* costRow = costs + int64_t(y) * sizeX;
    int32_t* row = values + int64_t(y) * sizeX;
    int64_t last = kFar;
    for (int32_t x = 0; x < sizeX; ++x) {
      if (costRow[x] == kLethalCost)
        last = x;
      row[x] = x - last <= reach ? 1 : 0;
    }
    int64_t next = -kFar;
    for (int32_t x = sizeX - 1; x >= 0; --x) {
      if (costRow[x] == kLethalCost) {
        next = x;
        anyLethal = true;
      }
      if (next - x <= reach)
        row[x] = 1;
    }
  }
  if (!anyLethal)
    return false;

  // Along the columns: B + 1 where a row-grown cell lies within A rows.
  const int32_t top = _rampCells + 1;
  std::vector<int64_t> lastRow(size_t(sizeX), kFar);
  CellBits below(int64_t(sizeX) * sizeY);
  for (int32_t y = 0; y < sizeY; ++y) {
    if (!rows->step())
      return false;
    const int32_t* row = values + int64_t(y) * sizeX;
    for (int32_t x = 0; x < sizeX; ++x) {
      if (row[x])
        lastRow[size_t(x)] = y;
      if (y - lastRow[size_t(x)] <= reach)
        below.set(int64_t(y) * sizeX + x);
    }
  }
  std::vector<int64_t>& nextRow = lastRow;
  std::fill(nextRow.begin(), nextRow.end(), -kFar);
  for (int32_t y = sizeY - 1; y >= 0; --y) {
    if (!rows->step())
      return false;
    int32_t* row = values + int64_t(y) * sizeX;
    for (int32_t x = 0; x < sizeX; ++x) {
      // The row flag of this cell is read before the cell is overwritten;
      // rows above are done and rows below still hold their flags.
      if (row[x])
        nextRow[size_t(x)] = y;
      const bool grown = below.test(int64_t(y) * sizeX + x) || nextRow[size_t(x)] - y <= reach;
      row[x] = grown ? top : 0;
    }
  }
  return true;
}

int64_t narrowPassageRampReach(int dilationCells, int rampCells) {
  return int64_t(std::max(dilationCells, 0)) + std::max(rampCells, 0) + 1;
}

std::vector<int32_t> narrowPassageRampWithin(const Costmap2D& costmap, int dilationCells,
                                             int rampCells, int x, int y, int width, int height) {
  std::vector<int32_t> values(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
  if (values.empty() || !costmap.costs())
    return values;
  // The part of the grid in reach of the cells asked for, clipped to it.
  const int64_t reach = narrowPassageRampReach(dilationCells, rampCells);
  const int64_t left = std::max<int64_t>(int64_t(x) - reach, 0);
  const int64_t bottom = std::max<int64_t>(int64_t(y) - reach, 0);
  const int64_t right = std::min<int64_t>(int64_t(x) + width + reach, costmap.sizeX());
  const int64_t top = std::min<int64_t>(int64_t(y) + height + reach, costmap.sizeY());
  if (right <= left || top <= bottom)
    return values;
  // Its costs as rows of their own: the part's columns are cut.
  const int32_t partX = int32_t(right - left);
  const int32_t partY = int32_t(top - bottom);
  std::vector<uint8_t> costs(size_t(partX) * size_t(partY));
  for (int64_t row = bottom; row < top; ++row) {
    std::memcpy(costs.data() + (row - bottom) * partX,
                costmap.costs() + row * costmap.sizeX() + left, size_t(partX));
  }
  const NarrowPassageOccupancyGridMap ramp(CostRows{costs.data(), partX, partY}, dilationCells,
                                           rampCells);
  if (size_t(ramp.cellCount()) != costs.size())
    return values;
  for (int row = 0; row < height; ++row) {
    const int64_t gridRow = int64_t(y) + row;
    if (gridRow < bottom || gridRow >= top)
      continue;
    for (int column = 0; column < width; ++column) {
      const int64_t gridColumn = int64_t(x) + column;
      if (gridColumn >= left && gridColumn < right) {
        values[size_t(row) * size_t(width) + size_t(column)] =
            ramp.values()[(gridRow - bottom) * partX + (gridColumn - left)];
      }
    }
  }
  return values;
}

}  // namespace quor

#pragma once
// quor::NarrowPassageOccupancyGridMap: a ramp over the grid that is highest
// on the lethal cells (cost 254) grown by a margin and falls by one per cell
// step away from them. With A = dilationCells and B = rampCells, every cell
// within the square of half-size A around a lethal cell holds B + 1, a cell
// n Manhattan steps from the grown obstacles holds B + 1 - n for n <= B,
// and every cell farther away holds 0. B < 0 or no lethal cell gives all
// zeros, and so does A < 0 (the obstacles grow into nothing). Computed
// without a queue: the square growth in two passes along rows and columns,
// the ramp in two raster passes; memory is the values alone.
//
// The narrow-passage finder reads it: a corridor shows as a valley between
// two slopes. Readers use values(), rampCells() and cellCount() directly;
// index y * sizeX + x. Built completely by the constructor; one thread at a
// time.

#include <cstdint>
#include <vector>

#include "progress/progress_counter.h"

namespace quor {

class Costmap2D;

// One-byte costs row after row: a grid's, or a band of its rows in place.
struct CostRows {
  const uint8_t* costs = nullptr;
  int32_t sizeX = 0;
  int32_t sizeY = 0;
};

class NarrowPassageOccupancyGridMap {
 public:
  // `progress`, when given, hears how far the build has come and may stop
  // it: the values are then unfinished or fewer than the cells, for the
  // caller to drop. `storage`'s memory holds the values when it is large
  // enough: a band's ramp built where the band before was, instead of in
  // fresh pages the kernel clears for every band.
  NarrowPassageOccupancyGridMap(const Costmap2D& costmap, int dilationCells, int rampCells,
                                kivo::WorkProgress* progress = nullptr,
                                std::vector<int32_t> storage = {});
  // The ramp of those rows as a grid of their own: a band's ramp is built
  // on the grid's rows where they lie, without a copy of them.
  NarrowPassageOccupancyGridMap(CostRows rows, int dilationCells, int rampCells,
                                kivo::WorkProgress* progress = nullptr,
                                std::vector<int32_t> storage = {});
  virtual ~NarrowPassageOccupancyGridMap();
  NarrowPassageOccupancyGridMap(const NarrowPassageOccupancyGridMap&) = delete;
  NarrowPassageOccupancyGridMap& operator=(const NarrowPassageOccupancyGridMap&) = delete;

  int32_t dilationCells() const { return _dilationCells; }
  int32_t rampCells() const { return _rampCells; }
  const int32_t* values() const { return _values.data(); }
  int32_t cellCount() const { return _cellCount; }
  // Hands the values over without a copy; the map is left without cells.
  std::vector<int32_t> takeValues();

 private:
  void _build(const CostRows& grid, kivo::ProgressCounter* rows);
  bool _growObstacles(const CostRows& grid, kivo::ProgressCounter* rows);

  int32_t _dilationCells;
  int32_t _rampCells;
  std::vector<int32_t> _values;
  int32_t _cellCount = 0;
};

// A cell's ramp value depends only on the lethal cells within A + B + 1
// cells of it (narrowPassageRampReach): the ramp of a part of the grid
// built on that part and so many cells around it holds the whole grid's
// values there.
int64_t narrowPassageRampReach(int dilationCells, int rampCells);

// The values of the cells [x, x + width) x [y, y + height) of the ramp of
// the whole costmap, row after row, 0 outside the grid, built on the part
// of the grid in their reach: a view can show the ramp of the cells in
// sight on a site's map without the whole ramp.
std::vector<int32_t> narrowPassageRampWithin(const Costmap2D& costmap, int dilationCells,
                                             int rampCells, int x, int y, int width, int height);

}  // namespace quor

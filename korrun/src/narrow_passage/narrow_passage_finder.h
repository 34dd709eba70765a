#pragma once
// The narrow-passage finder: marks on a costmap the passages that a robot
// of a given width can still drive through but that leave it little room,
// corridors whose free width is a little more than twice a safety margin
// and whose middle lies within half the robot width of an obstacle.
//
// It first finds the ridge cells, the cells along the middle of such
// passages: a cell whose squared distance from the nearest lethal cell is
// at most (half width in cells)² and at which the ramp of
// NarrowPassageOccupancyGridMap (obstacles grown by the margin) forms a
// valley along its row or its column. It then grows the ridge cells into
// the passage region: every cell below cost 253 reached through cells below
// 253 within 1 + half width cells of a ridge cell.
//
// Widths and margins are metres; every comparison is on whole cells. The
// result has one entry per costmap cell, index y * sizeX + x. Nothing is
// kept between calls; the function runs on the caller's thread.

#include <cstdint>
#include <vector>

#include "costmap/cell_window.h"
#include "progress/work_progress.h"

namespace quor {

class CellBits;
class Costmap2D;

struct NarrowPassageParams {
  const Costmap2D* costmap = nullptr;
  float robotWidth = 0.0f;  // metres
  float margin = 0.0f;      // metres
};

struct NarrowPassageDetails {
  // The ramp value of every cell; left empty when not asked for (a caller
  // can read the ramp of a few cells with narrowPassageRampWithin).
  std::vector<int32_t> occupancyValues;
  // The ridge cells, before they were grown into the passage region; left
  // empty when not asked for.
  std::vector<bool> ridgeCells;
  bool wantsOccupancyValues = true;
  bool wantsRidgeCells = true;
};

// The cell counts the finder derives from its parameters.
struct NarrowPassageCells {
  int32_t dilationCells = 0;  // A = trunc(margin / resolution)
  int32_t rampCells = 0;      // B = trunc(robotWidth / 2 / resolution) - A
  int64_t halfWidthSquared = 0;
  int64_t regionRadius = 0;  // R = 1 + trunc(robotWidth / 2 / resolution)
};

// Fills result with the passage region and, when details is not null, the
// ramp and the ridge cells. False, result untouched, when the costmap is
// null, its resolution is not positive, robotWidth is not positive or
// result is null. A costmap without lethal cells gives an empty result.
// `progress`, when given, hears how far the search has come and may stop
// it: false then too, with result and details unfinished.
bool findNarrowPassages(const NarrowPassageParams& params, std::vector<bool>* result,
                        NarrowPassageDetails* details, kivo::WorkProgress* progress = nullptr);

// The same four conditions as a separate test.
bool canFindNarrowPassages(const NarrowPassageParams& params, const void* result);

NarrowPassageCells narrowPassageCells(const NarrowPassageParams& params);

// Replaces result by the ridge cells, given the cells near an obstacle
// (null when the costmap has no lethal cell) and the ramp values of every
// cell. Cells nearer than 3 to the grid border are never marked. False
// when `progress` asked to stop.
bool markNarrowPassageCells(const Costmap2D& costmap, const NarrowPassageCells& cells,
                            const CellBits* nearObstacles, const int32_t* rampValues,
                            std::vector<bool>* result, kivo::WorkProgress* progress = nullptr);

// The same marks, with the ramp built a band of `bandRows` rows at a time
// (0: about 16 MiB of values a band) on the part of the grid in reach of
// the band, so that the whole ramp is never held.
bool markNarrowPassageCellsInBands(const Costmap2D& costmap, const NarrowPassageCells& cells,
                                   const CellBits* nearObstacles, std::vector<bool>* result,
                                   kivo::WorkProgress* progress = nullptr, int32_t bandRows = 0);

// Grows the ridge cells in result into the passage region, in place. False
// when `progress` asked to stop.
bool refineNarrowPassages(const Costmap2D& costmap, const NarrowPassageCells& cells,
                          std::vector<bool>* result, kivo::WorkProgress* progress = nullptr);

// How far a cell's mark reaches, in cells along rows and columns: whether
// findNarrowPassages marks a cell depends only on the costs (and the grid's
// borders) within so many cells of it. Every step of the search is local:
// the ramp, and two wavefronts whose keys are squared distances up to a
// limit, in each of which a cell's state is settled by its neighbours'
// states at smaller keys, so by cells no farther than the number of keys
// there are. A reach too large to count says so with a value past any grid.
// The parameters must be usable (canFindNarrowPassages).
int64_t narrowPassageMarkReach(const NarrowPassageParams& params);

// The marks findNarrowPassages gives the cells of `window` (which must lie
// in the grid), window row after window row, found on the window and the
// cells within narrowPassageMarkReach of it: around a robot on a site's
// map, a small part of the whole search. False as findNarrowPassages is,
// and when the window is empty or leaves the grid.
bool findNarrowPassagesWithin(const NarrowPassageParams& params, const CellWindow& window,
                              std::vector<bool>* result, kivo::WorkProgress* progress = nullptr);

}  // namespace quor

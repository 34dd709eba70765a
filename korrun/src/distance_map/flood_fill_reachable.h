#pragma once
// floodFillReachable: the free region of a costmap that a robot can reach
// from a start cell through edge neighbours.
//
// A cell can be entered when it is not on the grid's border
// (0 < x < sizeX - 1, 0 < y < sizeY - 1) and its cost is below 253. The
// result has one byte per cell, index y * sizeX + x:
//   0  not met;
//   1  reachable;
//   2  a blocking cell met at the edge of the reachable region (an
//      obstacle, an unknown cell, a cell of cost 253 or a border cell);
//   3  a reachable cell next to a blocking one.
// A start cell that is itself blocking gives a single 2. The start cell
// must lie in the grid; callers check it (a start outside gives all zeros).
//
// The region is filled a row run at a time, so the work stack holds row
// runs rather than every neighbour of every cell; the result depends only
// on the region, not on the order it is filled in.

#include <cstdint>
#include <vector>

#include "geometry/point2.h"
#include "progress/work_progress.h"

namespace quor {

class Costmap2D;

// `progress`, when given, hears how far the fill has come (about every row's
// worth of cells) and may stop it: false then, with `out` unfinished.
bool floodFillReachable(kivo::Point2i start, const Costmap2D& costmap, std::vector<uint8_t>* out,
                        kivo::WorkProgress* progress = nullptr);

}  // namespace quor

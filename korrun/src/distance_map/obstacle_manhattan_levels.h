#pragma once
// nearestToObstacles: of a set of cells, those nearest to an obstacle (a
// cell of cost 253 or 254) in Manhattan cells, |dx| + |dy|, the distance
// ObstacleManhattanDistanceTable counts, without a table of the distances.
//
// The obstacles are grown a cell at a time (each step adds the four
// neighbours of what was reached, a word of 64 cells at a time) until the
// grown set meets the given cells: the step count is their distance. On a
// site's map, where waiting cells stand a few cells from a wall, that is a
// few passes over three bits a cell instead of the four bytes a cell of the
// table.

#include <cstdint>

#include "progress/work_progress.h"

namespace quor {

class Costmap2D;
class RowBits;

struct NearestToObstacles {
  enum class Outcome {
    kFound,    // `cells` holds the nearest of them, `distance` apart
    kNone,     // no cell was given
    kBeyond,   // all given cells lie farther than the largest distance
    kStopped,  // the progress asked to stop
  };
  Outcome outcome = Outcome::kNone;
  int32_t distance = 0;
};

// `cells` (the costmap's size) holds the cells to choose from; on kFound it
// is replaced by the nearest of them, and is left as it was otherwise. A
// costmap without obstacles puts every cell at distance 0, as the table
// does. Looks up to `maxDistance` steps.
NearestToObstacles nearestToObstacles(const Costmap2D& costmap, RowBits* cells, int32_t maxDistance,
                                      kivo::WorkProgress* progress = nullptr);

}  // namespace quor

#pragma once
// The seed walk of the obstacle distance map and the collision marker: the
// lethal cells of a costmap row by row, handed to a wavefront (see
// wavefront.h) in that order.
//
// A lethal cell whose four neighbours are lethal cells of the costmap offers
// nothing when it is processed as a seed (the neighbours before it are
// processed seeds, those after it seeds still to come), so runs of such
// cells go to emitEnclosed, which processes them without looking at their
// neighbours. On a whole-site grid that is mostly obstacle (a map image
// whose free grey reads as lethal) this is most of the grid.

#include <cstdint>
#include <cstring>

#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"

namespace quor {

namespace lethalseeds {

constexpr uint64_t kLethalWord = 0x0101010101010101ull * kLethalCost;

inline bool lethalWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof(word));
  return word == kLethalWord;
}

// Whether lethal cell x of the row has its other three neighbours, right,
// below and above, lethal (the left one is known to be).
inline bool enclosedCell(const uint8_t* row, const uint8_t* below, const uint8_t* above,
                         int64_t x) {
  return row[x + 1] == kLethalCost && below[x] == kLethalCost && above[x] == kLethalCost;
}

// How many cells from x on are lethal with four lethal neighbours; x is
// lethal, below and above are the neighbouring rows (null outside the
// grid). Cell `end` is always lethal: x is, and each step checks the cell
// after it.
inline int32_t enclosedRun(const uint8_t* row, const uint8_t* below, const uint8_t* above,
                           int32_t x, int32_t sizeX) {
  if (below == nullptr || above == nullptr || x == 0 || row[x - 1] != kLethalCost)
    return 0;
  int64_t end = x;
  // Eight cells at a time: their right neighbours (one further) and the
  // rows on both sides.
  while (end + 8 < sizeX && lethalWord(row + end + 1) && lethalWord(below + end) &&
         lethalWord(above + end))
    end += 8;
  while (end + 1 < sizeX && enclosedCell(row, below, above, end))
    ++end;
  return int32_t(end - x);
}

}  // namespace lethalseeds

// Walks rows [firstRow, endRow) of the costmap; each lethal cell (x, y)
// becomes the seed (x + shiftX, y + shiftY) of the wavefront's grid. The
// three functions are those the wavefront hands its seed walker.
template <class Emit, class EmitEnclosed, class RowPassed>
void walkLethalSeeds(const Costmap2D& costmap, int32_t firstRow, int32_t endRow, int32_t shiftX,
                     int32_t shiftY, Emit&& emit, EmitEnclosed&& emitEnclosed,
                     RowPassed&& rowPassed) {
  const int32_t sizeX = costmap.sizeX();
  const int32_t sizeY = costmap.sizeY();
  for (int32_t y = firstRow; y < endRow && rowPassed(); ++y) {
    const uint8_t* row = costmap.costs() + int64_t(y) * sizeX;
    const uint8_t* below = y > 0 ? row - sizeX : nullptr;
    const uint8_t* above = y + 1 < sizeY ? row + sizeX : nullptr;
    for (int32_t x = 0; x < sizeX;) {
      const void* next = std::memchr(row + x, kLethalCost, size_t(sizeX - x));
      if (next == nullptr)
        break;
      x = int32_t(static_cast<const uint8_t*>(next) - row);
      const int32_t run = lethalseeds::enclosedRun(row, below, above, x, sizeX);
      if (run > 0) {
        if (!emitEnclosed(x + shiftX, y + shiftY, run))
          return;
        x += run;
      } else {
        if (!emit(x + shiftX, y + shiftY))
          return;
        ++x;
      }
    }
  }
}

}  // namespace quor

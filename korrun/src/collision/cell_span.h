#pragma once
// CellSpan: one row span of grid cells, the cells (firstColumn ..
// firstColumn + length - 1, row). Span lists are vectors of spans sorted by
// row; the footprint rasterisers and the pre-placed footprint produce them,
// the collision detector and the obstacle distance map read them.

#include <cstdint>

namespace quor {

struct CellSpan {
  int32_t row = 0;
  int32_t firstColumn = 0;
  int32_t length = 0;
};

constexpr bool operator==(const CellSpan& a, const CellSpan& b) {
  return a.row == b.row && a.firstColumn == b.firstColumn && a.length == b.length;
}

}  // namespace quor

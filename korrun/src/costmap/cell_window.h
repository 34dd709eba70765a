#pragma once
// A window of grid cells in the cells of the grid it is applied to:
// columns x0 to x1 - 1 and rows y0 to y1 - 1 (the upper ends are exclusive).
// A window with x1 <= x0 or y1 <= y0 holds no cell.

#include <cstdint>

namespace quor {

struct CellWindow {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
};

}  // namespace quor

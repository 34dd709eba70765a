#pragma once
// A deterministic warehouse-like costmap for the benchmarks: outer walls,
// blocks of racks separated by aisles of 8 to 16 cells (some of them narrow
// passages for a 0.7 m robot), cross aisles, columns, scattered clutter,
// a band of inscribed cells along some racks and an unknown corner. 0.05 m
// per cell; the robot stands in the first cross aisle.

#include <cstdint>
#include <memory>
#include <random>

#include "costmap/costmap_2d.h"

namespace quor {
namespace bench {

inline void fillBox(Costmap2D* grid, int x0, int y0, int x1, int y1, uint8_t cost) {
  for (int y = std::max(y0, 0); y < std::min(y1, grid->sizeY()); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, grid->sizeX()); ++x)
      grid->setCost(x, y, cost);
}

inline std::shared_ptr<Costmap2D> makeWarehouseMap(int size) {
  auto grid = std::make_shared<Costmap2D>(size, size, 0.05f, 0.0f, 0.0f, 255);
  fillBox(grid.get(), 0, 0, size, size, 0);
  std::mt19937 random(1234);
  // Outer walls, 4 cells thick.
  fillBox(grid.get(), 0, 0, size, 4, 254);
  fillBox(grid.get(), 0, size - 4, size, size, 254);
  fillBox(grid.get(), 0, 0, 4, size, 254);
  fillBox(grid.get(), size - 4, 0, size, size, 254);
  // Rack blocks: vertical racks 20 cells deep and 300 long, aisles between
  // them of 8 to 16 cells; a cross aisle of 40 cells between blocks.
  for (int blockY = 60; blockY + 300 < size - 10; blockY += 340) {
    int x = 30;
    while (x + 20 < size - 10) {
      fillBox(grid.get(), x, blockY, x + 20, blockY + 300, 254);
      if (random() % 4 == 0)
        fillBox(grid.get(), x + 20, blockY, x + 22, blockY + 300, 253);
      x += 20 + 8 + int(random() % 9);
    }
  }
  // Columns on a 120-cell grid in the cross aisles.
  for (int y = 20; y < size - 20; y += 340)
    for (int x = 60; x < size - 20; x += 120)
      fillBox(grid.get(), x, y + 10, x + 6, y + 16, 254);
  // Clutter: small boxes anywhere.
  const int clutter = size * size / 4000;
  for (int i = 0; i < clutter; ++i) {
    const int x = int(random() % uint32_t(size));
    const int y = int(random() % uint32_t(size));
    fillBox(grid.get(), x, y, x + 1 + int(random() % 4), y + 1 + int(random() % 4), 254);
  }
  // An unknown corner.
  fillBox(grid.get(), size - size / 8, size - size / 8, size, size, 255);
  return grid;
}

// The robot's pose: the middle of the first cross aisle.
inline void robotPose(int size, float* x, float* y) {
  *x = float(size) * 0.05f * 0.5f + 0.013f;
  *y = 40.5f * 0.05f;
}

}  // namespace bench
}  // namespace quor

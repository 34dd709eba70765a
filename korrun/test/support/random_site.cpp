/*
 * Paints a pseudo-random costmap in layers, where later layers overwrite earlier ones: low costs,
 * border walls, rack rows, mixed boxes, then single lethal cells. Every draw comes from one seeded
 * generator, so adding, removing or moving a draw changes what follows it for the same seed.
 */
#include "support/random_site.h"

#include <algorithm>
#include <random>

namespace quor {
namespace test {

namespace {

// The upper bounds are exclusive and the box is clipped to the grid, so callers may pass boxes
// that overhang.
void fillBox(Costmap2D* grid, int x0, int y0, int x1, int y1, uint8_t cost) {
  for (int y = std::max(y0, 0); y < std::min(y1, grid->sizeY()); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, grid->sizeX()); ++x)
      grid->setCost(x, y, cost);
}

}  // namespace

Costmap2D randomSite(int sizeX, int sizeY, uint32_t seed, float resolution) {
  Costmap2D grid(sizeX, sizeY, resolution, 0.0f, 0.0f, 0);
  std::mt19937 random(seed);
  // An `n` below 1 counts as 1: the result is 0, but a draw is still used.
  const auto below = [&random](int n) { return int(random() % uint32_t(std::max(n, 1))); };
  for (int i = 0; i < sizeX * sizeY / 10; ++i)
    grid.setCost(below(sizeX), below(sizeY), uint8_t(1 + below(200)));
  // Walls 1 to 4 cells thick along half of the borders.
  if (below(2))
    fillBox(&grid, 0, 0, sizeX, 1 + below(4), 254);
  if (below(2))
    fillBox(&grid, 0, 0, 1 + below(4), sizeY, 254);
  if (below(2))
    fillBox(&grid, sizeX - 1 - below(4), 0, sizeX, sizeY, 254);
  // Rows of racks, standing or lying, with aisles of 3 to 22 cells.
  for (int block = 0; block < 4; ++block) {
    const bool standing = below(2);
    const int along = standing ? sizeX : sizeY;
    const int across = standing ? sizeY : sizeX;
    // When `across` is 40 or less, the block starts at 0.
    const int start = below(across - 40);
    const int length = 20 + below(across / 2);
    for (int at = below(20); at < along;) {
      const int depth = 2 + below(12);
      if (standing)
        fillBox(&grid, at, start, at + depth, start + length, 254);
      else
        fillBox(&grid, start, at, start + length, at + depth, 254);
      // The inscribed strip takes two cells of the aisle, which has at least 3. A rack at 10 with
      // depth 5 has its strip at 15 and 16, and the next rack starts at 18 or later.
      if (below(4) == 0) {
        if (standing)
          fillBox(&grid, at + depth, start, at + depth + 2, start + length, 253);
        else
          fillBox(&grid, start, at + depth, start + length, at + depth + 2, 253);
      }
      at += depth + 3 + below(20);
    }
  }
  // Boxes of every kind, and single lethal cells.
  for (int i = 0; i < sizeX * sizeY / 2000; ++i) {
    const int x = below(sizeX);
    const int y = below(sizeY);
    const uint8_t cost = below(5) == 0 ? 255 : below(4) == 0 ? 253 : 254;
    fillBox(&grid, x, y, x + 1 + below(10), y + 1 + below(10), cost);
  }
  for (int i = 0; i < sizeX * sizeY / 1500; ++i)
    grid.setCost(below(sizeX), below(sizeY), 254);
  return grid;
}

}  // namespace test
}  // namespace quor

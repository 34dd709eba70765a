/*
 * Checks the search for the cells nearest to obstacles, with the distance table as the reference.
 * Each round builds a random grid and a random set of cells, takes the smallest distance and the
 * cells at it from the table, then runs the search with one step too few and with just enough. The
 * search narrows the set it is given, so the short run works on a copy and the full run comes
 * last.
 */
#include "distance_map/obstacle_manhattan_levels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "costmap/costmap_2d.h"
#include "distance_map/obstacle_manhattan_distance_table.h"
#include "distance_map/row_bits.h"

namespace quor {
namespace {

using Outcome = NearestToObstacles::Outcome;

// Flattens row by row, the order in which the expected marks are built, so that whole sets compare
// at once.
std::vector<bool> bitsOf(const RowBits& bits) {
  std::vector<bool> out;
  for (int32_t y = 0; y < bits.sizeY(); ++y)
    for (int32_t x = 0; x < bits.sizeX(); ++x)
      out.push_back(bits.test(x, y));
  return out;
}

RowBits copyOf(const RowBits& bits) {
  RowBits copy(bits.sizeX(), bits.sizeY());
  for (int32_t y = 0; y < bits.sizeY(); ++y)
    for (int32_t x = 0; x < bits.sizeX(); ++x)
      if (bits.test(x, y))
        copy.set(x, y);
  return copy;
}

// The growth finds what the table tells: the smallest distance among the
// given cells and every cell at it, on widths around a word's edges, with
// few and many obstacles, few and many cells; beyond the steps allowed it
// says so and leaves the cells alone.
TEST(ObstacleManhattanLevels, NearestCellsAreThoseTheTableTells) {
  struct Case {
    int32_t sizeX, sizeY, obstacles, cells;
  };
  // The last case has no obstacles: the table is then 0 everywhere, so the search must report
  // distance 0 and keep every given cell.
  const Case cases[] = {{1, 40, 2, 3},     {63, 20, 3, 5}, {64, 17, 1, 40},    {65, 30, 6, 2},
                        {130, 25, 4, 300}, {200, 3, 1, 1}, {129, 129, 30, 60}, {70, 70, 0, 9}};
  unsigned seed = 1;
  for (const Case& c : cases) {
    for (int round = 0; round < 4; ++round, ++seed) {
      SCOPED_TRACE(testing::Message() << c.sizeX << " x " << c.sizeY << ", seed " << seed);
      std::mt19937 random(seed);
      Costmap2D grid(c.sizeX, c.sizeY, 0.05f, 0.0f, 0.0f, 0);
      for (int i = 0; i < c.obstacles; ++i)
        grid.setCost(int(random() % unsigned(c.sizeX)), int(random() % unsigned(c.sizeY)),
                     i % 2 ? 253 : 254);
      // This may erase an obstacle drawn at the corner; the table is built afterwards, so it and
      // the search still see the same grid.
      grid.setCost(0, 0, 255);  // unknown: no obstacle
      RowBits cells(c.sizeX, c.sizeY);
      for (int i = 0; i < c.cells; ++i)
        cells.set(int(random() % unsigned(c.sizeX)), int(random() % unsigned(c.sizeY)));

      const ObstacleManhattanDistanceTable table(grid);
      int32_t nearest = INT32_MAX;
      for (int32_t y = 0; y < c.sizeY; ++y)
        for (int32_t x = 0; x < c.sizeX; ++x)
          if (cells.test(x, y))
            nearest = std::min(nearest, table.distances()[y * c.sizeX + x]);
      std::vector<bool> expected;
      for (int32_t y = 0; y < c.sizeY; ++y)
        for (int32_t x = 0; x < c.sizeX; ++x)
          expected.push_back(cells.test(x, y) && table.distances()[y * c.sizeX + x] == nearest);

      // Allowed just enough steps, and one fewer.
      if (nearest > 0) {
        // A nearest distance of 4 allows 3 steps here, which must end as beyond; at distance 0 the
        // limit would be negative, hence the guard.
        RowBits few = copyOf(cells);
        const NearestToObstacles beyond = nearestToObstacles(grid, &few, nearest - 1);
        EXPECT_EQ(beyond.outcome, Outcome::kBeyond);
        EXPECT_EQ(bitsOf(few), bitsOf(cells));
      }
      const NearestToObstacles found = nearestToObstacles(grid, &cells, nearest);
      ASSERT_EQ(found.outcome, Outcome::kFound);
      EXPECT_EQ(found.distance, nearest);
      EXPECT_EQ(bitsOf(cells), expected);
    }
  }
}

TEST(ObstacleManhattanLevels, NoCellsGivenFindsNone) {
  Costmap2D grid(10, 10, 0.05f, 0.0f, 0.0f, 0);
  grid.setCost(3, 3, 254);
  RowBits none(10, 10);
  EXPECT_EQ(nearestToObstacles(grid, &none, 50).outcome, Outcome::kNone);
  // One column narrower than the grid: although a cell is set, the size mismatch also answers
  // none.
  RowBits wrongSize(9, 10);
  wrongSize.set(1, 1);
  EXPECT_EQ(nearestToObstacles(grid, &wrongSize, 50).outcome, Outcome::kNone);
}

}  // namespace
}  // namespace quor

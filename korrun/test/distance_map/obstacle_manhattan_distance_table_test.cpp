/*
 * Compares the Manhattan distance table with a brute-force search over random obstacles, and pins
 * its answer for a grid that has none. Costs 253 and 254 count as obstacles, 255 does not, and the
 * distances are read row by row.
 */
#include "distance_map/obstacle_manhattan_distance_table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "costmap/costmap_2d.h"
#include "support/grid_rows.h"

namespace quor {
namespace {

TEST(ObstacleManhattanDistanceTable, DistanceToNearestInscribedOrLethalCell) {
  std::mt19937 random(11);
  Costmap2D grid(45, 30, 0.05f, 0.0f, 0.0f, 0);
  std::vector<kivo::Point2i> obstacles;
  for (int i = 0; i < 30; ++i) {
    const kivo::Point2i c{int(random() % 45), int(random() % 30)};
    const uint8_t cost = (i % 3 == 0) ? 253 : 254;
    grid.setCost(c.x, c.y, cost);
    obstacles.push_back(c);
  }
  // The check for cost 0 keeps an obstacle on this diagonal from being overwritten, which would
  // leave it in the list but not in the grid.
  for (int i = 0; i < 30; ++i)  // unknown cells are no obstacles
    if (grid.getCost(i, 29 - i % 30) == 0)
      grid.setCost(i, 29 - i % 30, 255);
  const ObstacleManhattanDistanceTable table(grid);
  ASSERT_EQ(table.cellCount(), 45 * 30);
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 45; ++x) {
      int nearest = INT32_MAX;
      for (const kivo::Point2i& c : obstacles)
        nearest = std::min(nearest, std::abs(x - c.x) + std::abs(y - c.y));
      EXPECT_EQ(table.distances()[y * 45 + x], nearest) << x << "," << y;
    }
  }
}

TEST(ObstacleManhattanDistanceTable, AllZeroWithoutObstacles) {
  // Unknown cells alone give distance 0 everywhere, not some huge value.
  const Costmap2D grid = test::gridFromRows({
      "??..",
      "?...",
      "....",
  });
  const ObstacleManhattanDistanceTable table(grid);
  ASSERT_EQ(table.cellCount(), 12);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(table.distances()[i], 0);
}

}  // namespace
}  // namespace quor

#include "distance_map/obstacle_distance_map.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "costmap/costmap_2d.h"
#include "support/grid_rows.h"

namespace quor {
namespace {

TEST(ObstacleDistanceMap, SquaredDistancesUpToTheLimit) {
  Costmap2D grid(50, 50, 0.05f, 0.0f, 0.0f, 0);
  grid.setCost(10, 10, 254);
  const ObstacleDistanceMap map(grid, 1.0f);
  ASSERT_TRUE(map.hasObstacles());
  EXPECT_EQ(ObstacleDistanceMap::squaredCellLimit(1.0f, 0.05f), 400);
  EXPECT_EQ(ObstacleDistanceMap::squaredCellLimit(0.35f, 0.05f), 48);
  EXPECT_EQ(ObstacleDistanceMap::squaredCellLimit(FLT_MAX, 0.05f), 65535);
  EXPECT_EQ(ObstacleDistanceMap::squaredCellLimit(100.0f, 0.05f), 65535);

  uint16_t value = 0;
  ASSERT_TRUE(map.getValue(10, 10, &value));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(map.getValue(13, 14, &value));
  EXPECT_EQ(value, 25);
  ASSERT_TRUE(map.getValue(30, 10, &value));
  EXPECT_EQ(value, 400);
  ASSERT_TRUE(map.getValue(30, 11, &value));
  EXPECT_EQ(value, 65535);
  EXPECT_FALSE(map.getValue(50, 0, &value));
  EXPECT_FALSE(map.getValue(0, -1, &value));

  const kivo::Point2i beyond[] = {{30, 11}};
  EXPECT_FLOAT_EQ(map.minDistanceOverCells(beyond, 1), 1.0f);
  const kivo::Point2i mixed[] = {{99, 99}, {13, 14}, {30, 10}};
  EXPECT_FLOAT_EQ(map.minDistanceOverCells(mixed, 3), 5.0f * 0.05f);
  const kivo::Point2i outside[] = {{-1, 3}, {50, 50}};
  EXPECT_FLOAT_EQ(map.minDistanceOverCells(outside, 2), 1.0f);
  EXPECT_EQ(map.minDistanceOverCells(mixed, 0), FLT_MAX);
  EXPECT_FLOAT_EQ(map.minDistanceOverCells(mixed, -1), 1.0f);
}

TEST(ObstacleDistanceMap, LethalCellEndsTheSearchAtOnce) {
  Costmap2D grid(20, 20, 0.05f, 0.0f, 0.0f, 0);
  grid.setCost(5, 5, 254);
  const ObstacleDistanceMap map(grid, 1.0f);
  // The second cell lies outside the grid and the third is far; neither is
  // looked at once the lethal cell is met.
  const kivo::Point2i cells[] = {{5, 5}, {-100, 0}, {19, 19}};
  EXPECT_EQ(map.minDistanceOverCells(cells, 3), 0.0f);
}

TEST(ObstacleDistanceMap, SpansAreClippedAndEmptyListsDiffer) {
  Costmap2D grid(20, 20, 0.05f, 0.0f, 0.0f, 0);
  grid.setCost(0, 0, 254);
  const ObstacleDistanceMap map(grid, 1.0f);
  const CellSpan spans[] = {{-1, 0, 20}, {3, -5, 9}, {25, 0, 3}};
  // Row 3, columns 0..3: the nearest is (0, 3), 3 cells away.
  EXPECT_FLOAT_EQ(map.minDistanceOverSpans(spans, 3), 3.0f * 0.05f);
  EXPECT_FLOAT_EQ(map.minDistanceOverSpans(spans, 0), 1.0f);
  EXPECT_EQ(map.minDistanceOverCells(nullptr, 0), FLT_MAX);
}

TEST(ObstacleDistanceMap, WithoutLethalCellsHasNoValues) {
  const Costmap2D grid = test::gridFromRows({
      "..i",
      ".?.",
  });
  const ObstacleDistanceMap map(grid, 1.0f);
  EXPECT_FALSE(map.hasObstacles());
  EXPECT_TRUE(map.values().empty());
  uint16_t value = 0;
  ASSERT_TRUE(map.getValue(1, 1, &value));
  EXPECT_EQ(value, 65535);
  EXPECT_FALSE(map.getValue(3, 0, &value));
  const kivo::Point2i cells[] = {{0, 0}};
  EXPECT_EQ(map.minDistanceOverCells(cells, 1), FLT_MAX);
  const CellSpan spans[] = {{0, 0, 2}};
  EXPECT_EQ(map.minDistanceOverSpans(spans, 1), FLT_MAX);
}

// The values are exact squared distances to the nearest lethal cell almost
// everywhere; the four-neighbour propagation may overshoot it only by a
// little, and never undershoots.
TEST(ObstacleDistanceMap, ValuesFollowTheNearestObstacle) {
  std::mt19937 random(7);
  Costmap2D grid(60, 40, 0.05f, 0.0f, 0.0f, 0);
  std::vector<kivo::Point2i> lethal;
  for (int i = 0; i < 25; ++i) {
    const kivo::Point2i c{int(random() % 60), int(random() % 40)};
    grid.setCost(c.x, c.y, 254);
    lethal.push_back(c);
  }
  const ObstacleDistanceMap map(grid, 0.5f);  // 100 squared cells
  int exact = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      int64_t nearest = INT64_MAX;
      for (const kivo::Point2i& c : lethal)
        nearest = std::min<int64_t>(nearest, int64_t(x - c.x) * (x - c.x) + (y - c.y) * (y - c.y));
      uint16_t value = 0;
      ASSERT_TRUE(map.getValue(x, y, &value));
      if (nearest > 100) {
        EXPECT_EQ(value, 65535) << x << "," << y;
        continue;
      }
      EXPECT_GE(value, nearest) << x << "," << y;
      if (value != 65535)
        EXPECT_LE(std::sqrt(double(value)), std::sqrt(double(nearest)) + 1.5) << x << "," << y;
      exact += value == nearest;
    }
  }
  EXPECT_GT(exact, 60 * 40 * 9 / 10);
}

}  // namespace
}  // namespace quor

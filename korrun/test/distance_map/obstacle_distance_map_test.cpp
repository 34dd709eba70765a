/*
 * Checks ObstacleDistanceMap, which gives each cell its squared distance in cells to a lethal
 * cell, up to a limit, and 65535 beyond it. Small grids fix the limits, the lookups and the
 * minimum over lists of cells or spans. Random grids compare the values with a brute-force nearest
 * distance and, number for number, with plainWavefront, a simple version of the same propagation.
 * The last test holds obstacleNearCells, which yields only a bit per cell, against the map's own
 * values.
 */
#include "distance_map/obstacle_distance_map.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "costmap/costmap_2d.h"
#include "distance_map/cell_bits.h"
#include "support/grid_rows.h"

namespace quor {
namespace {

TEST(ObstacleDistanceMap, SquaredDistancesUpToTheLimit) {
  Costmap2D grid(50, 50, 0.05f, 0.0f, 0.0f, 0);
  grid.setCost(10, 10, 254);
  const ObstacleDistanceMap map(grid, 1.0f);
  ASSERT_TRUE(map.hasObstacles());
  EXPECT_EQ(ObstacleDistanceMap::squaredCellLimit(1.0f, 0.05f), 400);
  // The limit for 0.35 m is 48, not 49, so a cell exactly 7 cells from the obstacle already counts
  // as beyond it.
  EXPECT_EQ(ObstacleDistanceMap::squaredCellLimit(0.35f, 0.05f), 48);
  // Limits are capped at 65535, the largest uint16_t; 100 m would be 2000 cells, or 4000000
  // squared.
  EXPECT_EQ(ObstacleDistanceMap::squaredCellLimit(FLT_MAX, 0.05f), 65535);
  EXPECT_EQ(ObstacleDistanceMap::squaredCellLimit(100.0f, 0.05f), 65535);

  uint16_t value = 0;
  ASSERT_TRUE(map.getValue(10, 10, &value));
  EXPECT_EQ(value, 0);
  ASSERT_TRUE(map.getValue(13, 14, &value));
  EXPECT_EQ(value, 25);
  ASSERT_TRUE(map.getValue(30, 10, &value));
  EXPECT_EQ(value, 400);
  // 20 columns and 1 row away make 401, just over the limit of 400.
  ASSERT_TRUE(map.getValue(30, 11, &value));
  EXPECT_EQ(value, 65535);
  EXPECT_FALSE(map.getValue(50, 0, &value));
  EXPECT_FALSE(map.getValue(0, -1, &value));

  // Cells beyond the limit count as the maximum distance, here 1 m, not as FLT_MAX.
  const kivo::Point2i beyond[] = {{30, 11}};
  EXPECT_FLOAT_EQ(map.minDistanceOverCells(beyond, 1), 1.0f);
  // The cell outside the grid is skipped; of the other two, 25 squared cells beat 400, which gives
  // 5 cells or 0.25 m.
  const kivo::Point2i mixed[] = {{99, 99}, {13, 14}, {30, 10}};
  EXPECT_FLOAT_EQ(map.minDistanceOverCells(mixed, 3), 5.0f * 0.05f);
  const kivo::Point2i outside[] = {{-1, 3}, {50, 50}};
  EXPECT_FLOAT_EQ(map.minDistanceOverCells(outside, 2), 1.0f);
  // A count of zero gives FLT_MAX, while a negative count gives the maximum distance.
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
  // Rows -1 and 25 lie outside the grid. The middle span starts at column -5 and its nine cells
  // end at column 3, so four remain after clipping.
  const CellSpan spans[] = {{-1, 0, 20}, {3, -5, 9}, {25, 0, 3}};
  // Row 3, columns 0..3: the nearest is (0, 3), 3 cells away.
  EXPECT_FLOAT_EQ(map.minDistanceOverSpans(spans, 3), 3.0f * 0.05f);
  // No spans give the maximum distance, unlike an empty list of cells.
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
  // The value array is empty here, yet lookups still tell inside from outside and report 65535 for
  // a cell of the grid.
  ASSERT_TRUE(map.getValue(1, 1, &value));
  EXPECT_EQ(value, 65535);
  EXPECT_FALSE(map.getValue(3, 0, &value));
  const kivo::Point2i cells[] = {{0, 0}};
  // Without obstacles the result is FLT_MAX, not the 1 m maximum, so callers can tell this case
  // from obstacles that are merely far.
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
  // May hold a cell twice, which does not change the minimum taken over it below.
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
      // As values never undershoot, a cell whose nearest obstacle is beyond the limit must hold
      // 65535.
      if (nearest > 100) {
        EXPECT_EQ(value, 65535) << x << "," << y;
        continue;
      }
      EXPECT_GE(value, nearest) << x << "," << y;
      // An overshoot can carry a cell that is just within the limit past it, so 65535 is accepted
      // here; it then does not count as exact.
      if (value != 65535) {
        EXPECT_LE(std::sqrt(double(value)), std::sqrt(double(nearest)) + 1.5) << x << "," << y;
      }
      exact += value == nearest;
    }
  }
  // Cells beyond the limit were skipped and do not count, so more than 2160 of the 2400 cells must
  // be both within it and exact.
  EXPECT_GT(exact, 60 * 40 * 9 / 10);
}

// The wavefront written out plainly: every seed and every offer queued,
// each key's entries kept, the map walked from its smallest key while it
// grows. The map must give exactly these numbers.
std::vector<uint16_t> plainWavefront(const Costmap2D& grid, uint32_t limit) {
  struct Entry {
    int x, y, sx, sy;
  };
  const int w = grid.sizeX();
  const int h = grid.sizeY();
  std::vector<uint16_t> values(size_t(w * h), 0);
  std::vector<bool> processed(size_t(w * h), false);
  // An ordered map keeps its iterators valid on insertion, so larger keys added during the walk
  // are still reached. Within a key, entries are taken in the order they were queued, which
  // decides ties between sources.
  std::map<uint32_t, std::vector<Entry>> queue;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (grid.getCost(x, y) == 254)
        queue[0].push_back({x, y, x, y});
  for (auto bin = queue.begin(); bin != queue.end(); ++bin) {
    for (size_t i = 0; i < bin->second.size(); ++i) {
      // Copied, not referenced: once keys are capped at 65535 a push may go into this same bin and
      // move its entries.
      const Entry e = bin->second[i];
      const size_t index = size_t(e.y * w + e.x);
      // A cell can be queued from several neighbours; the first entry taken settles its value and
      // the rest are dropped.
      if (processed[index])
        continue;
      processed[index] = true;
      values[index] = uint16_t(bin->first);
      // The order left, down, right, up is part of the result: it sets the queue order, hence
      // which of two equally near sources a cell passes on to its neighbours.
      const int next[4][2] = {{e.x - 1, e.y}, {e.x, e.y - 1}, {e.x + 1, e.y}, {e.x, e.y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h || processed[size_t(n[1] * w + n[0])])
          continue;
        const int64_t dx = n[0] - e.sx;
        const int64_t dy = n[1] - e.sy;
        const uint32_t key = uint32_t(std::min<int64_t>(dx * dx + dy * dy, 65535));
        if (key <= limit)
          queue[key].push_back({n[0], n[1], e.sx, e.sy});
      }
    }
  }
  for (size_t i = 0; i < values.size(); ++i)
    if (!processed[i])
      values[i] = 65535;
  return values;
}

TEST(ObstacleDistanceMap, SameNumbersAsThePlainWavefront) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    Costmap2D grid(70, 50, 0.05f, 0.0f, 0.0f, 0);
    // Draws 40, 80 or 120 lethal cells, so there is always an obstacle; without one the map's
    // values would be empty while plainWavefront fills its array with 65535.
    for (int i = 0; i < 40 * int(seed); ++i)
      grid.setCost(int(random() % 70), int(random() % 50), 254);
    for (float maxDistance : {0.35f, 1.0f, FLT_MAX}) {
      SCOPED_TRACE(maxDistance);
      const ObstacleDistanceMap map(grid, maxDistance);
      EXPECT_EQ(map.values(),
                plainWavefront(grid, ObstacleDistanceMap::squaredCellLimit(maxDistance, 0.05f)));
    }
  }
}

// The near cells are the map's values within the squared count, whether the
// wave keeps a byte a cell (a limit of fewer than 255 squared distances:
// 0.35 m, 0.78 m and 1 m at 0.05 m) or two (3 m and beyond); counts that
// are no sum of two squares and beyond the limit too. None without lethal
// cells.
TEST(ObstacleDistanceMap, NearCellsAreTheMapsValuesWithinTheCount) {
  for (unsigned seed : {4u, 5u}) {
    std::mt19937 random(seed);
    Costmap2D grid(90, 60, 0.05f, 0.0f, 0.0f, 0);
    for (int i = 0; i < 25 * int(seed); ++i)
      grid.setCost(int(random() % 90), int(random() % 60), i % 4 ? 254 : 253);
    for (const float maxDistance : {0.35f, 0.78f, 1.0f, 3.0f, FLT_MAX}) {
      const ObstacleDistanceMap map(grid, maxDistance);
      const int64_t limit = ObstacleDistanceMap::squaredCellLimit(maxDistance, 0.05f);
      for (const int64_t squaredCells : {int64_t(0), limit / 2, limit - 1, limit, limit + 3}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", maximum " << maxDistance
                                        << ", within " << squaredCells);
        CellBits near;
        ASSERT_TRUE(obstacleNearCells(grid, maxDistance, squaredCells, &near));
        ASSERT_EQ(near.count(), int64_t(map.values().size()));
        int64_t mismatches = 0;
        int64_t nearCount = 0;
        for (size_t i = 0; i < map.values().size(); ++i) {
          // Compared as 64-bit numbers, since limit + 3 reaches 65538 for FLT_MAX, more than a
          // uint16_t holds.
          mismatches += near.test(int64_t(i)) != (int64_t(map.values()[i]) <= squaredCells);
          nearCount += near.test(int64_t(i));
        }
        EXPECT_EQ(mismatches, 0);
        // Lethal cells have the value 0, so even a count of 0 must mark some cells.
        EXPECT_GT(nearCount, 0);
      }
    }
  }
  // Cost 253 is no obstacle, so the call returns false and the bits stay without cells.
  const Costmap2D free(20, 10, 0.05f, 0.0f, 0.0f, 253);
  CellBits near;
  EXPECT_FALSE(obstacleNearCells(free, 0.35f, 49, &near));
  EXPECT_EQ(near.count(), 0);
}

}  // namespace
}  // namespace quor

/*
 * Checks floodFillReachable, which spreads from a start cell to its four neighbours and writes one
 * byte per cell: 0 not touched, 1 in the region, 2 a blocking or border cell the region ran into,
 * 3 a region cell beside a 2. Hand-drawn grids pin these values down, a scattered grid compares
 * them with a search written out here, and a larger hall covers progress reports and stopping.
 * Several tests hand the same output vector to one fill after another, so a fill has to replace
 * what the last one left.
 */
#include "distance_map/flood_fill_reachable.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "support/grid_rows.h"
#include "support/recorded_progress.h"

namespace quor {
namespace {

// The fill values as rows of digits, top row first.
std::vector<std::string> fillRows(const std::vector<uint8_t>& fill, int w, int h) {
  std::vector<std::string> rows;
  // Row y = 0 is the bottom of the picture, so the rows are collected from h - 1 down.
  for (int y = h - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < w; ++x)
      row += char('0' + fill[size_t(y * w + x)]);
    rows.push_back(row);
  }
  return rows;
}

TEST(FloodFillReachable, RegionEdgesAndBlockingCells) {
  // The walled pocket at (2, 4) is free but cannot be reached.
  const Costmap2D grid = test::gridFromRows({
      ".........",
      ".###.....",
      ".#.#.....",
      ".###.....",
      ".........",
      ".........",
      ".........",
  });
  std::vector<uint8_t> fill;
  floodFillReachable({5, 2}, grid, &fill);
  // The corners stay 0 because no region cell is their four-neighbour. Cell (0, 3) stays 0 as
  // well: its neighbours (1, 3) and (0, 2) are marked 2, and a 2 does not spread.
  EXPECT_EQ(fillRows(fill, 9, 7), (std::vector<std::string>{
                                      "000022220",
                                      "000233332",
                                      "000231132",
                                      "022231132",
                                      "233311132",
                                      "233333332",
                                      "022222220",
                                  }));
}

TEST(FloodFillReachable, StartNextToTheBorderAndBlockedStart) {
  const Costmap2D grid(6, 5, 0.05f, 0.0f, 0.0f, 0);
  std::vector<uint8_t> fill;
  floodFillReachable({1, 2}, grid, &fill);
  EXPECT_EQ(fill[size_t(2 * 6 + 0)], 2);  // the border cell
  EXPECT_EQ(fill[size_t(2 * 6 + 1)], 3);  // the start
  EXPECT_EQ(fill[size_t(2 * 6 + 2)], 1);

  // A start on the border is marked 2 itself and nothing spreads from it; the zeros elsewhere also
  // show that the region of the fill before is gone.
  floodFillReachable({0, 2}, grid, &fill);
  EXPECT_EQ(fillRows(fill, 6, 5), (std::vector<std::string>{
                                      "000000",
                                      "000000",
                                      "200000",
                                      "000000",
                                      "000000",
                                  }));
  floodFillReachable({9, 9}, grid, &fill);
  EXPECT_EQ(fill, std::vector<uint8_t>(30, 0));
}

// The same region as a plain breadth-first search over the definition.
TEST(FloodFillReachable, MatchesSearchOnScatteredObstacles) {
  std::mt19937 random(3);
  const int w = 40;
  const int h = 30;
  Costmap2D grid(w, h, 0.05f, 0.0f, 0.0f, 0);
  const uint8_t blocking[] = {253, 254, 255};
  for (int i = 0; i < 330; ++i)
    grid.setCost(int(random() % w), int(random() % h), blocking[random() % 3]);
  for (int i = 0; i < 100; ++i)
    grid.setCost(int(random() % w), int(random() % h), uint8_t(random() % 253));
  // The scattering may have blocked the start, which the search below marks 1 without asking
  // enterable.
  grid.setCost(20, 15, 0);

  std::vector<uint8_t> expected(size_t(w * h), 0);
  auto enterable = [&](int x, int y) {
    return x > 0 && y > 0 && x < w - 1 && y < h - 1 && grid.getCost(x, y) < 253;
  };
  std::deque<kivo::Point2i> queue = {{20, 15}};
  expected[size_t(15 * w + 20)] = 1;
  while (!queue.empty()) {
    const kivo::Point2i c = queue.front();
    queue.pop_front();
    const kivo::Point2i next[] = {{c.x, c.y + 1}, {c.x, c.y - 1}, {c.x + 1, c.y}, {c.x - 1, c.y}};
    for (const kivo::Point2i& n : next) {
      // Needs no bounds check: only cells strictly inside the border are queued, so their four
      // neighbours lie in the grid.
      uint8_t& value = expected[size_t(n.y * w + n.x)];
      if (value)
        continue;
      value = enterable(n.x, n.y) ? 1 : 2;
      if (value == 1)
        queue.push_back(n);
    }
  }
  // Runs after the search, when the 2s are final. It looks only for 2s beside a cell, so the 3s it
  // writes do not affect later cells.
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x)
      if (expected[size_t(y * w + x)] == 1 &&
          (expected[size_t(y * w + x - 1)] == 2 || expected[size_t(y * w + x + 1)] == 2 ||
           expected[size_t((y - 1) * w + x)] == 2 || expected[size_t((y + 1) * w + x)] == 2))
        expected[size_t(y * w + x)] = 3;

  std::vector<uint8_t> fill;
  floodFillReachable({20, 15}, grid, &fill);
  EXPECT_EQ(fillRows(fill, w, h), fillRows(expected, w, h));
}

// A hall of 600 x 600 cells with pillars: watching the fill changes
// nothing, its reports never fall, and a stop at any report ends it there.
TEST(FloodFillReachable, ReportsRiseToTheEndAndAnyOfThemCanStopTheFill) {
  Costmap2D grid(600, 600, 0.05f, 0.0f, 0.0f, 0);
  for (int y = 20; y < 600; y += 40)
    for (int x = 20; x < 600; x += 40)
      grid.setCost(x, y, 254);
  std::vector<uint8_t> unwatched;
  ASSERT_TRUE(floodFillReachable({310, 310}, grid, &unwatched));

  test::RecordedProgress watch;
  std::vector<uint8_t> fill;
  ASSERT_TRUE(floodFillReachable({310, 310}, grid, &fill, &watch));
  EXPECT_EQ(fill, unwatched);
  EXPECT_TRUE(watch.neverFalls());
  ASSERT_GE(watch.reports.size(), 4u) << "reports in each of its passes";

  // Stops at the first report, then the second, up to the last. Exactly `stop` reports means that
  // the fill asks no more once it has been told to stop.
  for (size_t stop = 1; stop <= watch.reports.size(); ++stop) {
    SCOPED_TRACE(stop);
    test::RecordedProgress stopping(stop);
    EXPECT_FALSE(floodFillReachable({310, 310}, grid, &fill, &stopping));
    EXPECT_EQ(stopping.reports.size(), stop);
  }
}

}  // namespace
}  // namespace quor

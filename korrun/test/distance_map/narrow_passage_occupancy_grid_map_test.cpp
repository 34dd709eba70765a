#include "distance_map/narrow_passage_occupancy_grid_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "costmap/costmap_2d.h"

namespace quor {
namespace {

TEST(NarrowPassageOccupancyGridMap, RampAroundOneGrownObstacle) {
  Costmap2D grid(30, 30, 0.05f, 0.0f, 0.0f, 0);
  grid.setCost(10, 10, 254);
  const NarrowPassageOccupancyGridMap ramp(grid, 4, 3);
  auto at = [&](int x, int y) { return ramp.values()[y * 30 + x]; };
  for (int y = 6; y <= 14; ++y)
    for (int x = 6; x <= 14; ++x)
      EXPECT_EQ(at(x, y), 4) << x << "," << y;
  EXPECT_EQ(at(15, 10), 3);
  EXPECT_EQ(at(16, 10), 2);
  EXPECT_EQ(at(17, 10), 1);
  EXPECT_EQ(at(18, 10), 0);
  EXPECT_EQ(at(15, 15), 2);
  EXPECT_EQ(at(5, 5), 2);
  EXPECT_EQ(at(10, 3), 1);
  EXPECT_EQ(at(0, 0), 0);
}

// Values left over from a ramp before are never read back: a grid without a
// lethal cell, or with parameters that make no ramp, is all zeros.
TEST(NarrowPassageOccupancyGridMap, LeftOverValuesAreNeverRead) {
  Costmap2D free(20, 15, 0.05f, 0.0f, 0.0f, 253);
  Costmap2D walled(20, 15, 0.05f, 0.0f, 0.0f, 0);
  walled.setCost(5, 5, 254);
  struct Case {
    const Costmap2D* grid;
    int dilation;
    int ramp;
  };
  for (const Case& c : {Case{&free, 2, 3}, Case{&walled, -1, 3}, Case{&walled, 2, -1}}) {
    const NarrowPassageOccupancyGridMap reused(*c.grid, c.dilation, c.ramp, nullptr,
                                               std::vector<int32_t>(400, 77));
    ASSERT_EQ(reused.cellCount(), 300);
    EXPECT_EQ(std::count(reused.values(), reused.values() + 300, 0), 300)
        << c.dilation << " " << c.ramp;
  }
}

// Brute force of the definition: B + 1 within the square of half-size A of
// a lethal cell, B + 1 - n at Manhattan distance n from the grown cells.
TEST(NarrowPassageOccupancyGridMap, MatchesTheDefinitionOnScatteredObstacles) {
  std::mt19937 random(5);
  const int w = 50;
  const int h = 35;
  Costmap2D grid(w, h, 0.05f, 0.0f, 0.0f, 0);
  for (int i = 0; i < 12; ++i)
    grid.setCost(int(random() % w), int(random() % h), 254);
  grid.setCost(0, 34, 254);  // grown squares are clipped at the border
  grid.setCost(20, 20, 253);
  const int a = 2;
  const int b = 5;
  const NarrowPassageOccupancyGridMap ramp(grid, a, b);
  // Built in the memory of values left over, larger and smaller than the
  // grid: the same ramp, in that memory when it is large enough.
  for (const size_t leftOver : {size_t(w * h + 100), size_t(w * h), size_t(10)}) {
    std::vector<int32_t> storage(leftOver, 77);
    const int32_t* memory = storage.data();
    const NarrowPassageOccupancyGridMap reused(grid, a, b, nullptr, std::move(storage));
    ASSERT_EQ(reused.cellCount(), w * h);
    EXPECT_EQ(reused.values() == memory, leftOver >= size_t(w * h)) << leftOver;
    EXPECT_TRUE(std::equal(ramp.values(), ramp.values() + w * h, reused.values())) << leftOver;
  }
  std::vector<bool> grown(size_t(w * h), false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (grid.getCost(x, y) == 254)
        for (int gy = std::max(y - a, 0); gy <= std::min(y + a, h - 1); ++gy)
          for (int gx = std::max(x - a, 0); gx <= std::min(x + a, w - 1); ++gx)
            grown[size_t(gy * w + gx)] = true;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int n = INT32_MAX;
      for (int i = 0; i < w * h; ++i)
        if (grown[size_t(i)])
          n = std::min(n, std::abs(x - i % w) + std::abs(y - i / w));
      EXPECT_EQ(ramp.values()[y * w + x], n <= b ? b + 1 - n : 0) << x << "," << y;
    }
  }
}

TEST(NarrowPassageOccupancyGridMap, NothingForNegativeRampOrNoObstacles) {
  Costmap2D grid(10, 10, 0.05f, 0.0f, 0.0f, 0);
  {
    const NarrowPassageOccupancyGridMap ramp(grid, 1, 2);
    EXPECT_EQ(std::count(ramp.values(), ramp.values() + 100, 0), 100);
  }
  grid.setCost(5, 5, 254);
  const NarrowPassageOccupancyGridMap negative(grid, 1, -1);
  EXPECT_EQ(negative.cellCount(), 100);
  EXPECT_EQ(std::count(negative.values(), negative.values() + 100, 0), 100);
  const NarrowPassageOccupancyGridMap flat(grid, 0, 0);
  EXPECT_EQ(flat.values()[55], 1);
  EXPECT_EQ(std::count(flat.values(), flat.values() + 100, 0), 99);
}

// The ramp of a few cells, built on the part of the grid in their reach,
// holds what the whole grid's ramp holds there, wherever they lie: inside,
// along the edges, partly or wholly outside the grid (0 there).
TEST(NarrowPassageOccupancyGridMap, TheRampWithinAWindowIsTheWholeRampThere) {
  std::mt19937 random(79);
  const int w = 60;
  const int h = 45;
  Costmap2D grid(w, h, 0.05f, 0.0f, 0.0f, 0);
  for (int i = 0; i < 15; ++i)
    grid.setCost(int(random() % w), int(random() % h), 254);
  grid.setCost(0, 0, 254);
  grid.setCost(w - 1, 20, 254);
  struct Ramp {
    int dilation;
    int ramp;
  };
  for (const Ramp r : {Ramp{4, 3}, Ramp{0, 0}, Ramp{2, 9}, Ramp{1, -1}, Ramp{0, 25}}) {
    SCOPED_TRACE(testing::Message() << "A " << r.dilation << ", B " << r.ramp);
    const NarrowPassageOccupancyGridMap whole(grid, r.dilation, r.ramp);
    const auto wholeAt = [&](int x, int y) {
      return x < 0 || y < 0 || x >= w || y >= h ? 0 : whole.values()[y * w + x];
    };
    struct Window {
      int x, y, width, height;
    };
    std::vector<Window> windows = {{0, 0, w, h},    {0, 0, 1, 1},        {w - 1, h - 1, 1, 1},
                                   {-5, -5, 12, 9}, {w - 4, 30, 10, 20}, {w + 3, 2, 4, 4},
                                   {20, 15, 0, 5}};
    for (int i = 0; i < 40; ++i) {
      windows.push_back(Window{int(random() % (w + 10)) - 5, int(random() % (h + 10)) - 5,
                               1 + int(random() % 20), 1 + int(random() % 20)});
    }
    for (const Window& window : windows) {
      SCOPED_TRACE(testing::Message() << "window " << window.x << "," << window.y << " "
                                      << window.width << "x" << window.height);
      const std::vector<int32_t> values = narrowPassageRampWithin(
          grid, r.dilation, r.ramp, window.x, window.y, window.width, window.height);
      ASSERT_EQ(values.size(), size_t(window.width) * size_t(window.height));
      int wrong = 0;
      for (int y = 0; y < window.height; ++y)
        for (int x = 0; x < window.width; ++x)
          wrong += values[size_t(y * window.width + x)] != wholeAt(window.x + x, window.y + y);
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
}  // namespace quor

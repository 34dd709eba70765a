#include "narrow_passage/narrow_passage_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "distance_map/cell_bits.h"
#include "support/random_site.h"
#include "support/recorded_progress.h"

namespace quor {
namespace {

constexpr int kWall = 5;
constexpr int kHeight = 20;

// A vertical corridor of `width` free cells; every other cell is lethal.
Costmap2D corridor(int width) {
  Costmap2D grid(width + 2 * kWall, kHeight, 0.05f, 0.0f, 0.0f, 254);
  for (int y = 0; y < kHeight; ++y)
    for (int x = kWall; x < kWall + width; ++x)
      grid.setCost(x, y, 0);
  return grid;
}

// The marked columns of one row as a string of '.' and 'X'.
std::string rowMarks(const std::vector<bool>& cells, int sizeX, int y) {
  std::string row;
  for (int x = 0; x < sizeX; ++x)
    row += cells[size_t(y * sizeX + x)] ? 'X' : '.';
  return row;
}

TEST(NarrowPassageFinder, CellCountsFromWidthAndMargin) {
  const Costmap2D grid = corridor(9);
  const NarrowPassageCells cells = narrowPassageCells({&grid, 0.7f, 0.2f});
  EXPECT_EQ(cells.dilationCells, 4);
  EXPECT_EQ(cells.rampCells, 3);
  EXPECT_EQ(cells.halfWidthSquared, 49);
  EXPECT_EQ(cells.regionRadius, 8);
}

TEST(NarrowPassageFinder, RidgeRunsAlongTheMiddleOfCorridorsOf9To12Cells) {
  struct Case {
    int width;
    const char* ridge;  // the marked columns of every inner row
  };
  const Case cases[] = {
      {8, "......................."},  // the grown walls meet
      {9, ".........X...................."},
      {10, ".........XX......................"},
      {11, "..........X......................"},
      {12, "..........XX......................."},
      {13, "......................................"},  // middle 7 cells off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const Costmap2D grid = corridor(c.width);
    const int sizeX = grid.sizeX();
    const std::string expected = std::string(c.ridge).substr(0, size_t(sizeX));
    std::vector<bool> result;
    NarrowPassageDetails details;
    ASSERT_TRUE(findNarrowPassages({&grid, 0.7f, 0.2f}, &result, &details));
    ASSERT_EQ(details.ridgeCells.size(), size_t(sizeX * kHeight));
    ASSERT_EQ(details.occupancyValues.size(), size_t(sizeX * kHeight));
    for (int y = 0; y < kHeight; ++y) {
      SCOPED_TRACE(y);
      const bool inner = y >= 3 && y <= kHeight - 4;
      EXPECT_EQ(rowMarks(details.ridgeCells, sizeX, y),
                inner ? expected : std::string(size_t(sizeX), '.'));
    }
    // Wherever there is a ridge, the passage region is the whole corridor.
    const bool found = expected.find('X') != std::string::npos;
    const std::string corridorRow =
        std::string(kWall, '.') + std::string(size_t(c.width), 'X') + std::string(kWall, '.');
    for (int y = 0; y < kHeight; ++y)
      EXPECT_EQ(rowMarks(result, sizeX, y), found ? corridorRow : std::string(size_t(sizeX), '.'));
  }
}

TEST(NarrowPassageFinder, DetailsHoldTheRampAndRidgeOfCost253IsDropped) {
  Costmap2D grid = corridor(9);
  grid.setCost(9, 10, 253);
  std::vector<bool> result;
  NarrowPassageDetails details;
  ASSERT_TRUE(findNarrowPassages({&grid, 0.7f, 0.2f}, &result, &details));
  const int sizeX = grid.sizeX();
  EXPECT_TRUE(details.ridgeCells[size_t(10 * sizeX + 9)]);
  EXPECT_FALSE(result[size_t(10 * sizeX + 9)]);
  EXPECT_TRUE(result[size_t(10 * sizeX + 8)]);
  EXPECT_TRUE(result[size_t(11 * sizeX + 9)]);
  const std::vector<int32_t> row(details.occupancyValues.begin() + 10 * sizeX,
                                 details.occupancyValues.begin() + 11 * sizeX);
  EXPECT_EQ(row, (std::vector<int32_t>{4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4}));

  // Without details only the region comes back, the same one.
  std::vector<bool> plain;
  ASSERT_TRUE(findNarrowPassages({&grid, 0.7f, 0.2f}, &plain, nullptr));
  EXPECT_EQ(plain, result);
  // Details without the ridge: the same ramp and region.
  NarrowPassageDetails rampOnly;
  rampOnly.wantsRidgeCells = false;
  std::vector<bool> besideRamp;
  ASSERT_TRUE(findNarrowPassages({&grid, 0.7f, 0.2f}, &besideRamp, &rampOnly));
  EXPECT_EQ(besideRamp, result);
  EXPECT_EQ(rampOnly.occupancyValues, details.occupancyValues);
  EXPECT_TRUE(rampOnly.ridgeCells.empty());
  // The ridge without the ramp: the same ridge and region.
  NarrowPassageDetails ridgeOnly;
  ridgeOnly.wantsOccupancyValues = false;
  std::vector<bool> besideRidge;
  ASSERT_TRUE(findNarrowPassages({&grid, 0.7f, 0.2f}, &besideRidge, &ridgeOnly));
  EXPECT_EQ(besideRidge, result);
  EXPECT_EQ(ridgeOnly.ridgeCells, details.ridgeCells);
  EXPECT_TRUE(ridgeOnly.occupancyValues.empty());
}

TEST(NarrowPassageFinder, EmptyResultForNarrowGridsAndGridsWithoutObstacles) {
  Costmap2D narrow(6, 20, 0.05f, 0.0f, 0.0f, 0);
  for (int y = 0; y < 20; ++y)
    narrow.setCost(0, y, 254);
  std::vector<bool> result;
  ASSERT_TRUE(findNarrowPassages({&narrow, 0.7f, 0.2f}, &result, nullptr));
  EXPECT_EQ(result, std::vector<bool>(120, false));

  Costmap2D open(30, 30, 0.05f, 0.0f, 0.0f, 0);
  open.setCost(4, 4, 253);
  open.setCost(5, 5, 255);
  ASSERT_TRUE(findNarrowPassages({&open, 0.7f, 0.2f}, &result, nullptr));
  EXPECT_EQ(result, std::vector<bool>(900, false));
}

TEST(NarrowPassageFinder, RefusesUnusableInputAndLeavesTheResult) {
  const Costmap2D grid = corridor(9);
  const Costmap2D flat(10, 10, 0.0f, 0.0f, 0.0f, 0);
  struct Case {
    const char* why;
    NarrowPassageParams params;
  };
  const Case cases[] = {
      {"no costmap", {nullptr, 0.7f, 0.2f}},
      {"resolution 0", {&flat, 0.7f, 0.2f}},
      {"width 0", {&grid, 0.0f, 0.2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<bool> result = {true, false, true};
    EXPECT_FALSE(canFindNarrowPassages(c.params, &result));
    EXPECT_FALSE(findNarrowPassages(c.params, &result, nullptr));
    EXPECT_EQ(result, (std::vector<bool>{true, false, true}));
  }
  EXPECT_FALSE(findNarrowPassages({&grid, 0.7f, 0.2f}, nullptr, nullptr));
  EXPECT_TRUE(canFindNarrowPassages({&grid, 0.7f, 0.2f}, &grid));
}

// A site of 600 x 600 cells with a corridor every 40 columns: long enough
// for several reports inside each stage. Watching the search changes nothing it
// finds; its reports rise to the end, and a stop at any one of them ends it;
// with the ramp kept whole for the details and with the ramp built in bands.
TEST(NarrowPassageFinder, ReportsRiseToTheEndAndAnyOfThemCanStopTheSearch) {
  Costmap2D grid(600, 600, 0.05f, 0.0f, 0.0f, 0);
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 600; x += 40) {
      grid.setCost(x, y, 254);
      grid.setCost(x + 10, y, 254);
    }
  const NarrowPassageParams params{&grid, 0.7f, 0.2f};
  for (const bool wholeRamp : {true, false}) {
    SCOPED_TRACE(wholeRamp ? "whole ramp" : "ramp in bands");
    std::vector<bool> unwatched;
    NarrowPassageDetails unwatchedDetails;
    unwatchedDetails.wantsOccupancyValues = wholeRamp;
    ASSERT_TRUE(findNarrowPassages(params, &unwatched, &unwatchedDetails));
    ASSERT_NE(std::count(unwatched.begin(), unwatched.end(), true), 0);

    test::RecordedProgress watch;
    std::vector<bool> result;
    NarrowPassageDetails details;
    details.wantsOccupancyValues = wholeRamp;
    ASSERT_TRUE(findNarrowPassages(params, &result, &details, &watch));
    EXPECT_EQ(result, unwatched);
    EXPECT_EQ(details.ridgeCells, unwatchedDetails.ridgeCells);
    EXPECT_EQ(details.occupancyValues, unwatchedDetails.occupancyValues);
    EXPECT_TRUE(watch.risesToItsEnd());
    ASSERT_GE(watch.reports.size(), 10u) << "reports inside each stage";

    for (size_t stop = 1; stop <= watch.reports.size(); ++stop) {
      SCOPED_TRACE(stop);
      test::RecordedProgress stopping(stop);
      EXPECT_FALSE(findNarrowPassages(params, &result, &details, &stopping));
      // A stage that was stopped ends the search without another report.
      EXPECT_EQ(stopping.reports.size(), stop) << "it ends where it was stopped";
    }
  }
}

// The ramp built a band of rows at a time marks the cells the whole ramp
// marks, whatever the band's height, on corridors of every width in both
// directions and scattered obstacles.
TEST(NarrowPassageFinder, MarksInBandsAsWithTheWholeRamp) {
  Costmap2D grid(90, 75, 0.05f, 0.0f, 0.0f, 0);
  for (int y = 0; y < 75; ++y) {
    for (int x = 2, width = 7; x + width < 90; x += width + 2, ++width) {
      grid.setCost(x, y, 254);
      grid.setCost(x + width + 1, y, 254);
    }
  }
  for (int x = 0; x < 90; ++x) {
    grid.setCost(x, 40, 254);
    grid.setCost(x, 50, 254);
  }
  for (int i = 0; i < 30; ++i)
    grid.setCost((i * 53) % 90, (i * 31) % 75, 254);
  const NarrowPassageParams params{&grid, 0.7f, 0.2f};
  const NarrowPassageCells cells = narrowPassageCells(params);
  std::vector<bool> withWholeRamp;
  NarrowPassageDetails details;
  details.wantsRidgeCells = true;
  ASSERT_TRUE(findNarrowPassages(params, &withWholeRamp, &details));
  ASSERT_GT(std::count(details.ridgeCells.begin(), details.ridgeCells.end(), true), 50);
  CellBits nearEverything(grid.cellCount());
  for (int64_t i = 0; i < grid.cellCount(); ++i)
    nearEverything.set(i);
  std::vector<bool> whole;
  ASSERT_TRUE(markNarrowPassageCells(grid, cells, &nearEverything,
                                     details.occupancyValues.data(), &whole));
  for (const int32_t bandRows : {1, 2, 5, 64, 0}) {
    SCOPED_TRACE(bandRows);
    std::vector<bool> inBands;
    ASSERT_TRUE(
        markNarrowPassageCellsInBands(grid, cells, &nearEverything, &inBands, nullptr, bandRows));
    EXPECT_EQ(inBands, whole);
  }
}
// The marks of a window are those of the whole grid there, on random sites
// whose windows are cut from the grid on every side (and on windows that
// reach its border), for robots of several widths and two resolutions.
TEST(NarrowPassageFinder, TheMarksOfAWindowAreThoseOfTheWholeGrid) {
  struct Robot {
    float width;
    float margin;
    float resolution;
  };
  constexpr int kSizeX = 300;
  constexpr int kSizeY = 280;
  const CellWindow windows[] = {
      {140, 130, 170, 160}, {0, 100, 25, 140}, {260, 250, kSizeX, kSizeY},
      {150, 0, 151, kSizeY}, {0, 0, kSizeX, kSizeY}};
  for (const Robot& robot :
       {Robot{0.7f, 0.2f, 0.05f}, {0.35f, 0.1f, 0.05f}, {1.0f, 0.15f, 0.05f}, {0.7f, 0.2f, 0.1f}}) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(testing::Message() << "width " << robot.width << ", resolution "
                                      << robot.resolution << ", seed " << seed);
      const Costmap2D grid = test::randomSite(kSizeX, kSizeY, seed, robot.resolution);
      const NarrowPassageParams params{&grid, robot.width, robot.margin};
      // The middle window's part is cut from the grid on every side.
      ASSERT_LT(narrowPassageMarkReach(params), 130);
      std::vector<bool> whole;
      ASSERT_TRUE(findNarrowPassages(params, &whole, nullptr));
      int marked = 0;
      int unmarked = 0;
      for (const CellWindow& window : windows) {
        std::vector<bool> part;
        ASSERT_TRUE(findNarrowPassagesWithin(params, window, &part));
        const int width = window.x1 - window.x0;
        ASSERT_EQ(part.size(), size_t(width) * size_t(window.y1 - window.y0));
        for (int y = window.y0; y < window.y1; ++y) {
          for (int x = window.x0; x < window.x1; ++x) {
            const bool mark = part[size_t((y - window.y0) * width + (x - window.x0))];
            ASSERT_EQ(mark, bool(whole[size_t(y * kSizeX + x)])) << x << ", " << y;
            ++(mark ? marked : unmarked);
          }
        }
      }
      EXPECT_GT(marked, 100);
      EXPECT_GT(unmarked, 100);
    }
  }
  // Windows empty or leaving the grid are refused.
  const Costmap2D grid = test::randomSite(40, 40, 1);
  std::vector<bool> part;
  for (const CellWindow& window :
       {CellWindow{5, 5, 5, 10}, CellWindow{-1, 0, 10, 10}, CellWindow{0, 0, 41, 10}}) {
    EXPECT_FALSE(findNarrowPassagesWithin({&grid, 0.7f, 0.2f}, window, &part));
  }
}

}  // namespace
}  // namespace quor

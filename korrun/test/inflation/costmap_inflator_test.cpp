#include "inflation/costmap_inflator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "costmap/costmap_2d.h"
#include "image/kivo_image_u8.h"
#include "inflation/inflation_cost_functions.h"
#include "support/grid_rows.h"
#include "support/recorded_progress.h"
#include "support/reference_inflation.h"

namespace quor {
namespace {

using test::pixelsFromRows;
using test::rowsOfPixels;
using Rows = std::vector<std::string>;

// The robot of the planning maps: 0.05 m cells, inscribed radius 0.248 m,
// scaling factor 7, inflation radius 0.6 m (12 cells).
const CostmapInflatorParams kPlanning{0.05f, 0.6f, 0.248f, 7.0f};

CellWindow whole(int width, int height) {
  return {0, 0, width, height};
}

TEST(CostmapInflator, KernelRadiusIsTruncated) {
  EXPECT_EQ(CostmapInflator(kPlanning).cellInflationRadius(), 12);
  // Also as a counted object.
  sp<CostmapInflator> counted = kivo::makeObject<CostmapInflator>(kPlanning);
  EXPECT_EQ(counted->cellInflationRadius(), 12);
  EXPECT_EQ(counted->computeCost(0.0f), 254);
  EXPECT_EQ(CostmapInflator({0.05f, 0.07f, 0.0f, 1.0f}).cellInflationRadius(), 1);
  EXPECT_EQ(CostmapInflator({0.05f, -1.0f, 0.0f, 1.0f}).cellInflationRadius(), 0);
  EXPECT_EQ(CostmapInflator({0.0f, 1.0f, 0.0f, 1.0f}).cellInflationRadius(), 0);
  EXPECT_EQ(CostmapInflator({-0.05f, 1.0f, 0.0f, 1.0f}).cellInflationRadius(), 0);
  EXPECT_EQ(CostmapInflator({1e-9f, 1.0f, 0.0f, 1.0f}).cellInflationRadius(),
            CostmapInflator::kMaxCellInflationRadius);
}

TEST(CostmapInflator, BuiltInRuleAtTheWorkedDistances) {
  const CostmapInflator inflator(kPlanning);
  EXPECT_EQ(inflator.computeCost(0.0f), 254);
  EXPECT_EQ(inflator.computeCost(1.0f), 253);
  EXPECT_EQ(inflator.computeCost(4.0f), 253);
  EXPECT_EQ(inflator.computeCost(5.0f), 248);
  EXPECT_EQ(inflator.sourceCost(), 254);
}

TEST(CostmapInflator, SingleLethalCellGivesRingsThenTheDecay) {
  constexpr int kSize = 29;
  constexpr int kCentre = 14;
  std::vector<uint8_t> pixels(kSize * kSize, 0);
  pixels[kCentre * kSize + kCentre] = 254;
  CostmapInflator inflator(kPlanning);
  inflator.inflatePixels(pixels.data(), kSize, kSize, whole(kSize, kSize));

  // Along a row: the source, the 253 cells up to 0.248 m, then
  // trunc(252 exp(-7 (d - 0.248))) out to 12 cells, nothing beyond.
  const std::vector<int> along = {254, 253, 253, 253, 253, 248, 175, 123, 86, 61, 43, 30, 21, 0, 0};
  for (int dx = 0; dx <= 14; ++dx) {
    SCOPED_TRACE(dx);
    EXPECT_EQ(pixels[kCentre * kSize + kCentre + dx], along[size_t(dx)]);
    EXPECT_EQ(pixels[kCentre * kSize + kCentre - dx], along[size_t(dx)]);
    EXPECT_EQ(pixels[(kCentre + dx) * kSize + kCentre], along[size_t(dx)]);
    EXPECT_EQ(pixels[(kCentre - dx) * kSize + kCentre], along[size_t(dx)]);
  }
  // Every cell takes the cost of its exact distance to the one source; a
  // cell at hypot(12, 1) lies beyond the 12-cell radius.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float d = std::hypot(float(x - kCentre), float(y - kCentre));
      const int expected = d > 12.0f ? 0 : builtInInflationCost(d, kPlanning);
      ASSERT_EQ(pixels[size_t(y * kSize + x)], expected) << x << "," << y;
    }
  EXPECT_EQ(pixels[(kCentre + 1) * kSize + kCentre + 12], 0);
  EXPECT_EQ(pixels[(kCentre + 3) * kSize + kCentre + 4], 248);
}

TEST(CostmapInflator, BuiltInRuleKeepsHigherCostsAndUnknownCells) {
  // Unit cells, inscribed radius 1 cell, radius 3 cells: 254 at the source,
  // 253 at one cell, then 252 exp(-(d - 1)): 166 at hypot(1, 1), 92 at two
  // cells, 73 at hypot(2, 1), 34 at three. Unknown cells take only 253 or
  // 254; the 90 cell keeps its higher cost.
  const CostmapInflatorParams params{1.0f, 3.0f, 1.0f, 1.0f};
  std::vector<uint8_t> pixels = pixelsFromRows({
      "?..?.....",
      "?#..9....",
      "?........",
  });
  CostmapInflator inflator(params);
  inflator.inflatePixels(pixels.data(), 9, 3, whole(9, 3));
  std::vector<int> values(pixels.begin(), pixels.end());
  EXPECT_EQ(values, (std::vector<int>{255, 253, 166, 255, 0,  0, 0, 0, 0,     // first row
                                      253, 254, 253, 92,  90, 0, 0, 0, 0,     // source row
                                      255, 253, 166, 73,  0,  0, 0, 0, 0}));  // last row
}

TEST(CostmapInflator, CostFunctionReplacesWhateverWasThere) {
  auto forty = [](float distance, const CostmapInflatorParams&) -> CostValue {
    return distance == 0.0f ? 200 : 40;
  };
  std::vector<uint8_t> pixels = pixelsFromRows({"i.?.", "#...", "...."});
  CostmapInflator inflator({1.0f, 1.0f, 0.0f, 1.0f}, forty);
  inflator.inflatePixels(pixels.data(), 4, 3, whole(4, 3));
  std::vector<int> values(pixels.begin(), pixels.end());
  EXPECT_EQ(values, (std::vector<int>{40, 0, 255, 0, 200, 40, 0, 0, 40, 0, 0, 0}));
}

TEST(CostmapInflator, SourceCostAndZeroRadius) {
  std::vector<uint8_t> pixels = pixelsFromRows({"i..", ".#.", "..i"});
  CostmapInflator inflator({0.0f, 1.0f, 0.0f, 1.0f});
  inflator.setSourceCost(253);
  inflator.inflatePixels(pixels.data(), 3, 3, whole(3, 3));
  EXPECT_EQ(rowsOfPixels(pixels, 3), (Rows{"#..", ".#.", "..#"}));

  std::vector<uint8_t> none = pixelsFromRows({"...", ".5.", "..."});
  const std::vector<uint8_t> before = none;
  CostmapInflator(kPlanning).inflatePixels(none.data(), 3, 3, whole(3, 3));
  EXPECT_EQ(none, before);
}

TEST(CostmapInflator, WindowSelectsSourcesButNotWherePropagationStops) {
  const CostmapInflatorParams params{1.0f, 2.0f, 0.0f, 1.0f};
  auto byDistance = [](float distance, const CostmapInflatorParams&) -> CostValue {
    return CostValue(10 * (1 + int(distance)));
  };
  std::vector<uint8_t> pixels(16 * 1, 0);
  pixels[0] = 254;
  pixels[8] = 254;
  pixels[15] = 254;
  CostmapInflator inflator(params, byDistance);
  // Sources are looked for in columns 4..6 grown by two cells (2..8): only
  // the one at column 8 is found, and it reaches columns 6 to 10.
  inflator.inflatePixels(pixels.data(), 16, 1, {4, 0, 7, 1});
  EXPECT_EQ(rowsOfPixels(pixels, 16), (Rows{"#.....32123....#"}));
}

TEST(CostmapInflator, SourcesOnTheBorder) {
  std::vector<uint8_t> pixels = pixelsFromRows({"#..", "...", "..#"});
  CostmapInflator inflator(
      {1.0f, 1.0f, 0.0f, 1.0f},
      [](float d, const CostmapInflatorParams&) -> CostValue { return d == 0.0f ? 254 : 50; });
  inflator.inflatePixels(pixels.data(), 3, 3, whole(3, 3));
  EXPECT_EQ(rowsOfPixels(pixels, 3), (Rows{"#5.", "5.5", ".5#"}));
}

TEST(CostmapInflator, InflatesACostmapInPlaceThroughAView) {
  Costmap2D grid(20, 10, 0.05f, 0.0f, 0.0f, 0);
  grid.setCost(3, 4, 254);
  sp<KivoImageU8> view = KivoImageU8::makeWithPixels(grid.costs(), grid.sizeX(), grid.sizeY());
  ASSERT_TRUE(view);
  CostmapInflator inflator(kPlanning);
  inflator.inflate(view.get(), whole(20, 10));
  EXPECT_EQ(grid.getCost(3, 4), 254);
  EXPECT_EQ(grid.getCost(8, 4), 248);
  EXPECT_EQ(grid.getCost(3, 9), 248);
  EXPECT_EQ(grid.getCost(19, 4), 0);

  Costmap2D fresh(20, 10, 0.05f, 0.0f, 0.0f, 0);
  fresh.setCost(3, 4, 254);
  sp<KivoImageU8> source = KivoImageU8::makeWithPixels(fresh.costs(), 20, 10);
  source->setUserValue(1, 2.5f);
  sp<KivoImageU8> inflated = inflator.inflateToImage(*source, whole(20, 10));
  ASSERT_TRUE(inflated);
  EXPECT_TRUE(inflated->ownsPixels());
  EXPECT_EQ(inflated->userValue(1), 2.5f);
  EXPECT_EQ(fresh.getCost(8, 4), 0);
  EXPECT_EQ(inflated->pixels()[4 * 20 + 8], 248);
  EXPECT_EQ(0, std::memcmp(inflated->pixels(), grid.costs(), 200));
}

TEST(CostmapInflator, CostFunctionsTable) {
  const CostmapInflatorParams p{0.1f, 1.0f, 0.2f, 2.0f};
  struct Case {
    const char* why;
    float cells;
    int decaying, rising252, rising253, keepSide;
  };
  // d = 0.1 * cells; past r_i the exponential is exp(-2 (d - 0.2)), and
  // 250 exp(0.4) near the source is clamped to 255.
  const Case cases[] = {
      {"at the source", 0.0f, 255, 0, 0, 200},
      {"inside the inscribed radius", 1.0f, 255, 0, 0, 200},
      {"at the inscribed radius", 2.0f, 250, 0, 0, 200},
      {"half a metre", 5.0f, 137, 113, 114, 109},
      {"at the radius", 10.0f, 50, 201, 201, 40},
      {"beyond the radius", 11.0f, 0, 210, 211, 0},
  };
  const KeepSideInflationFunctorV2 keepSide(200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(decayingInflationCost(c.cells, p), c.decaying);
    EXPECT_EQ(risingInflationCost252(c.cells, p), c.rising252);
    EXPECT_EQ(risingInflationCost253(c.cells, p), c.rising253);
    EXPECT_EQ(keepSide(c.cells, p), c.keepSide);
  }
  // Values past 255 are clamped, never wrapped.
  EXPECT_EQ(costFromFloat(300.0f), 255);
  EXPECT_EQ(costFromFloat(-3.0f), 0);
  EXPECT_EQ(costFromFloat(NAN), 0);
  EXPECT_EQ(builtInInflationCost(3.0f, {1.0f, 5.0f, 0.0f, -1.0f}), 255);
}

// Random rooms and specks; the same bytes as the word-for-word propagation
// for every entry and mark layout the inflator picks.
TEST(CostmapInflator, MatchesThePlainPropagationOnRandomMaps) {
  struct Case {
    const char* why;
    int width, height;
    CostmapInflatorParams params;
    bool function;
    CellWindow window;
  };
  const Case cases[] = {
      {"planning robot", 64, 48, kPlanning, false, {0, 0, 64, 48}},
      {"rising function", 64, 48, {0.05f, 0.5f, 0.1f, 3.0f}, true, {0, 0, 64, 48}},
      {"part window", 64, 48, kPlanning, false, {20, 10, 30, 30}},
      {"medium radius (8-bit marks, untiled)",
       80,
       60,
       {0.05f, 1.25f, 0.3f, 2.0f},
       true,
       {0, 0, 80, 60}},
      {"many distances (16-bit marks)", 90, 70, {0.05f, 2.0f, 0.3f, 2.0f}, false, {0, 0, 90, 70}},
      {"huge radius (32-bit marks, wide entries)",
       40,
       30,
       {0.01f, 7.0f, 0.3f, 1.0f},
       true,
       {0, 0, 40, 30}},
      {"wide image", 70000, 2, {1.0f, 3.0f, 1.0f, 1.0f}, false, {0, 0, 70000, 2}},
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (int round = 0; round < 3; ++round) {
      std::vector<uint8_t> pixels(size_t(c.width) * size_t(c.height));
      std::uniform_int_distribution<int> pick(0, 99);
      for (uint8_t& p : pixels) {
        const int v = pick(random);
        p = v < 4 ? 254 : v < 6 ? 255 : v < 8 ? uint8_t(pick(random)) : 0;
      }
      // A wall along a row and one along a column, as rooms have.
      const int wallRow = c.height / 2;
      for (int x = 0; x < c.width; x += (x % 17 == 5) ? 3 : 1)
        pixels[size_t(wallRow) * size_t(c.width) + size_t(x)] = 254;
      const int wallColumn = std::min(c.width - 1, 11 + round * 7);
      for (int y = 0; y < c.height; ++y)
        pixels[size_t(y) * size_t(c.width) + size_t(wallColumn)] = 254;

      InflationCostFunction function;
      if (c.function)
        function = risingInflationCost252;
      std::vector<uint8_t> expected = pixels;
      test::referenceInflate(expected.data(), c.width, c.height, c.window, c.params, function, 254);
      CostmapInflator inflator(c.params, function);
      inflator.inflatePixels(pixels.data(), c.width, c.height, c.window);
      ASSERT_EQ(pixels, expected) << "round " << round;
    }
  }
}

// Both paths of an inflation: the tiled one of the planning radius and the
// general one of a radius with more distinct distances than it takes.
const CostmapInflatorParams kBothPaths[] = {kPlanning, {0.05f, 2.0f, 0.248f, 7.0f}};

// 600 x 600 cells with a lethal cell every 997.
std::vector<uint8_t> scatteredObstacles() {
  std::vector<uint8_t> pixels(600 * 600, 0);
  for (size_t i = 0; i < pixels.size(); i += 997)
    pixels[i] = 254;
  return pixels;
}

// Watching an inflation changes nothing it writes, and hears it rise to its
// end, on both paths.
TEST(CostmapInflator, ReportsRiseToTheEndAndChangeNothing) {
  const std::vector<uint8_t> pixels = scatteredObstacles();
  for (const CostmapInflatorParams& params : kBothPaths) {
    SCOPED_TRACE(params.inflationRadius);
    std::vector<uint8_t> plain = pixels;
    CostmapInflator(params).inflatePixels(plain.data(), 600, 600, whole(600, 600));
    std::vector<uint8_t> watched = pixels;
    test::RecordedProgress watch;
    CostmapInflator inflator(params);
    inflator.setProgress(&watch);
    EXPECT_TRUE(inflator.inflatePixels(watched.data(), 600, 600, whole(600, 600)));
    EXPECT_EQ(watched, plain);
    EXPECT_GE(watch.reports.size(), 4u);
    EXPECT_TRUE(watch.risesToItsEnd());
  }
}

// A stop asked at any report ends the inflation there: no report follows
// and the caller hears that the pixels are unfinished.
TEST(CostmapInflator, StopsAtTheReportThatAsksIt) {
  const std::vector<uint8_t> pixels = scatteredObstacles();
  for (const CostmapInflatorParams& params : kBothPaths) {
    SCOPED_TRACE(params.inflationRadius);
    test::RecordedProgress watch;
    CostmapInflator counting(params);
    counting.setProgress(&watch);
    std::vector<uint8_t> whole600 = pixels;
    ASSERT_TRUE(counting.inflatePixels(whole600.data(), 600, 600, whole(600, 600)));
    for (size_t stop = 1; stop <= watch.reports.size(); ++stop) {
      SCOPED_TRACE(stop);
      test::RecordedProgress stopping(stop);
      CostmapInflator inflator(params);
      inflator.setProgress(&stopping);
      std::vector<uint8_t> half = pixels;
      EXPECT_FALSE(inflator.inflatePixels(half.data(), 600, 600, whole(600, 600)));
      EXPECT_EQ(stopping.reports.size(), stop);
    }
  }
}

// Stopped at its first report, at one in its middle or at its last, which
// says the inflation is done, the inflation of a copy hands out no picture,
// never the half-inflated one, and leaves its source as it was; let run,
// it hands out the picture an inflation in place makes.
TEST(CostmapInflator, AStoppedInflationOfACopyHandsOutNoPicture) {
  const std::vector<uint8_t> pixels = scatteredObstacles();
  sp<KivoImageU8> source = KivoImageU8::makeCopy(
      *KivoImageU8::makeWithPixels(const_cast<uint8_t*>(pixels.data()), 600, 600));
  ASSERT_TRUE(source);
  for (const CostmapInflatorParams& params : kBothPaths) {
    SCOPED_TRACE(params.inflationRadius);
    std::vector<uint8_t> inPlace = pixels;
    CostmapInflator(params).inflatePixels(inPlace.data(), 600, 600, whole(600, 600));
    test::RecordedProgress watch;
    CostmapInflator counting(params);
    counting.setProgress(&watch);
    const sp<KivoImageU8> inflated = counting.inflateToImage(*source, whole(600, 600));
    ASSERT_TRUE(inflated);
    EXPECT_EQ(0, std::memcmp(inflated->pixels(), inPlace.data(), inPlace.size()));
    ASSERT_GE(watch.reports.size(), 4u);
    for (size_t stop : {size_t(1), watch.reports.size() / 2, watch.reports.size()}) {
      SCOPED_TRACE(stop);
      test::RecordedProgress stopping(stop);
      CostmapInflator inflator(params);
      inflator.setProgress(&stopping);
      EXPECT_FALSE(inflator.inflateToImage(*source, whole(600, 600)));
      EXPECT_EQ(stopping.reports.size(), stop);
    }
    EXPECT_EQ(0, std::memcmp(source->pixels(), pixels.data(), pixels.size()));
  }
}

}  // namespace
}  // namespace quor

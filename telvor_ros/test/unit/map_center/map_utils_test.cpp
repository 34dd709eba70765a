/*
 * Tests the costmap helpers: obstacle inflation, cutting a window out of a grid, and drawing
 * inflated polygons into a new grid. Small local builders supply polygons and requests, and
 * expected costs are worked out by hand from cell distances. The logging test replaces ROS time
 * and restores it on exit, as that clock is shared by the whole process.
 */
#include "map_center/map_utils.h"

#include <gtest/gtest.h>
#include <ros/time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "map_center/inflate_function.h"
#include "support/ros_log_capture.h"

namespace quor {
namespace {

// Callers list each corner once; the final argument closes the polyline, so the first point is not
// repeated.
sp<KivoPolyline> ring(std::vector<kivo::Point2> points) {
  return KivoPolyline::make(points.data(), int(points.size()), true);
}

sp<KivoPolyline> square(float x0, float y0, float x1, float y1) {
  return ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

InflatedPolygonsRequest polygonsRequest(float resolution, uint8_t cost, float radius,
                                        std::vector<sp<KivoPolyline>> polygons) {
  InflatedPolygonsRequest request;
  request.resolution = resolution;
  // This box is larger than the polygons of the tests that keep it, so clipping shows only where a
  // test sets its own.
  request.clipBox = kivo::Box2{-100.0f, -100.0f, 100.0f, 100.0f};
  request.cost = cost;
  request.inflationRadius = radius;
  request.polygons = std::move(polygons);
  return request;
}

// Costs are widened to int so that a failed comparison prints numbers rather than characters.
std::vector<int> row(const Costmap2D& grid, int y) {
  std::vector<int> costs;
  for (int x = 0; x < grid.sizeX(); ++x)
    costs.push_back(grid.getCost(x, y));
  return costs;
}

TEST(InflateFunction, FallsLinearlyFromBelowTheCostToZeroAtTheRadius) {
  const InflateFunction function(128, 0.25f);
  CostmapInflatorParams params;
  params.resolution = 0.05f;
  // The radius is 0.25 / 0.05 = 5 cells. Distance 0 keeps the cost 128, while further out the fall
  // starts from 127: at 1 cell 127 * 4/5 = 101.6 is cut to 101, at 2 cells 76.2 to 76, and from 5
  // cells on it is 0.
  const int expected[] = {128, 101, 76, 50, 25, 0, 0, 0};
  for (int d = 0; d < 8; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(function(float(d), params), expected[d]);
  }
}

TEST(MapUtilsInflateCostmap, InflatesInPlaceWithTheRunsValuesAndLeavesTheAuxLayer) {
  Costmap2D grid(40, 40, 0.05f, 0.0f, 0.0f, 0);
  grid.setCost(20, 20, 254);
  // This cell lies two cells from the obstacle, so its cost is inflated while its aux value must
  // survive.
  grid.setAuxValue(22, 20, 7);
  MapUtils::inflateCostmap(InflateParams{}, &grid);
  EXPECT_EQ(grid.getCost(20, 20), 254);
  EXPECT_EQ(grid.getCost(24, 20), 253) << "0.2 m: inside the inscribed radius";
  EXPECT_EQ(grid.getCost(23, 23), 253) << "0.26 m diagonally is 5.2 cells: outside";
  // Five cells are 0.25 m, where the cost has begun to fall but has not yet reached zero.
  const int at5 = grid.getCost(25, 20);
  EXPECT_GT(at5, 0);
  EXPECT_LT(at5, 253);
  EXPECT_EQ(grid.getCost(20, 33), 0) << "0.65 m: beyond the 0.6 m reach";
  EXPECT_EQ(grid.getAuxValue(22, 20), 7);

  Costmap2D flat(4, 4, 0.0f, 0.0f, 0.0f, 0);
  flat.setCost(1, 1, 254);
  MapUtils::inflateCostmap(InflateParams{}, &flat);
  EXPECT_EQ(flat.getCost(2, 1), 0) << "no resolution, no inflation";
  // A null grid must be accepted; the check is that the call returns.
  MapUtils::inflateCostmap(InflateParams{}, nullptr);
}

TEST(MapUtilsInflateCostmap, LogsTheTimeAtMostOncePerSecondOfRosTime) {
  ros::Time::init();
  // Wall time again for the tests after this one in the process.
  struct WallTimeAfter {
    // A destructor does this so that the clock is also restored when a failed ASSERT leaves the
    // test early.
    ~WallTimeAfter() { ros::Time::init(); }
  } wallTimeAfter;
  quor_test::RosLogCapture log;
  Costmap2D grid(8, 8, 0.05f, 0.0f, 0.0f, 0);
  // The first 100 logs, the repeat and 100.999 are less than a second later and stay quiet, and
  // 101 logs again. The step back to 50 logs because it precedes the last logged time, and 50.5 is
  // quiet once more.
  const double times[] = {100.0, 100.0, 100.999, 101.0, 50.0, 50.5};
  for (double t : times) {
    ros::Time::setNow(ros::Time(t));
    MapUtils::inflateCostmap(InflateParams{}, &grid);
  }
  const std::vector<std::string> lines = log.textsStartingWith("INFO [MapUtils::");
  ASSERT_EQ(lines.size(), 3u) << "at 100, 101 and when the clock went back to 50";
  const std::string prefix = "INFO [MapUtils::inflateCostmap] inflation time: ";
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    double seconds = -1.0;
    char unit = 0;
    // Both conversions must succeed: the number and the one character right after it.
    ASSERT_EQ(std::sscanf(line.c_str() + prefix.size(), "%lf%c", &seconds, &unit), 2);
    EXPECT_EQ(unit, 's');
    EXPECT_GE(seconds, 0.0);
    const size_t point = line.find('.', prefix.size());
    ASSERT_NE(point, std::string::npos);
    // The 8 characters are the point, six digits and the unit.
    EXPECT_EQ(line.size() - point, 8u) << "six decimals, as %f prints them";
  }
}

TEST(MapUtilsCutSubCostmap, CopiesTheOverlapAndFillsTheRestWithUnknown) {
  Costmap2D source(4, 4, 1.0f, 0.0f, 0.0f, 0);
  for (int x = 0; x < 4; ++x) {
    // Each cost encodes its own cell, so 32 in a window can only have come from x = 2, y = 3.
    for (int y = 0; y < 4; ++y)
      source.setCost(x, y, uint8_t(10 * y + x));
  }
  // An origin of 1.5 has to read from source column 2 just as 2.0 does, yet the window reports the
  // origin it was asked for.
  for (float originX : {2.0f, 1.5f}) {
    SCOPED_TRACE(originX);
    const auto window = MapUtils::cutSubCostmap(&source, 4, 3, originX, 1.0f);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->resolution(), 1.0f);
    EXPECT_EQ(window->originX(), originX);
    EXPECT_EQ(row(*window, 0), (std::vector<int>{12, 13, 255, 255}));
    EXPECT_EQ(row(*window, 2), (std::vector<int>{32, 33, 255, 255}));
  }
  // A window wholly off the source is still made, filled with unknown; only a missing source gives
  // none.
  const auto outside = MapUtils::cutSubCostmap(&source, 2, 2, -5.0f, -5.0f);
  EXPECT_EQ(row(*outside, 0), (std::vector<int>{255, 255}));
  EXPECT_FALSE(MapUtils::cutSubCostmap(nullptr, 2, 2, 0.0f, 0.0f));
}

// A window has an aux layer where its source has one, with the source's
// values; a window of a grid without one (the primary map) has none.
TEST(MapUtilsCutSubCostmap, TakesTheAuxLayerOnlyFromASourceWithOne) {
  Costmap2D withAux(4, 4, 1.0f, 0.0f, 0.0f, 0);
  // Row-major index of cell (2, 2), which becomes index 0 of the window cut at (2, 2).
  withAux.auxValues()[2 * 4 + 2] = 9;
  const auto window = MapUtils::cutSubCostmap(&withAux, 2, 2, 2.0f, 2.0f);
  ASSERT_TRUE(window);
  ASSERT_TRUE(window->hasAuxLayer());
  EXPECT_EQ(window->auxValues()[0], 9);
  const std::shared_ptr<Costmap2D> withoutAux =
      Costmap2D::makeWithoutAux(4, 4, 1.0f, 0.0f, 0.0f, 7);
  const auto bare = MapUtils::cutSubCostmap(withoutAux.get(), 2, 2, 2.0f, 2.0f);
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->hasAuxLayer());
  EXPECT_EQ(bare->auxValues(), nullptr);
  EXPECT_EQ(row(*bare, 0), (std::vector<int>{7, 7}));
}

TEST(MapUtilsPolygons, FullyCoveredCellsHoldExactlyTheCostAndPartlyCoveredABlend) {
  const auto grid = MapUtils::makeInflatedPolygonsCostmap(
      polygonsRequest(0.5f, 77, 0.0f, {square(1.0f, 1.0f, 1.75f, 2.0f)}));
  ASSERT_TRUE(grid);
  // Aligned to whole cells: x from floor(1 / 0.5) = 2 to floor(1.75 / 0.5) + 1 = 4.
  EXPECT_EQ(grid->originX(), 1.0f);
  EXPECT_EQ(grid->originY(), 1.0f);
  EXPECT_EQ(grid->sizeX(), 2);
  // The top edge at 2.0 falls on a cell border, and floor(2 / 0.5) + 1 = 5 still adds a row: rows
  // 2 to 4, the last one uncovered.
  EXPECT_EQ(grid->sizeY(), 3);
  EXPECT_FALSE(grid->hasAuxLayer());
  EXPECT_EQ(grid->defaultCost(), 0);
  EXPECT_EQ(row(*grid, 0)[0], 77);
  EXPECT_EQ(row(*grid, 1)[0], 77);
  // The second cell spans x 1.5 to 2.0 and the polygon ends at 1.75, so half of 77 is expected,
  // with 1 allowed for rounding.
  EXPECT_NEAR(row(*grid, 0)[1], 77 / 2, 1) << "the edge halves the cell";
  EXPECT_EQ(row(*grid, 2), (std::vector<int>{0, 0}));
}

TEST(MapUtilsPolygons, InflationFallsLinearlyAroundTheCoveredCells) {
  const auto grid = MapUtils::makeInflatedPolygonsCostmap(
      polygonsRequest(0.25f, 128, 1.0f, {square(1.0f, 1.0f, 2.0f, 2.0f)}));
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->originX(), 0.0f);
  // The radius widens the square's 1 to 2 into 0 to 3, and floor(3 / 0.25) + 1 = 13.
  EXPECT_EQ(grid->sizeX(), 13);
  EXPECT_EQ(grid->sizeY(), 13);
  // Row 5 crosses the square, which fills columns 4 to 7. The radius is 4 cells, so each step
  // outwards takes a quarter of 127: 95.25, 63.5 and 31.75 are cut to 95, 63 and 31.
  EXPECT_EQ(row(*grid, 5), (std::vector<int>{0, 31, 63, 95, 128, 128, 128, 128, 95, 63, 31, 0, 0}));
  // 127 * (1 - 1.414 / 4) = 82.1, cut to 82.
  EXPECT_EQ(grid->getCost(3, 3), 82) << "sqrt(2) cells from the corner";
}

TEST(MapUtilsPolygons, AThinPolygonSeedsNoInflation) {
  // The strip is 0.05 high in cells of 0.25, so it covers a fifth of each cell it touches. Only
  // fully covered cells spread cost, so the 1 m radius must have no effect here.
  const auto grid = MapUtils::makeInflatedPolygonsCostmap(
      polygonsRequest(0.25f, 128, 1.0f, {square(1.0f, 1.1f, 2.0f, 1.15f)}));
  ASSERT_TRUE(grid);
  int blended = 0;
  for (int y = 0; y < grid->sizeY(); ++y) {
    for (int x = 0; x < grid->sizeX(); ++x) {
      const int cost = grid->getCost(x, y);
      EXPECT_LT(cost, 128);
      blended += cost > 0;
    }
  }
  // From x = 1 to 2 the strip passes columns 4 to 7, all within row 4.
  EXPECT_EQ(blended, 4) << "only the four cells the strip crosses";
}

TEST(MapUtilsPolygons, ClipBoxBoundsTheGridAndNothingDrawableGivesNothing) {
  InflatedPolygonsRequest clipped = polygonsRequest(0.5f, 50, 0.0f, {square(1, 1, 2, 2)});
  clipped.clipBox = kivo::Box2{0.0f, 0.0f, 1.5f, 1.5f};
  const auto grid = MapUtils::makeInflatedPolygonsCostmap(clipped);
  ASSERT_TRUE(grid);
  // The cut at 1.5 ends the grid at floor(1.5 / 0.5) + 1 = 4, leaving columns 2 and 3; unclipped,
  // the square would need three.
  EXPECT_EQ(grid->sizeX(), 2);
  EXPECT_EQ(grid->sizeY(), 2);
  EXPECT_EQ(grid->getCost(0, 0), 50);

  // A vertex far outside the grid is clipped, not converted.
  const auto far = MapUtils::makeInflatedPolygonsCostmap([&] {
    InflatedPolygonsRequest r =
        polygonsRequest(0.5f, 50, 0.0f, {ring({{1, 1}, {1e9f, 1}, {1, 2}})});
    // Unclipped, the far vertex would ask for about two billion columns.
    r.clipBox = kivo::Box2{0.0f, 0.0f, 3.0f, 3.0f};
    return r;
  }());
  ASSERT_TRUE(far);
  EXPECT_EQ(far->getCost(0, 0), 50);

  struct Case {
    const char* why;
    InflatedPolygonsRequest request;
  };
  InflatedPolygonsRequest outside = polygonsRequest(0.5f, 50, 0.0f, {square(5, 5, 6, 6)});
  // The square begins at 5, past the box's end at 4, so nothing is left to draw.
  outside.clipBox = kivo::Box2{0.0f, 0.0f, 4.0f, 4.0f};
  const Case cases[] = {
      {"outside the clip box", outside},
      {"cost 0", polygonsRequest(0.5f, 0, 0.0f, {square(1, 1, 2, 2)})},
      {"no polygons", polygonsRequest(0.5f, 50, 0.0f, {})},
      {"no resolution", polygonsRequest(0.0f, 50, 0.0f, {square(1, 1, 2, 2)})},
      {"not a number", polygonsRequest(0.5f, 50, 0.0f, {square(NAN, 1, 2, 2)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each of these requests must give an empty pointer, not a grid of zeros, so callers have to
    // test the result.
    EXPECT_FALSE(MapUtils::makeInflatedPolygonsCostmap(c.request));
  }
}

}  // namespace
}  // namespace quor

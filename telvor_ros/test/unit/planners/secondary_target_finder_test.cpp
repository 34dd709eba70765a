#include "planners/secondary_target_finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "support/planner_grids.h"

namespace quor {
namespace {

using Points = std::vector<kivo::Point2>;

// A straight route along y = 1.05 m every 0.5 m from x = 0.55 m to 3.55 m
// on a free 40 x 20 grid of 0.1 m cells.
const Points kRoute = {{0.55f, 1.05f}, {1.05f, 1.05f}, {1.55f, 1.05f}, {2.05f, 1.05f},
                       {2.55f, 1.05f}, {3.05f, 1.05f}, {3.55f, 1.05f}};

SecondaryTargetQuery queryOn(const Costmap2D& grid, const Points& route, int32_t startIndex) {
  SecondaryTargetQuery query;
  query.costmap = &grid;
  query.rule = kSecondaryTargetRuleNormal;
  query.route = route.data();
  query.routeCount = int32_t(route.size());
  query.startIndex = startIndex;
  query.routeEndHeading = NAN;
  query.start = {route[size_t(startIndex)].x, route[size_t(startIndex)].y - 0.2f};
  query.maxObstacleDistanceToAvoid = 4.0f;
  query.freeDistanceAfterObstacle = 0.8f;
  query.costThreshold = 253;
  return query;
}

TEST(SecondaryTargetFinder, RefusesUnusableQueries) {
  const Costmap2D grid = test::uniformGrid(40, 20, 0, 0.1f);
  const Costmap2D flat(40, 20, 0.0f, 0.0f, 0.0f, 0);
  const Points outside = {{5.0f, 1.05f}, {1.05f, 1.05f}};
  struct Case {
    const char* why;
    SecondaryTargetQuery query;
  };
  Case cases[] = {{"no costmap", queryOn(grid, kRoute, 0)},
                  {"no resolution", queryOn(flat, kRoute, 0)},
                  {"no route", queryOn(grid, kRoute, 0)},
                  {"start index past the end", queryOn(grid, kRoute, 0)},
                  {"negative start index", queryOn(grid, kRoute, 0)},
                  {"route point outside the map", queryOn(grid, outside, 1)},
                  {"start outside the map", queryOn(grid, kRoute, 0)}};
  cases[0].query.costmap = nullptr;
  cases[2].query.route = nullptr;
  cases[3].query.startIndex = 7;
  cases[4].query.startIndex = -1;
  cases[5].query.startIndex = 0;
  cases[6].query.start = {-0.5f, 1.0f};
  SecondaryTargetFinder finder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SecondaryTarget target;
    EXPECT_FALSE(finder.find(c.query, &target));
  }
}

TEST(SecondaryTargetFinder, LastRoutePointIsTheOnlyCandidate) {
  const Costmap2D grid = test::uniformGrid(40, 20, 0, 0.1f);
  const Points route = {{0.55f, 1.05f}, {1.05f, 1.55f}, {1.55f, 1.55f}};
  SecondaryTargetFinder finder;
  SecondaryTarget target;
  ASSERT_TRUE(finder.find(queryOn(grid, route, 2), &target));
  EXPECT_EQ(target.x, 1.55f);
  EXPECT_EQ(target.y, 1.55f);
  EXPECT_EQ(target.heading, 0.0f);
  EXPECT_EQ(target.index, 2);
}

TEST(SecondaryTargetFinder, NormalRuleTakesTheFarthestReachablePoint) {
  const Costmap2D grid = test::uniformGrid(40, 20, 0, 0.1f);
  SecondaryTargetFinder finder;
  SecondaryTarget target;
  SecondaryTargetQuery query = queryOn(grid, kRoute, 1);
  ASSERT_TRUE(finder.find(query, &target));
  EXPECT_EQ(target.x, 3.55f);
  EXPECT_EQ(target.y, 1.05f);
  EXPECT_NEAR(target.heading, 0.0f, 1e-6f);
  // At the last point itself: its own index.
  EXPECT_EQ(target.index, 6);
  EXPECT_EQ(finder.candidates().size(), 6u);

  // A route end heading replaces the heading at the route's last point.
  query.routeEndHeading = 1.25f;
  ASSERT_TRUE(finder.find(query, &target));
  EXPECT_EQ(target.heading, 1.25f);
}

// The fill of a site's map (here: of the lowered limit's cells and more) is
// let go after the search, found or not; a smaller one is kept for the next
// search, which finds the same.
TEST(SecondaryTargetFinder, LetsGoOfTheFillOfASiteAfterEverySearch) {
  const Costmap2D grid = test::uniformGrid(40, 20, 0, 0.1f);
  SecondaryTargetFinder finder;
  SecondaryTarget kept;
  finder.largeCells = 801;
  ASSERT_TRUE(finder.find(queryOn(grid, kRoute, 1), &kept));
  EXPECT_GE(finder.heldFillBytes(), 800u);

  finder.largeCells = 800;
  SecondaryTarget target;
  ASSERT_TRUE(finder.find(queryOn(grid, kRoute, 1), &target));
  EXPECT_EQ(finder.heldFillBytes(), 0u);
  EXPECT_EQ(target.x, kept.x);
  EXPECT_EQ(target.index, kept.index);

  // A search that finds nothing lets go of it too.
  finder.largeCells = 801;
  ASSERT_TRUE(finder.find(queryOn(grid, kRoute, 1), &target));
  ASSERT_GT(finder.heldFillBytes(), 0u);
  finder.largeCells = 800;
  SecondaryTargetQuery onTheBorder = queryOn(grid, kRoute, 1);
  onTheBorder.start = {0.05f, 0.05f};
  EXPECT_FALSE(finder.find(onTheBorder, &target)) << "a start on the border reaches nothing";
  EXPECT_EQ(finder.heldFillBytes(), 0u);
}

TEST(SecondaryTargetFinder, WallAcrossTheRouteStopsBeforeTheCellBesideIt) {
  Costmap2D grid = test::uniformGrid(40, 20, 0, 0.1f);
  for (int y = 0; y < 20; ++y)
    grid.setCost(25, y, 254);
  SecondaryTargetFinder finder;
  SecondaryTarget target;
  ASSERT_TRUE(finder.find(queryOn(grid, kRoute, 0), &target));
  // Cell 25 is the wall and cell 24 lies beside it; the target is the first
  // sample, walking back every 0.03 m from 3.55 m, in cell 23.
  EXPECT_NEAR(target.x, 2.38f, 1e-3f);
  EXPECT_EQ(int(target.x / 0.1f), 23);
  EXPECT_EQ(target.y, 1.05f);
  EXPECT_EQ(target.index, 3);
}

TEST(SecondaryTargetFinder, RouteLeavingTheWindowEndsAtItsEdge) {
  const Costmap2D grid = test::uniformGrid(30, 20, 0, 0.1f);
  SecondaryTargetFinder finder;
  SecondaryTarget target;
  ASSERT_TRUE(finder.find(queryOn(grid, kRoute, 0), &target));
  ASSERT_EQ(finder.candidates().size(), 6u);
  // The segment from 2.55 m to 3.05 m is cut at the window's edge, 3.0 m.
  // Farthest first: the edge cell 29 is a border cell and cell 28 lies
  // beside it, so the target lies in cell 27.
  EXPECT_EQ(int(target.x / 0.1f), 27);
  EXPECT_EQ(target.index, 4);
}

TEST(SecondaryTargetFinder, NoDetourRadiusDropsPointsNearTheEnd) {
  const Costmap2D grid = test::uniformGrid(40, 20, 0, 0.1f);
  SecondaryTargetFinder finder;
  SecondaryTarget target;
  SecondaryTargetQuery query = queryOn(grid, kRoute, 1);
  query.noDetourRadius = 1.9f;
  ASSERT_TRUE(finder.find(query, &target));
  // 1.55 m lies 2 m from the end and stays; 2.05 m is the first point
  // within the circle. The normal rule leaves them farthest first.
  EXPECT_EQ(finder.candidates(), (Points{{1.55f, 1.05f}, {1.05f, 1.05f}}));
  EXPECT_EQ(target.x, 1.55f);
  EXPECT_EQ(target.index, 2);

  // The start index's point is kept even inside the circle.
  query.startIndex = 5;
  query.start = {3.05f, 0.85f};
  ASSERT_TRUE(finder.find(query, &target));
  EXPECT_EQ(finder.candidates(), (Points{{3.05f, 1.05f}}));
  EXPECT_EQ(target.index, 5);
}

TEST(SecondaryTargetFinder, EndCircleDropsOnlyPointsStrictlyInsideIt) {
  const Costmap2D grid = test::uniformGrid(40, 20, 0, 0.1f);
  SecondaryTargetFinder finder;
  SecondaryTarget target;
  SecondaryTargetQuery query = queryOn(grid, kRoute, 1);
  // 2.05 m lies exactly 1.5 m from the end at 3.55 m and stays.
  query.noDetourRadius = 1.5f;
  ASSERT_TRUE(finder.find(query, &target));
  EXPECT_EQ(finder.candidates(), (Points{{2.05f, 1.05f}, {1.55f, 1.05f}, {1.05f, 1.05f}}));
  EXPECT_EQ(target.index, 3);
}

TEST(SecondaryTargetFinder, RouteEndHeadingIsNotGivenToGivenRouteTargets) {
  // The last segment is 0.035 m long: the target, 0.03 m along it, lies
  // within 0.01 m of the route's last point and takes its index.
  const Costmap2D grid = test::uniformGrid(40, 20, 0, 0.1f);
  const Points route = {{1.05f, 1.05f}, {2.05f, 1.05f}, {2.085f, 1.05f}};
  SecondaryTargetFinder finder;
  SecondaryTarget target;
  SecondaryTargetQuery query = queryOn(grid, route, 1);
  query.routeEndHeading = 1.25f;
  query.rule = kSecondaryTargetRuleGivenRoute;
  ASSERT_TRUE(finder.find(query, &target));
  EXPECT_EQ(target.index, 2);
  EXPECT_NEAR(target.x, 2.08f, 1e-5f);
  EXPECT_NEAR(target.heading, 0.0f, 1e-6f);

  query.rule = kSecondaryTargetRuleNormal;
  ASSERT_TRUE(finder.find(query, &target));
  EXPECT_EQ(target.index, 2);
  EXPECT_EQ(target.heading, 1.25f);
}

TEST(SecondaryTargetFinder, GivenRouteFreeRunMustExceedTheRequiredLength) {
  // After the graded cell 22 the required run is exactly the length of
  // three samples: the target is the fourth free sample, not the third.
  Costmap2D grid = test::uniformGrid(40, 20, 0, 0.1f);
  grid.setCost(22, 10, 200);
  float threeSamples = 0.0f;
  for (int i = 0; i < 3; ++i)
    threeSamples += SecondaryTargetFinder::kSampleStep;
  SecondaryTargetFinder finder;
  SecondaryTarget target;
  SecondaryTargetQuery query = queryOn(grid, kRoute, 1);
  query.rule = kSecondaryTargetRuleGivenRoute;
  query.costThreshold = 150;
  query.freeDistanceAfterObstacle = threeSamples;
  ASSERT_TRUE(finder.find(query, &target));
  // The first free sample after the cell lies at 2.31 m.
  EXPECT_NEAR(target.x, 2.31f + 0.09f, 2e-3f);
  EXPECT_EQ(target.index, 3);
}

TEST(SecondaryTargetFinder, GivenRouteFallsBackToThePointAtTheDriftDistance) {
  // The start lies 0.2 m from the route; a drift ratio of 2.5 gives 0.5 m.
  // A graded cell right after the start index asks for a free run longer
  // than the whole route, so no point ends one; the fallback is the last
  // free sample before 0.5 m have been walked: the 16th, 0.45 m along.
  Costmap2D grid = test::uniformGrid(40, 20, 0, 0.1f);
  grid.setCost(11, 10, 200);
  SecondaryTargetFinder finder;
  SecondaryTarget target;
  SecondaryTargetQuery query = queryOn(grid, kRoute, 1);
  query.rule = kSecondaryTargetRuleGivenRoute;
  query.costThreshold = 150;
  query.freeDistanceAfterObstacle = 10.0f;
  query.advanceDriftRatio = 2.5f;
  ASSERT_TRUE(finder.find(query, &target));
  EXPECT_NEAR(target.x, 1.05f + 0.45f, 2e-3f);
  EXPECT_EQ(target.y, 1.05f);
  EXPECT_EQ(target.index, 1);

  // Without drift the fallback is the last sample on the graded cell, at
  // just below 1.2 m.
  query.advanceDriftRatio = 0.0f;
  ASSERT_TRUE(finder.find(query, &target));
  EXPECT_NEAR(target.x, 1.2f, 2e-3f);
}

TEST(SecondaryTargetFinder, GivenRuleTakesTheFirstPointAfterAFreeRun) {
  Costmap2D grid = test::uniformGrid(40, 20, 0, 0.1f);
  SecondaryTargetFinder finder;
  SecondaryTarget target;
  SecondaryTargetQuery query = queryOn(grid, kRoute, 1);
  query.rule = kSecondaryTargetRuleGivenRoute;
  ASSERT_TRUE(finder.find(query, &target));
  // Two free samples, 0.06 m of free run, exceed the least run of 0.05 m.
  EXPECT_NEAR(target.x, 1.08f, 1e-5f);
  EXPECT_EQ(target.y, 1.05f);
  EXPECT_NEAR(target.heading, 0.0f, 1e-6f);
  EXPECT_EQ(target.index, 1);

  // A graded cell at the threshold 1.2 m on clears that target; the next
  // one needs more than 0.8 m of free route after the cell.
  grid.setCost(22, 10, 200);
  query.costThreshold = 150;
  ASSERT_TRUE(finder.find(query, &target));
  // The first free sample after the cell lies at 2.31 m; 27 samples make a
  // run of 0.81 m.
  EXPECT_NEAR(target.x, 2.31f + 0.78f, 2e-3f);
  EXPECT_EQ(target.index, 5);
}

}  // namespace
}  // namespace quor

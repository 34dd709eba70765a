#include "collision/route_lateral_cost_collector.h"

#include <gtest/gtest.h>

#include <vector>

#include "costmap/costmap_2d.h"
#include "support/lateral_input.h"

namespace quor {
namespace {

// A route along row 20 of a 0.05 m grid, a point every 0.125 m from
// x = 0.5 m: within 1 m of route lie points 0 to 8.
std::vector<kivo::Point2> straightRoute() {
  std::vector<kivo::Point2> points;
  for (int k = 0; k <= 12; ++k)
    points.push_back({0.5f + 0.125f * float(k), 1.025f});
  return points;
}

RouteLateralInput inputFor(const std::vector<kivo::Point2>& points, const Costmap2D* grid) {
  return test::lateralInputFor(points, grid);
}

// Costs 50, with lower costs in rows 18, 21 and 22 beside the route.
Costmap2D bandedGrid() {
  Costmap2D grid(60, 40, 0.05f, 0.0f, 0.0f, 77);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x)
      grid.setCost(x, y, y == 18 ? 10 : y == 21 ? 30 : y == 22 ? 20 : 50);
  return grid;
}

TEST(RouteLateralCostCollector, SmallestCostAcrossAWideningBand) {
  const Costmap2D grid = bandedGrid();
  const std::vector<kivo::Point2> route = straightRoute();
  std::vector<uint8_t> costs = {1, 2};
  ASSERT_TRUE(RouteLateralCostCollector::collect(&costs, inputFor(route, &grid)));
  // Point 0: its own cell. Point 1 (half-width 0.042 m): rows 19 to 21.
  // From point 2 on (0.083 m, then 0.1 m): rows 18 to 22.
  EXPECT_EQ(costs, (std::vector<uint8_t>{50, 30, 10, 10, 10, 10, 10, 10, 10}));
}

TEST(RouteLateralCostCollector, OutsideTheGridReadsDefaultOrUnknown) {
  const Costmap2D grid = bandedGrid();
  // Along the top edge: the lateral segments leave the grid (default 77),
  // and the first point lies outside it (255).
  const std::vector<kivo::Point2> route = {{0.5f, 2.01f}, {0.75f, 2.01f}, {1.0f, 2.01f}};
  std::vector<uint8_t> costs;
  ASSERT_TRUE(RouteLateralCostCollector::collect(&costs, inputFor(route, &grid)));
  EXPECT_EQ(costs, (std::vector<uint8_t>{255, 50, 50}));
  const std::vector<kivo::Point2> above = {{0.5f, 3.0f}, {0.75f, 3.0f}};
  ASSERT_TRUE(RouteLateralCostCollector::collect(&costs, inputFor(above, &grid)));
  EXPECT_EQ(costs, (std::vector<uint8_t>{255, 77}));
}

TEST(RouteLateralCostCollector, RepeatedPointsTakeTheNearestDistinctDirection) {
  const Costmap2D grid = bandedGrid();
  const std::vector<kivo::Point2> route = straightRoute();
  std::vector<kivo::Point2> repeated = {route[0], route[0], route[1], route[2],
                                        route[2], route[2], route[3], route[4]};
  std::vector<uint8_t> costs;
  ASSERT_TRUE(RouteLateralCostCollector::collect(&costs, inputFor(repeated, &grid)));
  EXPECT_EQ(costs, (std::vector<uint8_t>{50, 50, 30, 10, 10, 10, 10, 10}));

  // A route that ends on a repeated point takes the direction from behind.
  std::vector<kivo::Point2> tail = {route[0], route[1], route[2], route[2]};
  ASSERT_TRUE(RouteLateralCostCollector::collect(&costs, inputFor(tail, &grid)));
  EXPECT_EQ(costs, (std::vector<uint8_t>{50, 30, 10, 10}));

  // One point repeated: no length, so every point reads its own cell.
  std::vector<kivo::Point2> still = {route[0], route[0], route[0]};
  ASSERT_TRUE(RouteLateralCostCollector::collect(&costs, inputFor(still, &grid)));
  EXPECT_EQ(costs, (std::vector<uint8_t>{50, 50, 50}));
}

TEST(RouteLateralCostCollector, RefusesMissingInput) {
  const Costmap2D grid = bandedGrid();
  const std::vector<kivo::Point2> route = straightRoute();
  std::vector<uint8_t> costs = {1};
  RouteLateralInput input = inputFor(route, &grid);
  input.points = nullptr;
  EXPECT_FALSE(RouteLateralCostCollector::collect(&costs, input));
  EXPECT_TRUE(costs.empty());
  input = inputFor(route, &grid);
  input.count = 0;
  EXPECT_FALSE(RouteLateralCostCollector::collect(&costs, input));
  input = inputFor(route, nullptr);
  EXPECT_FALSE(RouteLateralCostCollector::collect(&costs, input));
}

TEST(RouteLateralCostCollector, HugeHalfWidthStaysBounded) {
  const Costmap2D grid = bandedGrid();
  const std::vector<kivo::Point2> route = straightRoute();
  RouteLateralInput input = inputFor(route, &grid);
  input.maxHalfWidth = 1e30f;
  input.halfWidthPerMetre = 1e30f;
  std::vector<uint8_t> costs;
  ASSERT_TRUE(RouteLateralCostCollector::collect(&costs, input));
  // Every lateral segment crosses the whole grid and leaves it.
  EXPECT_EQ(costs, (std::vector<uint8_t>{50, 10, 10, 10, 10, 10, 10, 10, 10}));
}

}  // namespace
}  // namespace quor

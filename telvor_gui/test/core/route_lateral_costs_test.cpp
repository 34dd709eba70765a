/*
 * Checks the costs and obstacle distances collected along the start of a route, and the texts made
 * from them. The helpers build a straight route and a grid with one wall, so the expected values
 * can be worked out by hand. Other tests fill a result directly, to pin its texts apart from the
 * collecting.
 */
#include "core/route_lateral_costs.h"

#include <gtest/gtest.h>

#include "costmap/costmap_2d.h"
#include "support/qt/qt_printers.h"

namespace {

// A route along row 20 of a 0.05 m grid, a point every 0.125 m from
// x = 0.5 m: within the first metre lie points 0 to 8.
std::vector<kivo::Point2> straightRoute() {
  // Steps of 0.125 m are exact in binary, so point 8 lies at exactly 0.5 + 8 * 0.125 = 1.5 m and
  // no rounding can drop it from the first metre. The y of 1.025 m is the centre of row 20.
  std::vector<kivo::Point2> points;
  for (int k = 0; k <= 12; ++k)
    points.push_back({0.5f + 0.125f * float(k), 1.025f});
  return points;
}

// Cost 42 everywhere, a lethal wall along row 10: the route runs 10 cells
// (0.5 m) from it, its band reaches 2 cells farther.
std::shared_ptr<quor::Costmap2D> walledGrid() {
  auto grid = std::make_shared<quor::Costmap2D>(60, 40, 0.05f, 0.0f, 0.0f, 42);
  for (int x = 0; x < 60; ++x)
    grid->setCost(x, 10, 254);
  return grid;
}

TEST(RouteLateralCosts, CollectsCostsAndDistancesAlongTheFirstMetre) {
  const RouteLateralCosts result = collectRouteLateralCosts(straightRoute(), walledGrid());
  ASSERT_TRUE(result.succeeded());
  EXPECT_EQ(result.costs, std::vector<uint8_t>(9, 42));
  ASSERT_EQ(result.distances.size(), 9u);
  // The distances level off at 0.6 m, the 12 cells where the band ends.
  EXPECT_EQ(result.clipboardText(),
            "costs:\n42\n42\n42\n42\n42\n42\n42\n42\n42\n"
            "distances:\n0.5\n0.55\n0.6\n0.6\n0.6\n0.6\n0.6\n0.6\n0.6");
  EXPECT_EQ(result.failureText(), "");
}

TEST(RouteLateralCosts, ClipboardTextKeepsEachListWhateverTheirLengths) {
  RouteLateralCosts result;
  result.costs = {0, 255, 7};
  // Six significant digits are printed, so 0.123456789 becomes 0.123457.
  result.distances = {0.123456789f};
  EXPECT_EQ(result.clipboardText(), "costs:\n0\n255\n7\ndistances:\n0.123457");
  result.costs.clear();
  result.distances.clear();
  EXPECT_EQ(result.clipboardText(), "costs:\ndistances:");
}

TEST(RouteLateralCosts, ReportsEachCollectorThatFails) {
  const struct {
    const char* why;
    std::vector<kivo::Point2> route;
    bool withCostmap;
  } cases[] = {{"no route", {}, true}, {"no costmap", straightRoute(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const RouteLateralCosts result =
        collectRouteLateralCosts(c.route, c.withCostmap ? walledGrid() : nullptr);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.failureText(),
              "quor::RouteLateralCostCollector::collect() returns false.\n"
              "quor::CollisionDetector::collectRouteLateralMaxObstacleDistance() returns false.");
  }
  // Each collector has its own flag: with the costs marked as collected, only the distance message
  // remains.
  RouteLateralCosts half;
  half.costsCollected = true;
  EXPECT_EQ(half.failureText(),
            "quor::CollisionDetector::collectRouteLateralMaxObstacleDistance() returns false.");
}

}  // namespace

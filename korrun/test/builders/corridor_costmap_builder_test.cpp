/*
 * Checks the costmap drawn around a polyline: cost 0 on the line's cells, rising with distance up
 * to 253. The tests build a grid from points, a point count and inflation parameters, then compare
 * its size, origin and costs with values worked out by hand. The parameters stand in the order
 * resolution, radius, inscribed radius, decay factor, and refused input shows as a null grid.
 */
#include "builders/corridor_costmap_builder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "inflation/inflation_cost_functions.h"
#include "support/grid_rows.h"

namespace quor {
namespace {

using test::rowsOfGrid;
using Rows = std::vector<std::string>;

TEST(CorridorCostmapBuilder, RefusesUnusableInput) {
  const kivo::Point2 points[] = {{0.0f, 0.0f}, {1.0f, 0.0f}};
  const CostmapInflatorParams params{0.1f, 0.3f, 0.1f, 2.0f};
  EXPECT_EQ(makePolylineCostmap({nullptr, 2, params}), nullptr);
  EXPECT_EQ(makePolylineCostmap({points, 0, params}), nullptr);
  EXPECT_EQ(makePolylineCostmap({points, 2, {0.0f, 0.3f, 0.1f, 2.0f}}), nullptr);
  EXPECT_EQ(makePolylineCostmap({points, 2, {0.1f, 0.0f, 0.1f, 2.0f}}), nullptr);
  // One bad coordinate refuses the whole polyline, even though the first point is usable.
  const kivo::Point2 notANumber[] = {{0.0f, 0.0f}, {NAN, 0.0f}};
  EXPECT_EQ(makePolylineCostmap({notANumber, 2, params}), nullptr);
}

TEST(CorridorCostmapBuilder, LineCellsAreFreeAndTheRestRisesTo253) {
  // Unit cells, radius 1 cell, no inscribed radius: the line holds 0, its
  // edge neighbours (1 - exp(-1)) 253 = 159, everything else 253.
  const kivo::Point2 points[] = {{0.5f, 0.5f}, {4.5f, 2.5f}};
  const auto grid = makePolylineCostmap({points, 2, {1.0f, 1.0f, 0.0f, 1.0f}});
  ASSERT_TRUE(grid);
  // The first point lies in cell (0, 0) and the margin is the radius of one cell plus two, so the
  // grid starts three cells lower and measures 5 + 6 by 3 + 6 cells.
  EXPECT_FLOAT_EQ(grid->originX(), -3.0f);
  EXPECT_FLOAT_EQ(grid->originY(), -3.0f);
  EXPECT_EQ(grid->getCost(6, 4), 159);
  // The highest y comes first; the line runs through (3, 3), (4, 4), (5, 4), (6, 5) and (7, 5).
  EXPECT_EQ(rowsOfGrid(*grid), (Rows{
                                   "iiiiiiiiiii",
                                   "iiiiiiiiiii",
                                   "iiiiii**iii",
                                   "iiii**..*ii",
                                   "iii*..**iii",
                                   "ii*.**iiiii",
                                   "iii*iiiiiii",
                                   "iiiiiiiiiii",
                                   "iiiiiiiiiii",
                               }));
  // Outside the grid a read gives 255, not the 253 of the far cells.
  EXPECT_EQ(grid->getCost(-1, 0), 255);
}

TEST(CorridorCostmapBuilder, SinglePointClearsItsInscribedDisc) {
  const CostmapInflatorParams params{0.1f, 0.3f, 0.1f, 2.0f};
  const kivo::Point2 point{0.05f, 0.05f};
  const auto grid = makePolylineCostmap({&point, 1, params});
  ASSERT_TRUE(grid);
  ASSERT_EQ(grid->sizeX(), 11);
  ASSERT_EQ(grid->sizeY(), 11);
  // (1 - exp(-2 (d - 0.1))) 253: 45 at two cells, 83 at three, 253 beyond.
  EXPECT_EQ(grid->getCost(5, 5), 0);
  EXPECT_EQ(grid->getCost(6, 5), 0);
  EXPECT_EQ(grid->getCost(7, 5), 45);
  EXPECT_EQ(grid->getCost(8, 5), 83);
  EXPECT_EQ(grid->getCost(9, 5), 253);
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x) {
      const float d = std::hypot(float(x - 5), float(y - 5));
      // Distances are in cells, and the radius itself still counts: 83 at exactly 3, but 253 at
      // sqrt(10) = 3.16.
      const int expected = d > 3.0f ? 253 : risingInflationCost253(d, params);
      EXPECT_EQ(grid->getCost(x, y), expected) << x << "," << y;
    }
}

}  // namespace
}  // namespace quor

/*
 * Checks the grid made from a polygon such as a footprint or a field of view. A flag chooses which
 * side of the outline is unknown (255) and which is free (0), and a ring of 253 separates the two.
 * With a radius above zero the ring becomes lethal (254) and its cost decays into the free side,
 * while unknown cells keep their value. The input lists the points, their count, the resolution,
 * the flag, the radius and the decay factor.
 */
#include "builders/polygon_costmap_builder.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/grid_rows.h"

namespace quor {
namespace {

using test::rowsOfGrid;
using Rows = std::vector<std::string>;

const kivo::Point2 kUnitSquare[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};

TEST(PolygonCostmapBuilder, RefusesUnusableInput) {
  struct Case {
    const char* why;
    PolygonCostmapInput input;
  };
  // At 0.05 m a cell, 1e6 m is 2e7 cells along each axis, or 4e14 in all, so the size has to be
  // refused before memory is asked for.
  const kivo::Point2 far[] = {{0.0f, 0.0f}, {1e6f, 0.0f}, {1e6f, 1e6f}};
  const kivo::Point2 notANumber[] = {{0.0f, 0.0f}, {NAN, 0.0f}, {1.0f, 1.0f}};
  const Case cases[] = {
      {"null points", {nullptr, 4, 0.25f, false, 0.0f, 1.0f}},
      {"two points", {kUnitSquare, 2, 0.25f, false, 0.0f, 1.0f}},
      {"zero resolution", {kUnitSquare, 4, 0.0f, false, 0.0f, 1.0f}},
      {"negative resolution", {kUnitSquare, 4, -0.25f, false, 0.0f, 1.0f}},
      {"far too large a grid", {far, 3, 0.05f, false, 0.0f, 1.0f}},
      {"not a number", {notANumber, 3, 0.25f, false, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(makeFootprintCostmap(c.input), nullptr);
  }
}

TEST(PolygonCostmapBuilder, UnknownOutsideWithARingAroundTheOutline) {
  const auto grid = makeFootprintCostmap({kUnitSquare, 4, 0.25f, false, 0.0f, 1.0f});
  ASSERT_TRUE(grid);
  // Cells floor(min / res) - 2 to floor(max / res) + 2 in both axes.
  EXPECT_EQ(grid->sizeX(), 9);
  EXPECT_EQ(grid->sizeY(), 9);
  EXPECT_FLOAT_EQ(grid->originX(), -0.5f);
  EXPECT_FLOAT_EQ(grid->originY(), -0.5f);
  // The default cost matches the inside of the polygon, not the outside: 0 here and 255 when the
  // flag is set.
  EXPECT_EQ(grid->defaultCost(), 0);
  EXPECT_EQ(rowsOfGrid(*grid), (Rows{
                                   "?????????",
                                   "?iiiiiii?",
                                   "?i.....i?",
                                   "?i.....i?",
                                   "?i.....i?",
                                   "?i.....i?",
                                   "?i.....i?",
                                   "?iiiiiii?",
                                   "?????????",
                               }));
}

TEST(PolygonCostmapBuilder, UnknownInsideWithARingInsideTheOutline) {
  const auto grid = makeFootprintCostmap({kUnitSquare, 4, 0.25f, true, 0.0f, 1.0f});
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->defaultCost(), 255);
  // Here the outline's cells belong to the free side, so the ring moves one cell inwards and
  // leaves a single unknown cell in the middle.
  EXPECT_EQ(rowsOfGrid(*grid), (Rows{
                                   ".........",
                                   ".........",
                                   ".........",
                                   "...iii...",
                                   "...i?i...",
                                   "...iii...",
                                   ".........",
                                   ".........",
                                   ".........",
                               }));

  // With a radius the grid grows by it on every side.
  const auto grown = makeFootprintCostmap({kUnitSquare, 4, 0.25f, true, 0.5f, 1.0f});
  ASSERT_TRUE(grown);
  // The radius is 0.5 / 0.25 = 2 cells, so 9 + 2 · 2 = 13, and the old centre (4, 4) becomes (6,
  // 6). It stays 255 although a lethal cell is right beside it.
  EXPECT_EQ(grown->sizeX(), 13);
  EXPECT_FLOAT_EQ(grown->originX(), -1.0f);
  EXPECT_EQ(grown->getCost(6, 6), 255);
  EXPECT_EQ(grown->getCost(5, 5), 254);
}

TEST(PolygonCostmapBuilder, InflationTurnsTheRingLethalAndDecaysInwards) {
  // Radius 2 cells, factor 1: 252 exp(-d) is 196 at one cell (0.25 m) and
  // 152 at two; the centre lies three cells from the ring.
  const auto grid = makeFootprintCostmap({kUnitSquare, 4, 0.25f, false, 0.5f, 1.0f});
  ASSERT_TRUE(grid);
  // The grid keeps its nine cells here, unlike the case with the flag set, as the ring still
  // starts at index 1. The centre stays 0 because three cells is past the radius.
  const int u = 255, L = 254, a = 196, b = 152;
  const std::vector<std::vector<int>> expected = {
      {u, u, u, u, u, u, u, u, u}, {u, L, L, L, L, L, L, L, u}, {u, L, a, a, a, a, a, L, u},
      {u, L, a, b, b, b, a, L, u}, {u, L, a, b, 0, b, a, L, u}, {u, L, a, b, b, b, a, L, u},
      {u, L, a, a, a, a, a, L, u}, {u, L, L, L, L, L, L, L, u}, {u, u, u, u, u, u, u, u, u},
  };
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(grid->getCost(x, y), expected[size_t(y)][size_t(x)]) << x << "," << y;
}

TEST(PolygonCostmapBuilder, FieldOfViewTriangle) {
  // A thin triangle: the fill must not leak through its diagonal edges.
  const kivo::Point2 triangle[] = {{0.0f, 0.0f}, {2.0f, 0.6f}, {2.0f, -0.6f}};
  const auto grid = makeFootprintCostmap({triangle, 3, 0.1f, false, 0.0f, 2.0f});
  ASSERT_TRUE(grid);
  int mx = 0, my = 0;
  ASSERT_TRUE(grid->worldToMap(1.5f, 0.05f, &mx, &my));
  EXPECT_EQ(grid->getCost(mx, my), 0);
  // At x = 0.5 the triangle reaches just y = 0.15, so this point is well outside. A fill that
  // slipped between diagonal neighbours would have turned it free.
  ASSERT_TRUE(grid->worldToMap(0.5f, 0.55f, &mx, &my));
  EXPECT_EQ(grid->getCost(mx, my), 255);
  // The bounds are loose because the outline's cells add to the area. The whole grid has roughly
  // 25 by 17 cells, so a fill that spread over most of it would break the upper bound.
  int free = 0;
  for (int y = 0; y < grid->sizeY(); ++y)
    for (int x = 0; x < grid->sizeX(); ++x)
      free += grid->getCost(x, y) == 0;
  // The triangle covers 1.2 m² = 120 cells; its outline cells count as free
  // too.
  EXPECT_GT(free, 100);
  EXPECT_LT(free, 220);
}

}  // namespace
}  // namespace quor

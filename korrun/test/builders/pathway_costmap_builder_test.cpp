/*
 * Checks the costmap that is free along given pathways and rises to 252 away from them. Without a
 * reference grid the builder fits the result to the pathways and takes the resolution from the
 * input. With one it copies the reference's geometry and clips the pathways to it. A null result
 * means that there was nothing to draw or no usable resolution.
 */
#include "builders/pathway_costmap_builder.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(PathwayCostmapBuilder, RefusesListsWithoutPoints) {
  const kivo::Point2 points[] = {{0.0f, 0.0f}, {1.0f, 0.0f}};
  const Costmap2D reference(20, 20, 0.1f, -1.0f, -1.0f, 0);
  PathwayCostmapInput input;
  input.resolution = 0.1f;
  input.inscribedRadius = 0.1f;
  input.inflationRadius = 0.3f;
  EXPECT_EQ(makePathwayCostmap(input), nullptr);
  input.reference = &reference;
  EXPECT_EQ(makePathwayCostmap(input), nullptr);
  // A null pointer with a count and a valid pointer with a count of zero both hold no points, so
  // the list is as good as empty, even with a reference present.
  input.pathways = {{nullptr, 3}, {points, 0}};
  EXPECT_EQ(makePathwayCostmap(input), nullptr);

  input.reference = nullptr;
  input.pathways = {{points, 2}};
  input.resolution = 0.0f;
  EXPECT_EQ(makePathwayCostmap(input), nullptr);
  // A reference does not rescue the input when its own resolution is zero.
  const Costmap2D flat(20, 20, 0.0f, -1.0f, -1.0f, 0);
  input.reference = &flat;
  EXPECT_EQ(makePathwayCostmap(input), nullptr);
}

TEST(PathwayCostmapBuilder, FreeAlongThePathwaysRisingTo252) {
  const kivo::Point2 path[] = {{0.05f, 0.05f}, {0.95f, 0.05f}};
  const kivo::Point2 lone[] = {{0.55f, 0.05f}};
  PathwayCostmapInput input;
  input.pathways = {{path, 2}, {lone, 1}};
  input.resolution = 0.1f;
  input.inscribedRadius = 0.1f;
  input.inflationRadius = 0.3f;
  const auto grid = makePathwayCostmap(input);
  ASSERT_TRUE(grid);
  // Cells 0..9 by 0..0 grown by three on every side.
  EXPECT_EQ(grid->sizeX(), 16);
  EXPECT_EQ(grid->sizeY(), 7);
  EXPECT_FLOAT_EQ(grid->originX(), -0.3f);
  EXPECT_FLOAT_EQ(grid->originY(), -0.3f);
  EXPECT_EQ(grid->defaultCost(), 252);
  // Nothing goes into an aux layer: the grid has none.
  EXPECT_FALSE(grid->hasAuxLayer());
  EXPECT_EQ(grid->auxValues(), nullptr);
  // (1 - exp(-2 (d - 0.1))) 252: 45 at two cells, 83 at three.
  const int column[] = {83, 45, 0, 0, 0, 45, 83};
  for (int y = 0; y < 7; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(grid->getCost(7, y), column[y]);
  }
  for (int x = 3; x <= 12; ++x)
    EXPECT_EQ(grid->getCost(x, 3), 0) << x;
  // The pathway starts at column 3, so (0, 3) is exactly three cells away and still gets 83. One
  // row lower the distance is sqrt(10) = 3.16 cells, past the radius.
  EXPECT_EQ(grid->getCost(0, 3), 83);
  EXPECT_EQ(grid->getCost(0, 2), 252);
  EXPECT_EQ(grid->getCost(15, 6), 252);
}

TEST(PathwayCostmapBuilder, ReferenceGivesTheGeometryAndClipsThePathways) {
  const Costmap2D reference(20, 20, 0.1f, -1.0f, -1.0f, 0);
  const kivo::Point2 path[] = {{-5.0f, 0.05f}, {0.05f, 0.05f}};
  PathwayCostmapInput input;
  input.pathways = {{path, 2}};
  input.reference = &reference;
  // This differs from the reference's 0.1 on purpose: the grid below must come out with the
  // reference's value.
  input.resolution = 0.5f;
  input.inscribedRadius = 0.0f;
  input.inflationRadius = 0.1f;
  const auto grid = makePathwayCostmap(input);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->sizeX(), 20);
  EXPECT_EQ(grid->sizeY(), 20);
  EXPECT_EQ(grid->resolution(), 0.1f);
  EXPECT_EQ(grid->originX(), -1.0f);
  EXPECT_FALSE(grid->hasAuxLayer());
  // The pathway ends in cell 10, since (0.05 + 1) / 0.1 = 10.5. Its part left of the grid is cut
  // off, yet the row is free right from column 0.
  for (int x = 0; x <= 10; ++x)
    EXPECT_EQ(grid->getCost(x, 10), 0) << x;
  // The radius is one cell with no inscribed part: 252 (1 - exp(-0.2)) is 45.7, cut to 45, and the
  // second cell is already at 252.
  EXPECT_EQ(grid->getCost(11, 10), 45);
  EXPECT_EQ(grid->getCost(12, 10), 252);
  EXPECT_EQ(grid->getCost(5, 11), 45);

  // A single point draws nothing: the whole grid keeps 252.
  const kivo::Point2 lone[] = {{0.05f, 0.05f}};
  input.pathways = {{lone, 1}};
  const auto blank = makePathwayCostmap(input);
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->getCost(10, 10), 252);
}

}  // namespace
}  // namespace quor

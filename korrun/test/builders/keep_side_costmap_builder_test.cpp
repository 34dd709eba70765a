/*
 * Checks the cost bands that make a robot keep to one side when another robot comes towards it.
 * The band lies to the left of the line between the two, and its cost falls off with distance.
 * Both forms of the builder are covered: the first shifts the band by a lateral offset, the second
 * runs it between anchor points ahead of each robot. Each has a function that makes a new grid and
 * one that refills an existing grid, and when no robot qualifies they return null or false.
 */
#include "builders/keep_side_costmap_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry/angle.h"

namespace quor {
namespace {

// The robot at the origin heading along +x; another robot 5 m ahead facing
// back towards it.
KeepSideCostmapInput oncoming() {
  KeepSideCostmapInput input;
  input.resolution = 0.25f;
  input.robots = {{5.0f, 0.0f, kivo::kPiF}};
  input.maxDistance = 10.0f;
  input.maxAngle = 30.0f;
  input.lateralOffset = 0.5f;
  input.costRadius = 0.5f;
  return input;
}

TEST(KeepSideCostmapBuilder, BandLeftOfTheLineFadingOut) {
  const auto grid = makeKeepSideCostmap(oncoming());
  ASSERT_TRUE(grid);
  // The band runs along y = 0.5 from x = 0 to 5, with 0.8 m of margin.
  EXPECT_EQ(grid->sizeX(), 28);
  // The band lies in cell row 2, since 0.5 / 0.25 = 2. The margin reaches from y = -0.3 to 1.3,
  // which is cell rows -2 to 5, so there are eight rows and the band is row 4 of the grid.
  EXPECT_EQ(grid->sizeY(), 8);
  EXPECT_FLOAT_EQ(grid->originX(), -1.0f);
  EXPECT_FLOAT_EQ(grid->originY(), -0.5f);
  // 250 exp(-2 d): 151 one cell (0.25 m) away, 91 at two, 0 past 0.5 m.
  const int column[] = {0, 0, 91, 151, 250, 151, 91, 0};
  for (int y = 0; y < 8; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(grid->getCost(10, y), column[y]);
  }
  // Columns 4 and 24 are the band's two ends, at x = 0 and x = 5. Column 1 is three cells, 0.75 m,
  // before the start and so past the radius.
  EXPECT_EQ(grid->getCost(4, 4), 250);
  EXPECT_EQ(grid->getCost(24, 4), 250);
  EXPECT_EQ(grid->getCost(1, 4), 0);
}

TEST(KeepSideCostmapBuilder, RobotsThatDoNotComeTowardsAreSkipped) {
  struct Case {
    const char* why;
    kivo::Pose2 other;
  };
  // Each case fails one condition. The last two robots do face the origin, so it is their bearing,
  // 180 and 90 degrees against a limit of 30, that rules them out.
  const Case cases[] = {
      {"too far", {12.0f, 0.0f, kivo::kPiF}},
      {"ahead but facing the same way", {5.0f, 0.0f, 0.0f}},
      {"behind", {-5.0f, 0.0f, 0.0f}},
      {"off to the side", {0.0f, 5.0f, -kivo::kHalfPiF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    KeepSideCostmapInput input = oncoming();
    input.robots = {c.other};
    EXPECT_EQ(makeKeepSideCostmap(input), nullptr);
  }
  KeepSideCostmapInput flat = oncoming();
  flat.resolution = 0.0f;
  EXPECT_EQ(makeKeepSideCostmap(flat), nullptr);
}

TEST(KeepSideCostmapBuilder, LongBandIsCutBackFromTheRobotsEnd) {
  KeepSideCostmapInput input = oncoming();
  input.maxSegmentLength = 2.0f;
  const auto grid = makeKeepSideCostmap(input);
  ASSERT_TRUE(grid);
  // The kept 2 m lie at the other robot's end, from x = 3 to 5. The margin begins at 2.2, which
  // falls in the cell that starts at 2.0.
  EXPECT_FLOAT_EQ(grid->originX(), 2.0f);
  EXPECT_EQ(grid->getCostAtWorld(4.9f, 0.6f), 250);
  EXPECT_EQ(grid->getCostAtWorld(3.1f, 0.6f), 250);
  // This cell is two cells before the shortened band and the next one checked is four cells before
  // it.
  EXPECT_EQ(grid->getCostAtWorld(2.5f, 0.6f), 91);
  EXPECT_EQ(grid->getCostAtWorld(2.1f, 0.6f), 0);
}

TEST(KeepSideCostmapBuilder, RefillRecomputesInPlace) {
  auto grid = makeKeepSideCostmap(oncoming());
  ASSERT_TRUE(grid);
  KeepSideCostmapInput moved = oncoming();
  moved.lateralOffset = 0.75f;
  EXPECT_TRUE(refillKeepSideCostmap(moved, grid.get()));
  EXPECT_EQ(grid->sizeX(), 28);
  // The refill keeps the grid's origin at y = -0.5, so a band at y = 0.75 lands in row 5. Row 2
  // held 91 before and must drop to 0: old costs are replaced, not merged with the new ones.
  EXPECT_EQ(grid->getCost(10, 5), 250);
  EXPECT_EQ(grid->getCost(10, 4), 151);
  EXPECT_EQ(grid->getCost(10, 2), 0);

  // A copy taken before the failed refill shows that the costs stay byte for byte as they were.
  const Costmap2D before(*grid);
  KeepSideCostmapInput nobody = oncoming();
  nobody.robots.clear();
  EXPECT_FALSE(refillKeepSideCostmap(nobody, grid.get()));
  EXPECT_EQ(0, std::memcmp(before.costs(), grid->costs(), size_t(grid->cellCount())));
  EXPECT_FALSE(refillKeepSideCostmap(oncoming(), nullptr));
}

KeepSideCostmapInputV2 oncomingV2() {
  KeepSideCostmapInputV2 input;
  input.resolution = 0.25f;
  input.robotAnchorY = 0.5f;
  input.robots = {{5.0f, 0.0f, kivo::kPiF, 0.0f, 0.5f}};
  input.maxDistance = 10.0f;
  input.maxAngle = 30.0f;
  input.bandWidth = 0.5f;
  input.bandExtraWidth = 0.25f;
  input.dangerCost = 200;
  input.inflateRadius = 0.5f;
  return input;
}

TEST(KeepSideCostmapBuilder, SecondVersionBandBetweenTheAnchors) {
  const auto grid = makeKeepSideCostmapV2(oncomingV2());
  ASSERT_TRUE(grid);
  // Anchors 0.5 m ahead of each robot: the band runs from x = 4.5 to 0.5
  // along y = 0.25 (half the band width to the left).
  EXPECT_EQ(grid->sizeX(), 25);
  EXPECT_EQ(grid->sizeY(), 9);
  EXPECT_FLOAT_EQ(grid->originX(), -0.5f);
  EXPECT_FLOAT_EQ(grid->originY(), -0.75f);
  // The danger cost up to 0.5 m from the band, then 200 exp(-7 (d - 0.5)):
  // 34 at 0.75 m and 6 at 1 m.
  const int column[] = {6, 34, 200, 200, 200, 200, 200, 34, 6};
  for (int y = 0; y < 9; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(grid->getCost(10, y), column[y]);
  }
  // The band's ends are columns 4 and 20. Column 0 is 1 m from the nearer end, hence 6, while the
  // corner is 1.41 m away, where the formula falls below 1.
  EXPECT_EQ(grid->getCost(4, 4), 200);
  EXPECT_EQ(grid->getCost(20, 4), 200);
  EXPECT_EQ(grid->getCost(0, 4), 6);
  EXPECT_EQ(grid->getCost(0, 0), 0);
}

TEST(KeepSideCostmapBuilder, SecondVersionSkipsAnchorsTooClose) {
  KeepSideCostmapInputV2 input = oncomingV2();
  // The other robot's anchor is at x = 1 - 0.45 = 0.55 and this robot's at 0.5, which leaves 0.05
  // m for a band.
  input.robots = {{1.0f, 0.0f, kivo::kPiF, 0.0f, 0.45f}};
  EXPECT_EQ(makeKeepSideCostmapV2(input), nullptr);
  input.robots = {{12.0f, 0.0f, kivo::kPiF, 0.0f, 0.5f}};
  EXPECT_EQ(makeKeepSideCostmapV2(input), nullptr);

  auto grid = makeKeepSideCostmapV2(oncomingV2());
  ASSERT_TRUE(grid);
  // The input still holds the robot 12 m away, beyond the limit of 10 m. The grid stays usable
  // after this refusal, as the next refill shows.
  EXPECT_FALSE(refillKeepSideCostmapV2(input, grid.get()));
  EXPECT_TRUE(refillKeepSideCostmapV2(oncomingV2(), grid.get()));
  EXPECT_EQ(grid->getCost(10, 4), 200);
}

}  // namespace
}  // namespace quor

/*
 * Checks the grid search on small maps with exact paths and iteration counts, and on a rooms map
 * with looser bounds. Most tests go through search(), which gives the core a costmap and two poses
 * and then generates the path; the result is the iteration count on success and -1 on failure.
 * Paths are made of cell centres and end with the goal's centre twice. The exact numbers depend on
 * the cost formula, the order in which cells are expanded and the relinking rule, so a change to
 * any of them can shift the expected values.
 */
#include "planners/theta_star/theta_star.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "support/planner_grids.h"

namespace quor {
namespace {

using test::plannerGrid;
using test::uniformGrid;
using Points = std::vector<kivo::Point2>;
using Rows = std::vector<std::string>;

struct Outcome {
  int32_t result = 0;
  Points points;
};

// The core is given the grid by pointer, so the grid must outlive every later call on the core.
// The lineOfSight calls made after a search still read that same grid.
Outcome search(ThetaStar* core, const Costmap2D& grid, kivo::Pose2 start, kivo::Pose2 goal) {
  Outcome outcome;
  core->setCostmap(&grid);
  core->setStartPose(start);
  core->setGoalPose(goal);
  outcome.result = core->generatePath(&outcome.points);
  return outcome;
}

TEST(ThetaStar, TraversalCostOfFreeAndGradedCells) {
  ThetaStar core;
  // A cell of cost v has c = 26 + 0.9 * v and costs 10 * c * c / 252 / 252. The expected value is
  // written out in float steps because EXPECT_EQ allows no rounding difference.
  EXPECT_EQ(core.traversalCost(0), 10.0f * 26.0f * 26.0f / 252.0f / 252.0f);
  EXPECT_NEAR(core.traversalCost(0), 0.10645f, 1e-5f);
  // Cost 100 gives c = 116 and a traversal cost of about 2.12, some twenty times that of a free
  // cell.
  const float c = 26.0f + 0.9f * 100.0f;
  EXPECT_EQ(core.traversalCost(100), 10.0f * c * c / 252.0f / 252.0f);
}

TEST(ThetaStar, StartAndGoalInOneCell) {
  const Costmap2D grid = uniformGrid(10, 10, 0);
  ThetaStar core;
  const Outcome outcome = search(&core, grid, {3.2f, 3.7f, 0.0f}, {3.9f, 3.1f, 1.0f});
  EXPECT_EQ(outcome.result, 1);
  // Both poses are in cell (3, 3), so its centre appears twice. Even the shortest path thus has
  // two points, the minimum plan accepts.
  EXPECT_EQ(outcome.points, (Points{{3.5f, 3.5f}, {3.5f, 3.5f}}));
}

TEST(ThetaStar, PathsOnFreeMap) {
  const Costmap2D grid = uniformGrid(10, 10, 0);
  struct Case {
    const char* why;
    kivo::Pose2 start;
    kivo::Pose2 goal;
    int32_t iterations;
    Points points;
  };
  // In the any-angle row the relinked legs span several cells, (4, 2) and then (2, 1), while the
  // last step to the goal goes only from the neighbouring cell.
  const Case cases[] = {
      // The goal is never relinked: it keeps the cell it was reached from.
      {"two right and one up",
       {3.5f, 3.5f, 0.0f},
       {5.5f, 4.5f, 0.0f},
       5,
       {{3.5f, 3.5f}, {4.5f, 3.5f}, {5.5f, 4.5f}, {5.5f, 4.5f}}},
      // Along a straight run the direct link costs exactly the two steps it
      // replaces, so nothing is relinked.
      {"straight run",
       {1.5f, 5.5f, 0.0f},
       {7.5f, 5.5f, 0.0f},
       10,
       {{1.5f, 5.5f},
        {2.5f, 5.5f},
        {3.5f, 5.5f},
        {4.5f, 5.5f},
        {5.5f, 5.5f},
        {6.5f, 5.5f},
        {7.5f, 5.5f},
        {7.5f, 5.5f}}},
      {"diagonal run",
       {1.5f, 1.5f, 0.0f},
       {7.5f, 7.5f, 0.0f},
       12,
       {{1.5f, 1.5f},
        {2.5f, 2.5f},
        {3.5f, 3.5f},
        {4.5f, 4.5f},
        {5.5f, 5.5f},
        {6.5f, 6.5f},
        {7.5f, 7.5f},
        {7.5f, 7.5f}}},
      {"any angle",
       {1.5f, 1.5f, 0.0f},
       {8.5f, 4.5f, 0.0f},
       21,
       {{1.5f, 1.5f}, {5.5f, 3.5f}, {7.5f, 4.5f}, {8.5f, 4.5f}, {8.5f, 4.5f}}},
  };
  // One core serves all rows, so state left over from an earlier search would show up as a wrong
  // path or count.
  ThetaStar core;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Outcome outcome = search(&core, grid, c.start, c.goal);
    EXPECT_EQ(outcome.result, c.iterations);
    EXPECT_EQ(core.iterations(), c.iterations);
    EXPECT_EQ(outcome.points, c.points);
  }
}

TEST(ThetaStar, PathAroundAWall) {
  Rows rows(20, std::string(20, '.'));
  // The wall fills rows 3 to 16 of column 10. From row 10 the open row 17 is seven rows away and
  // row 2 is eight, so the expected path passes above the wall, through (10.5, 17.5).
  for (int row = 3; row < 17; ++row)
    rows[size_t(row)][10] = '#';
  const Costmap2D grid = plannerGrid(rows);
  ThetaStar core;
  const Outcome outcome = search(&core, grid, {3.5f, 10.5f, 0.0f}, {16.5f, 10.5f, 0.0f});
  EXPECT_EQ(outcome.result, 137);
  const Points expected = {{3.5f, 10.5f},  {4.5f, 11.5f},  {5.5f, 12.5f},  {6.5f, 13.5f},
                           {7.5f, 14.5f},  {8.5f, 15.5f},  {9.5f, 16.5f},  {10.5f, 17.5f},
                           {11.5f, 16.5f}, {12.5f, 14.5f}, {13.5f, 13.5f}, {15.5f, 11.5f},
                           {16.5f, 10.5f}, {16.5f, 10.5f}};
  EXPECT_EQ(outcome.points, expected);
}

TEST(ThetaStar, MovesStartOffInscribedCellAndFailsOnWalledGoal) {
  const Rows rows = {
      "..........",  //
      "..........",  //
      "..........",  //
      "...iii....",  //
      "...iii....",  //
      "...iii....",  //
      "..........",  //
      "........##",  //
      "........##",  //
      "........##",  //
  };
  // Rows are written from the top down, so the first string is row 9. At 0.5 m per cell the
  // inscribed block covers columns 3 to 5 and rows 4 to 6.
  const Costmap2D grid = plannerGrid(rows, 0.5f);
  ThetaStar core;
  // (2.2, 3.2) lies in the inscribed cell (4, 6); the nearest free centre
  // is that of (4, 7), 0.3 m away.
  const Outcome moved = search(&core, grid, {2.2f, 3.2f, 0.0f}, {0.75f, 0.75f, 0.0f});
  ASSERT_GT(moved.result, 0);
  // The path begins at the centre of the free cell the start was moved to, not at the requested
  // pose.
  EXPECT_EQ(moved.points.front(), (kivo::Point2{2.25f, 3.75f}));
  EXPECT_EQ(moved.points.back(), (kivo::Point2{0.75f, 0.75f}));

  // The goal cell (9, 0) is lethal and every cell within 1.0 m of it is
  // lethal or on the border.
  const Outcome walled = search(&core, grid, {1.25f, 1.25f, 0.0f}, {4.75f, 0.25f, 0.0f});
  EXPECT_EQ(walled.result, -1);
  EXPECT_TRUE(walled.points.empty());
}

TEST(ThetaStar, FailsWithoutGridOrReachableGoal) {
  ThetaStar core;
  // The stale point has to be removed even when the search can't begin.
  Points points{{1.0f, 1.0f}};
  EXPECT_EQ(core.generatePath(&points), -1);
  EXPECT_TRUE(points.empty());

  // With a resolution of 0 no world position can be turned into a cell, so the search must fail
  // rather than divide by it.
  Costmap2D flat(10, 10, 0.0f, 0.0f, 0.0f, 0);
  EXPECT_EQ(search(&core, flat, {1.5f, 1.5f, 0.0f}, {5.5f, 5.5f, 0.0f}).result, -1);

  // The goal cell (7, 2) is free and needs no moving, but all eight neighbours are lethal, corners
  // included, so not even a diagonal step gets in. The search fails only once it runs out of
  // cells.
  const Rows rows = {
      "..........",  //
      "..........",  //
      "......###.",  //
      "......#.#.",  //
      "......###.",  //
      "..........",  //
  };
  const Costmap2D enclosed = plannerGrid(rows);
  const Outcome outcome = search(&core, enclosed, {1.5f, 1.5f, 0.0f}, {7.5f, 2.5f, 0.0f});
  EXPECT_EQ(outcome.result, -1);
  EXPECT_TRUE(outcome.points.empty());
}

TEST(ThetaStar, CostOf251PassesAnd252Blocks) {
  // A one-cell doorway in a wall.
  auto doorway = [](char door) {
    // The layout has no other way between the two corridors, so the door's cost alone decides
    // whether a path exists.
    Rows rows = {
        "#######",  //
        "#.....#",  //
        "###.###",  //
        "#.....#",  //
        "#######",  //
    };
    rows[2][3] = door;
    return plannerGrid(rows);
  };
  ThetaStar core;
  // Kept in a named variable because the core goes on reading the grid in the lineOfSight call
  // below.
  const Costmap2D open = doorway('a');
  const Outcome through = search(&core, open, {1.5f, 3.5f, 0.0f}, {5.5f, 1.5f, 0.0f});
  ASSERT_GT(through.result, 0);
  float cost = 0.0f;
  EXPECT_TRUE(core.lineOfSight(3, 1, 3, 3, &cost));
  // The walk from (3, 1) to (3, 3) counts the starting cell and the door but not the end cell.
  EXPECT_EQ(cost, core.traversalCost(251) + core.traversalCost(0));

  const Costmap2D shut = doorway('b');
  EXPECT_EQ(search(&core, shut, {1.5f, 3.5f, 0.0f}, {5.5f, 1.5f, 0.0f}).result, -1);
  // A straight line may pass a blocked cell on one side, but the cell to the left of the door is
  // wall as well.
  EXPECT_FALSE(core.lineOfSight(3, 1, 3, 3, &cost));
}

TEST(ThetaStar, LineOfSightAccumulatesCrossedCells) {
  const Rows rows = {
      "......",  //
      "......",  //
      ".#....",  //
      "123...",  //
  };
  const Costmap2D grid = plannerGrid(rows);
  ThetaStar core;
  core.setCostmap(&grid);
  // A value no walk can produce, so the 0 below must have been written by the call.
  float cost = -1.0f;
  EXPECT_TRUE(core.lineOfSight(2, 2, 2, 2, &cost));
  EXPECT_EQ(cost, 0.0f);

  // From (0, 0) to (3, 1) the walk crosses (0, 0), (1, 0) and (2, 0), in
  // either direction.
  const float crossed = core.traversalCost(10) + core.traversalCost(20) + core.traversalCost(30);
  EXPECT_TRUE(core.lineOfSight(0, 0, 3, 1, &cost));
  EXPECT_EQ(cost, crossed);
  EXPECT_TRUE(core.lineOfSight(3, 1, 0, 0, &cost));
  // The terms are added in walking order, since float sums can differ with the order and the
  // comparison is exact.
  EXPECT_EQ(cost, core.traversalCost(30) + core.traversalCost(20) + core.traversalCost(10));

  // Along row 1 the wall cell (1, 1) is passed on the row below it.
  EXPECT_TRUE(core.lineOfSight(0, 1, 3, 1, &cost));
  // The terms are (0, 1), then (1, 0) in place of the wall, then (2, 1). Only the blocked cell is
  // swapped: staying on row 0 would have added cost 30 at the end.
  EXPECT_EQ(cost, core.traversalCost(0) + core.traversalCost(20) + core.traversalCost(0));
  // Along column 1 the wall is passed on the column to its left.
  EXPECT_TRUE(core.lineOfSight(1, 3, 1, 0, &cost));
  // A steep line through the wall cell is blocked.
  EXPECT_FALSE(core.lineOfSight(1, 0, 2, 3, &cost));
}

TEST(ThetaStar, GoalAsLastNodeInOpenList) {
  // A dead-end corridor: every pop empties the open list.
  const Rows rows = {
      "#####",  //
      "#...#",  //
      "#####",  //
  };
  // Taking the goal off the open list leaves it empty too, so a search that took an empty list for
  // failure before looking at the popped cell would return -1 here.
  const Costmap2D grid = plannerGrid(rows);
  ThetaStar core;
  const Outcome outcome = search(&core, grid, {1.5f, 1.5f, 0.0f}, {3.5f, 1.5f, 0.0f});
  EXPECT_EQ(outcome.result, 4);
  EXPECT_EQ(outcome.points, (Points{{1.5f, 1.5f}, {2.5f, 1.5f}, {3.5f, 1.5f}, {3.5f, 1.5f}}));
}

TEST(ThetaStar, ReusesStorageAcrossGridSizes) {
  ThetaStar core;
  const Costmap2D small = uniformGrid(6, 5, 0);
  const Costmap2D large = uniformGrid(60, 50, 0);
  // Growing from 30 to 3000 cells and shrinking back shows that enlarged storage is indexed by the
  // current grid's size and that old entries don't leak into the next search.
  for (const Costmap2D* grid : {&small, &large, &small}) {
    SCOPED_TRACE(grid->sizeX());
    // The centre of the last column but one, 4.5 or 58.5, which keeps the goal off the border.
    const float far = float(grid->sizeX()) - 1.5f;
    const Outcome outcome = search(&core, *grid, {1.5f, 1.5f, 0.0f}, {far, 2.5f, 0.0f});
    ASSERT_GT(outcome.result, 0);
    EXPECT_EQ(outcome.points.back(), (kivo::Point2{far, 2.5f}));
  }
}

TEST(ThetaStar, RoomsMapPathStaysOffWallsAndNearStraightLine) {
  // 9 x 9-cell rooms with 3-cell doorways.
  const Costmap2D grid = test::roomsGrid(41, 41, 9, 3, 0.05f);
  ThetaStar core;
  // 0.27 / 0.05 = 5.4 falls in cell 5 and 1.82 / 0.05 = 36.4 in cell 36.
  const kivo::Pose2 start{0.27f, 0.27f, 0.0f};
  const kivo::Pose2 goal{1.82f, 1.82f, 0.0f};
  const Outcome outcome = search(&core, grid, start, goal);
  ASSERT_GT(outcome.result, 0);
  // Cell centres of the start and goal cells, (5, 5) and (36, 36).
  EXPECT_EQ(outcome.points.front(), (kivo::Point2{0.275f, 0.275f}));
  EXPECT_EQ(outcome.points.back(), (kivo::Point2{1.825f, 1.825f}));
  // 252 is the lowest cost that blocks, so every point of the path has to be below it.
  for (const kivo::Point2& p : outcome.points)
    EXPECT_LT(grid.getCostAtWorld(p.x, p.y), 252);
  const float straight = (outcome.points.back() - outcome.points.front()).length();
  const float length = test::pathLength(outcome.points);
  // No path can be shorter than the straight line, about 2.19 m here. The upper limit of 1.5 times
  // that, about 3.29 m, leaves room for the detours through the doorways.
  EXPECT_GE(length, straight);
  EXPECT_LE(length, straight * 1.5f);
}

}  // namespace
}  // namespace quor

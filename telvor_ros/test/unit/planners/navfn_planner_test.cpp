/*
 * Tests two path planners through the calls they have in common: a grid, a start and a goal go in,
 * and a path, an integer result, an error code and a message come out. A failed plan gives -1, an
 * empty path and code 9. For NavFn, a debug record is attached before planning and read
 * afterwards, because the run writes the potential field into it.
 */
#include "planners/navfn/navfn_planner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "planner_api/planner_debug_info.h"
#include "planners/theta_star/theta_star_planner.h"
#include "support/planner_grids.h"

namespace quor {
namespace {

using Rows = std::vector<std::string>;

// Rows run from the highest y down, so the free cell inside the ring is (7, 2).
const Rows kEnclosedGoal = {
    "..........",  //
    "..........",  //
    "......###.",  //
    "......#.#.",  //
    "......###.",  //
    "..........",  //
};

TEST(NavFnPlanner, FillsDebugRecordAndPathHeadings) {
  // Width and height differ, as do the origins, so swapped axes would show: x = 0.25 gives (0.25 +
  // 1) / 0.5 = 2.5, y = 4.75 gives (4.75 - 2) / 0.5 = 5.5.
  const Costmap2D grid = test::uniformGrid(12, 11, 0, 0.5f, -1.0f, 2.0f);
  NavFnPlanner planner(false);
  const sp<PlannerDebugInfo> debug = PlannerDebugInfo::make();
  planner.setDebugInfo(debug);
  std::vector<PathPoint> path;
  // Cells (2, 5) to (8, 5): the straight run of 13 points, heading along +x.
  const int32_t result =
      planner.generatePath(&grid, {0.25f, 4.75f, 0.0f}, {3.25f, 4.75f, 0.0f}, &path);
  // The result counts propagation cycles, not path points.
  EXPECT_EQ(result, 11);
  ASSERT_EQ(path.size(), 13u);
  EXPECT_EQ(path.front().x, 0.25f);
  EXPECT_EQ(path.back().x, 3.25f);
  for (const PathPoint& p : path) {
    EXPECT_EQ(p.y, 4.75f);
    EXPECT_EQ(p.theta, 0.0f);
  }
  EXPECT_EQ(planner.errorCode(), 0);

  EXPECT_EQ(debug->width, 12u);
  EXPECT_EQ(debug->height, 11u);
  EXPECT_EQ(debug->originX, -1.0f);
  EXPECT_EQ(debug->originY, 2.0f);
  EXPECT_EQ(debug->resolution, 0.5f);
  ASSERT_EQ(debug->potential.size(), 132u);
  // The field is row-major, y * width + x: zero at the start, 50 for one step onto a free cell.
  // Cell 0 stays unreached because the border counts as an obstacle.
  EXPECT_EQ(debug->potential[5 * 12 + 2], 0.0f);
  EXPECT_EQ(debug->potential[5 * 12 + 3], 50.0f);
  EXPECT_EQ(debug->potential[0], 1e10f);
}

TEST(NavFnPlanner, FailedRunsReportAndStillShowTheField) {
  for (bool useAStar : {false, true}) {
    SCOPED_TRACE(useAStar);
    const Costmap2D grid = test::plannerGrid(kEnclosedGoal);
    NavFnPlanner planner(useAStar);
    const sp<PlannerDebugInfo> debug = PlannerDebugInfo::make();
    planner.setDebugInfo(debug);
    // A leftover point shows that failure clears the path.
    std::vector<PathPoint> path{{1.0f, 1.0f, 0.0f}};
    EXPECT_EQ(planner.generatePath(&grid, {1.5f, 1.5f, 0.0f}, {7.5f, 2.5f, 0.0f}, &path), -1);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(planner.errorCode(), 9);
    EXPECT_EQ(planner.errorMessage(), "Error in NavFn::generatePath().");
    ASSERT_EQ(debug->potential.size(), 60u);
    EXPECT_EQ(debug->potential[2 * 10 + 7], 1e10f);
    EXPECT_LT(debug->potential[1 * 10 + 1], 1e10f);
  }
}

TEST(NavFnPlanner, GridWithoutCellsIsNotEnoughMemory) {
  NavFnPlanner planner(true);
  const sp<PlannerDebugInfo> debug = PlannerDebugInfo::make();
  planner.setDebugInfo(debug);
  const Costmap2D empty;
  std::vector<PathPoint> path;
  EXPECT_EQ(planner.generatePath(&empty, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, &path), -1);
  EXPECT_EQ(planner.errorCode(), 9);
  // Code 9 also covers a failed search, so only the message tells the two apart.
  EXPECT_EQ(planner.errorMessage(), "NavFn::setCostmap() fails: not enough memory.");
  EXPECT_EQ(debug->resolution, 0.0f);
  EXPECT_TRUE(debug->potential.empty());
}

TEST(ThetaStarPlanner, PlansAndReportsFailure) {
  const Costmap2D grid = test::plannerGrid(kEnclosedGoal);
  ThetaStarPlanner planner;
  std::vector<PathPoint> path;
  EXPECT_EQ(planner.generatePath(&grid, {1.5f, 1.5f, 0.0f}, {3.5f, 2.5f, 0.0f}, &path), 5);
  ASSERT_EQ(path.size(), 4u);
  // The goal listed twice keeps the heading of the step before it.
  EXPECT_EQ(path[2].theta, path[3].theta);
  EXPECT_EQ(planner.errorCode(), 0);

  // Reusing the planner and the filled path checks that failure replaces the earlier code 0 and
  // drops the old points.
  EXPECT_EQ(planner.generatePath(&grid, {1.5f, 1.5f, 0.0f}, {7.5f, 2.5f, 0.0f}, &path), -1);
  EXPECT_TRUE(path.empty());
  EXPECT_EQ(planner.errorCode(), 9);
  EXPECT_EQ(planner.errorMessage(), "Error in ThetaStar::generatePath().");
}

}  // namespace
}  // namespace quor

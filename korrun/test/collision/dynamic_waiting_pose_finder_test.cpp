#include "collision/dynamic_waiting_pose_finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "costmap/costmap_2d.h"
#include "support/random_site.h"
#include "support/recorded_progress.h"

namespace quor {
namespace {

// A 30 x 30 grid of 0.05 m with a lethal ring at x, y = 2 and 27: the room
// inside holds cells 3 to 26.
Costmap2D room() {
  Costmap2D grid(30, 30, 0.05f, 0.0f, 0.0f, 0);
  for (int i = 2; i <= 27; ++i) {
    grid.setCost(i, 2, 254);
    grid.setCost(i, 27, 254);
    grid.setCost(2, i, 254);
    grid.setCost(27, i, 254);
  }
  return grid;
}

WaitingPoseInput inputAt(const Costmap2D& grid, int x, int y) {
  WaitingPoseInput input;
  input.x = (float(x) + 0.5f) * 0.05f;
  input.y = (float(y) + 0.5f) * 0.05f;
  input.yaw = 0.3f;
  input.costmap = &grid;
  input.passageWidth = 0.7f;
  input.margin = 0.2f;
  return input;
}

TEST(DynamicWaitingPoseFinder, NearestToAWallThenNearestToTheRobotThenRowMajor) {
  const Costmap2D grid = room();
  // Cells next to the wall (3 and 26) touch a blocking cell; the best
  // candidates lie 2 cells from the wall, at 4 and 25. From (15, 15) the
  // cells (25, 15) and (15, 25) are both 10 away; (25, 15) comes first.
  kivo::Pose2 pose;
  ASSERT_TRUE(DynamicWaitingPoseFinder::find(inputAt(grid, 15, 15), &pose));
  EXPECT_FLOAT_EQ(pose.x, 25.5f * 0.05f);
  EXPECT_FLOAT_EQ(pose.y, 15.5f * 0.05f);
  EXPECT_TRUE(std::isnan(pose.theta));

  // From (8, 20) the nearest candidate is (4, 20).
  ASSERT_TRUE(DynamicWaitingPoseFinder::find(inputAt(grid, 8, 20), &pose));
  EXPECT_FLOAT_EQ(pose.x, 4.5f * 0.05f);
  EXPECT_FLOAT_EQ(pose.y, 20.5f * 0.05f);
}

TEST(DynamicWaitingPoseFinder, KeepsToItsSideOfAWallAndOutOfNarrowPassages) {
  // A wall at x = 10 splits the room; the robot's side has its own wall
  // one cell nearer.
  Costmap2D grid = room();
  for (int y = 2; y <= 27; ++y)
    grid.setCost(10, y, 254);
  kivo::Pose2 pose;
  ASSERT_TRUE(DynamicWaitingPoseFinder::find(inputAt(grid, 13, 15), &pose));
  EXPECT_FLOAT_EQ(pose.x, 12.5f * 0.05f);
  EXPECT_FLOAT_EQ(pose.y, 15.5f * 0.05f);

  // A corridor 9 cells wide is one narrow passage from wall to wall.
  Costmap2D corridor(19, 30, 0.05f, 0.0f, 0.0f, 254);
  for (int y = 0; y < 30; ++y)
    for (int x = 5; x < 14; ++x)
      corridor.setCost(x, y, 0);
  EXPECT_FALSE(DynamicWaitingPoseFinder::find(inputAt(corridor, 9, 15), &pose));
  // The same corridor is no narrow passage for a robot half as wide.
  WaitingPoseInput small = inputAt(corridor, 9, 15);
  small.passageWidth = 0.35f;
  small.margin = 0.1f;
  ASSERT_TRUE(DynamicWaitingPoseFinder::find(small, &pose));
  EXPECT_FLOAT_EQ(pose.x, 6.5f * 0.05f);
  EXPECT_FLOAT_EQ(pose.y, 15.5f * 0.05f);

  // The same corridor leading into a room: the robot deep in it waits in
  // the room, though cells along the corridor's walls lie nearer to it.
  Costmap2D withRoom(30, 60, 0.05f, 0.0f, 0.0f, 254);
  for (int y = 3; y < 57; ++y)
    for (int x = y < 27 ? 3 : 10; x < (y < 27 ? 27 : 19); ++x)
      withRoom.setCost(x, y, 0);
  ASSERT_TRUE(DynamicWaitingPoseFinder::find(inputAt(withRoom, 14, 40), &pose));
  EXPECT_LT(pose.y, 27.0f * 0.05f) << pose.x / 0.05f << ", " << pose.y / 0.05f;
}

// A corridor whose only obstacles stand 400 cells and more beyond an unknown
// wall: every candidate lies farther from them than a byte counts, and the
// one nearest to them is still found.
TEST(DynamicWaitingPoseFinder, FindsTheNearestCandidateHundredsOfCellsFromAnyObstacle) {
  Costmap2D grid(800, 40, 0.05f, 0.0f, 0.0f, 0);
  for (int y = 0; y < 40; ++y) {
    grid.setCost(400, y, 255);
    grid.setCost(799, y, 254);
  }
  kivo::Pose2 pose;
  ASSERT_TRUE(DynamicWaitingPoseFinder::find(inputAt(grid, 100, 25), &pose));
  // Candidates end at x = 398, the cell before the one next to the wall; the
  // nearest of them to the robot lies on its row.
  EXPECT_FLOAT_EQ(pose.x, 398.5f * 0.05f);
  EXPECT_FLOAT_EQ(pose.y, 25.5f * 0.05f);

  // Counting them in full is watched and can be stopped like the rest.
  test::RecordedProgress watch;
  ASSERT_TRUE(DynamicWaitingPoseFinder::find(inputAt(grid, 100, 25), &pose, &watch));
  EXPECT_TRUE(watch.risesToItsEnd());
  for (size_t stop = 1; stop <= watch.reports.size(); ++stop) {
    SCOPED_TRACE(stop);
    test::RecordedProgress stopping(stop);
    EXPECT_FALSE(DynamicWaitingPoseFinder::find(inputAt(grid, 100, 25), &pose, &stopping));
    EXPECT_EQ(stopping.reports.size(), stop);
  }
}

TEST(DynamicWaitingPoseFinder, RefusesMissingInput) {
  const Costmap2D grid = room();
  kivo::Pose2 pose{1.0f, 2.0f, 3.0f};
  WaitingPoseInput input = inputAt(grid, 15, 15);
  input.costmap = nullptr;
  EXPECT_FALSE(DynamicWaitingPoseFinder::find(input, &pose));
  input = inputAt(grid, 40, 15);
  EXPECT_FALSE(DynamicWaitingPoseFinder::find(input, &pose));
  input = inputAt(grid, 15, 15);
  input.passageWidth = 0.0f;
  EXPECT_FALSE(DynamicWaitingPoseFinder::find(input, &pose));
  // The robot walled in on its own cell: nothing is reachable.
  Costmap2D boxed = room();
  boxed.setCost(14, 15, 254);
  boxed.setCost(16, 15, 254);
  boxed.setCost(15, 14, 254);
  boxed.setCost(15, 16, 254);
  EXPECT_FALSE(DynamicWaitingPoseFinder::find(inputAt(boxed, 15, 15), &pose));
  EXPECT_EQ(pose.x, 1.0f);
  EXPECT_EQ(pose.theta, 3.0f);
}

// A robot that can reach no cell to wait on is answered before the narrow
// passages are sought (the whole of the search on a site's map): walled in
// on its own cell, on an obstacle, or in a room whose every free cell
// touches a wall. Its reports end within the first sixth of the search.
TEST(DynamicWaitingPoseFinder, ARobotWithNoCellToWaitOnIsAnsweredBeforeThePassages) {
  Costmap2D hall(600, 600, 0.05f, 0.0f, 0.0f, 0);
  Costmap2D boxed = hall;
  for (const auto& [x, y] : {std::pair{299, 300}, {301, 300}, {300, 299}, {300, 301}})
    boxed.setCost(x, y, 254);
  Costmap2D onObstacle = hall;
  onObstacle.setCost(300, 300, 254);
  Costmap2D cupboard = hall;
  for (int i = 298; i <= 301; ++i) {
    for (const auto& [x, y] : {std::pair{i, 298}, {i, 301}, {298, i}, {301, i}})
      cupboard.setCost(x, y, 254);
  }
  for (const Costmap2D* grid : {&boxed, &onObstacle, &cupboard}) {
    test::RecordedProgress watch;
    kivo::Pose2 pose{1.0f, 2.0f, 3.0f};
    EXPECT_FALSE(DynamicWaitingPoseFinder::find(inputAt(*grid, 300, 300), &pose, &watch));
    EXPECT_EQ(pose.x, 1.0f);
    ASSERT_FALSE(watch.reports.empty());
    EXPECT_LE(double(watch.reports.back().first) / double(watch.reports.back().second), 0.15);
  }
  // One free cell more in the cupboard, a cell from every wall, and the
  // search goes on through the passages to find it.
  Costmap2D larger = hall;
  for (int i = 297; i <= 303; ++i) {
    for (const auto& [x, y] : {std::pair{i, 297}, {i, 303}, {297, i}, {303, i}})
      larger.setCost(x, y, 254);
  }
  test::RecordedProgress watch;
  kivo::Pose2 pose;
  WaitingPoseInput input = inputAt(larger, 300, 300);
  input.passageWidth = 0.1f;
  input.margin = 0.0f;
  ASSERT_TRUE(DynamicWaitingPoseFinder::find(input, &pose, &watch));
  EXPECT_TRUE(watch.risesToItsEnd());
}

// A hall of 600 x 600 cells with pillars: long enough for reports in each
// stage. Watching the search changes nothing it finds; its reports rise to
// the end, and a stop at any one of them ends it without a pose.
TEST(DynamicWaitingPoseFinder, ReportsRiseToTheEndAndAnyOfThemCanStopTheSearch) {
  Costmap2D grid(600, 600, 0.05f, 0.0f, 0.0f, 0);
  for (int y = 20; y < 600; y += 40)
    for (int x = 20; x < 600; x += 40)
      grid.setCost(x, y, 254);
  const WaitingPoseInput input = inputAt(grid, 310, 310);
  kivo::Pose2 unwatched;
  ASSERT_TRUE(DynamicWaitingPoseFinder::find(input, &unwatched));

  test::RecordedProgress watch;
  kivo::Pose2 pose;
  ASSERT_TRUE(DynamicWaitingPoseFinder::find(input, &pose, &watch));
  EXPECT_EQ(pose.x, unwatched.x);
  EXPECT_EQ(pose.y, unwatched.y);
  EXPECT_TRUE(watch.risesToItsEnd());
  ASSERT_GE(watch.reports.size(), 12u) << "reports inside each stage";

  for (size_t stop = 1; stop <= watch.reports.size(); ++stop) {
    SCOPED_TRACE(stop);
    test::RecordedProgress stopping(stop);
    kivo::Pose2 none{-1.0f, -1.0f, 0.0f};
    EXPECT_FALSE(DynamicWaitingPoseFinder::find(input, &none, &stopping));
    EXPECT_EQ(none.x, -1.0f) << "no pose";
    // A stage that was stopped ends the search without another report.
    EXPECT_EQ(stopping.reports.size(), stop) << "it ends where it was stopped";
  }
}

// Whether a search watched by `watch` ended without the narrow passages of
// the whole grid: its reports jump from the windows around the robot (below
// 0.3 of the whole) to the end.
bool endedAroundTheRobot(const test::RecordedProgress& watch) {
  for (const auto& [done, total] : watch.reports) {
    if (done < total && double(done) / double(total) > 0.3)
      return false;
  }
  return true;
}

// On grids large enough for a window around the robot, find() gives the
// pose of the search over the whole grid: on random sites from random
// cells, and where the window does not settle it (a hall whose walls lie
// far from the robot; a candidate in the window's corner while a nearer one
// lies just past its side), and with the cells nearest to the robot in a
// passage.
TEST(DynamicWaitingPoseFinder, LooksAroundTheRobotFirstAndFindsWhatTheWholeGridFinds) {
  struct Case {
    std::string name;
    Costmap2D grid;
    int x;
    int y;
  };
  std::vector<Case> cases;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const Costmap2D site = test::randomSite(900, 880, seed);
    std::mt19937 random(seed);
    for (int found = 0; found < 3;) {
      const int x = int(random() % 900);
      const int y = int(random() % 880);
      if (site.getCost(x, y) < 253) {
        cases.push_back({"site " + std::to_string(seed), site, x, y});
        ++found;
      }
    }
  }
  Costmap2D hall(900, 900, 0.05f, 0.0f, 0.0f, 0);
  for (int i = 0; i < 900; ++i) {
    for (const auto& [x, y] : {std::pair{i, 0}, {i, 899}, {0, i}, {899, i}})
      hall.setCost(x, y, 254);
  }
  cases.push_back({"hall", hall, 450, 450});
  // Walls 8 cells from the robot on every side: four candidates at the
  // same distance, the one of the lowest row first.
  Costmap2D room = hall;
  for (int i = 440; i <= 460; ++i) {
    for (const auto& [x, y] : {std::pair{i, 440}, {i, 460}, {440, i}, {460, i}})
      room.setCost(x, y, 254);
  }
  cases.push_back({"room", room, 450, 450});
  // A wall 131 cells to the right (its candidates 129 cells away, past the
  // first window) and a pillar in the window's corner, about 175 away.
  Costmap2D corner = hall;
  for (int y = 0; y < 900; ++y)
    corner.setCost(581, y, 254);
  corner.setCost(575, 575, 254);
  cases.push_back({"corner", corner, 450, 450});
  // A corridor 9 cells wide, a passage from wall to wall, crossing a hall.
  Costmap2D passage = hall;
  for (int x = 1; x < 899; ++x) {
    for (int y = 440; y <= 460; ++y) {
      if (y < 445 || y > 453)
        passage.setCost(x, y, 254);
    }
  }
  // A door from the corridor into the hall above.
  for (int y = 454; y <= 460; ++y)
    for (int x = 300; x < 312; ++x)
      passage.setCost(x, y, 0);
  cases.push_back({"passage", passage, 450, 449});

  int aroundTheRobot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " from " + std::to_string(c.x) + ", " + std::to_string(c.y));
    const WaitingPoseInput input = inputAt(c.grid, c.x, c.y);
    kivo::Pose2 whole{-1.0f, -1.0f, 0.0f};
    const bool wholeFound = DynamicWaitingPoseFinder::findOnWholeGrid(input, &whole);
    test::RecordedProgress watch;
    kivo::Pose2 pose{-1.0f, -1.0f, 0.0f};
    ASSERT_EQ(DynamicWaitingPoseFinder::find(input, &pose, &watch), wholeFound);
    EXPECT_EQ(pose.x, whole.x);
    EXPECT_EQ(pose.y, whole.y);
    const bool around = endedAroundTheRobot(watch);
    aroundTheRobot += around;
    if (c.name == "hall" || c.name == "corner")
      EXPECT_FALSE(around) << "the window does not settle it";
    if (c.name == "room")
      EXPECT_TRUE(around);
    EXPECT_TRUE(watch.neverFalls());
    EXPECT_EQ(watch.risesToItsEnd(), wholeFound);
    // A stop at any report ends the search there, around the robot or
    // after it.
    if (c.name == "room" || c.name == "corner") {
      for (size_t stop = 1; stop <= watch.reports.size(); ++stop) {
        SCOPED_TRACE(stop);
        test::RecordedProgress stopping(stop);
        kivo::Pose2 none{-1.0f, -1.0f, 0.0f};
        EXPECT_FALSE(DynamicWaitingPoseFinder::find(input, &none, &stopping));
        EXPECT_EQ(none.x, -1.0f);
        EXPECT_EQ(stopping.reports.size(), stop);
      }
    }
  }
  EXPECT_GE(aroundTheRobot, 8) << "of " << cases.size();
}

}  // namespace
}  // namespace quor

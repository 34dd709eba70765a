#include "core/waiting_pose_search.h"

#include <gtest/gtest.h>

#include <cmath>

#include "costmap/costmap_2d.h"

namespace {

// A 30 x 30 grid of 0.05 m, lethal but for the room of cells 3 to 26
// (1.2 m across).
quor::Costmap2D room() {
  quor::Costmap2D grid(30, 30, 0.05f, 0.0f, 0.0f, 254);
  for (int y = 3; y <= 26; ++y)
    for (int x = 3; x <= 26; ++x)
      grid.setCost(x, y, 0);
  return grid;
}

kivo::Pose2 atCell(int x, int y) {
  return {(float(x) + 0.5f) * 0.05f, (float(y) + 0.5f) * 0.05f, 0.3f};
}

TEST(WaitingPoseSearch, PassageWidthIsTwiceTheRobotPlusThirtyCentimetres) {
  EXPECT_FLOAT_EQ(waitingPosePassageWidth(0.2f), 0.7f);
  EXPECT_FLOAT_EQ(waitingPosePassageWidth(0.55f), 1.4f);
}

TEST(WaitingPoseSearch, StandsAgainstTheNearestWallWithoutHeading) {
  const quor::Costmap2D grid = room();
  // Cells next to the wall touch it; the best lie 2 cells from it. From
  // (8, 20) the nearest of them is (4, 20).
  const Some<kivo::Pose2> found = findDynamicWaitingPose(atCell(8, 20), 0.2f, &grid);
  ASSERT_TRUE(found);
  EXPECT_FLOAT_EQ(found.get().x, 4.5f * 0.05f);
  EXPECT_FLOAT_EQ(found.get().y, 20.5f * 0.05f);
  EXPECT_TRUE(std::isnan(found.get().theta));
}

TEST(WaitingPoseSearch, AbsentWithoutCostmapOutsideItOrInANarrowCorridor) {
  const quor::Costmap2D grid = room();
  EXPECT_FALSE(findDynamicWaitingPose(atCell(8, 20), 0.2f, nullptr));
  EXPECT_FALSE(findDynamicWaitingPose(atCell(40, 20), 0.2f, &grid));
  // A corridor of 9 cells (0.45 m) is one narrow passage for a robot of
  // 0.2 m (passage width 0.7 m): nowhere to wait.
  quor::Costmap2D corridor(19, 30, 0.05f, 0.0f, 0.0f, 254);
  for (int y = 0; y < 30; ++y)
    for (int x = 5; x < 14; ++x)
      corridor.setCost(x, y, 0);
  EXPECT_FALSE(findDynamicWaitingPose(atCell(9, 15), 0.2f, &corridor));
}

}  // namespace

/*
 * Checks the helpers that turn points into poses, find the point nearest to a position and build a
 * costmap around a route. Empty input is tried on each helper, and its answer differs: an emptied
 * list, an index of -1 or a null costmap.
 */
#include "core/route_utilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "costmap/costmap_2d.h"
#include "planner_api/planner_records.h"

namespace {

TEST(RouteUtilities, PosesHeadTowardTheNextPoint) {
  // The old pose must vanish: the output list is replaced, not appended to.
  std::vector<kivo::Pose2> poses = {{7, 7, 7}};
  posesFromPoints(poses, {{0, 0}, {1, 0}, {1, 1}});
  ASSERT_EQ(poses.size(), 3u);
  EXPECT_EQ(poses[0].theta, 0.0f);
  EXPECT_FLOAT_EQ(poses[1].theta, float(M_PI / 2));
  EXPECT_FLOAT_EQ(poses[2].theta, float(M_PI / 2)) << "the last repeats the one before";
  EXPECT_EQ(poses[2].x, 1.0f);
  EXPECT_EQ(poses[2].y, 1.0f);

  // A single point has no next point to head toward, so its theta is NaN and callers must be ready
  // for that.
  posesFromPoints(poses, {{2, 3}});
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_TRUE(std::isnan(poses[0].theta));
  posesFromPoints(poses, {});
  EXPECT_TRUE(poses.empty());
}

TEST(RouteUtilities, PathPointsBecomePosesInOrder) {
  std::vector<kivo::Pose2> poses = {{7, 7, 7}};
  // Headings are copied, not worked out: going from (1, 2) to (3, 4) would give about 0.785, yet
  // 0.5 stays.
  posesFromPathPoints(poses, {{1, 2, 0.5f}, {3, 4, -1}});
  EXPECT_EQ(poses, (std::vector<kivo::Pose2>{{1, 2, 0.5f}, {3, 4, -1}}));
  posesFromPathPoints(poses, {});
  EXPECT_TRUE(poses.empty());
}

TEST(RouteUtilities, NearestPointTakesTheFirstOfEqualDistances) {
  const std::vector<kivo::Point2> points = {{0, 0}, {2, 0}, {1, 1}, {1, -1}};
  struct Case {
    const char* why;
    kivo::Point2 point;
    int index;
  };
  const Case cases[] = {
      {"on a point", {2, 0}, 1},
      {"nearest", {1.1f, 0.8f}, 2},
      {"four at the same distance", {1, 0}, 0},
      {"tie of the last two", {1, 5}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(nearestPointIndex(points, c.point), c.index);
  }
  // Check for -1 before using the result as an index.
  EXPECT_EQ(nearestPointIndex({}, {0, 0}), -1);
}

TEST(RouteUtilities, TunnelCostRisesFromTheRouteOutToItsRadius) {
  const std::vector<kivo::Pose2> route = {{0, 0, 0}, {5, 0, 0}};
  // The free core is the radius less 0.6 m: 1.5 - 0.6 = 0.9 m here, while 0.5 - 0.6 below is
  // negative and leaves none.
  const std::shared_ptr<quor::Costmap2D> wide = makeTunnelCostmap(route, 1.5f);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->resolution(), 0.05f);
  // Free within 0.9 m of the route, rising to the radius, 253 beyond.
  EXPECT_EQ(wide->getCostAtWorld(2.5f, 0.0f), 0);
  EXPECT_EQ(wide->getCostAtWorld(2.5f, 0.8f), 0);
  const uint8_t nearEdge = wide->getCostAtWorld(2.5f, 1.3f);
  EXPECT_GT(nearEdge, wide->getCostAtWorld(2.5f, 1.0f));
  EXPECT_LT(nearEdge, 253);
  EXPECT_EQ(wide->getCostAtWorld(2.5f, 1.6f), 253);

  // A radius below 0.6 m leaves no free core: the route's own cells cost.
  const std::shared_ptr<quor::Costmap2D> narrow = makeTunnelCostmap(route, 0.5f);
  ASSERT_TRUE(narrow);
  EXPECT_GT(narrow->getCostAtWorld(2.5f, 0.0f), 0);
  EXPECT_LT(narrow->getCostAtWorld(2.5f, 0.0f), 253);

  EXPECT_FALSE(makeTunnelCostmap({}, 1.5f));
}

}  // namespace

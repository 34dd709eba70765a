// The library's planners, created by name in the built library loaded by
// absolute path: first-stage planning through a door, and the second stage
// along a reference route.
#include <gtest/gtest.h>
#include <ros/time.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/dynamic_library.h"
#include "costmap/costmap_2d.h"
#include "planner_api/global_planner.h"
#include "planner_api/korrun_exports.h"
#include "planner_api/map_center.h"
#include "planner_api/planner_debug_info.h"
#include "support/grids.h"

namespace quor {
namespace {

class PlannersInLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    ros::Time::init();
    ASSERT_TRUE(library.open(TELVOR_ROS_LIBRARY_PATH)) << library.lastError();
    create = library.function<CreateGlobalPlannerFunction>(kCreateGlobalPlannerSymbol);
    destroy = library.function<DestroyGlobalPlannerFunction>(kDestroyGlobalPlannerSymbol);
    retain = library.function<RetainMapCenterFunction>(kRetainMapCenterSymbol);
    release = library.function<ReleaseMapCenterFunction>(kReleaseMapCenterSymbol);
    ASSERT_TRUE(create && destroy && retain && release);
    center = retain();
    ASSERT_NE(center, nullptr);
  }
  void TearDown() override {
    if (center) {
      center->setCustomData(nullptr);
      release(center);
    }
    EXPECT_TRUE(library.close()) << library.lastError();
  }

  std::shared_ptr<GlobalPlanner> planner(const char* name) {
    return std::shared_ptr<GlobalPlanner>(create(name), destroy);
  }

  DynamicLibrary library;
  CreateGlobalPlannerFunction create = nullptr;
  DestroyGlobalPlannerFunction destroy = nullptr;
  RetainMapCenterFunction retain = nullptr;
  ReleaseMapCenterFunction release = nullptr;
  MapCenter* center = nullptr;
};

const char* const kPlannerNames[] = {"nav_fn_dijkstra", "nav_fn_a_star", "theta_star"};

TEST_F(PlannersInLibrary, EachPlannerCrossesTheDoor) {
  // 10 m x 10 m at 0.05 m: a 2 m thick wall from x = 4 m to 6 m with a
  // 1.5 m door from y = 4.25 m to 5.75 m.
  auto data = std::make_shared<MapCenter::CustomData>();
  data->staticCostmap = quor_test::mapWithWallAndDoor(200, 200, 80, 120, 85, 115);
  center->setCustomData(data);
  const std::shared_ptr<Costmap2D> primary = center->getPrimaryMap();
  ASSERT_TRUE(primary);

  for (const char* name : kPlannerNames) {
    SCOPED_TRACE(name);
    const std::shared_ptr<GlobalPlanner> p = planner(name);
    ASSERT_TRUE(p);
    const sp<PlannerDebugInfo> debug = PlannerDebugInfo::make();
    p->setDebugInfo(debug);
    PlanRequest request;
    request.start = {2.0f, 8.0f, 0.0f};
    request.goal = {8.0f, 2.0f, 0.0f};
    std::vector<PathPoint> path;
    ASSERT_GT(p->plan(request, &path), 0) << p->errorMessage();
    EXPECT_EQ(p->errorCode(), 0);
    EXPECT_EQ(p->errorMessage(), "No error.");
    ASSERT_GE(path.size(), 2u);
    // NavFn ends on the poses themselves, Theta* on the centres of their
    // cells.
    EXPECT_NEAR(path.front().x, 2.0f, 0.026f);
    EXPECT_NEAR(path.front().y, 8.0f, 0.026f);
    EXPECT_NEAR(path.back().x, 8.0f, 0.026f);
    EXPECT_NEAR(path.back().y, 2.0f, 0.026f);
    bool throughDoor = false;
    for (const PathPoint& point : path) {
      EXPECT_LT(primary->getCostAtWorld(point.x, point.y), 253) << point.x << ", " << point.y;
      if (point.x > 4.5f && point.x < 5.5f)
        throughDoor = throughDoor || (point.y > 4.25f && point.y < 5.75f);
    }
    EXPECT_TRUE(throughDoor);
    const bool navFn = std::string(name).rfind("nav_fn", 0) == 0;
    EXPECT_EQ(debug->resolution, navFn ? 0.05f : 0.0f);
    EXPECT_EQ(debug->potential.size(), navFn ? 40000u : 0u);
    // A run that fails before searching records nothing and holds no memory
    // for it.
    request.goal = {80.0f, 2.0f, 0.0f};
    EXPECT_LT(p->plan(request, &path), 1);
    EXPECT_EQ(debug->resolution, 0.0f);
    EXPECT_EQ(debug->potential.capacity(), 0u);
  }
}

TEST_F(PlannersInLibrary, SecondStageFollowsAStraightRouteAndJoinsIt) {
  // A free 10 m x 10 m map; the obstacle window (where the second stage
  // plans) covers x 1..9 m, y 1..9 m.
  auto data = std::make_shared<MapCenter::CustomData>();
  data->staticCostmap = quor_test::mapWithWallAndDoor(200, 200, 0, 0, 0, 0);
  data->obstacleCostmap = std::make_shared<Costmap2D>(160, 160, 0.05f, 1.0f, 1.0f, 0);
  center->setCustomData(data);

  // The route runs along y = 5 m from x = 1.5 m to 9.5 m, a point every
  // 0.1 m, leaving the window at 9 m; the robot stands 0.4 m beside it at
  // x = 3 m.
  std::vector<kivo::Point2> route;
  for (int i = 0; i <= 80; ++i)
    route.push_back({1.5f + 0.1f * float(i), 5.0f});
  for (const char* name : kPlannerNames) {
    SCOPED_TRACE(name);
    const std::shared_ptr<GlobalPlanner> p = planner(name);
    ASSERT_TRUE(p);
    ReferencePlanRequest request;
    request.start = {3.0f, 4.6f, 0.0f};
    request.route = route.data();
    request.routeCount = int32_t(route.size());
    request.startIndex = 15;
    request.secondaryTargetRule = kSecondaryTargetRuleNormal;
    request.tunnels.push_back(RouteSegment{route.data(), int32_t(route.size()), 1.5f, 15});
    ReferencePlanResult result;
    const int32_t count = p->planAlongReference(request, &result);
    ASSERT_GT(count, 0) << p->errorMessage();
    EXPECT_EQ(count, int32_t(result.path.size()));
    EXPECT_FALSE(result.startOutOfTunnel);
    // The target is the farthest reachable route point inside the window,
    // a few cells before its edge.
    ASSERT_TRUE(result.endPose.hasValue);
    EXPECT_GE(result.joinIndex, 70);
    EXPECT_LT(result.joinIndex, 75);
    EXPECT_NEAR(result.path.back().y, 5.0f, 0.03f);
    EXPECT_GT(result.path.back().x, 8.5f);
    EXPECT_NEAR(result.path.front().x, 3.0f, 0.026f);
    EXPECT_NEAR(result.path.front().y, 4.6f, 0.026f);
    for (const PathPoint& point : result.path)
      EXPECT_NEAR(point.y, 5.0f, 1.5f) << "the path keeps to the corridor";

    // With a joint radius the path ends on a curve into the route.
    request.secondaryJointSmoothRadius = 0.5f;
    const int32_t smoothed = p->planAlongReference(request, &result);
    ASSERT_GT(smoothed, 0) << p->errorMessage();
    EXPECT_EQ(smoothed, int32_t(result.path.size()));
    EXPECT_NEAR(result.path.back().x, route[size_t(result.joinIndex)].x, 1e-5f);
    EXPECT_NEAR(result.path.back().y, 5.0f, 1e-5f);
  }
}

}  // namespace
}  // namespace quor

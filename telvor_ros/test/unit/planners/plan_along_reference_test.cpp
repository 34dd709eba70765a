#include "planners/telvor_planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "map_center/quor_map_center.h"

namespace quor {
namespace {

// A planner whose search records the map and poses it is given and answers
// with the straight path between them: two points, or with a point spacing
// points that far apart counted back from the goal, the start first.
class RecordingPlanner : public TelvorPlanner {
 public:
  int32_t generatePath(const Costmap2D* costmap, const kivo::Pose2& start, const kivo::Pose2& goal,
                       std::vector<PathPoint>* path) override {
    searched = costmap ? std::make_shared<Costmap2D>(*costmap) : nullptr;
    searchStart = start;
    searchGoal = goal;
    const float heading = std::atan2(goal.y - start.y, goal.x - start.x);
    *path = {PathPoint{goal.x, goal.y, heading}};
    const float length = std::hypot(goal.x - start.x, goal.y - start.y);
    for (int k = 1; pointSpacing > 0.0f && float(k) * pointSpacing < length; ++k) {
      const float back = float(k) * pointSpacing;
      path->push_back(
          PathPoint{goal.x - back * std::cos(heading), goal.y - back * std::sin(heading), heading});
    }
    path->push_back(PathPoint{start.x, start.y, heading});
    std::reverse(path->begin(), path->end());
    searchedPath = *path;
    return 7;
  }

  float pointSpacing = 0.0f;
  std::shared_ptr<Costmap2D> searched;
  kivo::Pose2 searchStart;
  kivo::Pose2 searchGoal;
  std::vector<PathPoint> searchedPath;
};

// A free 10 m x 10 m static map at 0.05 m; the obstacle window covers
// x 1..9 m, y 1..9 m. No inflation.
std::shared_ptr<MapCenter::CustomData> inputs(float obstacleResolution = 0.05f) {
  auto data = std::make_shared<MapCenter::CustomData>();
  data->staticCostmap = std::make_shared<Costmap2D>(200, 200, 0.05f, 0.0f, 0.0f, 0);
  data->inflateParams = InflateParams{0.0f, 7.0f, 0.0f};
  const int cells = int(8.0f / obstacleResolution);
  data->obstacleCostmap =
      std::make_shared<Costmap2D>(cells, cells, obstacleResolution, 1.0f, 1.0f, 0);
  return data;
}

// Along y = 5 m from x = 1.5 m to 9.5 m every 0.1 m; it leaves the window
// at 9 m.
std::vector<kivo::Point2> straightRoute() {
  std::vector<kivo::Point2> route;
  for (int i = 0; i <= 80; ++i)
    route.push_back({1.5f + 0.1f * float(i), 5.0f});
  return route;
}

ReferencePlanRequest requestAlong(const std::vector<kivo::Point2>& route, int32_t startIndex,
                                  kivo::Pose2 start) {
  ReferencePlanRequest request;
  request.start = start;
  request.route = route.data();
  request.routeCount = int32_t(route.size());
  request.startIndex = startIndex;
  request.secondaryTargetRule = kSecondaryTargetRuleNormal;
  request.tunnels.push_back(RouteSegment{route.data(), int32_t(route.size()), 1.5f, startIndex});
  return request;
}

class PlanAlongReference : public ::testing::Test {
 protected:
  void TearDown() override { planner.mapCenter()->setCustomData(nullptr); }
  RecordingPlanner planner;
};

TEST_F(PlanAlongReference, FollowingTheRouteNeedsNoMaps) {
  const std::vector<kivo::Point2> route = {{1.0f, 1.0f}, {2.0f, 2.0f}, {3.0f, 2.0f}};
  ReferencePlanRequest request = requestAlong(route, 1, {1.8f, 2.3f, 0.0f});
  request.followReferenceRoute = true;
  ReferencePlanResult result;
  EXPECT_EQ(planner.planAlongReference(request, &result), 1);
  ASSERT_EQ(result.path.size(), 1u);
  EXPECT_EQ(result.path[0].x, 2.0f);
  EXPECT_EQ(result.path[0].y, 2.0f);
  EXPECT_EQ(result.path[0].theta, 0.0f);
  EXPECT_EQ(result.joinIndex, 1);
  ASSERT_TRUE(result.endPose.hasValue);
  EXPECT_EQ(result.endPose.value, (kivo::Pose2{2.0f, 2.0f, 0.0f}));
  EXPECT_EQ(planner.errorMessage(), "No error.");
}

TEST_F(PlanAlongReference, ReportsEachFailedCheck) {
  const std::vector<kivo::Point2> route = straightRoute();
  const std::vector<kivo::Point2> fromOutside = {{0.5f, 5.0f}, {2.0f, 5.0f}, {4.0f, 5.0f}};
  const std::vector<kivo::Point2> onePoint = {{3.0f, 5.0f}};
  struct Case {
    const char* why;
    std::shared_ptr<MapCenter::CustomData> data;
    ReferencePlanRequest request;
    int32_t code;
    const char* message;
  };
  std::vector<Case> cases = {
      {"no route", inputs(), requestAlong(route, 15, {3.0f, 4.6f, 0.0f}), 11,
       "Invalid reference route."},
      {"start index past the end", inputs(), requestAlong(route, 15, {3.0f, 4.6f, 0.0f}), 12,
       "Invalid start index in reference route."},
      {"no static sub-costmap", nullptr, requestAlong(route, 15, {3.0f, 4.6f, 0.0f}), 16,
       "Secondary costmap not valid."},
      {"window of another resolution", inputs(0.1f), requestAlong(route, 15, {3.0f, 4.6f, 0.0f}),
       16, "Static sub-costmap not available."},
      {"route starting outside the window", inputs(),
       requestAlong(fromOutside, 0, {3.0f, 4.6f, 0.0f}), 13,
       "Failed in PlannerUtils_findEndPoint()."},
      {"one-point route", inputs(), requestAlong(onePoint, 0, {3.0f, 4.6f, 0.0f}), 13,
       "Failed to get end pose in reference route."},
      {"start beyond the corridor", inputs(), requestAlong(route, 15, {3.0f, 6.8f, 0.0f}), 12,
       "Start is out of tunnel."},
  };
  cases[0].request.route = nullptr;
  cases[1].request.startIndex = 81;
  // The start lies on a wall of the static map with no free cell within
  // 0.45 m.
  Case inWall{"start in a wall", inputs(), requestAlong(route, 15, {3.0f, 4.6f, 0.0f}), 5,
              "Starting point not in ground."};
  for (int y = 80; y < 105; ++y)
    for (int x = 50; x < 75; ++x)
      inWall.data->staticCostmap->setCost(x, y, 254);
  cases.push_back(inWall);
  for (const Case& current : cases) {
    SCOPED_TRACE(current.why);
    planner.mapCenter()->setCustomData(current.data);
    ReferencePlanResult result;
    result.path.push_back({});
    EXPECT_EQ(planner.planAlongReference(current.request, &result), -1);
    EXPECT_EQ(planner.errorCode(), current.code);
    EXPECT_EQ(planner.errorMessage(), current.message);
    EXPECT_TRUE(result.path.empty());
  }
}

TEST_F(PlanAlongReference, StartIndexOutsideTheWindowMarksTheStartOutOfTunnel) {
  const std::vector<kivo::Point2> route = {{0.5f, 5.0f}, {2.0f, 5.0f}, {4.0f, 5.0f}};
  planner.mapCenter()->setCustomData(inputs());
  ReferencePlanResult result;
  EXPECT_EQ(planner.planAlongReference(requestAlong(route, 0, {3.0f, 4.6f, 0.0f}), &result), -1);
  EXPECT_TRUE(result.startOutOfTunnel);
  EXPECT_EQ(result.joinIndex, -1);
}

TEST_F(PlanAlongReference, SearchesTheCorridorToTheFarthestReachablePoint) {
  const std::vector<kivo::Point2> route = straightRoute();
  planner.mapCenter()->setCustomData(inputs());
  ReferencePlanResult result;
  const ReferencePlanRequest request = requestAlong(route, 15, {3.0f, 4.6f, 0.25f});
  ASSERT_EQ(planner.planAlongReference(request, &result), 2) << planner.errorMessage();
  EXPECT_FALSE(result.startOutOfTunnel);
  EXPECT_EQ(planner.searchStart, request.start);
  // The window's edge cell (159) is a border cell and cell 158 lies beside
  // it: the target is the farthest route sample in cell 157.
  ASSERT_TRUE(result.endPose.hasValue);
  EXPECT_EQ(int((result.endPose.value.x - 1.0f) / 0.05f), 157);
  EXPECT_EQ(result.endPose.value.y, 5.0f);
  EXPECT_EQ(planner.searchGoal, result.endPose.value);
  EXPECT_EQ(result.joinIndex, 73);

  // The corridor: free within 0.9 m of the route, rising out to 1.5 m,
  // inscribed beyond.
  const Costmap2D& corridor = *planner.searched;
  EXPECT_EQ(corridor.originX(), 1.0f);
  EXPECT_EQ(corridor.sizeX(), 160);
  EXPECT_EQ(corridor.getCostAtWorld(3.0f, 5.7f), 0);
  const uint8_t rising = corridor.getCostAtWorld(3.0f, 6.2f);
  EXPECT_GT(rising, 0);
  EXPECT_LT(rising, 253);
  EXPECT_EQ(corridor.getCostAtWorld(3.0f, 6.6f), 253);
  EXPECT_EQ(corridor.getCostAtWorld(3.0f, 3.4f), 253);
}

TEST_F(PlanAlongReference, FinderFailureFallsBackToTheEndPointWhenAllowed) {
  // Obstacles box the start in, away from the route.
  auto data = inputs();
  for (int y = 58; y < 74; ++y)
    for (int x = 30; x < 50; ++x) {
      const bool ring = y == 58 || y == 73 || x == 30 || x == 49;
      if (ring)
        data->obstacleCostmap->setCost(x, y, 254);
    }
  planner.mapCenter()->setCustomData(data);
  const std::vector<kivo::Point2> route = straightRoute();
  ReferencePlanRequest request = requestAlong(route, 15, {3.0f, 4.3f, 0.0f});
  ReferencePlanResult result;
  EXPECT_EQ(planner.planAlongReference(request, &result), -1);
  EXPECT_EQ(planner.errorCode(), 13);
  EXPECT_EQ(planner.errorMessage(), "SecondaryTargetFinder failed.");
  // The route's last point in the window is kept as the end point.
  EXPECT_EQ(result.joinIndex, 74);

  request.allowAlternativeEnd = true;
  ASSERT_EQ(planner.planAlongReference(request, &result), 2);
  EXPECT_EQ(result.joinIndex, 74);
  EXPECT_EQ(planner.searchGoal.x, route[74].x);
  EXPECT_EQ(planner.searchGoal.theta, 0.0f);
}

TEST_F(PlanAlongReference, JointRadiusEndsThePathOnACurveIntoTheRoute) {
  const std::vector<kivo::Point2> route = straightRoute();
  planner.mapCenter()->setCustomData(inputs());
  ReferencePlanRequest request = requestAlong(route, 15, {3.0f, 4.6f, 0.0f});
  request.startIndex = 20;
  request.tunnels[0].startIndex = 20;
  // A short route inside the window: the target is its last point.
  request.routeCount = 60;
  request.tunnels[0].count = 60;
  ReferencePlanResult result;
  ASSERT_EQ(planner.planAlongReference(request, &result), 2);
  EXPECT_EQ(result.joinIndex, 59);

  // Ending 0.25 m before the last point leaves room ahead for the curve.
  request.routeCount = 62;
  request.tunnels[0].count = 62;
  request.secondaryTargetNoDetourRadius = 0.25f;
  ASSERT_EQ(planner.planAlongReference(request, &result), 2);
  const int32_t target = result.joinIndex;
  EXPECT_EQ(target, 58);
  const kivo::Pose2 end = result.endPose.value;

  request.secondaryJointSmoothRadius = 0.15f;
  const int32_t count = planner.planAlongReference(request, &result);
  ASSERT_GT(count, 2);
  EXPECT_EQ(count, int32_t(result.path.size()));
  // The first route point after the old join at least 0.15 m from the
  // path's old end.
  EXPECT_EQ(result.joinIndex, 60);
  EXPECT_GE(std::hypot(route[60].x - end.x, route[60].y - end.y), 0.15f);
  EXPECT_EQ(result.path.back().x, route[60].x);
  EXPECT_EQ(result.path.back().y, route[60].y);
  EXPECT_EQ(result.path.front().x, 3.0f);
}

TEST_F(PlanAlongReference, JointCurveFollowsTheKeptPathWithoutRepeatingAPoint) {
  const std::vector<kivo::Point2> route = straightRoute();
  planner.mapCenter()->setCustomData(inputs());
  planner.pointSpacing = 0.05f;
  ReferencePlanRequest request = requestAlong(route, 20, {3.0f, 4.6f, 0.0f});
  request.routeCount = 62;
  request.tunnels[0].count = 62;
  request.secondaryTargetNoDetourRadius = 0.25f;
  request.secondaryJointSmoothRadius = 0.12f;
  ReferencePlanResult result;
  ASSERT_GT(planner.planAlongReference(request, &result), 2) << planner.errorMessage();
  // The searched path's points 0.05 m and 0.10 m before its end lie within
  // the radius; the curve starts on the one 0.15 m before it.
  const std::vector<PathPoint>& searched = planner.searchedPath;
  ASSERT_GT(searched.size(), 10u);
  const size_t i = searched.size() - 4;
  ASSERT_GT(result.path.size(), i + 2);
  for (size_t j = 0; j <= i; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(result.path[j].x, searched[j].x);
    EXPECT_EQ(result.path[j].y, searched[j].y);
  }
  for (size_t j = i - 1; j <= i + 1; ++j) {
    SCOPED_TRACE(j);
    EXPECT_GT(std::hypot(result.path[j + 1].x - result.path[j].x,
                         result.path[j + 1].y - result.path[j].y),
              0.001f);
  }
  EXPECT_EQ(result.path.back().x, route[60].x);
}

TEST_F(PlanAlongReference, SearchStartsFromTheGroundAdjustedStart) {
  // The start's cell (60, 92) is lethal on the static map; the nearest free
  // cell centre is that of (60, 91).
  auto data = inputs();
  data->staticCostmap->setCost(60, 92, 254);
  planner.mapCenter()->setCustomData(data);
  const std::vector<kivo::Point2> route = straightRoute();
  const ReferencePlanRequest request = requestAlong(route, 15, {3.02f, 4.61f, 0.25f});
  ReferencePlanResult result;
  ASSERT_EQ(planner.planAlongReference(request, &result), 2) << planner.errorMessage();
  EXPECT_NEAR(planner.searchStart.x, 3.025f, 1e-5f);
  EXPECT_NEAR(planner.searchStart.y, 4.575f, 1e-5f);
  EXPECT_EQ(planner.searchStart.theta, 0.25f);
  EXPECT_EQ(result.path.front().x, planner.searchStart.x);
}

TEST_F(PlanAlongReference, CorridorTakesOneRoutePointBeyondTheWindowAheadAndNoneBehind) {
  // The route comes into the window (x 1..9 m) from (0.5, 7), runs along
  // y = 5 m and leaves it towards (9.5, 5), then turns to (9.5, 7).
  const std::vector<kivo::Point2> route = {{0.5f, 7.0f}, {1.5f, 5.0f}, {2.0f, 5.0f}, {2.5f, 5.0f},
                                           {3.0f, 5.0f}, {4.0f, 5.0f}, {5.0f, 5.0f}, {6.0f, 5.0f},
                                           {7.0f, 5.0f}, {8.0f, 5.0f}, {9.5f, 5.0f}, {9.5f, 7.0f}};
  planner.mapCenter()->setCustomData(inputs());
  ReferencePlanResult result;
  ASSERT_EQ(planner.planAlongReference(requestAlong(route, 4, {3.0f, 4.6f, 0.0f}), &result), 2)
      << planner.errorMessage();
  const Costmap2D& corridor = *planner.searched;
  // Beyond the last point inside, 0.95 m past (8, 5): still on the
  // corridor's free band because (9.5, 5) carries it to the window's edge.
  EXPECT_EQ(corridor.getCostAtWorld(8.95f, 5.0f), 0);
  // Near the turn to (9.5, 7) and near the segment from (0.5, 7), both
  // more than 0.9 m from the corridor's polyline: neither belongs to it.
  EXPECT_GT(corridor.getCostAtWorld(8.8f, 6.4f), 0);
  EXPECT_GT(corridor.getCostAtWorld(1.1f, 6.2f), 0);
}

TEST_F(PlanAlongReference, CorridorIsFreeWithinTheRadiusLessSixTenthsOfAMetre) {
  const std::vector<kivo::Point2> route = straightRoute();
  planner.mapCenter()->setCustomData(inputs());
  struct Case {
    float radius;
    float free;
  };
  for (const Case& c : {Case{1.5f, 0.9f}, Case{1.0f, 0.4f}}) {
    SCOPED_TRACE(c.radius);
    ReferencePlanRequest request = requestAlong(route, 15, {3.0f, 4.8f, 0.0f});
    request.tunnels[0].tunnelRadius = c.radius;
    ReferencePlanResult result;
    ASSERT_EQ(planner.planAlongReference(request, &result), 2) << planner.errorMessage();
    const Costmap2D& corridor = *planner.searched;
    // The route runs along the lower edge of the cells at y = 5 m; the cell
    // centres 0.025 m inside and outside the free band above it.
    EXPECT_EQ(corridor.getCostAtWorld(4.0f, 5.0f + c.free - 0.025f), 0);
    const uint8_t rising = corridor.getCostAtWorld(4.0f, 5.0f + c.free + 0.025f);
    EXPECT_GT(rising, 0);
    EXPECT_LT(rising, 253);
  }
}

TEST_F(PlanAlongReference, DodgeDistanceLowersTheGivenRouteThreshold) {
  // A dodge distance of 0.1 m with the default inscribed radius 0.248 m and
  // scaling factor 7.0 makes route cells from trunc(252 exp(-0.7)) = 125 on
  // count as close to an obstacle.
  const std::vector<kivo::Point2> route = straightRoute();
  struct Case {
    uint8_t cost;
    float dodge;
    bool cleared;
  };
  const Case cases[] = {{130, 0.0f, false}, {130, 0.1f, true}, {124, 0.1f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.cost) << " dodging " << c.dodge);
    auto data = inputs();
    data->staticCostmap->setCost(80, 100, c.cost);  // the route cell at x = 4 m
    planner.mapCenter()->setCustomData(data);
    ReferencePlanRequest request = requestAlong(route, 15, {3.0f, 4.6f, 0.0f});
    request.secondaryTargetRule = kSecondaryTargetRuleGivenRoute;
    request.givenRouteDodgeDistance = c.dodge;
    ReferencePlanResult result;
    ASSERT_EQ(planner.planAlongReference(request, &result), 2) << planner.errorMessage();
    if (c.cleared) {
      // The next target needs 0.8 m of free route after the cell.
      EXPECT_GT(result.endPose.value.x, 4.8f);
      EXPECT_LT(result.endPose.value.x, 4.9f);
      EXPECT_EQ(result.joinIndex, 33);
    } else {
      // The second sample, 0.03 m along the route.
      EXPECT_NEAR(result.endPose.value.x, 3.03f, 1e-5f);
      EXPECT_EQ(result.joinIndex, 15);
    }
  }
}

TEST_F(PlanAlongReference, FieldOfViewOutlineBoundsTheTargetUnlessIgnored) {
  // A view from 1 m behind to 2 m ahead and 1 m to each side in the robot
  // frame (y ahead); placed at the start facing +x it spans x 2..5 m,
  // y 3.6..5.6 m, and its outline crosses the route at x = 5 m.
  const std::vector<kivo::Point2> fov = {
      {-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 2.0f}, {-1.0f, 2.0f}};
  // The highest cost on the route near x.
  auto routeCostNear = [&](float x) {
    uint8_t highest = 0;
    for (float dx = -0.1f; dx <= 0.1f; dx += 0.05f)
      highest = std::max(highest, planner.searched->getCostAtWorld(x + dx, 5.0f));
    return highest;
  };
  const std::vector<kivo::Point2> route = straightRoute();
  planner.mapCenter()->setCustomData(inputs());
  for (bool unknownInside : {false, true}) {
    SCOPED_TRACE(unknownInside);
    ReferencePlanRequest request = requestAlong(route, 15, {3.0f, 4.6f, 0.0f});
    request.fov = fov.data();
    request.fovCount = int32_t(fov.size());
    request.fovUnknownInside = unknownInside;
    request.fovInflationEnabled = false;
    ReferencePlanResult result;
    ASSERT_EQ(planner.planAlongReference(request, &result), 2) << planner.errorMessage();
    // A ring beside the outline, on its unknown side, is an obstacle in the
    // searched corridor; the rest of the view's inside and outside is left
    // as it was.
    EXPECT_EQ(routeCostNear(5.0f), 253);
    EXPECT_EQ(planner.searched->getCostAtWorld(4.0f, 5.0f), 0);
    EXPECT_EQ(planner.searched->getCostAtWorld(6.0f, 5.0f), 0);
    EXPECT_GT(result.endPose.value.x, 4.7f);
    EXPECT_LT(result.endPose.value.x, 5.0f);

    // Searching the target on the map without the view reaches the window's
    // edge; the path is still searched on the corridor with the view.
    request.secondaryTargetIgnoreFov = true;
    ASSERT_EQ(planner.planAlongReference(request, &result), 2);
    EXPECT_GT(result.endPose.value.x, 8.8f);
    EXPECT_EQ(routeCostNear(5.0f), 253);
  }
}

}  // namespace
}  // namespace quor

#include "collision/collision_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "collision/pre_placed_footprint.h"
#include "costmap/costmap_2d.h"
#include "distance_map/costmap_collision_marker.h"
#include "distance_map/obstacle_distance_map.h"
#include "log/logger.h"
#include "support/collision_print.h"
#include "support/lateral_input.h"
#include "support/recorded_progress.h"

namespace quor {
namespace {

using Cells = std::vector<kivo::Point2i>;

// 0.5 m along the heading (the footprint's y axis), 0.3 m across.
const std::vector<kivo::Point2> kRobot = {
    {-0.15f, -0.25f}, {0.15f, -0.25f}, {0.15f, 0.25f}, {-0.15f, 0.25f}};
// 1.0 m along the heading, 0.1 m across.
const std::vector<kivo::Point2> kStick = {
    {-0.05f, -0.5f}, {0.05f, -0.5f}, {0.05f, 0.5f}, {-0.05f, 0.5f}};

constexpr float kStep = 0.008726646f;

std::shared_ptr<Costmap2D> openGrid(int size = 60) {
  return std::make_shared<Costmap2D>(size, size, 0.05f, 0.0f, 0.0f, 0);
}

// The centre of cell (x, y) of a 0.05 m grid at the origin.
kivo::Pose2 at(int x, int y, float yaw = 0.0f) {
  return {(float(x) + 0.5f) * 0.05f, (float(y) + 0.5f) * 0.05f, yaw};
}

TEST(CollisionDetector, NoFootprintOrCostmapNeverCollides) {
  CollisionDetector noGrid(kRobot);
  EXPECT_FALSE(noGrid.test(at(5, 5)));
  EXPECT_FLOAT_EQ(noGrid.outlineToObstacleDistance(at(5, 5), 0.4f), 0.4f);

  auto grid = openGrid();
  grid->setCost(5, 5, 254);
  CollisionDetector empty({});
  empty.setCostmap(grid);
  EXPECT_FALSE(empty.test(at(5, 5)));
  EXPECT_FALSE(empty.marker());
}

TEST(CollisionDetector, FootprintTooLargeForTheMarkerIsTestedCellByCell) {
  auto grid = openGrid();
  grid->setCost(5, 5, 254);
  // 120 m across: its circumscribed radius spans 1700 cells.
  const std::vector<kivo::Point2> huge = {{-60.0f, -60.0f}, {60.0f, -60.0f}, {60.0f, 60.0f}};
  CollisionDetector detector(huge);
  detector.setCostmap(grid);
  EXPECT_FALSE(detector.marker());
  EXPECT_TRUE(detector.test(at(50, 50)));
}

TEST(CollisionDetector, OnlyLethalCellsCollide) {
  auto grid = openGrid();
  for (int x = 15; x <= 25; ++x) {
    grid->setCost(x, 20, 253);
    grid->setCost(x, 21, 255);
  }
  CollisionDetector detector(kRobot);
  detector.setCostmap(grid);
  Cells cells;
  uint8_t aux = 0xff;
  EXPECT_FALSE(detector.test(at(20, 20)));
  EXPECT_FALSE(detector.collideCells(at(20, 20), &cells, &aux));
  EXPECT_TRUE(cells.empty());
  EXPECT_EQ(aux, 0);

  grid->setCost(20, 22, 254);
  detector.setCostmap(grid, true);
  EXPECT_TRUE(detector.test(at(20, 20)));
  // Far from the lethal cell the marker answers free.
  EXPECT_EQ(detector.marker()->valueAt(40, 40), 0);
  EXPECT_FALSE(detector.test(at(40, 40)));
}

TEST(CollisionDetector, CollideCellsListsEveryLethalCellUnderTheFootprint) {
  auto grid = openGrid();
  grid->setCost(20, 20, 254);
  grid->setCost(21, 20, 254);
  grid->setCost(18, 24, 254);
  grid->setCost(40, 40, 254);  // far away
  grid->setAuxValue(20, 20, 0x01);
  grid->setAuxValue(18, 24, 0x04);
  CollisionDetector detector(kRobot);
  detector.setCostmap(grid);
  // Centred on a lethal cell: test answers at once from the marker.
  EXPECT_EQ(detector.marker()->valueAt(20, 20), 3);
  EXPECT_TRUE(detector.test(at(20, 20, 1.5707964f)));
  Cells cells = {{99, 99}};
  uint8_t aux = 0x80;
  EXPECT_TRUE(detector.collideCells(at(20, 20, 1.5707964f), &cells, &aux));
  EXPECT_EQ(cells, (Cells{{20, 20}, {21, 20}, {18, 24}}));
  EXPECT_EQ(aux, 0x05);
  EXPECT_TRUE(detector.collideCells(at(20, 20, 1.5707964f), nullptr, &aux));
  EXPECT_EQ(aux, 0x05);
}

TEST(CollisionDetector, RotationRangeInOpenSpaceAndAtACollision) {
  auto grid = openGrid();
  grid->setCost(2, 2, 254);
  CollisionDetector detector(kRobot);
  detector.setCostmap(grid);
  float left = -1.0f;
  float right = 1.0f;
  Cells cells = {{7, 7}};
  ASSERT_TRUE(detector.rotationRange(at(30, 30), &left, &right, &cells));
  EXPECT_NEAR(left, 3.1415927f, 1e-3f);
  EXPECT_NEAR(right, -3.1415927f, 1e-3f);
  EXPECT_TRUE(cells.empty());

  EXPECT_FALSE(detector.rotationRange(at(2, 3), &left, &right, &cells));
  EXPECT_EQ(left, 0.0f);
  EXPECT_EQ(right, 0.0f);
  EXPECT_EQ(cells, (Cells{{2, 2}}));
}

// A stick lying along x turns until one of its ends reaches a lethal cell
// 8 cells above its centre, short of standing upright: free at the last
// half-degree step, touching at the next, and the same to the other side
// with its other end.
TEST(CollisionDetector, FootprintTouchesLethalCellAtOneHeadingAndNotTheNext) {
  for (bool prePlaced : {true, false}) {
    SCOPED_TRACE(prePlaced ? "pre-placed" : "precise");
    auto grid = openGrid();
    grid->setCost(20, 28, 254);
    CollisionDetector detector(kStick);
    detector.setUsePrePlacedPose(prePlaced);
    detector.setCostmap(grid);
    const kivo::Pose2 pose = at(20, 20, 0.0f);
    float left = 0.0f;
    float right = 0.0f;
    Cells cells;
    ASSERT_TRUE(detector.rotationRange(pose, &left, &right, &cells));
    EXPECT_GT(left, 1.3f);
    EXPECT_LT(left, 1.5707964f);
    EXPECT_LT(right, -1.3f);
    EXPECT_GT(right, -1.5707964f);
    // Pre-placed poses sit a quarter cell off the centre, which breaks the
    // symmetry by a few degrees.
    if (!prePlaced) {
      EXPECT_NEAR(left, -right, 2.5f * kStep);
    }
    EXPECT_EQ(cells, (Cells{{20, 28}, {20, 28}}));

    EXPECT_FALSE(detector.test({pose.x, pose.y, left}));
    Cells touching;
    EXPECT_TRUE(detector.collideCells({pose.x, pose.y, left + kStep}, &touching, nullptr));
    EXPECT_EQ(touching, (Cells{{20, 28}}));
    EXPECT_FALSE(detector.test({pose.x, pose.y, right}));
    EXPECT_TRUE(detector.test({pose.x, pose.y, right - kStep}));
    EXPECT_EQ(bool(detector.prePlacedFootprint()), prePlaced);
  }
}

TEST(CollisionDetector, PrePlacedFootprintFollowsFootprintAndResolution) {
  auto grid = openGrid();
  grid->setCost(10, 10, 254);
  CollisionDetector detector(kRobot);
  detector.setCostmap(grid);
  EXPECT_FALSE(detector.prePlacedFootprint());
  // Marked 2: settled by the marker without any footprint.
  detector.test(at(12, 10));
  EXPECT_FALSE(detector.prePlacedFootprint());
  // Marked 1: the footprint decides.
  EXPECT_EQ(detector.marker()->valueAt(16, 10), 1);
  detector.test(at(16, 10));
  const auto placed = detector.prePlacedFootprint();
  ASSERT_TRUE(placed);

  detector.setFootprint(kRobot);
  EXPECT_EQ(detector.prePlacedFootprint(), placed);
  // Another grid of the same resolution keeps it.
  auto other = openGrid(40);
  other->setCost(10, 10, 254);
  detector.setCostmap(other);
  EXPECT_EQ(detector.prePlacedFootprint(), placed);

  // Switching to precise spans keeps the one already made in use.
  detector.setUsePrePlacedPose(false);
  detector.test(at(16, 10));
  EXPECT_EQ(detector.prePlacedFootprint(), placed);

  std::vector<kivo::Point2> moved = kRobot;
  moved[2].x += 0.01f;
  detector.setFootprint(moved);
  EXPECT_FALSE(detector.prePlacedFootprint());
  EXPECT_FLOAT_EQ(detector.circumscribedRadius(), std::hypot(0.16f, 0.25f));
  detector.test(at(16, 10));
  EXPECT_FALSE(detector.prePlacedFootprint());

  detector.setUsePrePlacedPose(true);
  detector.test(at(16, 10));
  ASSERT_TRUE(detector.prePlacedFootprint());
  auto coarse = std::make_shared<Costmap2D>(20, 20, 0.1f, 0.0f, 0.0f, 0);
  detector.setCostmap(coarse);
  EXPECT_FALSE(detector.prePlacedFootprint());
}

TEST(CollisionDetector, SetCostmapRebuildsMarkerAndDropsDistanceMap) {
  auto grid = openGrid();
  grid->setCost(10, 10, 254);
  CollisionDetector detector(kRobot);
  detector.setCostmap(grid);
  const auto marker = detector.marker();
  ASSERT_TRUE(marker);
  detector.outlineToObstacleDistance(at(30, 30), 0.9f);
  ASSERT_TRUE(detector.distanceMap());

  detector.setCostmap(grid);
  EXPECT_EQ(detector.marker(), marker);
  EXPECT_TRUE(detector.distanceMap());
  detector.setCostmap(grid, true);
  EXPECT_NE(detector.marker(), marker);
  EXPECT_FALSE(detector.distanceMap());
  EXPECT_EQ(detector.getCostmap(), grid);

  detector.setCostmap(nullptr);
  EXPECT_FALSE(detector.marker());
  EXPECT_FALSE(detector.test(at(10, 10)));
}

// A site of 600 x 600 cells with pillars: the marker and the distance map
// report while they are built; watching changes no answer, and a stop at
// any report ends the builds there, with nothing more built for it.
TEST(CollisionDetector, BuildsReportAndAnyReportCanStopThem) {
  auto grid = openGrid(600);
  for (int y = 20; y < 600; y += 40)
    for (int x = 20; x < 600; x += 40)
      grid->setCost(x, y, 254);
  CollisionDetector unwatched(kRobot);
  unwatched.setCostmap(grid);
  const kivo::Pose2 near = at(22, 24);
  const float unwatchedDistance = unwatched.outlineToObstacleDistance(near, 0.9f);

  test::RecordedProgress watch;
  CollisionDetector watched(kRobot);
  watched.setProgress(&watch);
  watched.setCostmap(grid);
  watched.prepare();
  EXPECT_FALSE(watched.stopped());
  EXPECT_EQ(watched.outlineToObstacleDistance(near, 0.9f), unwatchedDistance);
  EXPECT_EQ(watched.test(near), unwatched.test(near));
  EXPECT_TRUE(watch.neverFalls());
  ASSERT_GE(watch.reports.size(), 8u) << "reports in the marker and in the distance map";

  for (size_t stop = 1; stop <= watch.reports.size(); ++stop) {
    SCOPED_TRACE(stop);
    test::RecordedProgress stopping(stop);
    CollisionDetector detector(kRobot);
    detector.setProgress(&stopping);
    detector.setCostmap(grid);
    detector.prepare();
    EXPECT_TRUE(detector.stopped());
    EXPECT_EQ(stopping.reports.size(), stop) << "it ends where it was stopped";
  }
}

TEST(CollisionDetector, OutlineToObstacleDistance) {
  for (bool prePlaced : {true, false}) {
    SCOPED_TRACE(prePlaced ? "pre-placed" : "precise");
    auto grid = openGrid();
    grid->setCost(30, 20, 254);
    CollisionDetector detector(kRobot);
    detector.setUsePrePlacedPose(prePlaced);
    detector.setCostmap(grid);
    // Lying along x, the robot's right end is in column 25, 5 cells short.
    const kivo::Pose2 pose = at(20, 20, 0.0f);
    EXPECT_FLOAT_EQ(detector.outlineToObstacleDistance(pose, 0.9f), 0.25f);
    EXPECT_FLOAT_EQ(detector.outlineToObstacleDistance(pose, 0.1f), 0.1f);
    // Facing up, its right side is in column 23, 7 cells short.
    EXPECT_FLOAT_EQ(detector.outlineToObstacleDistance(at(20, 20, 1.5707964f), 0.9f), 0.35f);
    // Centred on the obstacle: 0 from the marker.
    EXPECT_EQ(detector.outlineToObstacleDistance(at(30, 20), 0.9f), 0.0f);
    // Far away: the centre's clearance less the circumscribed radius
    // (1.0 - 0.29) is above the limit, which comes back as it is.
    EXPECT_FLOAT_EQ(detector.outlineToObstacleDistance(at(5, 50), 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(detector.outlineToObstacleDistance(at(5, 50), 3.0f), 1.0f);
  }
  auto open = openGrid();
  CollisionDetector detector(kRobot);
  detector.setCostmap(open);
  EXPECT_FLOAT_EQ(detector.outlineToObstacleDistance(at(5, 5), 0.7f), 0.7f);
}

// A pose a hair below a cell boundary has no pre-placed entry; the
// footprint is then rasterised at the pose itself rather than taken as
// free.
TEST(CollisionDetector, PoseWithoutPrePlacedEntryIsRasterised) {
  kivo::setLogSink([](const char*, void*) {}, nullptr);
  auto grid = std::make_shared<Costmap2D>(40, 40, 0.05f, -1.0f, -1.0f, 0);
  grid->setCost(24, 20, 254);  // world (0.2, 0.0) to (0.25, 0.05)
  CollisionDetector detector(kRobot);
  detector.setCostmap(grid);
  const kivo::Pose2 pose{-1e-10f, 0.01f, 0.0f};  // lying along x
  Cells cells;
  EXPECT_TRUE(detector.collideCells(pose, &cells, nullptr));
  EXPECT_EQ(cells, (Cells{{24, 20}}));
  EXPECT_TRUE(detector.test(pose));
  ASSERT_TRUE(detector.prePlacedFootprint());
  std::vector<CellSpan> spans;
  EXPECT_FALSE(detector.prePlacedFootprint()->calc(grid.get(), pose, &spans));
  // The outline, traced at the pose, passes one cell from the obstacle.
  EXPECT_FLOAT_EQ(detector.outlineToObstacleDistance(pose, 0.9f), 0.05f);
  kivo::setLogSink(nullptr, nullptr);
}

// Detectors on different threads keep their scratch apart: the answers
// match those of one thread.
TEST(CollisionDetector, DetectorsOnTwoThreadsAgreeWithOne) {
  auto grid = openGrid();
  for (int i = 0; i < 60; i += 7)
    grid->setCost(i, (i * 13) % 60, 254);
  std::vector<kivo::Pose2> poses;
  for (int i = 0; i < 400; ++i)
    poses.push_back({0.05f + 0.0071f * float(i % 400), 0.05f + 0.0069f * float((i * 7) % 400),
                     0.1f * float(i)});
  auto run = [&](std::vector<int>* answers) {
    CollisionDetector detector(kRobot);
    detector.setCostmap(grid);
    for (const kivo::Pose2& pose : poses) {
      Cells cells;
      answers->push_back(int(detector.collideCells(pose, &cells, nullptr)) * 1000 +
                         int(cells.size()) +
                         int(detector.outlineToObstacleDistance(pose, 0.9f) * 1e4f) * 10000);
    }
  };
  std::vector<int> alone, first, second;
  run(&alone);
  std::thread a(run, &first);
  std::thread b(run, &second);
  a.join();
  b.join();
  EXPECT_EQ(first, alone);
  EXPECT_EQ(second, alone);
  EXPECT_GT(std::count_if(alone.begin(), alone.end(), [](int v) { return v % 10000 >= 1000; }), 0);
}

// A route along row 20 of a 0.05 m grid, a point every 0.125 m from
// x = 0.5 m: within 1 m of route lie points 0 to 8.
std::vector<kivo::Point2> straightRoute() {
  std::vector<kivo::Point2> points;
  for (int k = 0; k <= 12; ++k)
    points.push_back({0.5f + 0.125f * float(k), 1.025f});
  return points;
}

RouteLateralInput inputFor(const std::vector<kivo::Point2>& points) {
  return test::lateralInputFor(points);
}

// A wall along row 10: row 20 is 10 cells from it, row 22 is 12.
TEST(CollisionDetector, RouteLateralMaxObstacleDistance) {
  auto grid = std::make_shared<Costmap2D>(60, 40, 0.05f, 0.0f, 0.0f, 0);
  for (int x = 0; x < 60; ++x)
    grid->setCost(x, 10, 254);
  CollisionDetector detector(kRobot);
  detector.setCostmap(grid);
  const std::vector<kivo::Point2> route = straightRoute();
  std::vector<float> distances = {9.0f};
  ASSERT_TRUE(detector.collectRouteLateralMaxObstacleDistance(inputFor(route), &distances));
  const std::vector<float> expected = {0.5f, 0.55f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f};
  ASSERT_EQ(distances.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_FLOAT_EQ(distances[i], expected[i]) << i;

  // Repeated points give the values of the points they repeat.
  std::vector<kivo::Point2> repeated = {route[0], route[1], route[1], route[2]};
  ASSERT_TRUE(detector.collectRouteLateralMaxObstacleDistance(inputFor(repeated), &distances));
  ASSERT_EQ(distances.size(), 4u);
  EXPECT_FLOAT_EQ(distances[0], 0.5f);
  EXPECT_FLOAT_EQ(distances[1], 0.55f);
  EXPECT_FLOAT_EQ(distances[2], 0.55f);

  // Beyond the distance map's 1.0 m everything reads 1.0; the third point
  // lies past the route's first metre.
  const std::vector<kivo::Point2> far = {{0.5f, 1.9f}, {0.75f, 1.9f}, {0.5f, 9.0f}};
  ASSERT_TRUE(detector.collectRouteLateralMaxObstacleDistance(inputFor(far), &distances));
  ASSERT_EQ(distances.size(), 2u);
  EXPECT_FLOAT_EQ(distances[0], 1.0f);
  EXPECT_FLOAT_EQ(distances[1], 1.0f);

  CollisionDetector noGrid(kRobot);
  EXPECT_FALSE(noGrid.collectRouteLateralMaxObstacleDistance(inputFor(route), &distances));
  EXPECT_TRUE(distances.empty());
}

}  // namespace
}  // namespace quor

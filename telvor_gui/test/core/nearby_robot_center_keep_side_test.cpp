// The keep-side costmap of the nearby robots: what the center feeds the
// builders (checked against the builders fed by hand), the parameters read
// from a real parameter server, and the change signal.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <quor_msgs/uint8_array.h>
#include <ros/param.h>

#include "builders/keep_side_costmap_builder.h"
#include "core/data_center.h"
#include "core/keep_side_costmap_params.h"
#include "core/nearby_robot_center.h"
#include "costmap/costmap_2d.h"
#include "data/kivo_data.h"
#include "geometry/angle.h"
#include "support/built_file.h"
#include "support/log_capture.h"
#include "support/map_grids.h"
#include "support/qt/test_ros_master.h"
#include "tools/v2x_nearby_robot_tracker.h"
#include "v2x/robot_trend.h"

namespace {

using telvor_test::TestRosMaster;

const std::string kLibraryPath = telvor_test::builtFile("telvor_ros.dll");
// The danger cell cost is the one parameter used here that lies outside this prefix, under
// "/planning/planner/".
const std::string kPrefix = "/experimental/planning/keep_right/";
// The static map and the hand-made inputs share this value; if they differed, the expected grids
// would no longer match the center's.
constexpr float kResolution = 0.05f;

// A model with a small free static map and the start pose at the origin,
// heading along +x.
struct KeepSideScene {
  // The map is 20 x 20 cells of 0.05 m, so 1 m on a side, far less than the 5 m and more between
  // the start pose and the robots that the tests add.
  KeepSideScene() {
    const telvor_test::GridRows rows(20, std::vector<uint8_t>(20, 255));
    model.setStaticMap(telvor_test::greyMapMsg(rows, kResolution), nullptr, nullptr);
    model.setStartPose(kivo::Pose2{0.0f, 0.0f, 0.0f});
  }
  NearbyRobotCenter& center() { return *model.nearbyRobotCenter; }

  DataCenter model{kLibraryPath};
};

// The V1 input the center should make for `robots` seen from `reference`.
quor::KeepSideCostmapInput inputV1(const kivo::Pose2& reference,
                                   const std::vector<kivo::Pose2>& robots,
                                   const KeepSideCostmapParams& params) {
  // The reference pose is a parameter here, so a test states which pose it expects the center to
  // choose.
  quor::KeepSideCostmapInput input;
  input.resolution = kResolution;
  input.robotX = reference.x;
  input.robotY = reference.y;
  input.robotYaw = reference.theta;
  // The first version gets bare poses; unlike the second, it is told nothing of the robots'
  // footprints.
  input.robots = robots;
  input.maxDistance = params.distanceRange;
  input.maxAngle = params.angleRange;
  input.lateralOffset = params.lateralOffset;
  input.costRadius = params.costRadius;
  input.maxSegmentLength = params.pithMaxLength;
  return input;
}

// Puts the anchor half the length behind the robot's origin and at the footprint's largest y, in
// the robot's own frame. A footprint from -0.6 to 0.6 in x and from -0.4 to 0.9 in y gives the
// anchor (-0.6, 0.9).
quor::KeepSideRobot shapeOf(const kivo::Pose2& pose, const quor::FootprintDimensions& dimensions) {
  quor::KeepSideRobot shape;
  shape.x = pose.x;
  shape.y = pose.y;
  shape.yaw = pose.theta;
  shape.anchorX = -dimensions.extentX / 2.0f;
  shape.anchorY = dimensions.maxY;
  return shape;
}

// The V2 input for the scene's robots, in list order.
quor::KeepSideCostmapInputV2 inputV2(DataCenter& model, const KeepSideCostmapParams& params) {
  quor::KeepSideCostmapInputV2 input;
  input.resolution = kResolution;
  // The start pose is read without asking whether there is one, so this helper fits only scenes
  // whose start pose is still set.
  const quor::KeepSideRobot own = shapeOf(model.startPose.value, model.robotDimension.dimensions());
  input.robotX = own.x;
  input.robotY = own.y;
  input.robotYaw = own.yaw;
  input.robotAnchorX = own.anchorX;
  input.robotAnchorY = own.anchorY;
  // Every listed robot goes in, also one out of range: the distance and angle limits are left to
  // the builder.
  for (const sp<DisplayRobot>& robot : model.nearbyRobotCenter->robots())
    input.robots.push_back(shapeOf(robot->pose(), robot->dimensions()));
  input.maxDistance = params.distanceRange;
  input.maxAngle = params.angleRange;
  input.bandWidth = params.highPotentialAreaWidth;
  input.bandExtraWidth = params.highPotentialExtraWidth;
  // The cast keeps the low eight bits: 252 stays 252, but 318 becomes 62.
  input.dangerCost = uint8_t(params.dangerCellCost);
  input.inflateRadius = params.highPotentialInflateRadius;
  return input;
}

// Two null grids do not count as equal: either one being null fails. The ASSERT lines leave only
// this helper, so the calling test runs on after such a failure.
void expectSameGrid(const std::shared_ptr<quor::Costmap2D>& actual,
                    const std::shared_ptr<quor::Costmap2D>& expected) {
  ASSERT_NE(actual, nullptr);
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(actual->sizeX(), expected->sizeX());
  EXPECT_EQ(actual->sizeY(), expected->sizeY());
  EXPECT_EQ(actual->resolution(), expected->resolution());
  EXPECT_EQ(actual->originX(), expected->originX());
  EXPECT_EQ(actual->originY(), expected->originY());
  // The counts must agree before memcmp, which reads that many bytes from both buffers.
  ASSERT_EQ(actual->cellCount(), expected->cellCount());
  EXPECT_EQ(std::memcmp(actual->costs(), expected->costs(), size_t(actual->cellCount())), 0);
}

// Sends the robot through the V2X encoder and a tracker, so the center gets a record decoded from
// bytes. The tracker is new on each call, so a snapshot never carries robots of an earlier one.
quor::V2xNearbyRobotSnapshot v2xSnapshot(const std::string& uid, kivo::Point2 at, float heading) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  EXPECT_TRUE(trend->setUid(uid));
  trend->trend = {at};
  trend->heading = heading;
  const sp<KivoData> bytes = trend->encode();
  quor_msgs::UInt8Array payload;
  payload.data.assign(bytes->bytes(), bytes->bytes() + bytes->length());
  quor::V2xNearbyRobotTracker tracker;
  return tracker.update(ros::Time(30.0), &payload);
}

TEST(NearbyRobotCenterKeepSide, WithoutMasterBothVersionsUseTheDefaults) {
  // The launcher points the client at a closed loopback port: the read
  // gives up at once and the defaults apply.
  KeepSideScene scene;
  NearbyRobotCenter& center = scene.center();
  // 8 m ahead and facing back towards the start pose, well within the default range of 20 m.
  const kivo::Pose2 oncoming{8.0f, 0.3f, kivo::kPiF};
  // Wider than the recorded robot, so its anchor lies elsewhere.
  center.addCustomRobot(oncoming, Qt::black)
      ->setFootprint({{-0.6f, -0.4f}, {0.6f, -0.4f}, {0.6f, 0.9f}, {-0.6f, 0.9f}});
  // Makes sure that the wide polygon was accepted; otherwise the second version would be compared
  // with the anchor of the default footprint.
  ASSERT_EQ(center.robots().front()->dimensions().extentX, 1.2f);
  const KeepSideCostmapParams defaults;

  // Must exist before the first build, because the warning is given there and not repeated.
  telvor_test::LogCapture log;
  const auto start = std::chrono::steady_clock::now();
  const std::shared_ptr<quor::Costmap2D> v1 = center.buildKeepSideCostmap(false);
  const std::shared_ptr<quor::Costmap2D> v2 = center.buildKeepSideCostmap(true);
  // The limit covers both builds together, with their failed parameter reads.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Said once, not on every build.
  ASSERT_EQ(log.lines().size(), 1u);
  const char* masterUri = std::getenv("ROS_MASTER_URI");
  ASSERT_NE(masterUri, nullptr) << "the test launcher names a closed port";
  const std::string message = std::string("No ROS master answers at ") + masterUri +
                              ": the keep-side costmap uses the default parameters.\n";
  // Only the part from the warning mark on is compared; what the log puts before it is free.
  EXPECT_NE(log.lines()[0].find(": warning: " + message), std::string::npos) << log.lines()[0];

  // Both grids must equal those made from untouched default parameters, which shows that the
  // failed read changed none of them.
  expectSameGrid(v1, quor::makeKeepSideCostmap(inputV1({0, 0, 0}, {oncoming}, defaults)));
  expectSameGrid(v2, quor::makeKeepSideCostmapV2(inputV2(scene.model, defaults)));
}

// Builds first with no parameter set, then with valid, oversized, negative and NaN values, and at
// last with one value changed again. The robot at 30 m makes the distance range decide whether
// there is a costmap at all.
TEST(NearbyRobotCenterKeepSide, ParametersComeFromTheParameterServerClamped) {
  TestRosMaster master;
  ASSERT_TRUE(master.running()) << master.error();
  KeepSideScene scene;
  NearbyRobotCenter& center = scene.center();
  // 30 m away: beyond the default distance range of 20 m.
  const kivo::Pose2 farAway{30.0f, 0.5f, kivo::kPiF};
  center.addCustomRobot(farAway, Qt::black);
  EXPECT_EQ(center.buildKeepSideCostmap(false), nullptr);
  EXPECT_EQ(center.buildKeepSideCostmap(true), nullptr);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The parameter says "v2", yet the build with `false` below must still give the first version's
  // grid: the argument chooses, not the parameter.
  ros::param::set(kPrefix + "version", std::string("v2"));
  ros::param::set(kPrefix + "robot_distance_range", 1e12);  // clamped to 1000
  ros::param::set(kPrefix + "robot_angle_range", 30.0);
  ros::param::set(kPrefix + "lateral_offset", 1.5);
  ros::param::set(kPrefix + "cost_radius", nan);       // default 1.0
  ros::param::set(kPrefix + "pith_max_length", -3.0);  // clamped to 0
  ros::param::set(kPrefix + "high_potential_area_width", 0.6);
  ros::param::set(kPrefix + "high_potential_extra_width", nan);      // default 0
  ros::param::set(kPrefix + "high_potential_inflate_radius", -2.0);  // clamped to 0
  ros::param::set("/planning/planner/danger_cell_cost", 318);        // clamped to 252

  // costRadius and highPotentialExtraWidth are not assigned below, because a NaN on the server
  // must leave them at their defaults.
  KeepSideCostmapParams expected;
  expected.version = "v2";
  expected.distanceRange = 1000.0f;
  expected.angleRange = 30.0f;
  expected.lateralOffset = 1.5f;
  expected.pithMaxLength = 0.0f;
  expected.highPotentialAreaWidth = 0.6f;
  expected.highPotentialInflateRadius = 0.0f;
  // A value from the server is limited, not cut to a byte: 318 becomes 252 here, not 62.
  expected.dangerCellCost = 252;
  expectSameGrid(center.buildKeepSideCostmap(false),
                 quor::makeKeepSideCostmap(inputV1({0, 0, 0}, {farAway}, expected)));
  expectSameGrid(center.buildKeepSideCostmap(true),
                 quor::makeKeepSideCostmapV2(inputV2(scene.model, expected)));

  // Every read goes to the server: a changed value is seen by the next build.
  ros::param::set(kPrefix + "robot_distance_range", 25.0);
  // The robot at 30 m lies beyond the new range of 25 m, so no costmap is left. A remembered range
  // of 1000 m would still give one.
  EXPECT_EQ(center.buildKeepSideCostmap(false), nullptr);
}

// The parameters are passed in throughout, so this test needs no master. It first varies the
// robots and then takes away one reference pose after the other.
TEST(NearbyRobotCenterKeepSide, ReferencePoseAndRobotsChooseWhatIsBuilt) {
  KeepSideScene scene;
  NearbyRobotCenter& center = scene.center();
  const KeepSideCostmapParams defaults;

  // No robot at all.
  EXPECT_EQ(center.buildKeepSideCostmap(false, defaults), nullptr);

  // A custom robot and a V2X robot both take part, in list order.
  const kivo::Pose2 custom{6.0f, 1.0f, kivo::kPiF};
  center.addCustomRobot(custom, Qt::black);
  center.setV2xRobots(v2xSnapshot("2201", {9.0f, -1.0f}, kivo::kPiF));
  ASSERT_EQ(center.robots().size(), 2u);
  // Read back from the center instead of typed again, so whatever the encoding does to position
  // and heading is in both grids.
  const kivo::Pose2 v2x = center.robots().back()->pose();
  expectSameGrid(center.buildKeepSideCostmap(false, defaults),
                 quor::makeKeepSideCostmap(inputV1({0, 0, 0}, {custom, v2x}, defaults)));

  // The start pose wins over the robot pose; without it the robot pose is
  // the reference.
  // The robot pose at (4, 0), facing +x too.
  Pose3d pose;
  pose.position = {4.0, 0.0, 0.0};
  // The start pose is still set, so this must not move the reference yet.
  scene.model.setRobotPose(Some<Pose3d>(pose));
  ASSERT_TRUE(scene.model.robotPose2.hasValue);
  const kivo::Pose2 robotPose = scene.model.robotPose2.value;
  // A Pose3d with only its position set has to face along +x, or the expected inputs below would
  // rest on another heading.
  ASSERT_EQ(robotPose.theta, 0.0f);
  const std::shared_ptr<quor::Costmap2D> fromStart = center.buildKeepSideCostmap(false, defaults);
  expectSameGrid(fromStart, quor::makeKeepSideCostmap(inputV1({0, 0, 0}, {custom, v2x}, defaults)));
  // An empty Some takes the start pose away, which leaves the robot pose as the only reference.
  scene.model.setStartPose(Some<kivo::Pose2>());
  const std::shared_ptr<quor::Costmap2D> fromRobot = center.buildKeepSideCostmap(false, defaults);
  expectSameGrid(fromRobot, quor::makeKeepSideCostmap(inputV1(robotPose, {custom, v2x}, defaults)));
  // Moving the reference by 4 m must move the grid too; this rules out that both comparisons pass
  // with grids that ignore the reference.
  EXPECT_NE(fromRobot->originX(), fromStart->originX());

  // Neither pose: nothing.
  scene.model.setRobotPose(Some<Pose3d>());
  EXPECT_EQ(center.buildKeepSideCostmap(false, defaults), nullptr);
  EXPECT_EQ(center.buildKeepSideCostmap(true, defaults), nullptr);
}

// Parameters handed over directly skip the limit that server values get. 318 is 256 + 62, so its
// low byte is 62 and the grid must equal one built with 62.
TEST(NearbyRobotCenterKeepSide, DangerCellCostReachesTheSecondVersionAsItsLowByte) {
  KeepSideScene scene;
  scene.center().addCustomRobot({5.0f, 0.5f, kivo::kPiF}, Qt::black);
  KeepSideCostmapParams params;
  params.dangerCellCost = 318;
  KeepSideCostmapParams lowByte;
  lowByte.dangerCellCost = 62;
  expectSameGrid(scene.center().buildKeepSideCostmap(true, params),
                 quor::makeKeepSideCostmapV2(inputV2(scene.model, lowByte)));
}

// Follows the stored costmap from null to a first grid, to another grid and back to null. The
// signal count goes 0, 1, 2, 3, and a null that replaces a null adds nothing.
TEST(NearbyRobotCenterKeepSide, UpdateStoresAndAnnouncesEveryNewCostmap) {
  KeepSideScene scene;
  NearbyRobotCenter& center = scene.center();
  // The spy counts from its creation, so it has to stand before the first update.
  QSignalSpy changed(&center, &NearbyRobotCenter::keepSideCostmapChanged);

  // No robot: null stays null, nothing is announced.
  center.updateKeepSideCostmap(false);
  EXPECT_EQ(center.keepSideCostmap(), nullptr);
  EXPECT_EQ(changed.count(), 0);

  center.addCustomRobot({5.0f, 0.5f, kivo::kPiF}, Qt::black);
  // No master runs here, so the defaults apply; the robot at 5 m is within their 20 m.
  center.updateKeepSideCostmap(false);
  const std::shared_ptr<quor::Costmap2D> first = center.keepSideCostmap();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(changed.count(), 1);
  center.updateKeepSideCostmap(true);
  ASSERT_NE(center.keepSideCostmap(), nullptr);
  // Compares the objects, not their cells. `first` keeps the old grid alive, so the new one cannot
  // reuse its address.
  EXPECT_NE(center.keepSideCostmap(), first);
  EXPECT_EQ(changed.count(), 2);

  // Without a static map the result is null even with robots present.
  scene.model.setStaticMap(nullptr, nullptr, nullptr);
  center.updateKeepSideCostmap(true);
  EXPECT_EQ(center.keepSideCostmap(), nullptr);
  EXPECT_EQ(changed.count(), 3);
  // Null again after null: the count stays at 3.
  center.updateKeepSideCostmap(false);
  EXPECT_EQ(changed.count(), 3);
}

}  // namespace

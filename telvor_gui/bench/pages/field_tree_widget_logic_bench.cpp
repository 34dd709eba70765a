// Cost of showing a navigation frame in the field tree, over 1,000 frames
// in which every family of the tree is present, two ways:
//
// - frames built in memory: each frame holds new message objects for every
//   topic (every section refreshes), or the same frame is shown again (no
//   section refreshes; only the two DWA summaries are written). Without a
//   bag the DWA markers have no transform into the map, so their rows are
//   listed but no path is drawn.
// - a generated bag with every family (V2X robots, gates and elevators
//   included) and a transform into the map, read by the loaded bag: the
//   frame closing each of its 1,000 time steps (every section changes, and
//   the DWA paths are drawn and registered), the same frame again, and every
//   frame of the bag in order (one message changes per frame, as when
//   stepping through a recording).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsItemGroup>
#include <QGraphicsScene>
#include <QTreeWidget>
#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <geometry_msgs/PoseStamped.h>
#include <nav_msgs/Odometry.h>
#include <ros/time.h>
#include <sensor_msgs/BatteryState.h>
#include <sensor_msgs/Image.h>
#include <std_msgs/Bool.h>
#include <tf2_msgs/TFMessage.h>
#include <unistd.h>
#include <visualization_msgs/MarkerArray.h>

#include "core/data_center.h"
#include "data/kivo_data.h"
#include "graphics/graphics_view.h"
#include "graphics/plan_point_item.h"
#include "messages/alerts_family.h"
#include "messages/baseboard_state_family.h"
#include "messages/detected_rack_family.h"
#include "messages/detected_rack_msg.h"
#include "messages/move_to_family.h"
#include "messages/odom_state.h"
#include "messages/odom_state_family.h"
#include "messages/path_family.h"
#include "messages/planning_intent_family.h"
#include "messages/planning_state.h"
#include "messages/planning_state_family.h"
#include "messages/slam_state_family.h"
#include "messages/twist_with_acc_family.h"
#include "messages/wheel_state_family.h"
#include "pages/field_tree_widget_logic.h"
#include "planning_ros/move_to.h"
#include "quor_msgs/alerts.h"
#include "quor_msgs/baseboard_state.h"
#include "quor_msgs/detected_features_msg.h"
#include "quor_msgs/detected_pallet_msg.h"
#include "quor_msgs/detected_rack_msg.h"
#include "quor_msgs/elevator_occupancy_status.h"
#include "quor_msgs/fused_sensor_state.h"
#include "quor_msgs/gate_features.h"
#include "quor_msgs/path2d.h"
#include "quor_msgs/planning_intent.h"
#include "quor_msgs/planning_state.h"
#include "quor_msgs/robot_model.h"
#include "quor_msgs/slam_state.h"
#include "quor_msgs/twist_with_acc.h"
#include "quor_msgs/uint8_array.h"
#include "quor_msgs/wheel_state.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/bag_maps.h"
#include "v2x/robot_trend.h"

namespace {

// The message comes in by value and is moved into the shared object, so a caller that passes a
// named variable keeps its own copy. Two calls with the same variable therefore give two separate
// objects with equal content.
template <class Message>
boost::shared_ptr<const Message> share(Message message) {
  return boost::make_shared<const Message>(std::move(message));
}

// Builds frame `i` in memory, with no bag behind it. Each call allocates new message objects, so
// two frames share none even where their content is equal. Gates, elevator status and V2X robots
// are not set here; the recorded bag below carries them.
quor::NaviFrame makeFrame(int i) {
  using namespace telvor_gui;
  const float f = static_cast<float>(i);
  quor::NaviFrame frame;
  // Twenty frames per second: the quotient gives the seconds and the remainder the 50 ms slot.
  // Frame 25 is at 1700000001 s plus 250,000,000 ns. The largest slot, 19, gives 950,000,000 ns,
  // which stays below one second and fits an int.
  frame.stamp = ros::Time(1700000000 + i / 20, (i % 20) * 50000000);
  nav_msgs::Odometry odom;
  odom.twist.twist.linear.y = 0.01 * i;
  frame.odom = share(odom);
  quor_msgs::TwistWithAcc twist;
  twist.linear.y = 0.5 + f;
  frame.twist = share(twist);
  frame.twistFormat = kTwistWithAccFormatLatest;
  quor_msgs::Path2D path;
  // 200 points, moved along x by the frame number. The same `path` is shared three times below,
  // which makes three objects of equal content.
  for (int k = 0; k < 200; ++k)
    path.points.push_back({0.1f * k + f, 0.05f * k, 0.0f});
  frame.primaryPath = share(path);
  frame.primaryPathFormat = kPathFormatLatest;
  frame.path = share(path);
  frame.pathFormat = kPathFormatLatest;
  frame.localPath = share(path);
  quor_msgs::DetectedFeaturesMsg features;
  features.poses.resize(1);
  features.poses[0].position.x = f;
  // Message fields start at zero, and an all-zero quaternion is no rotation; w = 1 makes it the
  // identity.
  features.poses[0].orientation.w = 1.0;
  frame.chargers = share(features);
  frame.racks = share(features);
  DetectedRackMsg rack;
  rack.rack.width = 1.0f + f;
  rack.rack_id = "rack";
  frame.racksV2 = share(rack);
  frame.racksV2Format = kDetectedRackFormatLatest;
  frame.racksV2Stamp = frame.stamp;
  quor_msgs::DetectedPalletMsg pallet;
  pallet.pose.x = f;
  frame.pallets = share(pallet);
  frame.palletsStamp = frame.stamp;
  planning_ros::MoveTo moveTo;
  moveTo.pos_valid = true;
  moveTo.pos.x = f;
  for (int k = 0; k < 100; ++k)
    moveTo.given_route.push_back(0.1f * k);
  frame.moveTo = share(moveTo);
  frame.moveToFormat = kMoveToFormatLatest;
  quor_msgs::PlanningIntent intent;
  intent.action_id = i;
  frame.planningIntent = share(intent);
  frame.planningIntentFormat = kPlanningIntentFormatLatest;
  PlanningState state;
  state.action_id = i;
  // The list length cycles from 0 to 4, so the empty list is shown too: frame 5 has no reasons,
  // frame 7 has two, each of value 1.
  state.fail_reasons.assign(static_cast<size_t>(i % 5), 1);
  state.target_poses.resize(1);
  frame.planningState = share(state);
  frame.planningStateFormat = kPlanningStateFormatLatest;
  frame.internalPlanningState = share(state);
  frame.internalPlanningStateFormat = kPlanningStateFormatLatest;
  // Ten markers of 20 points each, with the points left at the origin. The markers are in "odom",
  // so drawing them in the map needs a transform, which takes a bag.
  visualization_msgs::MarkerArray markers;
  markers.markers.resize(10);
  for (auto& marker : markers.markers) {
    marker.header.frame_id = "odom";
    marker.header.stamp = frame.stamp;
    marker.points.resize(20);
  }
  frame.dwaCandidatePaths = share(markers);
  frame.dwaCandidateFilteredPaths = share(markers);
  quor_msgs::WheelState wheel;
  wheel.control_mode = "auto";
  frame.wheelState = share(wheel);
  frame.wheelStateFormat = kWheelStateFormatLatest;
  OdomState odomState;
  odomState.slipping = (i % 2) == 0;
  frame.odomState = share(odomState);
  frame.odomStateFormat = kOdomStateFormatLatest;
  // Default content, the same in each frame; what differs from frame to frame is the object. The
  // same holds for the contact flag, the robot model and the alerts below.
  frame.fusedSensorState = share(quor_msgs::FusedSensorState());
  quor_msgs::SlamState slam;
  slam.position_quality = i;
  frame.slamState = share(slam);
  frame.slamStateFormat = kSlamStateFormatLatest;
  quor_msgs::BaseboardState baseboard;
  baseboard.motor_current = f;
  frame.baseboardState = share(baseboard);
  frame.baseboardStateFormat = kBaseboardStateFormatLatest;
  sensor_msgs::BatteryState battery;
  battery.percentage = 0.5f;
  frame.batteryState = share(battery);
  std_msgs::Bool touched;
  frame.batteryContactTouched = share(touched);
  quor_msgs::RobotModel model;
  // Read as x, y pairs, these are the four corners of a rectangle of 1.0 by 0.6 around the origin.
  model.footprint = {0.5f, 0.3f, -0.5f, 0.3f, -0.5f, -0.3f, 0.5f, -0.3f};
  frame.robotModel = share(model);
  quor_msgs::Alerts alerts;
  alerts.alerts.resize(3);
  frame.alerts = share(alerts);
  frame.alertsFormat = kAlertsFormatLatest;
  // 16UC1 has two bytes per pixel, so a row of 80 pixels takes 160 bytes and the image 160 * 60 =
  // 9,600. Width, step and data size must change together. The fill byte wraps at 256: frame 300
  // is filled with 44, as frame 44 is.
  sensor_msgs::Image depth;
  depth.encoding = "16UC1";
  depth.width = 80;
  depth.height = 60;
  depth.step = 160;
  depth.data.assign(160 * 60, static_cast<uint8_t>(i));
  frame.downwardDepthImage = share(depth);
  frame.forwardDepthImage = share(depth);
  frame.upwardDepthImage = share(depth);
  return frame;
}

// The number of time steps written to the bag. It is also the number of step frames that
// recordedBagLoaded() demands and the iteration count of two benchmarks, so that one run visits
// each step once.
constexpr int kRecordedSteps = 1000;
constexpr uint32_t kRecordedBegin = 1700000000;

using telvor_test::layoutIdOf;
using telvor_test::WireWriter;

// An array of one pose, at (x, 1, 0) with the identity rotation, followed by an empty array. The
// writer calls put down raw bytes one after the other, so in this and the following body builders
// their order and types must match the message layout.
std::vector<uint8_t> featuresBody(float x) {
  return WireWriter().count(1).pose(x, 1, 0, 0, 0, 0, 1).count(0).data();
}

// Gate and elevator messages share their layout: names, states, areas.
std::vector<uint8_t> statesBody(int32_t state) {
  // "east" keeps state 0 and "west" takes the given one, so a change of `state` alters one entry
  // of two. Each array is preceded by its count, which must equal the number of entries written
  // after it; the last one is empty.
  return WireWriter()
      .count(2)
      .string("east")
      .string("west")
      .count(2)
      .i32(0)
      .i32(state)
      .count(0)
      .data();
}

// The id and the first float of the rack box change with `seq`: at 100 they are "rack-100" and
// 2.0. The aligned box and the values after it stay fixed.
std::vector<uint8_t> rackBody(uint32_t seq, const ros::Time& t) {
  WireWriter w;
  w.header(seq, t.sec, t.nsec, "map").boolean(true).string("rack-" + std::to_string(seq));
  w.f32(1.0f + 0.01f * seq).f32(2).f32(0.1f).f32(1.2f).f32(1.6f);  // rack box
  w.f32(1.0f).f32(2).f32(0).f32(1.2f).f32(1.6f);                   // aligned box
  w.boolean(false).boolean(true).boolean(false).f32(0.05f).f32(0.06f);
  w.f32(0.1f).f32(0.1f).f32(0.2f).f32(0.2f).string("front").f32(0.3f).f32(0.02f);
  return w.data();
}

// Of the nine floats the first moves by 0.5 per step, and the rest are constant.
std::vector<uint8_t> palletBody(uint32_t seq, const ros::Time& t) {
  WireWriter w;
  w.header(seq, t.sec, t.nsec, "map").boolean(true).string("pallet");
  w.f32(0.5f * seq).f32(1).f32(0).f32(1.2f).f32(0.8f).f32(0.15f).f32(0.3f).f32(0.1f).f32(0.6f);
  return w.data();
}

// The first flag alternates with the tick and the signed integer cycles through 0, 1 and 2, so
// consecutive steps differ in content as well as in time. The other values stay zero or false.
std::vector<uint8_t> odomStateBody(const ros::Time& t, uint32_t tick) {
  WireWriter w;
  w.time(t.sec, t.nsec).boolean(tick % 2 == 0).boolean(false).u32(0).u32(0).u32(0);
  w.i32(int32_t(tick % 3)).boolean(false).u8(0);
  for (int i = 0; i < 6; ++i)
    w.u32(0);
  return w.data();
}

std::vector<uint8_t> baseboardBody(uint32_t tick) {
  return WireWriter().f32(0.01f * tick).f32(0.5f).i32(1).boolean(false).u32(0).u32(0).u32(0).data();
}

// Encodes a trend with the program's own RobotTrend and wraps the result as a byte array message:
// a 32-bit length, then the bytes. The robot number sets both the uid and the start x, so two
// robots never coincide at one tick: robot 2 at tick 50 starts at x = 2.5.
std::vector<uint8_t> trendPayload(int robot, uint32_t tick) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->setUid("robot-" + std::to_string(robot));
  trend->setMapUid("a1b2c3d4");
  trend->radius = 0.45f;
  const float x = float(robot) + 0.01f * float(tick);
  trend->trend = {{x, 4.0f}, {x + 0.2f, 4.0f}, {x + 0.4f, 4.1f}};
  trend->path = {{x, 4.0f}, {x + 2.0f, 4.0f}};
  const sp<KivoData> data = trend->encode();
  // The bytes are copied into a vector of their own, so the returned body does not depend on
  // `data`, which is released on return.
  return WireWriter()
      .count(uint32_t(data->length()))
      .bytes(std::vector<uint8_t>(data->bytes(), data->bytes() + data->length()))
      .data();
}

// Ten paths of 20 points that fan out from a common start. The marker number sets the slope: at
// the last point (k = 19) marker 0 reaches y = -1.9, marker 5 stays at 0 and marker 9 reaches
// 1.52. The tick moves the whole fan along x by 0.001 per step, so the paths differ from step to
// step.
std::vector<uint8_t> dwaBody(const ros::Time& t, uint32_t tick) {
  visualization_msgs::MarkerArray markers;
  markers.markers.resize(10);
  for (size_t m = 0; m < markers.markers.size(); ++m) {
    visualization_msgs::Marker& marker = markers.markers[m];
    marker.header.frame_id = "odom";
    marker.header.stamp = t;
    marker.ns = "dwa";
    marker.color.g = 1.0f;
    // Colors start at zero, alpha included, which means fully transparent; alpha has to be set for
    // an opaque color.
    marker.color.a = 1.0f;
    for (int k = 0; k < 20; ++k) {
      geometry_msgs::Point point;
      point.x = 0.05 * k + 0.001 * tick;
      point.y = 0.02 * k * (double(m) - 5.0);
      marker.points.push_back(point);
    }
  }
  return telvor_test::serializedBody(markers);
}

// The same 80 by 60 image as in makeFrame(), but with a stamp and already serialized. The fill
// byte is the tick modulo 256, so neighboring steps always differ.
std::vector<uint8_t> depthBody(const ros::Time& t, uint32_t tick) {
  sensor_msgs::Image depth;
  depth.header.stamp = t;
  depth.encoding = "16UC1";
  depth.width = 80;
  depth.height = 60;
  depth.step = 160;
  depth.data.assign(160 * 60, uint8_t(tick));
  return telvor_test::serializedBody(depth);
}

// The time of the tracked pose that closes time step `step` (from 0).
ros::Time stepEnd(int step) {
  // Step 0 ends at 0.15 s after the begin: its topics start at 0.1 s, and those of step 1 at 0.2
  // s. The writer and the search in Fixture both call this function, so the times come from the
  // same arithmetic and can be compared for exact equality.
  return ros::Time(kRecordedBegin, 0) + ros::Duration(0.1 * (step + 1) + 0.05);
}

// Writes the bag of every family: a map -> odom transform at the begin,
// then per time step every topic of the tree once, a microsecond apart (a
// view orders records of one time by connection, not as written), and
// last a tracked pose at the step's end.
std::string writeEveryFamilyBag() {
  // The process id in the name keeps two runs at the same time from writing to one file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("field_tree_bench_" + std::to_string(getpid()) + ".bag"))
                               .string();
  telvor_test::TestBagWriter writer(path, telvor_test::BagCompression::Lz4);
  const ros::Time begin(kRecordedBegin, 0);
  // Written at the begin, ahead of the first DWA markers, which are in "odom" and need this
  // transform to be drawn in the map.
  writer.writeAt(begin, "/tf_static", layoutIdOf<tf2_msgs::TFMessage>(),
                 telvor_test::tfMessageBody({{"map", "odom", 10.0, 0.0, 0.3}}, kRecordedBegin, 0));
  geometry_msgs::PoseStamped pose;
  pose.header.frame_id = "map";
  pose.pose.orientation.w = 1.0;
  // This first pose lies at the begin itself and matches no stepEnd(), since the earliest of those
  // is 0.15 s later. It is therefore not counted as the close of a step.
  writer.writeAt(begin, "/tracked_pose", layoutIdOf<geometry_msgs::PoseStamped>(),
                 telvor_test::serializedBody(pose));
  // Filled once and reused; in the loop only `x` changes, while the route of 100 values stays the
  // same.
  telvor_test::MoveToFields moveTo;
  moveTo.posValid = true;
  for (int k = 0; k < 100; ++k)
    moveTo.givenRoute.push_back(0.1f * float(k));
  for (uint32_t i = 0; i < uint32_t(kRecordedSteps); ++i) {
    const ros::Time t = begin + ros::Duration(0.1 * (i + 1));
    ros::Time next = t;
    // Writes one record and advances `next` by 1,000 ns. A step makes 31 calls, so its last topic
    // lies 30 microseconds after `t`, far ahead of the closing pose 50 ms after `t`. A topic added
    // to the tree belongs here and in holdsEveryFamily().
    const auto put = [&](const char* topic, const telvor_test::LayoutId& layout,
                         const std::vector<uint8_t>& body) {
      writer.writeAt(next, topic, layout, body);
      next += ros::Duration(0, 1000);
    };
    nav_msgs::Odometry odom;
    odom.twist.twist.linear.y = 0.01 * i;
    put("/odom", layoutIdOf<nav_msgs::Odometry>(), telvor_test::serializedBody(odom));
    put("/wheel_control/twist", layoutIdOf<quor_msgs::TwistWithAcc>(),
        telvor_test::twistWithAccBody(0.5, 0.01 * i));
    for (const char* topic : {"/primary_path", "/path", "/local_path"})
      put(topic, layoutIdOf<quor_msgs::Path2D>(), telvor_test::path2dBody(200, i, t.sec, t.nsec));
    put("/detected_features/chargers", layoutIdOf<quor_msgs::DetectedFeaturesMsg>(),
        featuresBody(0.1f * i));
    put("/detected_features/racks", layoutIdOf<quor_msgs::DetectedFeaturesMsg>(),
        featuresBody(0.2f * i));
    put("/detected_features/gates", layoutIdOf<quor_msgs::GateFeatures>(), statesBody(1 + i % 2));
    put("/detected_features/elevator_occupancy_status",
        layoutIdOf<quor_msgs::ElevatorOccupancyStatus>(), statesBody(1 + i % 3));
    put("/detected_features/racks_v2", layoutIdOf<quor_msgs::DetectedRackMsg>(), rackBody(i, t));
    put("/detected_features/pallets", layoutIdOf<quor_msgs::DetectedPalletMsg>(), palletBody(i, t));
    // Two records on one topic in the same step, one per robot. Their times differ by a
    // microsecond, which keeps robot 1 ahead of robot 2.
    for (int robot = 1; robot <= 2; ++robot)
      put("/v2x/inbound", layoutIdOf<quor_msgs::UInt8Array>(), trendPayload(robot, i));
    moveTo.x = 0.1 * i;
    put("/planning/move_to", layoutIdOf<planning_ros::MoveTo>(), telvor_test::moveToBody(moveTo));
    put("/planning_intent", layoutIdOf<quor_msgs::PlanningIntent>(),
        telvor_test::planningIntentBody(int32_t(i), 1, 2));
    telvor_test::PlanningStateFields state;
    state.actionId = int32_t(i);
    state.moveState = 2;
    // Cycles through 0 to 4, so the shown reason changes at each step.
    state.failReason = int32_t(i % 5);
    for (const char* topic : {"/planning_state", "/internal/planning_state"})
      put(topic, layoutIdOf<quor_msgs::PlanningState>(), telvor_test::planningStateBody(state));
    for (const char* topic :
         {"/planning/dwa_candidate_paths", "/planning/dwa_candidate_filtered_paths"})
      put(topic, layoutIdOf<visualization_msgs::MarkerArray>(), dwaBody(t, i));
    put("/wheel_control/wheel_state", layoutIdOf<quor_msgs::WheelState>(),
        telvor_test::wheelStateBody(i));
    put("/odom_state", layoutIdOf<telvor_gui::OdomState>(), odomStateBody(t, i));
    put("/fused_sensor_state", layoutIdOf<quor_msgs::FusedSensorState>(),
        telvor_test::fusedSensorStateBody(t.sec, t.nsec));
    put("/slam/state", layoutIdOf<quor_msgs::SlamState>(), telvor_test::slamStateBody(i));
    put("/baseboard_state", layoutIdOf<quor_msgs::BaseboardState>(), baseboardBody(i));
    sensor_msgs::BatteryState battery;
    // Rises slowly enough to remain a valid fraction: the last step, 999, gives about 0.6.
    battery.percentage = 0.5f + 0.0001f * i;
    put("/battery_state", layoutIdOf<sensor_msgs::BatteryState>(),
        telvor_test::serializedBody(battery));
    std_msgs::Bool touched;
    touched.data = i % 2 == 0;
    put("/battery_contact_touched", layoutIdOf<std_msgs::Bool>(),
        telvor_test::serializedBody(touched));
    put("/robot_model", layoutIdOf<quor_msgs::RobotModel>(),
        telvor_test::robotModelBody({0.5f, 0.3f, -0.5f, 0.3f, -0.5f, -0.3f, 0.5f, -0.3f}, 0.6f));
    put("/alerts", layoutIdOf<quor_msgs::Alerts>(), telvor_test::alertsBody(3, t.sec, t.nsec));
    for (const char* topic : {"/depth_camera/downward/image", "/depth_camera/forward/image",
                              "/depth_camera/upward/image"})
      put(topic, layoutIdOf<sensor_msgs::Image>(), depthBody(t, i));
    // The header carries the same time as the record. This pose must come after the step's other
    // topics, because the frame at its time is the one taken to represent the whole step.
    pose.header.stamp = stepEnd(int(i));
    writer.writeAt(stepEnd(int(i)), "/tracked_pose", layoutIdOf<geometry_msgs::PoseStamped>(),
                   telvor_test::serializedBody(pose));
  }
  // The bag has to be complete before the caller opens it by the returned path.
  writer.close();
  return path;
}

// Holds what the benchmarks share: the tree under test with its model and scene, the frames built
// in memory and the loaded bag. It is built once, outside the timed loops. It contains widgets, so
// a QApplication must exist before it and outlive it.
struct Fixture {
  Fixture() {
    tree.setColumnCount(2);
    // The scene takes ownership of both items, so the raw pointers below need no delete and are
    // valid as long as the scene is.
    scene.addItem(group);
    scene.addItem(target);
    logic.reset(new FieldTreeWidgetLogic(nullptr, &model, &tree, &scene, &view, group,
                                         &model.polylinePickIndex, target));
    for (int i = 0; i < 1000; ++i)
      frames.push_back(makeFrame(i));
    const std::string path = writeEveryFamilyBag();
    std::string error;
    bag = quor::BagMaps::create(path, &error);
    // Removed before the result is checked, so a failed load leaves no file behind either. In that
    // case `bag` stays null and the recorded benchmarks skip themselves, while the in-memory ones
    // still run.
    std::filesystem::remove(path);
    if (!bag)
      return;
    // The frame the tracked pose closes holds every message of its step.
    for (size_t i = 0; i < bag->naviFrames().size(); ++i) {
      // The number of steps found so far is the number of the step to look for next: the search
      // starts with 0.15 s, and once that is found it looks for 0.25 s. Each step thus gives at
      // most one index, in time order. If a step is missing, no later one matches, and the short
      // list makes recordedBagLoaded() fail.
      if (bag->naviFrames().stamps()[i] == stepEnd(int(stepFrames.size())))
        stepFrames.push_back(i);
    }
  }
  DataCenter model;
  QTreeWidget tree;
  QGraphicsScene scene;
  GraphicsView view;
  QGraphicsItemGroup* group = new QGraphicsItemGroup;
  PlanPointItem* target = new PlanPointItem;
  // Declared after the model, tree, scene and view whose addresses it is given. Members are
  // destroyed in reverse order, so it goes before they do.
  std::unique_ptr<FieldTreeWidgetLogic> logic;
  std::vector<quor::NaviFrame> frames;
  sp<quor::BagMaps> bag;
  std::vector<size_t> stepFrames;  // indexes of the frames closing each time step
};

// Benchmarks are registered before main() runs and take no argument but the state, so they reach
// the data through this pointer. It is set only while they run.
Fixture* fixture = nullptr;

// Shows the in-memory frames in turn, without a bag. A repetition starts again at frame 0 after
// the previous one ended at frame 999, so its first step is a change as well.
void BM_ShowFrameEverySectionChanged(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    fixture->logic->showFrame(&fixture->frames[i], nullptr);
    i = (i + 1) % fixture->frames.size();
  }
  state.SetItemsProcessed(state.iterations());
}
// As many iterations as there are frames, so that a repetition shows each frame once. The count
// must be fixed for this, as the library would otherwise choose its own.
BENCHMARK(BM_ShowFrameEverySectionChanged)
    ->Iterations(1000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ShowFrameNothingChanged(benchmark::State& state) {
  const quor::NaviFrame& frame = fixture->frames[0];
  // Shown once before timing starts, so that the first timed call already repeats the frame on
  // display.
  fixture->logic->showFrame(&frame, nullptr);
  for (auto _ : state)
    fixture->logic->showFrame(&frame, nullptr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowFrameNothingChanged)->Iterations(1000)->Repetitions(5)->ReportAggregatesOnly(true);

// Every message the tree shows (the hidden-mode camera image aside).
bool holdsEveryFamily(const quor::NaviFrame& f) {
  // One missing message is enough to fail: its section would have nothing to show and the step
  // would look cheaper than it is. For V2X robots a non-null list does not suffice; it must also
  // hold a robot.
  return f.odom && f.twist && f.primaryPath && f.path && f.localPath && f.chargers && f.racks &&
         f.gates && f.elevatorOccupancyStatus && f.racksV2 && f.pallets && f.v2xRobots &&
         !f.v2xRobots->empty() && f.moveTo && f.planningIntent && f.planningState &&
         f.internalPlanningState && f.dwaCandidatePaths && f.dwaCandidateFilteredPaths &&
         f.wheelState && f.odomState && f.fusedSensorState && f.slamState && f.baseboardState &&
         f.batteryState && f.batteryContactTouched && f.robotModel && f.alerts &&
         f.downwardDepthImage && f.forwardDepthImage && f.upwardDepthImage;
}

// Checks the bag, the number of step frames and the content of the first step. The order matters:
// front() is reached only once the list is known to hold 1,000 entries. SkipWithError() does not
// leave the calling benchmark, so each caller must return when this gives false.
bool recordedBagLoaded(benchmark::State& state) {
  if (fixture->bag && fixture->stepFrames.size() == size_t(kRecordedSteps) &&
      holdsEveryFamily(fixture->bag->naviFrames().frame(fixture->stepFrames.front())))
    return true;
  state.SkipWithError("the generated bag did not load as written");
  return false;
}

void BM_ShowRecordedFrameEverySectionChanged(benchmark::State& state) {
  if (!recordedBagLoaded(state))
    return;
  const quor::BagMaps* bag = fixture->bag.get();
  size_t i = 0;
  for (auto _ : state) {
    // Taking the frame from the bag is inside the timed loop, so the result covers both fetching
    // and showing it. Consecutive entries are a whole time step apart, which is why each topic has
    // a new message.
    const quor::NaviFrame frame = bag->naviFrames().frame(fixture->stepFrames[i]);
    fixture->logic->showFrame(&frame, bag);
    i = (i + 1) % fixture->stepFrames.size();
  }
  state.SetItemsProcessed(state.iterations());
  // Read after the loop, so it adds nothing to the time. A value of zero tells that no paths were
  // drawn and that the timing lacks their cost.
  state.counters["drawn_dwa_paths"] = double(fixture->group->childItems().size());
}
BENCHMARK(BM_ShowRecordedFrameEverySectionChanged)
    ->Iterations(kRecordedSteps)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ShowRecordedFrameNothingChanged(benchmark::State& state) {
  if (!recordedBagLoaded(state))
    return;
  const quor::BagMaps* bag = fixture->bag.get();
  // Fetched once outside the loop, unlike in the other two recorded benchmarks, so that only
  // showFrame() is timed.
  const quor::NaviFrame frame = bag->naviFrames().frame(fixture->stepFrames[0]);
  fixture->logic->showFrame(&frame, bag);
  for (auto _ : state)
    fixture->logic->showFrame(&frame, bag);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowRecordedFrameNothingChanged)
    ->Iterations(kRecordedSteps)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_StepThroughRecordedFrames(benchmark::State& state) {
  if (!recordedBagLoaded(state))
    return;
  const quor::BagMaps* bag = fixture->bag.get();
  // Walks over all frames of the bag, not just those in `stepFrames`, and wraps to the first at
  // the end. The size cannot be zero in the modulo, because the check above requires 1,000 step
  // frames.
  size_t i = 0;
  for (auto _ : state) {
    const quor::NaviFrame frame = bag->naviFrames().frame(i);
    fixture->logic->showFrame(&frame, bag);
    i = (i + 1) % bag->naviFrames().size();
  }
  state.SetItemsProcessed(state.iterations());
  // Tells how much of the bag the 10,000 iterations cover: with more frames than that the end is
  // not reached, with fewer some are shown again.
  state.counters["frames"] = double(bag->naviFrames().size());
}
BENCHMARK(BM_StepThroughRecordedFrames)
    ->Iterations(10000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, which picks its platform when constructed. The final 0
  // keeps a value already set in the environment, so the run can still be shown on a real display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  ros::Time::init();
  // Created after the application and therefore destroyed before it, as widgets require. The
  // frames and the bag are built here even if a filter on the command line selects few benchmarks.
  Fixture data;
  fixture = &data;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  fixture = nullptr;
  return 0;
}

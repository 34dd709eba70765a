// Cost of showing a navigation frame in the field tree, over 1,000
// generated frames in which every family of the tree is present: each frame
// holds new message objects for every topic (every section refreshes), or
// the same frame is shown again (no section refreshes; only the two DWA
// summaries are written). The DWA markers have no transform into the map
// (no bag), so their rows are listed but no path is drawn.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsItemGroup>
#include <QGraphicsScene>
#include <QTreeWidget>
#include <boost/make_shared.hpp>
#include <cstdlib>
#include <vector>

#include <nav_msgs/Odometry.h>
#include <ros/time.h>
#include <sensor_msgs/BatteryState.h>
#include <sensor_msgs/Image.h>
#include <std_msgs/Bool.h>
#include <visualization_msgs/MarkerArray.h>

#include "core/data_center.h"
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
#include "quor_msgs/fused_sensor_state.h"
#include "quor_msgs/path2d.h"
#include "quor_msgs/planning_intent.h"
#include "quor_msgs/robot_model.h"
#include "quor_msgs/slam_state.h"
#include "quor_msgs/twist_with_acc.h"
#include "quor_msgs/wheel_state.h"

namespace {

template <class Message>
boost::shared_ptr<const Message> share(Message message) {
  return boost::make_shared<const Message>(std::move(message));
}

quor::NaviFrame makeFrame(int i) {
  using namespace telvor_gui;
  const float f = static_cast<float>(i);
  quor::NaviFrame frame;
  frame.stamp = ros::Time(1700000000 + i / 20, (i % 20) * 50000000);
  nav_msgs::Odometry odom;
  odom.twist.twist.linear.y = 0.01 * i;
  frame.odom = share(odom);
  quor_msgs::TwistWithAcc twist;
  twist.linear.y = 0.5 + f;
  frame.twist = share(twist);
  frame.twistFormat = kTwistWithAccFormatLatest;
  quor_msgs::Path2D path;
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
  state.fail_reasons.assign(static_cast<size_t>(i % 5), 1);
  state.target_poses.resize(1);
  frame.planningState = share(state);
  frame.planningStateFormat = kPlanningStateFormatLatest;
  frame.internalPlanningState = share(state);
  frame.internalPlanningStateFormat = kPlanningStateFormatLatest;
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
  model.footprint = {0.5f, 0.3f, -0.5f, 0.3f, -0.5f, -0.3f, 0.5f, -0.3f};
  frame.robotModel = share(model);
  quor_msgs::Alerts alerts;
  alerts.alerts.resize(3);
  frame.alerts = share(alerts);
  frame.alertsFormat = kAlertsFormatLatest;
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

struct Fixture {
  Fixture() {
    tree.setColumnCount(2);
    scene.addItem(group);
    scene.addItem(target);
    logic.reset(new FieldTreeWidgetLogic(nullptr, &model, &tree, &scene, &view, group,
                                         &model.polylinePickIndex, target));
    for (int i = 0; i < 1000; ++i)
      frames.push_back(makeFrame(i));
  }
  DataCenter model;
  QTreeWidget tree;
  QGraphicsScene scene;
  GraphicsView view;
  QGraphicsItemGroup* group = new QGraphicsItemGroup;
  PlanPointItem* target = new PlanPointItem;
  std::unique_ptr<FieldTreeWidgetLogic> logic;
  std::vector<quor::NaviFrame> frames;
};

Fixture* fixture = nullptr;

void BM_ShowFrameEverySectionChanged(benchmark::State& state) {
  size_t i = 0;
  for (auto _ : state) {
    fixture->logic->showFrame(&fixture->frames[i], nullptr);
    i = (i + 1) % fixture->frames.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowFrameEverySectionChanged)
    ->Iterations(1000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ShowFrameNothingChanged(benchmark::State& state) {
  const quor::NaviFrame& frame = fixture->frames[0];
  fixture->logic->showFrame(&frame, nullptr);
  for (auto _ : state)
    fixture->logic->showFrame(&frame, nullptr);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShowFrameNothingChanged)->Iterations(1000)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  ros::Time::init();
  Fixture data;
  fixture = &data;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  fixture = nullptr;
  return 0;
}

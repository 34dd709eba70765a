/*
 * Builds a list of topics, each with a name, a layout, a rate, a number that differs from entry to
 * entry and a function that makes one body, then has writeTimedTopics write them all through one
 * TestBagWriter. The body functions work only from the record's running number, its time, its
 * stamp and the chosen sizes, so equal options give equal bodies on each run. placeAt is the one
 * source of the robot's motion for "/tf", "/odom" and "/tracked_pose". Layout identities come from
 * the compiled message types, while the quor_msgs bodies are put together field by field
 * elsewhere, so a changed message definition needs its body function changed too.
 */
#include "support/robot_recording.h"

#include <cmath>
#include <vector>

#include <geometry_msgs/PoseStamped.h>
#include <nav_msgs/Odometry.h>
#include <quor_msgs/alerts.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/fused_sensor_state.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/planning_intent.h>
#include <quor_msgs/planning_state.h>
#include <quor_msgs/quor_laser_scan.h>
#include <quor_msgs/slam_state.h>
#include <quor_msgs/twist_with_acc.h>
#include <quor_msgs/wheel_state.h>
#include <rosgraph_msgs/Log.h>
#include <sensor_msgs/BatteryState.h>
#include <sensor_msgs/PointCloud2.h>
#include <std_msgs/Bool.h>
#include <tf2_msgs/TFMessage.h>

#include "support/raw_message.h"
#include "support/robot_records.h"

namespace telvor_test {
namespace {

// A fixed start instead of the wall clock, so stamps are the same on every run.
constexpr uint32_t kStartSecond = 1700000000;
// With kSpeed this gives a turn rate of 0.5 / 5 = 0.1 rad/s, so one lap takes about 62.8 s.
// "/odom" and "/wheel_control/twist" report the rate from the same two constants and stay in step
// with the poses when either one changes.
constexpr double kRadius = 5.0;  // metres
constexpr double kSpeed = 0.5;   // metres per second

// The robot's pose on its circle at `t` seconds.
struct Place {
  // Metres and radians. The yaw is not wrapped: it keeps growing lap after lap.
  double x, y, yaw;
};
// The angle is the arc length driven divided by the radius, and the heading is the tangent, a
// quarter turn ahead of it, for a counter-clockwise drive. At t = 0 the robot is at (5, 0) facing
// +y; at t = 10 the angle is 1 rad, which puts it near (2.70, 4.21) with a yaw of about 2.57.
Place placeAt(double t) {
  const double angle = kSpeed * t / kRadius;
  return {kRadius * std::cos(angle), kRadius * std::sin(angle), angle + M_PI / 2};
}

geometry_msgs::Pose poseOf(double t) {
  const Place place = placeAt(t);
  return planarPose(place.x, place.y, place.yaw);
}

// Places points 0.01 rad apart on a circle of 4 m around the origin, the same for every record but
// for the header. 600 points reach 5.99 rad, just short of a full turn, while 20 points cover only
// 0.19 rad.
std::vector<uint8_t> cloudBody(int points, uint32_t seq, uint32_t sec, uint32_t nsec) {
  std::vector<std::pair<float, float>> xy;
  for (int i = 0; i < points; ++i)
    xy.push_back({std::cos(0.01f * float(i)) * 4.0f, std::sin(0.01f * float(i)) * 4.0f});
  return planarCloudBody(xy, seq, sec, nsec);
}

}  // namespace

// Sets every size by hand, so a size added to RecordingOptions keeps its large default here until
// it is given a small value too.
RecordingOptions smallRecordingOptions(double seconds) {
  RecordingOptions options;
  options.seconds = seconds;
  options.scanBeams = 60;
  options.mapSide = 60;
  options.highResCostmapSide = 30;
  options.lowResCostmapSide = 20;
  options.cloudPoints = 20;
  return options;
}

RecordingFigures writeRobotRecording(const std::string& path, BagCompression compression,
                                     const RecordingOptions& options) {
  // The body functions capture this copy by value, so each holds its own sizes and none refers
  // back to the caller's object.
  const RecordingOptions o = options;
  std::vector<TimedTopic> families;
  // A rate of 1e-9 Hz means a period of a billion seconds, so a recording of ordinary length gets
  // this topic once, at its start. "/tf_static" and "/map/info" use the same rate.
  families.push_back({"/map", layoutIdOf<quor_msgs::MapMsg>(), 1e-9, 0,
                      [o](uint32_t, double, uint32_t sec, uint32_t) {
                        return mapMsgBody(o.mapSide, o.mapSide, sec);
                      }});
  families.push_back({"/tf_static", layoutIdOf<tf2_msgs::TFMessage>(), 1e-9, 100000,
                      [](uint32_t, double, uint32_t sec, uint32_t nsec) {
                        return tfMessageBody({{"base_link", "laser", 0.2, 0.0, 0.0}}, sec, nsec);
                      }});
  families.push_back({"/tf", layoutIdOf<tf2_msgs::TFMessage>(), 100, 200000,
                      [](uint32_t, double t, uint32_t sec, uint32_t nsec) {
                        // Only odom -> base_link moves. map -> odom is a constant small shift and
                        // turn, so code that skips this link gets a visibly different position.
                        const Place p = placeAt(t);
                        return tfMessageBody({{"map", "odom", 0.5, -0.25, 0.01},
                                              {"odom", "base_link", p.x, p.y, p.yaw}},
                                             sec, nsec);
                      }});
  families.push_back({"/horizontal_laser_2d/scan", layoutIdOf<quor_msgs::QuorLaserScan>(), 15,
                      300000, [o](uint32_t k, double, uint32_t sec, uint32_t nsec) {
                        return quorLaserScanBody(o.scanBeams, k, sec, nsec);
                      }});
  families.push_back({"/odom", layoutIdOf<nav_msgs::Odometry>(), 50, 400000,
                      [](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                        nav_msgs::Odometry odom;
                        odom.header.seq = k;
                        odom.header.stamp = ros::Time(sec, nsec);
                        odom.header.frame_id = "odom";
                        odom.child_frame_id = "base_link";
                        odom.pose.pose = poseOf(t);
                        // The speed is all in x because the twist is given in the child frame,
                        // base_link, and the robot drives straight ahead along its tangent.
                        odom.twist.twist.linear.x = kSpeed;
                        odom.twist.twist.angular.z = kSpeed / kRadius;
                        return serializedBody(odom);
                      }});
  families.push_back({"/wheel_control/twist", layoutIdOf<quor_msgs::TwistWithAcc>(), 50, 500000,
                      [](uint32_t, double, uint32_t, uint32_t) {
                        return twistWithAccBody(kSpeed, kSpeed / kRadius);
                      }});
  families.push_back({"/tracked_pose", layoutIdOf<geometry_msgs::PoseStamped>(), 20, 600000,
                      [](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                        geometry_msgs::PoseStamped pose;
                        pose.header.seq = k;
                        pose.header.stamp = ros::Time(sec, nsec);
                        pose.header.frame_id = "map";
                        pose.pose = poseOf(t);
                        return serializedBody(pose);
                      }});
  families.push_back({"/wheel_control/wheel_state", layoutIdOf<quor_msgs::WheelState>(), 20, 700000,
                      [](uint32_t k, double, uint32_t, uint32_t) { return wheelStateBody(k); }});
  families.push_back({"/planning_state", layoutIdOf<quor_msgs::PlanningState>(), 10, 800000,
                      [](uint32_t, double t, uint32_t, uint32_t) {
                        PlanningStateFields fields;
                        // Each action lasts 60 s: 55 s moving, then 5 s succeeded. At t = 125 the
                        // action is 2, so the id is 102, the type 3 and the move state 2; from t =
                        // 175 the state is 4, until action 3 starts at 180.
                        const int action = int(t / 60.0);
                        const double inAction = t - 60.0 * action;
                        fields.actionId = 100 + action;
                        // Types run from 1 to 5 and then start again, so the sixth action has type
                        // 1 like the first but a new id.
                        fields.actionType = 1 + action % 5;
                        fields.moveState = inAction < 55.0 ? 2 : 4;  // MOVING, SUCCEEDED
                        // True from 18 s up to 20 s, from 38 s up to 40 s and so on. The third
                        // such window of each minute falls inside the 5 s in which the action has
                        // already succeeded.
                        fields.viewportBlocked = std::fmod(t, 20.0) >= 18.0;
                        return planningStateBody(fields);
                      }});
  families.push_back({"/internal/planning_state", layoutIdOf<quor_msgs::PlanningState>(), 10,
                      850000, [](uint32_t, double t, uint32_t, uint32_t) {
                        PlanningStateFields fields;
                        // Takes its id from the same 60 s steps as "/planning_state" but stays at
                        // move state 2 throughout, so the two topics differ in the last 5 s of
                        // each action. The fields not set here keep the defaults of
                        // PlanningStateFields.
                        fields.actionId = 100 + int(t / 60.0);
                        fields.moveState = 2;
                        return planningStateBody(fields);
                      }});
  families.push_back({"/map/info", layoutIdOf<quor_msgs::MapInfo>(), 1e-9, 50000,
                      [o](uint32_t, double, uint32_t sec, uint32_t) {
                        return mapInfoBody(o.mapSide, o.mapSide, sec);
                      }});
  families.push_back({"/slam/state", layoutIdOf<quor_msgs::SlamState>(), 10, 1700000,
                      [](uint32_t k, double, uint32_t, uint32_t) { return slamStateBody(k); }});
  families.push_back({"/fused_sensor_state", layoutIdOf<quor_msgs::FusedSensorState>(), 20, 1800000,
                      [](uint32_t, double, uint32_t sec, uint32_t nsec) {
                        return fusedSensorStateBody(sec, nsec);
                      }});
  families.push_back({"/planning_intent", layoutIdOf<quor_msgs::PlanningIntent>(), 2, 1900000,
                      [](uint32_t, double t, uint32_t, uint32_t) {
                        // Repeats the id and type arithmetic of "/planning_state"; change both
                        // together, or the intents no longer match the actions by id.
                        const int action = int(t / 60.0);
                        return planningIntentBody(100 + action, 1 + action % 5, 2);
                      }});
  families.push_back({"/alerts", layoutIdOf<quor_msgs::Alerts>(), 1, 2000000,
                      [](uint32_t k, double, uint32_t sec, uint32_t nsec) {
                        // Cycles through 0, 1 and 2 alerts, so readers also meet an empty list and
                        // see alerts go away again.
                        return alertsBody(int(k % 3), sec, nsec);
                      }});
  families.push_back({"/primary_path", layoutIdOf<quor_msgs::Path2D>(), 0.2, 2100000,
                      [](uint32_t k, double, uint32_t sec, uint32_t nsec) {
                        // Points are 0.05 m apart, so 800 of them reach about 40 m; "/path" with
                        // 400 reaches about 20 m and "/local_path" with 60 about 3 m.
                        return path2dBody(800, k, sec, nsec);
                      }});
  families.push_back({"/costmap/high_res", layoutIdOf<quor_msgs::CostmapMsg>(), 5, 900000,
                      [o](uint32_t k, double, uint32_t sec, uint32_t nsec) {
                        // The cell size is fixed here, so the side option also sets the area
                        // covered: 150 cells of 0.02 m make 3 m, and 80 cells of 0.05 m in
                        // "/costmap/low_res" make 4 m.
                        return costmapBody(o.highResCostmapSide, 0.02f, k, sec, nsec);
                      }});
  families.push_back({"/costmap/low_res", layoutIdOf<quor_msgs::CostmapMsg>(), 5, 1000000,
                      [o](uint32_t k, double, uint32_t sec, uint32_t nsec) {
                        return costmapBody(o.lowResCostmapSide, 0.05f, k, sec, nsec);
                      }});
  families.push_back({"/local_path", layoutIdOf<quor_msgs::Path2D>(), 5, 1100000,
                      [](uint32_t k, double, uint32_t sec, uint32_t nsec) {
                        return path2dBody(60, k, sec, nsec);
                      }});
  families.push_back({"/scan_matched_points2", layoutIdOf<sensor_msgs::PointCloud2>(), 5, 1200000,
                      [o](uint32_t k, double, uint32_t sec, uint32_t nsec) {
                        return cloudBody(o.cloudPoints, k, sec, nsec);
                      }});
  families.push_back({"/rosout", layoutIdOf<rosgraph_msgs::Log>(), 2, 1300000,
                      [](uint32_t k, double, uint32_t sec, uint32_t nsec) {
                        rosgraph_msgs::Log log;
                        log.header.seq = k;
                        log.header.stamp = ros::Time(sec, nsec);
                        log.level = rosgraph_msgs::Log::INFO;
                        log.name = "/planner";
                        log.msg = "replanned route " + std::to_string(k);
                        log.file = "planner.cpp";
                        log.function = "plan";
                        log.line = 42;
                        log.topics = {"/planning_state"};
                        return serializedBody(log);
                      }});
  families.push_back({"/path", layoutIdOf<quor_msgs::Path2D>(), 1, 1400000,
                      [](uint32_t k, double, uint32_t sec, uint32_t nsec) {
                        return path2dBody(400, k, sec, nsec);
                      }});
  families.push_back({"/battery_state", layoutIdOf<sensor_msgs::BatteryState>(), 1, 1500000,
                      [](uint32_t k, double, uint32_t sec, uint32_t nsec) {
                        sensor_msgs::BatteryState battery;
                        battery.header.seq = k;
                        battery.header.stamp = ros::Time(sec, nsec);
                        battery.voltage = 48.0f;
                        // Falls by 0.0001 with each record, at one record a second: from 0.8 to
                        // about 0.74 after 600 s. It would drop below zero after 8000 records.
                        battery.percentage = 0.8f - 0.0001f * float(k);
                        battery.cell_voltage.assign(13, 3.7f);
                        return serializedBody(battery);
                      }});
  families.push_back({"/battery_contact_touched", layoutIdOf<std_msgs::Bool>(), 1, 1600000,
                      [](uint32_t, double, uint32_t, uint32_t) {
                        std_msgs::Bool touched;
                        touched.data = false;
                        return serializedBody(touched);
                      }});

  TestBagWriter writer(path, compression);
  // The order of the list above is not the order of time: "/map/info" is listed after topics that
  // carry a larger fourth number.
  const RecordingFigures figures =
      writeTimedTopics(writer, families, options.seconds, kStartSecond);
  // Closed only after the last record has been written, and before the caller gets the figures and
  // may open the file.
  writer.close();
  return figures;
}

}  // namespace telvor_test

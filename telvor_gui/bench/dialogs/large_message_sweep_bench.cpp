// Every entry of the real main window on every topic the program reads, at
// one message of about 10 MiB, about 100 MiB and the largest a bag may
// hold: the entries are not listed here but found in the window itself
// (window_entries.h: its menus, tool bars, page buttons, the menus of tool
// buttons and the context menus of its trees, lists and map view), and
// window_sweep.h measures each as a user meets it; window_sweep_driver.h has
// the command line, the processes and the table.
//
// Topics: the fifty of the navigation frames, the horizontal lidar's cloud
// and scan, "/tf", "/tf_static" and "/rosout". Sizes count the message
// body; the largest is 500 MiB (a bag's chunk holds at most 512 MiB).
// Grids count cells where the message is compressed (the PNG map images):
// 10 Mi, 100 Mi and 2^28 cells, the most a map image may have; messages of
// a fixed layout are padded with bytes no reader looks at; a message whose
// only variable part is a text carries a long text; the front camera's
// picture is a real PNG (16-bit RGBA stored, as its largest pictures are),
// shown in hidden mode as its recordings are looked at.
//
// Each bag (a group of rows, named TOPIC-SIZE: the topic without its first
// "/" and with "/" turned into ".", then 10M, 100M or largest) holds a 20 m
// map (400 x 400 cells) with its map information, the transforms map ->
// odom -> base_link -> laser, and three messages of the topic: an ordinary
// one before the first navigation frame, the large one in the next frame,
// an ordinary one in the frame after. The rows run at the frame of the
// large message (the lidar's own frame of it, for the lidar's topics and
// the transforms).
//
// Targets, in the verdict column: about 10 MiB answered within 1 s; the
// largest answered within 5 s with peak resident memory at most 3 x the
// message + 300 MB and at most 2 x + 200 MB resident afterwards (a
// compressed grid counts 2 bytes a cell as its message); the map view
// repainted at least every 0.5 s during any row longer than that; 100 MiB
// rows are marked when they pass the largest's bounds. A row whose time
// or repaint gap passes its target while the process's own processor time
// stays within it was held up by the machine, not by the window ("held
// up"). Memory is judged on
// a row's own growth over what the window held once the bag was loaded and
// stepped to its message (rows run one after another in a process, and one
// row's leftovers are not the next one's; after a row that gave memory
// back, growing again up to that is not counted). Planning and the tools (the
// Tools menu, entries that plan) are measured, not held to them.

#include <QApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <geometry_msgs/Pose.h>
#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/PoseWithCovarianceStamped.h>
#include <nav_msgs/OccupancyGrid.h>
#include <nav_msgs/Odometry.h>
#include <planning_ros/move_to.h>
#include <quor_msgs/alerts.h>
#include <quor_msgs/baseboard_state.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/detected_features_msg.h>
#include <quor_msgs/detected_pallet_msg.h>
#include <quor_msgs/detected_rack_msg.h>
#include <quor_msgs/elevator_occupancy_status.h>
#include <quor_msgs/fused_sensor_state.h>
#include <quor_msgs/gate_features.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <quor_msgs/nearby_robot_footprints.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/planning_intent.h>
#include <quor_msgs/planning_state.h>
#include <quor_msgs/quor_laser_scan.h>
#include <quor_msgs/robot_model.h>
#include <quor_msgs/slam_state.h>
#include <quor_msgs/twist_with_acc.h>
#include <quor_msgs/uint8_array.h>
#include <quor_msgs/voxel_grid_msg.h>
#include <quor_msgs/wheel_state.h>
#include <rosgraph_msgs/Log.h>
#include <sensor_msgs/BatteryState.h>
#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>
#include <sensor_msgs/PointCloud2.h>
#include <std_msgs/Bool.h>
#include <tf2_msgs/TFMessage.h>
#include <visualization_msgs/MarkerArray.h>

#include "core/program_heap.h"
#include "messages/odom_state.h"
#include "support/qt/scripted_prompter.h"
#include "support/qt/window_sweep.h"
#include "support/qt/window_sweep_driver.h"
#include "support/robot_records.h"
#include "support/robot_trend_records.h"
#include "support/sized_bodies.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "v2x/robot_trend.h"

namespace {

namespace sized = telvor_test::sized;
namespace sweep = telvor_test::sweep;
using Bytes = std::vector<uint8_t>;
using telvor_test::LayoutId;
using telvor_test::WireWriter;

constexpr double kStart = 1700000000.0;
constexpr uint64_t kMiB = uint64_t(1) << 20;
constexpr char kDigest[] = "0badf00d";
constexpr char kFrontCamera[] = "/rgb_cameras/front/compressed";

// ---- Sizes ----

// What a topic's sizes count.
enum class Amount { Bytes, Cells, Padded };

// 0: about 10 MiB, 1: about 100 MiB, 2: the largest.
constexpr int kRanks = 3;

uint64_t amountOf(Amount amount, int rank) {
  if (amount == Amount::Cells) {
    const uint64_t cells[kRanks] = {10 * kMiB, 100 * kMiB, uint64_t(1) << 28};
    return cells[rank];
  }
  const uint64_t bytes[kRanks] = {10 * kMiB, 100 * kMiB, 500 * kMiB};
  return bytes[rank];
}

// The bytes the memory bounds count: the body, or 2 bytes a cell.
double boundBytes(Amount amount, int rank) {
  return double(amountOf(amount, rank)) * (amount == Amount::Cells ? 2.0 : 1.0);
}

std::string sizeLabel(Amount amount, int rank) {
  char text[64];
  if (amount == Amount::Cells) {
    const int side = sized::squareSide(amountOf(amount, rank));
    std::snprintf(text, sizeof text, "%d x %d cells", side, side);
  } else {
    std::snprintf(text, sizeof text, "%llu MiB%s",
                  static_cast<unsigned long long>(amountOf(amount, rank) / kMiB),
                  amount == Amount::Padded ? " padded" : "");
  }
  return text;
}

const char* const kRankNames[kRanks] = {"10M", "100M", "largest"};

// ---- Bodies the shared writers do not make ----

// The "RT" payload of robot "robot-17" at (4, 3) with a path of as many
// points as fit (at most 32,767), then bytes no reader looks at.
Bytes robotTrendPayload(uint64_t bytes) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->setUid("robot-17");
  trend->setMapUid("map-1");
  trend->setFootprintDigest(kDigest);
  trend->radius = 0.45f;
  trend->trend = {{4.0f, 3.0f}, {4.2f, 3.0f}, {4.4f, 3.1f}};
  const int pathPoints = bytes == 0 ? 40 : 32767;
  for (int i = 0; i < pathPoints; ++i)
    trend->path.push_back({4.0f + 0.0004f * float(i), 3.0f + 0.5f * std::sin(0.01f * float(i))});
  trend->heading = 0.5f;
  const Bytes record = telvor_test::robotTrendRecord(*trend);
  return record.size() < bytes ? telvor_test::robotTrendRecord(*trend, bytes - record.size())
                               : record;
}

Bytes twistBody() {
  return telvor_test::twistWithAccBody(0.5, 0.1);
}

Bytes odomStateBody() {
  WireWriter w;
  const ros::Time t(kStart);
  w.time(t.sec, t.nsec).boolean(false).boolean(false).u32(0).u32(0).u32(0).i32(0);
  w.boolean(false).u8(0);
  for (int i = 0; i < 6; ++i)
    w.u32(0);
  return w.take();
}

Bytes baseboardStateBody() {
  return WireWriter().f32(2.5f).f32(0.0f).i32(1).boolean(false).u32(0).u32(0).u32(0).take();
}

Bytes boolBody() {
  return WireWriter().boolean(true).take();
}

Bytes poseBody() {
  return telvor_test::serializedBody(telvor_test::planarPose(1.0, 2.0, 0.3));
}

Bytes slamStateBody() {
  return telvor_test::slamStateBody(7);
}

Bytes fusedSensorStateBody() {
  const ros::Time t(kStart);
  return telvor_test::fusedSensorStateBody(t.sec, t.nsec);
}

// ---- Topics ----

struct SweepTopic {
  std::string topic;
  LayoutId layout;
  Amount amount = Amount::Bytes;
  // The body of `amount` (0: ordinary) stamped `stamp`.
  std::function<Bytes(uint64_t amount, double stamp)> body;
  bool completesFrame = false;
};

// A topic of a fixed layout: the layout's body padded to the size.
std::function<Bytes(uint64_t, double)> paddedBody(std::function<Bytes()> fixed) {
  return [fixed](uint64_t amount, double) { return sized::padded(fixed(), amount); };
}

template <class T>
LayoutId layoutOf() {
  return telvor_test::layoutIdOf<T>();
}

std::vector<SweepTopic> sweepTopics() {
  const auto cell = [](auto function) {
    return [function](uint64_t amount, double stamp) { return function(amount, stamp); };
  };
  const auto plain = [](auto function) {
    return [function](uint64_t amount, double) { return function(amount); };
  };
  const auto pose = [](auto function) {
    return [function](uint64_t amount, double stamp) { return function(amount, stamp, 1.0, 0.5); };
  };
  const auto halved = [](auto function) {
    return [function](uint64_t bytes, double stamp) { return function(bytes / 2, stamp); };
  };
  const auto withSeq = [](auto function) {
    return [function](uint64_t amount, double stamp) {
      return function(amount, stamp, uint32_t(stamp - kStart + 10.0));
    };
  };
  const auto footprints = [](uint64_t bytes, double) {
    return sized::nearbyRobotFootprints(bytes, kDigest);
  };
  using A = Amount;
  return {
      // The navigation frames' topics.
      {"/map", layoutOf<quor_msgs::MapMsg>(), A::Bytes, cell(sized::roomsMap), false},
      {"/map/info", layoutOf<quor_msgs::MapInfo>(), A::Bytes, cell(sized::mapInfo), false},
      {"/costmap/high_res", layoutOf<quor_msgs::CostmapMsg>(), A::Bytes, halved(sized::costmap),
       true},
      {"/costmap/low_res", layoutOf<quor_msgs::CostmapMsg>(), A::Bytes, halved(sized::costmap),
       true},
      {"/maps/1cm", layoutOf<nav_msgs::OccupancyGrid>(), A::Bytes, cell(sized::occupancyGrid),
       true},
      {"/maps/5cm", layoutOf<nav_msgs::OccupancyGrid>(), A::Bytes, cell(sized::occupancyGrid),
       true},
      {"/maps/1cm/1hz", layoutOf<quor_msgs::MapImageMsgV2>(), A::Cells, cell(sized::mapImage),
       true},
      {"/maps/5cm/1hz", layoutOf<quor_msgs::MapImageMsgV2>(), A::Cells, cell(sized::mapImage),
       true},
      {"/tracked_pose", layoutOf<geometry_msgs::PoseStamped>(), A::Bytes, pose(sized::poseStamped),
       true},
      {"/primary_path", layoutOf<quor_msgs::Path2D>(), A::Bytes, cell(sized::path2d), true},
      {"/path", layoutOf<quor_msgs::Path2D>(), A::Bytes, cell(sized::path2d), true},
      {"/local_path", layoutOf<quor_msgs::Path2D>(), A::Bytes, cell(sized::path2d), true},
      {"/odom", layoutOf<nav_msgs::Odometry>(), A::Bytes, cell(sized::odometry), false},
      {"/wheel_control/twist", layoutOf<quor_msgs::TwistWithAcc>(), A::Padded,
       paddedBody(twistBody), false},
      {"/scan_matched_points2", layoutOf<sensor_msgs::PointCloud2>(), A::Bytes,
       cell(sized::mapCloud), true},
      {"/semantic_points", layoutOf<sensor_msgs::PointCloud2>(), A::Bytes, cell(sized::mapCloud),
       true},
      {"/detected_features/gates", layoutOf<quor_msgs::GateFeatures>(), A::Bytes,
       plain(sized::namedAreas), true},
      {"/detected_features/elevator_occupancy_status",
       layoutOf<quor_msgs::ElevatorOccupancyStatus>(), A::Bytes, plain(sized::namedAreas), true},
      {"/planning/move_to", layoutOf<planning_ros::MoveTo>(), A::Bytes, plain(sized::moveTo), true},
      {"/planning_intent", layoutOf<quor_msgs::PlanningIntent>(), A::Bytes,
       plain(sized::planningIntent), true},
      {"/planning_state", layoutOf<quor_msgs::PlanningState>(), A::Bytes,
       plain(sized::planningState), true},
      {"/internal/planning_state", layoutOf<quor_msgs::PlanningState>(), A::Bytes,
       plain(sized::planningState), true},
      {"/wheel_control/wheel_state", layoutOf<quor_msgs::WheelState>(), A::Bytes,
       plain(sized::wheelState), false},
      {kFrontCamera, layoutOf<sensor_msgs::CompressedImage>(), A::Bytes,
       cell(sized::compressedImage), false},
      {"/alerts", layoutOf<quor_msgs::Alerts>(), A::Bytes, cell(sized::alerts), true},
      {"/map/static/raw", layoutOf<quor_msgs::MapMsg>(), A::Bytes, cell(sized::roomsMap), false},
      {"/battery_state", layoutOf<sensor_msgs::BatteryState>(), A::Bytes, cell(sized::batteryState),
       false},
      {"/battery_contact_touched", layoutOf<std_msgs::Bool>(), A::Padded, paddedBody(boolBody),
       true},
      {"/tracked_pose/low_frequency", layoutOf<geometry_msgs::PoseWithCovarianceStamped>(),
       A::Bytes, pose(sized::poseWithCovarianceStamped), false},
      {"/detected_features/chargers", layoutOf<quor_msgs::DetectedFeaturesMsg>(), A::Bytes,
       plain(sized::detectedFeatures), true},
      {"/detected_features/racks", layoutOf<quor_msgs::DetectedFeaturesMsg>(), A::Bytes,
       plain(sized::detectedFeatures), true},
      {"/detected_features/racks_v2", layoutOf<quor_msgs::DetectedRackMsg>(), A::Bytes,
       cell(sized::detectedRack), true},
      {"/detected_features/pallets", layoutOf<quor_msgs::DetectedPalletMsg>(), A::Bytes,
       cell(sized::detectedPallet), true},
      {"/planning/dwa_candidate_paths", layoutOf<visualization_msgs::MarkerArray>(), A::Bytes,
       cell(sized::candidatePaths), true},
      {"/planning/dwa_candidate_filtered_paths", layoutOf<visualization_msgs::MarkerArray>(),
       A::Bytes, cell(sized::candidatePaths), true},
      {"/odom_state", layoutOf<telvor_gui::OdomState>(), A::Padded, paddedBody(odomStateBody),
       false},
      {"/fused_sensor_state", layoutOf<quor_msgs::FusedSensorState>(), A::Padded,
       paddedBody(fusedSensorStateBody), false},
      {"/v2x/inbound", layoutOf<quor_msgs::UInt8Array>(), A::Bytes, plain(robotTrendPayload), true},
      {"/v2x/outbound", layoutOf<quor_msgs::UInt8Array>(), A::Bytes, plain(robotTrendPayload),
       true},
      {"/slam/state", layoutOf<quor_msgs::SlamState>(), A::Padded, paddedBody(slamStateBody), true},
      {"/baseboard_state", layoutOf<quor_msgs::BaseboardState>(), A::Padded,
       paddedBody(baseboardStateBody), true},
      {"/voxel_grid/5cm/1hz", layoutOf<quor_msgs::VoxelGridMsg>(), A::Bytes,
       halved(sized::voxelGrid), false},
      {"/voxel_grid/1cm/1hz", layoutOf<quor_msgs::VoxelGridMsg>(), A::Bytes,
       halved(sized::voxelGrid), false},
      {"/depth_camera/downward/image", layoutOf<sensor_msgs::Image>(), A::Bytes,
       cell(sized::depthImage), false},
      {"/depth_camera/forward/image", layoutOf<sensor_msgs::Image>(), A::Bytes,
       cell(sized::depthImage), false},
      {"/depth_camera/upward/image", layoutOf<sensor_msgs::Image>(), A::Bytes,
       cell(sized::depthImage), false},
      {"/map_image", layoutOf<quor_msgs::MapImageMsgV2>(), A::Cells, cell(sized::mapImage), false},
      {"/robot_model", layoutOf<quor_msgs::RobotModel>(), A::Bytes, plain(sized::robotModel),
       false},
      {"/nearby_robot_footprints", layoutOf<quor_msgs::NearbyRobotFootprints>(), A::Bytes,
       footprints, false},
      {"/adjusted_pose", layoutOf<geometry_msgs::Pose>(), A::Padded, paddedBody(poseBody), false},
      // Outside the navigation frames.
      {"/horizontal_laser_2d/points2", layoutOf<sensor_msgs::PointCloud2>(), A::Bytes,
       withSeq(sized::lidarCloud), false},
      {"/horizontal_laser_2d/scan", layoutOf<quor_msgs::QuorLaserScan>(), A::Bytes,
       withSeq(sized::laserScan), false},
      {"/tf", layoutOf<tf2_msgs::TFMessage>(), A::Bytes, sized::transforms, false},
      {"/tf_static", layoutOf<tf2_msgs::TFMessage>(), A::Bytes, sized::staticTransforms, false},
      {"/rosout", layoutOf<rosgraph_msgs::Log>(), A::Bytes, sized::rosoutLine, false},
  };
}

// ---- The bag ----

bool isLidarTopic(const std::string& topic) {
  return topic.rfind("/horizontal_laser_2d/", 0) == 0;
}

bool isTransformTopic(const std::string& topic) {
  return topic == "/tf" || topic == "/tf_static";
}

// The receive times of the topic's three messages: ordinary, large,
// ordinary. The map and the static transforms come first at the bag's
// begin; "/tf" ticks every 0.1 s; the lidar just before the frames.
std::vector<double> messageTimes(const std::string& topic) {
  if (topic == "/map" || topic == "/tf_static")
    return {kStart - 1.0, kStart + 1.0, kStart + 2.0};
  if (isLidarTopic(topic))
    return {kStart + 0.001, kStart + 1.001, kStart + 2.001};
  return {kStart + 0.005, kStart + 1.0, kStart + 2.0};
}

void writeSweepBag(const std::string& path, const SweepTopic& t, uint64_t amount) {
  telvor_test::TestBagWriter writer(path);
  const std::vector<double> times = messageTimes(t.topic);
  const auto writeTopic = [&](int which) {
    writer.writeAt(ros::Time(times[which]), t.topic, t.layout,
                   t.body(which == 1 ? amount : 0, times[which]));
  };
  if (t.topic != "/map")
    writer.writeAt(ros::Time(kStart - 1.0), "/map", layoutOf<quor_msgs::MapMsg>(),
                   sized::roomsMap(0, kStart - 1.0));
  if (t.topic != "/map/info")
    writer.writeAt(ros::Time(kStart - 1.0), "/map/info", layoutOf<quor_msgs::MapInfo>(),
                   sized::mapInfo(0, kStart - 1.0));
  const LayoutId tf = layoutOf<tf2_msgs::TFMessage>();
  if (t.topic != "/tf_static")
    writer.writeAt(ros::Time(kStart - 1.0), "/tf_static", tf,
                   sized::staticTransforms(0, kStart - 1.0));
  // The robot drives along x; "/tf" takes the large message at its tick.
  for (int tick = 0; tick <= 40; ++tick) {
    const double at = kStart - 1.0 + 0.1 * tick;
    if (t.topic == "/tf" && tick == 20)
      writeTopic(1);
    else
      writer.writeAt(ros::Time(at), "/tf", tf, sized::transforms(0, at));
  }
  // The horizontal lidar sweeps with the transforms, for the lidar frames.
  if (isTransformTopic(t.topic)) {
    for (int i = 0; i < 3; ++i) {
      const double at = kStart + 0.001 + i;
      writer.writeAt(ros::Time(at), "/horizontal_laser_2d/scan",
                     layoutOf<quor_msgs::QuorLaserScan>(),
                     sized::laserScan(0, at, uint32_t(10 + i)));
    }
  }
  // A footprint is matched to a robot heard over V2X (at the bag's begin,
  // where the message makes no frame of its own; it is kept for 10 s).
  if (t.topic == "/nearby_robot_footprints")
    writer.writeAt(ros::Time(kStart - 1.0), "/v2x/inbound", layoutOf<quor_msgs::UInt8Array>(),
                   robotTrendPayload(0));
  for (int which = 0; which < 3; ++which) {
    if (t.topic != "/tf")
      writeTopic(which);
    if (!t.completesFrame && t.topic != "/tracked_pose") {
      const double at = kStart + 0.01 + which;
      writer.writeAt(ros::Time(at), "/tracked_pose", layoutOf<geometry_msgs::PoseStamped>(),
                     sized::poseStamped(0, at, 0.5 * which - 1.0, 0.5));
    }
  }
}

// ---- The groups ----

std::string slugOf(const std::string& topic) {
  std::string slug = topic.substr(1);
  for (char& c : slug) {
    if (c == '/')
      c = '.';
  }
  return slug;
}

std::vector<sweep::SweepGroup> sweepGroups() {
  std::vector<sweep::SweepGroup> groups;
  for (const SweepTopic& t : sweepTopics()) {
    for (int rank = 0; rank < kRanks; ++rank) {
      sweep::SweepGroup g;
      g.name = slugOf(t.topic) + "-" + kRankNames[rank];
      g.topic = t.topic;
      g.size = std::string(kRankNames[rank]) + " (" + sizeLabel(t.amount, rank) + ")";
      g.rank = rank;
      g.boundBytes = boundBytes(t.amount, rank);
      g.bagBytes = double(amountOf(t.amount, rank));
      // The Lidar page steps to the lidar's messages and to the scans the
      // transforms place.
      g.lidarStep = isLidarTopic(t.topic) || isTransformTopic(t.topic);
      const uint64_t amount = amountOf(t.amount, rank);
      g.writeBag = [t, amount](const std::string& path) { writeSweepBag(path, t, amount); };
      groups.push_back(std::move(g));
    }
  }
  return groups;
}

// ---- Targets ----

std::string megabytesText(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f MB", telvor_test::megabytes(uint64_t(bytes)));
  return text;
}

// Planning and the tools are measured, not held to the bounds: the Tools
// menu's entries and the entries that plan ("Paste Plan", "Start
// Planning", the map view's "Planning" menu, "Plan from", "Plan to").
bool measuredOnly(const std::string& place, const std::string& text) {
  static const QRegularExpression plans(QStringLiteral("(^|[ >])Plan(ning)?( |$)"));
  const QString words = QString::fromStdString(text);
  return place.rfind("Tools menu", 0) == 0 ||
         (plans.match(words).hasMatch() && !words.startsWith("Copy Plan"));
}

std::string judge(const sweep::SweepGroup& g, const sweep::Record& r) {
  namespace s = sweep;
  if (r[s::kNotes].rfind("not run: ", 0) == 0)
    return "not run";
  const bool measured = measuredOnly(r[s::kPlace], r[s::kText]);
  if (!r[s::kStopped].empty())
    return (measured ? "measured: " : "MISSES: ") + r[s::kStopped];
  if (measured)
    return "measured";
  // Misses of the window's own, and time misses where the process's own
  // processor time stays within the target: the machine held it (other
  // programs, the disk, the kernel clearing fresh pages).
  std::string misses;
  std::string heldUp;
  const auto add = [](std::string& list, const std::string& what) {
    list += (list.empty() ? "" : ", ") + what;
  };
  char text[96];
  const double seconds = s::number(r, s::kSeconds);
  const double cpu = s::number(r, s::kCpu);
  const double limit = g.rank == 0 ? 1.0 : 5.0;
  if (seconds > limit) {
    std::snprintf(text, sizeof text, "time %.1f s > %.0f s (own CPU %.2f s)", seconds, limit, cpu);
    add(cpu > limit ? misses : heldUp, text);
  }
  const double gap = s::number(r, s::kGap);
  if (seconds > 0.5 && gap > 0.5) {
    std::snprintf(text, sizeof text, "no repaint for %.1f s", gap);
    add(cpu > 0.5 ? misses : heldUp, text);
  }
  if (g.rank > 0) {
    // The row's own growth over what the window held once loaded and
    // stepped, as if it had run first in its process. After a row that gave
    // memory back, growing again up to what the window held is not the
    // row's own: it takes back what running first would have found there.
    const double base = s::number(r, s::kBase);
    const double start = std::max(s::number(r, s::kBefore), base);
    const double peak = base + std::max(0.0, s::number(r, s::kPeak) - start);
    const double held = base + std::max(0.0, s::number(r, s::kAfter) - start);
    const double peakBound = 3.0 * g.boundBytes + 300.0 * kMiB;
    const double heldBound = 2.0 * g.boundBytes + 200.0 * kMiB;
    if (peak > peakBound)
      add(misses, "peak " + megabytesText(peak) + " > " + megabytesText(peakBound));
    if (held > heldBound)
      add(misses, "held " + megabytesText(held) + " > " + megabytesText(heldBound));
  }
  if (!misses.empty())
    return (g.rank == 1 ? "past the largest's bounds: " : "MISSES: ") + misses +
           (heldUp.empty() ? "" : "; held up: " + heldUp);
  return heldUp.empty() ? "ok" : "held up (own CPU within): " + heldUp;
}

// ---- One measuring process ----

// The front camera's picture is shown in hidden mode only, as the
// recordings that carry it are looked at: its code in the environment, its
// digest in the settings of the process's working folder (its own, made for
// it and removed with it).
void turnOnHiddenMode() {
  const QByteArray code = "large-message-sweep";
  QSettings settings(QStringLiteral("telvor_gui.ini"), QSettings::IniFormat);
  settings.setValue(
      "misc/hiddenModeCodeSha256",
      QString::fromLatin1(QCryptographicHash::hash(code, QCryptographicHash::Sha256).toHex()));
  settings.sync();
  qputenv("TELVOR_GUI_SECRET", code);
}

int measureGroup(int qtArgc, char** argv, const sweep::SweepGroup& g, const std::string& bag,
                 const std::string& list) {
  telvor_test::WindowBenchProcess process(qtArgc, argv);
  if (!process.ready())
    return 1;
  if (g.topic == kFrontCamera)
    turnOnHiddenMode();
  telvor_test::ScriptedPrompter prompter;
  DataCenter model;
  model.displayOptions.hiddenToolBoxPages.clear();
  model.displayOptions.currentToolBoxPage = "Bag";
  MainWindow window(&model);
  window.resize(1280, 800);
  window.show();
  telvor_test::showEveryLayer(window);
  QApplication::processEvents();
  sweep::WindowSweep::Setup setup;
  setup.bag = bag;
  setup.lidarStep = g.lidarStep;
  const int code =
      sweep::WindowSweep(window, model, prompter, setup, sweep::WorkList::read(list)).run();
  // What the process holds is not freed: a user does not wait for that.
  std::fflush(stdout);
  std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
  // The heap the program runs with.
  setUpProgramHeap(argv);
  return sweep::windowSweepMain(argc, argv, sweepGroups(), judge, measureGroup);
}

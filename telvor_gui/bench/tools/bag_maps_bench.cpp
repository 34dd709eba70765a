// Loading a realistic ten-minute recording (see support/robot_recording.h)
// with quor::BagMaps::create, beside a bare pass of a rosbag::View over the
// same bag that instantiates the same messages and keeps none of them.
//
//   bag_maps_bench                 writes the BZ2 and LZ4 recordings into a
//                                  temporary folder and measures each in a
//                                  process of its own
//   bag_maps_bench measure <bag>   measures one bag: bare pass first, then
//                                  the load, in this process
//   bag_maps_bench write <bag> bz2|lz4|none
//                                  only writes the recording, for profiling
//
// Each measurement prints the wall time of the bare pass and of the load
// (best of three), the process's peak resident memory after each, and the
// decoded payload the loaded bag keeps. Targets: load at most 1.3 times the bare pass; peak
// resident memory at most 1.5 times the payload kept.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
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
#include <ros/time.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>
#include <rosgraph_msgs/Log.h>
#include <sensor_msgs/BatteryState.h>
#include <sensor_msgs/PointCloud2.h>
#include <std_msgs/Bool.h>
#include <tf2_msgs/TFMessage.h>

#include "messages/planning_state.h"
#include "support/bench_process.h"
#include "support/process_memory.h"
#include "support/robot_recording.h"
#include "tools/bag_maps.h"

namespace {

using Clock = telvor_test::BenchClock;
using telvor_test::megabytes;
using telvor_test::secondsSince;

// Instantiates a record as the type the load gives its topic.
using Instantiate = std::function<boost::shared_ptr<void>(const rosbag::MessageInstance&)>;

template <class T>
Instantiate instantiateAs() {
  return
      [](const rosbag::MessageInstance& m) { return boost::shared_ptr<void>(m.instantiate<T>()); };
}

const std::map<std::string, Instantiate>& instantiators() {
  static const std::map<std::string, Instantiate> table = {
      {"/map", instantiateAs<quor_msgs::MapMsg>()},
      {"/tf", instantiateAs<tf2_msgs::TFMessage>()},
      {"/tf_static", instantiateAs<tf2_msgs::TFMessage>()},
      {"/horizontal_laser_2d/scan", instantiateAs<quor_msgs::QuorLaserScan>()},
      {"/odom", instantiateAs<nav_msgs::Odometry>()},
      {"/wheel_control/twist", instantiateAs<quor_msgs::TwistWithAcc>()},
      {"/tracked_pose", instantiateAs<geometry_msgs::PoseStamped>()},
      {"/wheel_control/wheel_state", instantiateAs<quor_msgs::WheelState>()},
      {"/planning_state", instantiateAs<quor_msgs::PlanningState>()},
      {"/costmap/high_res", instantiateAs<quor_msgs::CostmapMsg>()},
      {"/costmap/low_res", instantiateAs<quor_msgs::CostmapMsg>()},
      {"/local_path", instantiateAs<quor_msgs::Path2D>()},
      {"/path", instantiateAs<quor_msgs::Path2D>()},
      {"/scan_matched_points2", instantiateAs<sensor_msgs::PointCloud2>()},
      {"/battery_state", instantiateAs<sensor_msgs::BatteryState>()},
      {"/battery_contact_touched", instantiateAs<std_msgs::Bool>()},
      {"/internal/planning_state", instantiateAs<quor_msgs::PlanningState>()},
      {"/map/info", instantiateAs<quor_msgs::MapInfo>()},
      {"/slam/state", instantiateAs<quor_msgs::SlamState>()},
      {"/fused_sensor_state", instantiateAs<quor_msgs::FusedSensorState>()},
      {"/planning_intent", instantiateAs<quor_msgs::PlanningIntent>()},
      {"/alerts", instantiateAs<quor_msgs::Alerts>()},
      {"/primary_path", instantiateAs<quor_msgs::Path2D>()},
  };
  return table;
}

// The bare pass: every record whose topic the load decodes is instantiated,
// and dropped at once unless `keep` is given.
uint64_t barePass(const std::string& path, std::vector<boost::shared_ptr<void>>* keep = nullptr) {
  rosbag::Bag bag;
  bag.open(path, rosbag::bagmode::Read);
  rosbag::View view(bag, ros::TIME_MIN, ros::TIME_MAX, false);
  uint64_t decoded = 0;
  for (const rosbag::MessageInstance& m : view) {
    auto found = instantiators().find(m.getTopic());
    if (found == instantiators().end()) {
      continue;
    }
    boost::shared_ptr<void> message = found->second(m);
    if (message) {
      decoded += 1;
      if (keep) {
        keep->push_back(std::move(message));
      }
    }
  }
  return decoded;
}

// The decoded payload the loaded bag keeps: the bytes of every distinct
// message its frames and lidar frames hold (the record plus its point data,
// cells or points), and the tracked poses. The frame records themselves and
// their per-topic times are bookkeeping, not payload.
class PayloadCounter {
 public:
  template <class T>
  void add(const boost::shared_ptr<const T>& message, size_t extra = 0) {
    if (message && _seen.insert(message.get()).second) {
      bytes += sizeof(T) + extra;
    }
  }
  uint64_t bytes = 0;

 private:
  std::set<const void*> _seen;
};

uint64_t keptPayload(const quor::BagMaps& maps) {
  PayloadCounter payload;
  for (const LidarFrame& frame : maps.lidarFrames.frames()) {
    if (const auto cloud = frame.cloud.load()) {
      payload.add(cloud, cloud->data.size());
    }
  }
  for (const quor::NaviFrame& f : maps.naviFrames) {
    if (f.staticMap) {
      payload.add(f.staticMap, f.staticMap->data.size());
    }
    for (const auto* lazy : {&f.highResCostmap, &f.lowResCostmap}) {
      if (const auto costmap = lazy->load()) {
        payload.add(costmap, costmap->data.size() * sizeof(uint16_t));
      }
    }
    for (const auto* path : {&f.path, &f.localPath, &f.primaryPath}) {
      if (*path) {
        payload.add(*path, (*path)->points.size() * sizeof(quor_msgs::PlanarPose));
      }
    }
    if (const auto cloud = f.scanMatchedPoints.load()) {
      payload.add(cloud, cloud->data.size());
    }
    if (f.batteryState) {
      payload.add(f.batteryState, f.batteryState->cell_voltage.size() * sizeof(float));
    }
    payload.add(f.trackedPose);
    payload.add(f.odom);
    payload.add(f.twist);
    payload.add(f.wheelState);
    payload.add(f.planningState);
    payload.add(f.batteryContactTouched);
    payload.add(f.internalPlanningState);
    payload.add(f.mapInfo);
    payload.add(f.slamState);
    payload.add(f.fusedSensorState);
    payload.add(f.planningIntent);
    payload.add(f.alerts);
  }
  return payload.bytes + maps.trackedPoses.size() * sizeof(kivo::Pose2);
}

// Times are the best of kRounds alternating rounds (the machine may be
// busy); resident memory is that of the first round.
constexpr int kRounds = 3;

int measure(const std::string& path) {
  const uint64_t startPeak = telvor_test::peakResidentBytes();
  Clock::time_point start = Clock::now();
  const uint64_t decoded = barePass(path);
  double bareSeconds = secondsSince(start);
  const uint64_t barePeak = telvor_test::peakResidentBytes();

  start = Clock::now();
  std::string error;
  sp<quor::BagMaps> maps = quor::BagMaps::create(path, &error);
  double loadSeconds = secondsSince(start);
  const uint64_t loadPeak = telvor_test::peakResidentBytes();
  if (!maps) {
    std::printf("load failed: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", path.c_str());
  std::printf("  navigation frames %zu, lidar frames %d, tracked poses %zu, move tasks %zu\n",
              maps->naviFrames.size(), maps->lidarFrames.count(), maps->trackedPoses.size(),
              maps->moveTasks.size());
  std::printf("  messages %u, bodies %.1f MB, decoded by the bare pass %llu\n",
              maps->info.messageCount, megabytes(maps->info.messageDataSize),
              (unsigned long long)decoded);
  const uint64_t payload = keptPayload(*maps);
  maps.reset();

  for (int round = 1; round < kRounds; ++round) {
    start = Clock::now();
    barePass(path);
    bareSeconds = std::min(bareSeconds, secondsSince(start));
    start = Clock::now();
    sp<quor::BagMaps> again = quor::BagMaps::create(path, &error);
    loadSeconds = std::min(loadSeconds, secondsSince(start));
  }
  // For comparison: the bare pass holding on to every message it made.
  std::vector<boost::shared_ptr<void>> kept;
  start = Clock::now();
  barePass(path, &kept);
  const double keepingSeconds = secondsSince(start);

  std::printf("  bare pass %.3f s, load %.3f s, ratio %.2f (target <= 1.30)\n", bareSeconds,
              loadSeconds, loadSeconds / bareSeconds);
  std::printf("  bare pass keeping every message %.3f s, load / that %.2f\n", keepingSeconds,
              loadSeconds / keepingSeconds);
  std::printf("  peak resident: at start %.1f MB, after bare pass %.1f MB, after load %.1f MB\n",
              megabytes(startPeak), megabytes(barePeak), megabytes(loadPeak));
  std::printf(
      "  decoded payload kept %.1f MB; peak after load / payload %.2f, growth during "
      "load / payload %.2f (target <= 1.50)\n",
      megabytes(payload), double(loadPeak) / double(payload),
      double(loadPeak - barePeak) / double(payload));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ros::Time::init();
  if (argc == 3 && std::strcmp(argv[1], "measure") == 0) {
    return measure(argv[2]);
  }
  if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
    const std::string kind = argv[3];
    telvor_test::writeRobotRecording(argv[2], kind == "bz2"   ? telvor_test::BagCompression::Bz2
                                              : kind == "lz4" ? telvor_test::BagCompression::Lz4
                                                              : telvor_test::BagCompression::None);
    return 0;
  }

  char pattern[] = "/tmp/telvor-bag-maps-bench.XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string folder = pattern;
  struct Variant {
    const char* name;
    telvor_test::BagCompression compression;
  };
  const Variant variants[] = {{"bz2", telvor_test::BagCompression::Bz2},
                              {"lz4", telvor_test::BagCompression::Lz4}};
  int result = 0;
  for (const Variant& variant : variants) {
    const std::string path = folder + "/R7_recording_" + variant.name + ".bag";
    const Clock::time_point writeStart = Clock::now();
    const telvor_test::RecordingFigures figures =
        telvor_test::writeRobotRecording(path, variant.compression);
    std::printf("wrote %s: %llu messages, %.1f MB of bodies, %.1f MB on disk, %.1f s\n",
                variant.name, (unsigned long long)figures.messages, megabytes(figures.bodyBytes),
                megabytes(std::filesystem::file_size(path)), secondsSince(writeStart));
    std::fflush(stdout);
    result |= telvor_test::runProgram({"/proc/self/exe", "measure", path});
    std::filesystem::remove(path);
  }
  std::filesystem::remove_all(folder);
  return result;
}

// Building navigation frames from a generated bag of 100,000 key-topic
// messages ("/tracked_pose" every 10 ms, with "/odom" every tenth message),
// and the cost of one frame copy.
//
//   BM_BuildFrames   one builder pass per iteration over the bag (view
//                    iteration, decoding, storing, frame copies). Beside it
//                    each iteration times a bare pass that iterates the same
//                    view and decodes the same records; frames_per_s_excl_decode
//                    is frames / (pass - bare pass): the builder's own cost.
//                    Target: at least 200,000 frames/s excluding decode.
//                    held_bytes_per_frame: the bytes the frame list holds
//                    (its capacity), beyond the messages, per frame.
//   BM_AppendFrames  appending frames to the store (a new "/tracked_pose"
//                    each); held_bytes_per_frame as above.
//   BM_MakeFrame     making a frame of fifty topics from the store, as a
//                    jump does; BM_StepThroughFrames the same frame after
//                    frame, as a pass over every frame does.
//   BM_CopyFrame     copying (and dropping) a frame whose fifty topics all
//                    hold a message and a time. own_bytes is the frame's
//                    size plus the heap bytes one copy allocates, i.e. what
//                    a frame costs beyond the messages it shares.
//                    Target: under 1 µs and under 512 bytes of heap.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include <geometry_msgs/Pose.h>
#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/PoseWithCovarianceStamped.h>
#include <nav_msgs/OccupancyGrid.h>
#include <nav_msgs/Odometry.h>
#include <planning_ros/move_to.h>
#include <quor_msgs/alerts.h>
#include <quor_msgs/baseboard_state.h>
#include <quor_msgs/bounded_public_messages.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/detected_features_msg.h>
#include <quor_msgs/detected_pallet_msg.h>
#include <quor_msgs/elevator_occupancy_status.h>
#include <quor_msgs/fused_sensor_state.h>
#include <quor_msgs/gate_features.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <quor_msgs/nearby_robot_footprints.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/planning_intent.h>
#include <quor_msgs/robot_model.h>
#include <quor_msgs/slam_state.h>
#include <quor_msgs/twist_with_acc.h>
#include <quor_msgs/uint8_array.h>
#include <quor_msgs/voxel_grid_msg.h>
#include <quor_msgs/wheel_state.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>
#include <sensor_msgs/BatteryState.h>
#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>
#include <sensor_msgs/PointCloud2.h>
#include <std_msgs/Bool.h>
#include <visualization_msgs/MarkerArray.h>
#include <boost/make_shared.hpp>

#include "messages/detected_rack_layouts.h"
#include "messages/detected_rack_msg.h"
#include "messages/odom_state.h"
#include "messages/planning_state.h"
#include "messages/public_layout_decode.h"
#include "tools/navi_frame.h"
#include "tools/navi_frame_builder.h"
#include "tools/navi_frame_store.h"

// Heap bytes allocated while counting is on (this thread's copies only).
namespace {
std::atomic<bool> gCounting{false};
std::atomic<int64_t> gCountedBytes{0};
}  // namespace

void* operator new(size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) {
    gCountedBytes.fetch_add(int64_t(size), std::memory_order_relaxed);
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) {
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}

namespace {

constexpr int kKeyMessages = 100000;

using Clock = std::chrono::steady_clock;

const std::filesystem::path& benchFolder() {
  static const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("navi_frame_builder_bench_" + std::to_string(::getpid()));
  return folder;
}

const std::string& benchBag() {
  static const std::string path = [] {
    const std::filesystem::path& folder = benchFolder();
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "poses.bag").string();
    rosbag::Bag bag;
    bag.open(file, rosbag::bagmode::Write);
    geometry_msgs::PoseStamped pose;
    pose.header.frame_id = "map";
    pose.pose.orientation.w = 1.0;
    nav_msgs::Odometry odom;
    odom.header.frame_id = "odom";
    odom.child_frame_id = "base_link";
    for (int i = 0; i < kKeyMessages; ++i) {
      const ros::Time t(1700000000 + i / 100, uint32_t(i % 100) * 10000000u);
      pose.header.seq = uint32_t(i);
      pose.header.stamp = t;
      pose.pose.position.x = 0.01 * i;
      bag.write("/tracked_pose", t, pose);
      if (i % 10 == 5) {
        odom.header.stamp = t;
        bag.write("/odom", t, odom);
      }
    }
    bag.close();
    return file;
  }();
  return path;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_BuildFrames(benchmark::State& state) {
  rosbag::Bag bag;
  bag.open(benchBag(), rosbag::bagmode::Read);
  double bareSeconds = 0.0;
  double passSeconds = 0.0;
  size_t frameCount = 0;
  size_t heldBytes = 0;
  for (auto _ : state) {
    rosbag::View view(bag);
    Clock::time_point start = Clock::now();
    for (const rosbag::MessageInstance& message : view) {
      if (message.getTopic() == "/tracked_pose") {
        benchmark::DoNotOptimize(
            telvor_gui::instantiatePublicLayout<geometry_msgs::PoseStamped>(message));
      } else {
        benchmark::DoNotOptimize(telvor_gui::instantiatePublicLayout<nav_msgs::Odometry>(message));
      }
    }
    const double bare = secondsSince(start);

    start = Clock::now();
    quor::NaviFrameStore frames;
    quor::NaviFrameBuilder builder;
    builder.reset();
    builder.beginBag(view);
    for (const rosbag::MessageInstance& message : view) {
      builder.applyMessage(message, &frames);
    }
    builder.finishBag(&frames);
    const double pass = secondsSince(start);
    state.SetIterationTime(pass);
    bareSeconds += bare;
    passSeconds += pass;
    frameCount = frames.size();
    heldBytes = frames.heldBytes();
    benchmark::DoNotOptimize(frames.stamps().data());
  }
  const double iterations = double(state.iterations());
  state.counters["frames"] = double(frameCount);
  state.counters["held_bytes_per_frame"] = double(heldBytes) / double(frameCount);
  state.counters["frames_per_s"] = double(frameCount) * iterations / passSeconds;
  state.counters["bare_pass_ms"] = 1e3 * bareSeconds / iterations;
  state.counters["frames_per_s_excl_decode"] =
      double(frameCount) * iterations / (passSeconds - bareSeconds);
}
BENCHMARK(BM_BuildFrames)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

template <class T>
void fill(boost::shared_ptr<const T>& member) {
  member = boost::make_shared<T>();
}

template <class T>
void fill(quor::LazyMessage<T>& member) {
  member = boost::make_shared<T>();
}

quor::NaviFrame fullFrame() {
  quor::NaviFrame f;
  fill(f.staticMap);
  fill(f.mapInfo);
  fill(f.primaryPath);
  fill(f.path);
  fill(f.localPath);
  fill(f.highResCostmap);
  fill(f.lowResCostmap);
  fill(f.voxelGrid1cm);
  fill(f.voxelGrid5cm);
  fill(f.trackedPose);
  fill(f.mapImage);
  fill(f.odom);
  fill(f.twist);
  fill(f.scanMatchedPoints);
  fill(f.semanticPoints);
  fill(f.gates);
  fill(f.elevatorOccupancyStatus);
  fill(f.chargers);
  fill(f.racks);
  fill(f.racksV2);
  fill(f.racksV2Old);
  fill(f.pallets);
  fill(f.moveTo);
  fill(f.planningIntent);
  fill(f.planningState);
  fill(f.internalPlanningState);
  fill(f.wheelState);
  fill(f.frontCameraImage);
  fill(f.alerts);
  fill(f.rawStaticMap);
  fill(f.batteryState);
  fill(f.batteryContactTouched);
  fill(f.lowFrequencyPose);
  fill(f.dwaCandidatePaths);
  fill(f.dwaCandidateFilteredPaths);
  fill(f.odomState);
  fill(f.fusedSensorState);
  fill(f.slamState);
  fill(f.baseboardState);
  fill(f.v2xInbound);
  fill(f.v2xOutbound);
  fill(f.downwardDepthImage);
  fill(f.forwardDepthImage);
  fill(f.upwardDepthImage);
  fill(f.robotModel);
  fill(f.nearbyRobotFootprints);
  fill(f.adjustedPose);
  fill(f.lowResObstacleGrid);
  fill(f.highResObstacleGrid);
  f.v2xRobots = std::make_shared<std::vector<quor::V2xNearbyRobotRecord>>(2);
  for (int row = 0; row < quor::kNaviTopicCount; ++row) {
    f.topicStamps.set(quor::NaviTopic(row), ros::Time(100, uint32_t(row)));
  }
  return f;
}

void BM_CopyFrame(benchmark::State& state) {
  const quor::NaviFrame source = fullFrame();
  int64_t copies = 0;
  gCountedBytes = 0;
  for (auto _ : state) {
    gCounting = true;
    quor::NaviFrame copy(source);
    gCounting = false;
    benchmark::DoNotOptimize(&copy);
    ++copies;
  }
  state.counters["frame_size_bytes"] = double(sizeof(quor::NaviFrame));
  state.counters["heap_bytes_per_copy"] = double(gCountedBytes.load()) / double(copies);
  state.counters["own_bytes"] =
      double(sizeof(quor::NaviFrame)) + double(gCountedBytes.load()) / double(copies);
}
BENCHMARK(BM_CopyFrame)->Unit(benchmark::kNanosecond);

// `count` full frames as the builder completes them: each one a new
// "/tracked_pose" message and time, every tenth a new "/odom" too.
quor::NaviFrameStore fullFrames(int64_t count) {
  quor::NaviFrame frame = fullFrame();
  quor::NaviFrameStore frames;
  frames.reserve(size_t(count));
  for (int64_t i = 0; i < count; ++i) {
    uint64_t touched = uint64_t(1) << int(quor::NaviTopic::TrackedPose);
    frame.stamp = ros::Time(1000 + uint32_t(i / 100), uint32_t(i % 100) * 10000000u);
    frame.relativeStamp = double(i) * 0.01;
    frame.trackedPose = boost::make_shared<geometry_msgs::PoseStamped>();
    frame.topicStamps.set(quor::NaviTopic::TrackedPose, frame.stamp);
    if (i % 10 == 5) {
      frame.odom = boost::make_shared<nav_msgs::Odometry>();
      frame.topicStamps.set(quor::NaviTopic::Odom, frame.stamp);
      touched |= uint64_t(1) << int(quor::NaviTopic::Odom);
    }
    frames.append(frame, i == 0 ? quor::NaviFrameStore::kAllTopics : touched);
  }
  return frames;
}

// Appending frames to the store, as the builder does (the messages made
// beforehand are not timed).
void BM_AppendFrames(benchmark::State& state) {
  const quor::NaviFrame source = fullFrame();
  std::vector<boost::shared_ptr<const geometry_msgs::PoseStamped>> poses(size_t(state.range(0)));
  for (auto& pose : poses) {
    pose = boost::make_shared<geometry_msgs::PoseStamped>();
  }
  size_t heldBytes = 0;
  for (auto _ : state) {
    quor::NaviFrame frame = source;
    quor::NaviFrameStore frames;
    for (int64_t i = 0; i < state.range(0); ++i) {
      frame.stamp = ros::Time(1000 + uint32_t(i), 0);
      frame.trackedPose = poses[size_t(i)];
      frame.topicStamps.set(quor::NaviTopic::TrackedPose, frame.stamp);
      frames.append(frame, i == 0 ? quor::NaviFrameStore::kAllTopics
                                  : uint64_t(1) << int(quor::NaviTopic::TrackedPose));
    }
    heldBytes = frames.heldBytes();
    benchmark::DoNotOptimize(frames.stamps().data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["held_bytes_per_frame"] = double(heldBytes) / double(state.range(0));
}
BENCHMARK(BM_AppendFrames)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Making one frame of the store anew, as a jump to it does: frames all over
// the list, fifty topics each.
void BM_MakeFrame(benchmark::State& state) {
  const quor::NaviFrameStore frames = fullFrames(state.range(0));
  size_t index = 0;
  for (auto _ : state) {
    index = (index + 7919) % frames.size();
    quor::NaviFrame frame = frames.frame(index);
    benchmark::DoNotOptimize(&frame);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MakeFrame)->Arg(1000)->Arg(100000)->Unit(benchmark::kNanosecond);

// Walking every frame in order, each made from the one before.
void BM_StepThroughFrames(benchmark::State& state) {
  const quor::NaviFrameStore frames = fullFrames(state.range(0));
  for (auto _ : state) {
    for (const quor::NaviFrame& frame : frames) {
      benchmark::DoNotOptimize(frame.trackedPose.get());
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StepThroughFrames)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(benchFolder(), ignored);
  return 0;
}

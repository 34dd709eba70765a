// Cost of one lidar frame step on the lidar page while replaying: clouds of
// 3,000 points at 25 Hz, so every frame shows a group of three clouds (its
// own and the two of the 0.1 s before it); a step builds the rows and
// squares of the one new cloud and drops the cloud that left the group.
// Every point of a cloud has its own time (a rotating sensor), so each
// point needs its own transform look-up through a realistic chain
// map -> odom -> base_link -> laser. The page is shown (offscreen) and the
// step includes the event processing that lays out its tree; the map view
// is not painted.
//
// Reported per step (manual time) and as the median step time over the 100
// steps of a run ("median_ms"); lines:0 with the sensor-to-point lines
// switched off (the default), lines:1 with them drawn.
//
// BM_LidarPageStep10Hz: a 3-D lidar at 10 Hz, clouds of 131,072 points
// exactly 0.1 s apart, so each frame shows its own cloud and the one before;
// steps forward through the recording and back again, each step reported
// (manual time, median as "median_ms"); transforms:1 with the cloud's frame
// in the bag's transforms, transforms:0 without.
//
// BM_MarkEveryShownPointAsFog: a cloud of as many points as the page shows,
// every point marked as fog and cleared again through the bag's fog marks,
// as "Mark all N points as fog" of the map view's rubber band does, with
// the window's events run after each; reported per point marked.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <QApplication>
#include <QGraphicsItemGroup>
#include <QGraphicsScene>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <ros/time.h>
#include <sensor_msgs/PointCloud2.h>
#include <tf2_msgs/TFMessage.h>

#include "core/data_center.h"
#include "graphics/graphics_view.h"
#include "pages/lidar_page.h"
#include "support/lidar_clouds.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/lidar_bag_records.h"

namespace {

constexpr int kPointsPerCloud = 3000;
constexpr int kSteps = 100;
constexpr int kClouds = kSteps + 10;
constexpr double kCloudPeriod = 0.04;  // seconds: 25 Hz
constexpr double kStart = 1700000000.0;

std::string writeBag() {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("lidar_page_bench_" + std::to_string(getpid()) + ".bag"))
                               .string();
  telvor_test::TestBagWriter writer(path);
  const auto tf = telvor_test::layoutIdOf<tf2_msgs::TFMessage>();
  const auto points = telvor_test::layoutIdOf<sensor_msgs::PointCloud2>();
  writer.writeAt(ros::Time(kStart - 1.0), "/tf_static", tf,
                 telvor_test::serializedBody(
                     telvor_test::planarTransform("base_link", "laser", 0.3, 0.0, 0.0)));
  std::mt19937 random(7);
  std::uniform_real_distribution<float> range(0.3f, 8.0f);
  std::uniform_real_distribution<float> intensity(0.0f, 1.0f);
  // The robot drives along x at 0.5 m/s; odometry at 50 Hz, the map
  // correction at 10 Hz, both from 0.2 s before the first cloud.
  const double end = kStart + kClouds * kCloudPeriod + 0.2;
  int cloudIndex = 0;
  for (int tick = 0; kStart - 0.2 + tick * 0.02 < end; ++tick) {
    const double t = kStart - 0.2 + tick * 0.02;
    const ros::Time stamp(t);
    tf2_msgs::TFMessage odom = telvor_test::planarTransform("odom", "base_link", 0.5 * (t - kStart),
                                                            0.01 * tick, 0.001 * tick);
    odom.transforms[0].header.stamp = stamp;
    writer.writeAt(stamp, "/tf", tf, telvor_test::serializedBody(odom));
    if (tick % 5 == 0) {
      tf2_msgs::TFMessage map = telvor_test::planarTransform("map", "odom", 2.0, 3.0, 0.1);
      map.transforms[0].header.stamp = stamp;
      writer.writeAt(stamp, "/tf", tf, telvor_test::serializedBody(map));
    }
    while (cloudIndex < kClouds && kStart + cloudIndex * kCloudPeriod <= t) {
      std::vector<telvor_test::CloudPoint> cloudPoints(kPointsPerCloud);
      for (int j = 0; j < kPointsPerCloud; ++j) {
        const float angle = float(2.0 * M_PI * j / kPointsPerCloud);
        const float r = range(random);
        cloudPoints[size_t(j)] = {r * std::cos(angle), r * std::sin(angle), 0.0f,
                                  float(kCloudPeriod * j / kPointsPerCloud), intensity(random)};
      }
      const ros::Time cloudStamp(kStart + cloudIndex * kCloudPeriod);
      writer.writeAt(cloudStamp + ros::Duration(0.001), "/horizontal_laser_2d/points2", points,
                     telvor_test::serializedBody(telvor_test::fiveFloatCloud(
                         uint32_t(cloudIndex), cloudStamp, "laser", cloudPoints)));
      ++cloudIndex;
    }
  }
  writer.close();
  return path;
}

// The bag at `path` loaded (and the file removed); null with the benchmark
// skipped when it does not hold `frames` lidar frames.
sp<quor::BagMaps> loadBag(benchmark::State& state, const std::string& path, int frames) {
  std::string error;
  sp<quor::BagMaps> bag = quor::BagMaps::create(path, &error);
  std::filesystem::remove(path);
  if (!bag || bag->lidarFrames.count() != frames) {
    state.SkipWithError(("the bag did not load: " + error).c_str());
    return nullptr;
  }
  return bag;
}

// The page shown (offscreen) on a model, drawing into a view that is shown
// when asked.
struct ShownPage {
  explicit ShownPage(bool viewShown)
      : model(std::filesystem::absolute("no_telvor_ros.so").string()) {
    view.setScene(&scene);
    view.resize(400, 400);
    view.setVisible(viewShown);
    auto* group = new QGraphicsItemGroup();
    scene.addItem(group);
    page = std::make_unique<LidarPage>(nullptr, &model, &scene, &view, group);
    page->resize(300, 700);
    page->show();
  }
  DataCenter model;
  QGraphicsScene scene;
  GraphicsView view;
  std::unique_ptr<LidarPage> page;
};

void BM_LidarPageStep(benchmark::State& state) {
  const sp<quor::BagMaps> bag = loadBag(state, writeBag(), kClouds);
  if (!bag)
    return;
  ShownPage shown(false);
  LidarPage& page = *shown.page;
  DataCenter& model = shown.model;
  page.setShowConnectingLines(state.range(0) != 0);
  model.setBagMaps(bag);

  std::vector<double> stepMs;
  int shownPoints = 0;
  int index = 2;
  for (auto _ : state) {
    if (stepMs.size() % kSteps == 0) {
      // Each run of 100 steps starts from a frame with a full group.
      model.setCurrentLidarFrameIndex(0);
      model.setCurrentLidarFrameIndex(2);
      QApplication::processEvents();
      index = 2;
    }
    ++index;
    const auto start = std::chrono::steady_clock::now();
    model.setCurrentLidarFrameIndex(index);
    QApplication::processEvents();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    stepMs.push_back(elapsed.count() * 1e3);
    shownPoints = 0;
    for (const auto& record : page.shownMessages()) {
      shownPoints += int(record->squares.size());
    }
  }
  if (shownPoints != 3 * kPointsPerCloud) {
    state.SkipWithError("the group did not hold three clouds");
    return;
  }
  std::nth_element(stepMs.begin(), stepMs.begin() + std::ptrdiff_t(stepMs.size() / 2),
                   stepMs.end());
  state.counters["median_ms"] = stepMs[stepMs.size() / 2];
  state.counters["shown_points"] = shownPoints;
}
BENCHMARK(BM_LidarPageStep)
    ->ArgName("lines")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kSteps)
    ->Repetitions(3);

constexpr int kSweepClouds = 6;
constexpr size_t kSweepPoints = 131072;

// kSweepClouds clouds of kSweepPoints points on a rotating sensor, 0.1 s
// apart, with a static transform of the sensor in "map" when asked.
std::string writeSweepBag(bool transforms) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("lidar_page_bench_sweep_" + std::to_string(getpid()) + ".bag"))
                               .string();
  telvor_test::TestBagWriter writer(path);
  if (transforms) {
    writer.writeAt(
        ros::Time(kStart - 1.0), "/tf_static", telvor_test::layoutIdOf<tf2_msgs::TFMessage>(),
        telvor_test::serializedBody(telvor_test::planarTransform("map", "laser", 1.0, 2.0, 0.3)));
  }
  std::mt19937 random(11);
  std::uniform_real_distribution<float> range(0.3f, 30.0f);
  std::uniform_real_distribution<float> intensity(0.0f, 1.0f);
  std::vector<telvor_test::CloudPoint> cloudPoints(kSweepPoints);
  for (int k = 0; k < kSweepClouds; ++k) {
    for (size_t j = 0; j < kSweepPoints; ++j) {
      const float angle = float(2.0 * M_PI * double(j % 1024) / 1024.0);
      const float r = range(random);
      const float z = -1.0f + 2.0f * float(j / 1024) / 128.0f;
      cloudPoints[j] = {r * std::cos(angle), r * std::sin(angle), z,
                        float(0.1 * double(j) / double(kSweepPoints)), intensity(random)};
    }
    // Whole nanoseconds: the clouds lie exactly 0.1 s apart.
    const ros::Time stamp(uint32_t(kStart), uint32_t(k) * 100000000u);
    writer.writeAt(stamp + ros::Duration(0.001), "/horizontal_laser_2d/points2",
                   telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(),
                   telvor_test::serializedBody(
                       telvor_test::fiveFloatCloud(uint32_t(k + 1), stamp, "laser", cloudPoints)));
  }
  writer.close();
  return path;
}

void BM_LidarPageStep10Hz(benchmark::State& state) {
  const sp<quor::BagMaps> bag = loadBag(state, writeSweepBag(state.range(0) != 0), kSweepClouds);
  if (!bag)
    return;
  ShownPage shown(false);
  shown.model.setBagMaps(bag);
  QApplication::processEvents();
  std::vector<double> stepMs;
  // 0, 1, ..., 5, 4, ..., 0, 1, ...
  int index = 0;
  int direction = 1;
  for (auto _ : state) {
    if (index + direction < 0 || index + direction >= kSweepClouds)
      direction = -direction;
    index += direction;
    const auto start = std::chrono::steady_clock::now();
    shown.model.setCurrentLidarFrameIndex(index);
    QApplication::processEvents();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    stepMs.push_back(elapsed.count() * 1e3);
  }
  std::nth_element(stepMs.begin(), stepMs.begin() + std::ptrdiff_t(stepMs.size() / 2),
                   stepMs.end());
  state.counters["median_ms"] = stepMs[stepMs.size() / 2];
}
BENCHMARK(BM_LidarPageStep10Hz)
    ->ArgName("transforms")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20)
    ->Repetitions(3);

// One cloud of as many points as the page shows, all at the sensor's
// place in "map".
std::string writeLargeCloudBag() {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("lidar_page_bench_large_" + std::to_string(getpid()) + ".bag"))
                               .string();
  telvor_test::TestBagWriter writer(path);
  const auto tf = telvor_test::layoutIdOf<tf2_msgs::TFMessage>();
  writer.writeAt(
      ros::Time(kStart - 1.0), "/tf_static", tf,
      telvor_test::serializedBody(telvor_test::planarTransform("map", "laser", 0.0, 0.0, 0.0)));
  std::vector<telvor_test::CloudPoint> cloudPoints(LidarPage::kMostShownPoints);
  for (size_t j = 0; j < cloudPoints.size(); ++j) {
    const float angle = float(2.0 * M_PI * double(j) / double(cloudPoints.size()));
    cloudPoints[j] = {4.0f * std::cos(angle), 4.0f * std::sin(angle), 0.0f, 0.0f, 0.5f};
  }
  writer.writeAt(ros::Time(kStart + 0.001), "/horizontal_laser_2d/points2",
                 telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(),
                 telvor_test::serializedBody(
                     telvor_test::fiveFloatCloud(1, ros::Time(kStart), "laser", cloudPoints)));
  writer.close();
  return path;
}

void BM_MarkEveryShownPointAsFog(benchmark::State& state) {
  const sp<quor::BagMaps> bag = loadBag(state, writeLargeCloudBag(), 1);
  if (!bag)
    return;
  ShownPage shown(true);
  shown.model.setBagMaps(bag);
  QApplication::processEvents();
  LidarAuxiliaryData& marks = bag->lidarFrames.auxiliaryData();
  const int points = int(LidarPage::kMostShownPoints);
  bool fog = true;
  for (auto _ : state) {
    for (int j = 0; j < points; ++j)
      marks.setFogMark(0, j, fog);
    QApplication::processEvents();
    fog = !fog;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * points);
}
BENCHMARK(BM_MarkEveryShownPointAsFog)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

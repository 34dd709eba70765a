// Cost of the lidar frames and of the lidar point export on scans of 1,500
// beams, each beam a deterministic pattern of ranges, angles and
// intensities, in bags written once into a temporary folder before timing
// (uncompressed chunks).
//
// BM_LidarFrameListBuild: a bag pass that offers every record to a
// LidarFrameList (5,000 and 50,000 scans) and rebuilds the fog-mark record;
// reports nanoseconds and resident bytes per point (resident memory after
// the pass minus before, with the list alive).
//
// BM_LidarPointsCsvExport: the export of bags of about 100 MB and 1 GB of
// scans with a static transform; reports the export's peak resident memory
// above the process's resident memory before it (the peak is reset first),
// which must not grow with the bag.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <quor_msgs/quor_laser_scan.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>

#include "support/test_bag.h"
#include "tools/lidar_bag_records.h"
#include "tools/lidar_frame_list.h"
#include "tools/lidar_points_csv_exporter.h"

namespace {

constexpr int kBeams = 1500;

// Resident and peak resident bytes of this process, from /proc.
uint64_t statusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      return std::strtoull(line.c_str() + prefix.size(), nullptr, 10) * 1024;
    }
  }
  return 0;
}
uint64_t residentBytes() {
  return statusBytes("VmRSS");
}
uint64_t peakBytes() {
  return statusBytes("VmHWM");
}
// Starts a new peak at the current resident size.
void resetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

std::string benchFolder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/telvor-lidar-bench.XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

// A bag of `scans` scans of kBeams beams at 15 Hz, with a static laser
// transform; written once per size.
std::string scanBag(int scans) {
  const std::string path = benchFolder() + "/scans_" + std::to_string(scans) + ".bag";
  if (access(path.c_str(), R_OK) == 0) {
    return path;
  }
  telvor_test::TestBagWriter writer(path);
  writer.writeAt(ros::Time(1, 0), "/tf_static", telvor_test::layoutIdOf<tf2_msgs::TFMessage>(),
                 telvor_test::serializedBody(
                     telvor_test::planarTransform("base_link", "laser", 0.3, 0.0, 0.0)));
  telvor_test::ScanLists lists;
  lists.ranges.resize(kBeams);
  lists.angles.resize(kBeams);
  lists.times.resize(kBeams);
  lists.intensities.resize(kBeams);
  const telvor_test::LayoutId layout = telvor_test::layoutIdOf<quor_msgs::QuorLaserScan>();
  for (int s = 0; s < scans; ++s) {
    for (int i = 0; i < kBeams; ++i) {
      // Ranges from 0.2 m to 8 m, a few beams landing near the robot.
      lists.ranges[size_t(i)] = uint16_t(200 + (i * 37 + s * 11) % 7800);
      lists.angles[size_t(i)] = int16_t(-32768 + i * 43);
      lists.times[size_t(i)] = uint16_t(i * 4);
      lists.intensities[size_t(i)] = uint8_t((i + s) % 256);
    }
    const uint64_t ns = 2000000000ull + uint64_t(s) * 66666666ull;
    const ros::Time stamp(uint32_t(ns / 1000000000), uint32_t(ns % 1000000000));
    writer.writeAt(stamp, "/horizontal_laser_2d/scan", layout,
                   telvor_test::scanBody(uint32_t(s), stamp.sec, stamp.nsec, "laser", lists));
  }
  writer.close();
  return path;
}

void BM_LidarFrameListBuild(benchmark::State& state) {
  const int scans = int(state.range(0));
  const std::string path = scanBag(scans);
  double bytesPerPoint = 0;
  for (auto _ : state) {
    const uint64_t before = residentBytes();
    LidarFrameList list;
    {
      rosbag::Bag bag(path, rosbag::bagmode::Read);
      rosbag::View view(bag);
      list.clear();
      for (const rosbag::MessageInstance& message : view) {
        list.addMessage(message);
      }
    }
    benchmark::DoNotOptimize(list.auxiliaryData().messageCount(LidarAuxiliaryData::None));
    bytesPerPoint = double(residentBytes() - before) / (double(scans) * kBeams);
  }
  state.counters["ns_per_point"] =
      benchmark::Counter(double(state.iterations()) * scans * kBeams,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["resident_bytes_per_point"] = bytesPerPoint;
}
BENCHMARK(BM_LidarFrameListBuild)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_LidarPointsCsvExport(benchmark::State& state) {
  const int scans = int(state.range(0));
  const std::string path = scanBag(scans);
  const std::string csv = benchFolder() + "/points.csv";
  double peakAbove = 0;
  for (auto _ : state) {
    const uint64_t before = residentBytes();
    resetPeak();
    LidarPointsCsvExporter exporter;
    const bool ok = exporter.exportCsv(path.c_str(), csv.c_str());
    if (!ok) {
      state.SkipWithError(exporter.errorText.c_str());
      break;
    }
    peakAbove = double(peakBytes() - before);
  }
  std::ifstream bag(path, std::ios::binary | std::ios::ate);
  state.counters["bag_MB"] = double(bag.tellg()) / 1e6;
  state.counters["peak_MB_above_start"] = peakAbove / 1e6;
  std::remove(csv.c_str());
}
// About 100 MB and 1 GB of scans.
BENCHMARK(BM_LidarPointsCsvExport)
    ->Arg(9500)
    ->Arg(95000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The bags are a gigabyte: removed after the run.
  const std::string folder = benchFolder();
  for (int scans : {5000, 50000, 9500, 95000}) {
    std::remove((folder + "/scans_" + std::to_string(scans) + ".bag").c_str());
  }
  rmdir(folder.c_str());
  return 0;
}

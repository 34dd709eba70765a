// What the loaded bag pays to know that its file is as it was loaded: one
// fstat of the held file before each read of a message that is not in
// memory (BM_LoadedBagFileUnchanged), against reading such a message again
// from a chunk kept in memory and from a chunk read again (from the file, or
// for BZ2 from the copy kept in memory) (BM_LazyMessageReadAgain, on scans
// of 360 beams, converted to clouds, in uncompressed, LZ4 and BZ2 chunks of
// about 768 KB). A frame step reads a few messages again at the most, and
// takes milliseconds.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include <quor_msgs/quor_laser_scan.h>
#include <sensor_msgs/PointCloud2.h>

#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/lidar_frame_list.h"
#include "tools/loaded_bag_file.h"

namespace {

constexpr int kScans = 2000;

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

std::string writeScans(telvor_test::BagCompression compression, int scans = kScans) {
  const std::string path = "/tmp/telvor_loaded_bag_file_bench_" + std::to_string(int(compression)) +
                           "_" + std::to_string(getpid()) + ".bag";
  telvor_test::TestBagWriter writer(path, compression);
  for (int k = 0; k < scans; ++k) {
    writer.write("/horizontal_laser_2d/scan", telvor_test::layoutIdOf<quor_msgs::QuorLaserScan>(),
                 telvor_test::quorLaserScanBody(360, uint32_t(k), 100 + uint32_t(k), 0));
  }
  return path;
}

void BM_LoadedBagFileUnchanged(benchmark::State& state) {
  const std::string path = writeScans(telvor_test::BagCompression::None);
  std::shared_ptr<quor::LoadedBagFile> file = quor::LoadedBagFile::open(path);
  for (auto _ : state) {
    benchmark::DoNotOptimize(file->unchanged());
  }
  unlink(path.c_str());
}
BENCHMARK(BM_LoadedBagFileUnchanged);

// Arguments: the compression; whether the message's chunk is still kept in
// memory (the scans one after the other) or must be read again.
void BM_LazyMessageReadAgain(benchmark::State& state) {
  const std::string path = writeScans(telvor_test::BagCompression(state.range(0)));
  const bool chunkKept = state.range(1) != 0;
  sp<quor::BagMaps> bag = quor::BagMaps::create(path);
  // No decoded message is kept: each load reads its record again.
  bag->setRecentBudget(0);
  const std::vector<LidarFrame>& frames = bag->lidarFrames.frames();
  size_t index = 0;
  for (auto _ : state) {
    if (!chunkKept) {
      state.PauseTiming();
      bag->releaseCaches();
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(frames[index].cloud.load());
    index = (index + 1) % frames.size();
  }
  unlink(path.c_str());
}
BENCHMARK(BM_LazyMessageReadAgain)
    ->ArgNames({"compression", "chunkKept"})
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Each load reads another chunk, with the chunk cache full: a walk through
// a bag of more chunks than the cache holds (about 45 of 768 KB), taking one
// scan of every chunk in turn, so that every read drops the oldest chunk
// kept. Argument: the compression.
void BM_LazyMessageFromAnotherChunk(benchmark::State& state) {
  constexpr int kWalkedScans = 12000;
  // More scans than a chunk holds (about 260): every step lands in another
  // chunk.
  constexpr size_t kStride = 300;
  const std::string path = writeScans(telvor_test::BagCompression(state.range(0)), kWalkedScans);
  sp<quor::BagMaps> bag = quor::BagMaps::create(path);
  bag->setRecentBudget(0);
  const std::vector<LidarFrame>& frames = bag->lidarFrames.frames();
  size_t index = 0;
  const long faultsBefore = minorFaults();
  for (auto _ : state) {
    benchmark::DoNotOptimize(frames[index].cloud.load());
    index = (index + kStride) % frames.size();
  }
  // Pages faulted in by the reads: a chunk read into a buffer that served
  // before faults in none.
  state.counters["faults"] =
      benchmark::Counter(double(minorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
  unlink(path.c_str());
}
BENCHMARK(BM_LazyMessageFromAnotherChunk)
    ->ArgName("compression")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

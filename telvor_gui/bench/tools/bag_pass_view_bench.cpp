// A pass over every message of a bag, rosbag::View against BagPassView,
// swept over the connections (1 to 100,000) for a fixed number of
// messages: where each way of reading pays, and what a pass costs past
// the connection count where BagPassView changes its way of reading.
//
//   BM_RosbagViewPass/C/M   rosbag::View made and walked over M messages on
//                           C connections, each message's time read
//   BM_BagPassViewPass/C/M  the same with BagPassView; `merged` is 1 where
//                           it merges through its heap
// per_message is the pass's time over its messages.
//
// The bags (bulk_bags.h writeCallersBag: a message on every connection at
// each instant, the case where a view's cursors tie most) are written into
// $TELVOR_BENCH_FOLDER when it is set, and kept there for later runs;
// otherwise into a temporary folder removed at exit. Writing a million
// messages takes a few minutes.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <rosbag/bag.h>
#include <rosbag/view.h>

#include "support/bulk_bags.h"
#include "tools/bag_pass_view.h"

namespace {

namespace fs = std::filesystem;

// The folder of the bags, made at first use.
const std::string& bagFolder() {
  static const std::string folder = [] {
    if (const char* kept = std::getenv("TELVOR_BENCH_FOLDER")) {
      fs::create_directories(kept);
      return std::string(kept);
    }
    char pattern[] = "/tmp/telvor-bag-pass-view-bench.XXXXXX";
    const std::string made = mkdtemp(pattern) ? pattern : "/tmp";
    std::atexit([] { fs::remove_all(bagFolder()); });
    return made;
  }();
  return folder;
}

std::string bagFor(int64_t connections, int64_t messages) {
  const std::string path = bagFolder() + "/pass-" + std::to_string(connections) + "-" +
                           std::to_string(messages) + ".bag";
  if (!fs::exists(path)) {
    const std::string partial = path + ".partial";
    telvor_test::writeCallersBag(partial, uint32_t(connections), 0, uint32_t(messages));
    fs::rename(partial, path);
  }
  return path;
}

void countMessages(benchmark::State& state, int64_t messages) {
  state.counters["per_message"] =
      benchmark::Counter(double(messages), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

void BM_RosbagViewPass(benchmark::State& state) {
  rosbag::Bag bag;
  bag.open(bagFor(state.range(0), state.range(1)), rosbag::bagmode::Read);
  for (auto _ : state) {
    rosbag::View view(bag);
    uint64_t seconds = 0;
    for (const rosbag::MessageInstance& message : view)
      seconds += message.getTime().sec;
    benchmark::DoNotOptimize(seconds);
  }
  countMessages(state, state.range(1));
}

void BM_BagPassViewPass(benchmark::State& state) {
  rosbag::Bag bag;
  bag.open(bagFor(state.range(0), state.range(1)), rosbag::bagmode::Read);
  bool merged = false;
  for (auto _ : state) {
    quor::BagPassView view(bag);
    merged = view.merged();
    uint64_t seconds = 0;
    for (const rosbag::MessageInstance& message : view)
      seconds += message.getTime().sec;
    benchmark::DoNotOptimize(seconds);
  }
  countMessages(state, state.range(1));
  state.counters["merged"] = merged ? 1 : 0;
}

void connectionSweep(benchmark::internal::Benchmark* b) {
  constexpr int64_t kMessages = 200000;
  for (const int64_t connections :
       {1, 2, 4, 8, 16, 17, 32, 48, 64, 65, 96, 128, 256, 512, 1024, 1025, 4096})
    b->Args({connections, kMessages});
  b->Args({1024, 1000000});
  b->Args({1025, 1000000});
  b->Unit(benchmark::kMillisecond);
  b->MeasureProcessCPUTime();
  b->UseRealTime();
}

// rosbag's view would take hours over this one.
void manyConnections(benchmark::internal::Benchmark* b) {
  b->Args({100000, 1000000});
  b->Unit(benchmark::kMillisecond);
  b->MeasureProcessCPUTime();
  b->UseRealTime();
}

BENCHMARK(BM_RosbagViewPass)->Apply(connectionSweep);
BENCHMARK(BM_BagPassViewPass)->Apply(connectionSweep)->Apply(manyConnections);

}  // namespace

BENCHMARK_MAIN();

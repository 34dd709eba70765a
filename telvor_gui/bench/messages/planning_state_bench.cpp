// Read throughput of the planning state family through a real bag and the
// family reader, as the bag loader reads "/planning_state": the latest layout
// (first MD5 test matches) against the oldest (fifteen MD5 tests before the
// match), each converted into the in-memory form. Swept over the number of
// target poses. Reports records per second and record-body bytes per second.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <rosbag/bag.h>
#include <rosbag/view.h>

#include "messages/planning_state_reader.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"

namespace {

constexpr int kRecords = 1000;

// A temporary folder for the benchmark's bags, removed when the program ends.
// The name is never destroyed, so the exit handler can still read it.
const std::string& benchFolder() {
  static const std::string* folder = [] {
    char pattern[] = "/tmp/telvor-bench.XXXXXX";
    if (!mkdtemp(pattern)) {
      std::abort();
    }
    auto* made = new std::string(pattern);
    std::atexit([] { std::filesystem::remove_all(benchFolder()); });
    return made;
  }();
  return *folder;
}

// A planning state of the latest layout, or of V1 when `oldest`, with
// `poses` target poses and deterministic values.
std::vector<uint8_t> planningBody(bool oldest, int poses, uint32_t seq) {
  telvor_test::WireWriter w;
  w.i32(int32_t(seq)).i32(1).i32(2).i32(0);
  if (!oldest) {
    w.count(2).i32(3).i32(4);
  }
  w.f32(float(seq) * 0.01f).count(uint32_t(poses));
  for (int i = 0; i < poses; ++i) {
    w.pose(i * 0.5, i * -0.25, 0, 0, 0, 0.6, 0.8);
  }
  w.u32(seq).pose(1, 2, 0, 0, 0, 0, 1).i32(0);
  if (oldest) {
    w.u8(0);
  }
  w.pose(3, 4, 0, 0, 0, 0, 1);
  if (!oldest) {
    w.i32(0).string("map-uid-0123456789");
    for (int flag = 0; flag < 10; ++flag) {
      w.boolean(flag % 3 == 0);
    }
  }
  return w.data();
}

void BM_ReadPlanningState(benchmark::State& state) {
  const bool oldest = state.range(0) != 0;
  const int poses = int(state.range(1));
  const telvor_test::LayoutId layout = oldest
                                           ? telvor_test::layoutIdOf<telvor_gui::PlanningStateV1>()
                                           : telvor_test::layoutIdOf<quor_msgs::PlanningState>();
  const std::string path = benchFolder() + "/planning_" + std::to_string(state.range(0)) + "_" +
                           std::to_string(poses) + ".bag";
  uint64_t totalBytes = 0;
  {
    telvor_test::TestBagWriter writer(path, telvor_test::BagCompression::None);
    for (int i = 0; i < kRecords; ++i) {
      std::vector<uint8_t> body = planningBody(oldest, poses, uint32_t(i));
      totalBytes += body.size();
      writer.write("/planning_state", layout, body);
    }
  }
  rosbag::Bag bag(path, rosbag::bagmode::Read);
  telvor_gui::PlanningStateConstPtr message;
  telvor_gui::MessageFormat format = 0;
  for (auto _ : state) {
    rosbag::View view(bag);
    for (const rosbag::MessageInstance& record : view) {
      benchmark::DoNotOptimize(telvor_gui::PlanningStateReader::read(record, message, format));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(int64_t(state.iterations() * totalBytes));
}
BENCHMARK(BM_ReadPlanningState)
    ->ArgNames({"oldest", "poses"})
    ->ArgsProduct({{0, 1}, {1, 16, 256}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

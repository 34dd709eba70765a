// The dynamic waiting-pose finder on warehouse maps of 500², 2000², 4000²
// and 16384² cells (a whole site, every aisle reachable): time per search
// and the peak heap it takes, in bytes per cell, beside the costmap itself
// (2 bytes per cell: costs and aux layer). The search as the window runs it
// looks around the robot first; BM_DynamicWaitingPoseFinderWholeGrid runs
// it over the whole grid at once. Both print the pose they found (metres),
// which must agree. hall:1 runs them in an empty hall instead, the robot in
// its middle, where nothing around the robot settles the answer: what the
// look around costs before the search over the whole grid.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "allocation_meter.h"
#include "collision/dynamic_waiting_pose_finder.h"
#include "warehouse_map.h"

namespace quor {
namespace {

using Search = bool (*)(const WaitingPoseInput&, kivo::Pose2*, kivo::WorkProgress*);

void runSearch(benchmark::State& state, Search search) {
  const int size = int(state.range(0));
  const bool hall = state.range(1) != 0;
  std::shared_ptr<Costmap2D> grid;
  WaitingPoseInput input;
  if (hall) {
    grid = std::make_shared<Costmap2D>(size, size, 0.05f, 0.0f, 0.0f, 0);
    bench::fillBox(grid.get(), 0, 0, size, 4, 254);
    bench::fillBox(grid.get(), 0, size - 4, size, size, 254);
    bench::fillBox(grid.get(), 0, 0, 4, size, 254);
    bench::fillBox(grid.get(), size - 4, 0, size, size, 254);
    input.x = input.y = float(size) * 0.05f * 0.5f + 0.013f;
  } else {
    grid = bench::makeWarehouseMap(size);
    bench::robotPose(size, &input.x, &input.y);
  }
  input.costmap = grid.get();
  input.passageWidth = 0.7f;
  input.margin = 0.2f;
  int64_t peak = 0;
  bool found = false;
  kivo::Pose2 pose;
  for (auto _ : state) {
    const int64_t base = bench::startMeter();
    found = search(input, &pose, nullptr);
    benchmark::DoNotOptimize(pose);
    peak = std::max(peak, bench::peakAbove(base));
  }
  const double cells = double(size) * double(size);
  state.counters["found"] = found;
  state.counters["x_m"] = found ? pose.x : -1.0;
  state.counters["y_m"] = found ? pose.y : -1.0;
  state.counters["peak_MB"] = double(peak) / 1e6;
  state.counters["peak_B_per_cell"] = double(peak) / cells;
}
void BM_DynamicWaitingPoseFinder(benchmark::State& state) {
  runSearch(state, &DynamicWaitingPoseFinder::find);
}
void BM_DynamicWaitingPoseFinderWholeGrid(benchmark::State& state) {
  runSearch(state, &DynamicWaitingPoseFinder::findOnWholeGrid);
}
void sites(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"size", "hall"});
  bench->ArgsProduct({{500, 2000, 4000, 16384}, {0, 1}});
  bench->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_DynamicWaitingPoseFinder)->Apply(sites);
BENCHMARK(BM_DynamicWaitingPoseFinderWholeGrid)->Apply(sites);

}  // namespace
}  // namespace quor

BENCHMARK_MAIN();

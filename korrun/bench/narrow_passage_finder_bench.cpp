// The narrow-passage finder (0.7 m robot, 0.2 m margin) on warehouse maps
// of 500², 2000² and 4000² cells: time per search and the peak heap it
// takes, in bytes per cell, beside the costmap itself; without details (as
// the waiting pose search asks) and with them (as the finder dialog asks,
// the ramp and the ridge cells handed over).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "allocation_meter.h"
#include "narrow_passage/narrow_passage_finder.h"
#include "warehouse_map.h"

namespace quor {
namespace {

void BM_NarrowPassageFinder(benchmark::State& state) {
  const int size = int(state.range(0));
  const bool withDetails = state.range(1) != 0;
  const std::shared_ptr<Costmap2D> grid = bench::makeWarehouseMap(size);
  int64_t peak = 0;
  size_t marked = 0;
  for (auto _ : state) {
    const int64_t base = bench::startMeter();
    std::vector<bool> result;
    NarrowPassageDetails details;
    findNarrowPassages({grid.get(), 0.7f, 0.2f}, &result, withDetails ? &details : nullptr);
    peak = std::max(peak, bench::peakAbove(base));
    marked = size_t(std::count(result.begin(), result.end(), true));
    benchmark::DoNotOptimize(result);
  }
  const double cells = double(size) * double(size);
  state.counters["passage_cells"] = double(marked);
  state.counters["peak_MB"] = double(peak) / 1e6;
  state.counters["peak_B_per_cell"] = double(peak) / cells;
}
BENCHMARK(BM_NarrowPassageFinder)
    ->ArgsProduct({{500, 2000, 4000}, {0, 1}})
    ->ArgNames({"side", "details"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quor

BENCHMARK_MAIN();

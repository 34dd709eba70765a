// The largest free region of an inflated static costmap, as the map page
// measures it on every new costmap: static maps of 500, 2000 and 4000 cells
// a side at 0.05 m (rooms of free space with walls every 3.2 m and an
// unknown border), inflated by the planning-map cache with its default
// parameters. Besides the time, the counter bytes_per_cell gives the peak
// resident memory the measurement adds, per cell: the peak is reset through
// /proc/self/clear_refs before one extra run, outside the timed loop, with
// large blocks always mapped (M_MMAP_THRESHOLD fixed) so that released
// storage leaves the resident size. A grid of free cells only is counted
// as well, up to the largest "/map" a bag holds.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "pages/map_info_ui_logic.h"
#include "support/map_grids.h"

namespace {

// A line "<key>: <n> kB" of /proc/self/status, in bytes; 0 when absent.
int64_t statusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0) {
      return std::stoll(line.substr(prefix.size())) * 1024;
    }
  }
  return 0;
}

bool resetPeakResident() {
  std::ofstream clearRefs("/proc/self/clear_refs");
  clearRefs << "5";
  return bool(clearRefs.flush());
}

void BM_LargestFreeRegion(benchmark::State& state) {
  // A fixed threshold: large blocks are mapped and returned on release, so
  // the resident size follows what the measurement holds.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const int side = int(state.range(0));
  const sp<RouterAtlas> atlas = RouterAtlas::create();
  atlas->setStaticMap(telvor_test::roomsMapMsg(side, 13));
  const std::shared_ptr<quor::Costmap2D> costmap = atlas->inflatedStaticCostmap();
  if (!costmap) {
    state.SkipWithError("no inflated costmap");
    return;
  }
  Some<int64_t> count;
  for (auto _ : state) {
    count = MapInfoUiLogic::largestFreeRegion(costmap.get());
    benchmark::DoNotOptimize(count);
  }
  const double cells = double(costmap->cellCount());
  state.counters["cells"] = cells;
  state.counters["reachable"] = double(count.valueOr(-1));
  if (resetPeakResident()) {
    const int64_t before = statusBytes("VmRSS");
    benchmark::DoNotOptimize(MapInfoUiLogic::largestFreeRegion(costmap.get()));
    const int64_t peak = statusBytes("VmHWM");
    state.counters["bytes_per_cell"] = double(peak - before) / cells;
  }
}
BENCHMARK(BM_LargestFreeRegion)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// A grid of free cells only, as large as a "/map" of 16,000 x 16,000 cells
// (256 MB): one region of every inner cell.
void BM_LargestFreeRegionOfAFreeGrid(benchmark::State& state) {
  const int side = int(state.range(0));
  const quor::Costmap2D costmap(side, side, 0.05f, 0.0f, 0.0f, 0);
  Some<int64_t> count;
  for (auto _ : state) {
    count = MapInfoUiLogic::largestFreeRegion(&costmap);
    benchmark::DoNotOptimize(count);
  }
  state.counters["reachable"] = double(count.valueOr(-1));
}
BENCHMARK(BM_LargestFreeRegionOfAFreeGrid)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

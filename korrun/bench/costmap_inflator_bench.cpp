// Inflation of a floor plan of rooms and corridors with the planning robot's
// parameters (0.05 m cells, 0.6 m radius = 12 cells), swept over map sizes.
// Reports the time per inflation, cells of the map per second, and the
// peak resident memory during the inflation: the grid plus everything the
// inflation allocates, also as a multiple of the grid's bytes.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "inflation/costmap_inflator.h"
#include "support/reference_inflation.h"

namespace {

using quor::Costmap2D;
using quor::CostmapInflator;
using quor::CostmapInflatorParams;

// Blocks of 400 cells (20 m): a 40-cell corridor along the bottom and the
// left of each block and 3 x 3 rooms of 120 cells in the rest, walls 3 cells
// thick with doorways, some furniture in every room, a little sensor noise,
// and a few unknown patches.
Costmap2D makeFloorPlan(int size) {
  Costmap2D grid(size, size, 0.05f, 0.0f, 0.0f, 0);
  std::mt19937 random(42);
  auto fill = [&](int x0, int y0, int x1, int y1, uint8_t cost) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, size);
    y1 = std::min(y1, size);
    for (int y = y0; y < y1; ++y)
      if (x1 > x0)
        std::memset(grid.costs() + size_t(y) * size_t(size) + size_t(x0), cost, size_t(x1 - x0));
  };
  auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

  constexpr int kBlock = 400;
  constexpr int kCorridor = 40;
  constexpr int kRoom = 120;
  constexpr int kWall = 3;
  for (int by = 0; by < size; by += kBlock) {
    for (int bx = 0; bx < size; bx += kBlock) {
      for (int ry = 0; ry < 3; ++ry) {
        for (int rx = 0; rx < 3; ++rx) {
          const int x0 = bx + kCorridor + rx * kRoom;
          const int y0 = by + kCorridor + ry * kRoom;
          const int x1 = x0 + kRoom;
          const int y1 = y0 + kRoom;
          fill(x0, y0, x1, y0 + kWall, 254);
          fill(x0, y1 - kWall, x1, y1, 254);
          fill(x0, y0, x0 + kWall, y1, 254);
          fill(x1 - kWall, y0, x1, y1, 254);
          const int door = between(x0 + 10, x1 - 30);
          fill(door, y0, door + 18, y0 + kWall, 0);
          if (between(0, 1)) {
            const int side = between(y0 + 10, y1 - 30);
            fill(x0, side, x0 + kWall, side + 18, 0);
          }
          for (int n = between(2, 4); n > 0; --n) {
            const int fx = between(x0 + 8, x1 - 40);
            const int fy = between(y0 + 8, y1 - 40);
            fill(fx, fy, fx + between(6, 30), fy + between(6, 30), 254);
          }
        }
      }
    }
  }
  fill(0, 0, size, kWall, 254);
  fill(0, size - kWall, size, size, 254);
  fill(0, 0, kWall, size, 254);
  fill(size - kWall, 0, size, size, 254);
  const int specks = size * size / 1000;
  for (int n = 0; n < specks; ++n)
    grid.setCost(between(0, size - 1), between(0, size - 1), 254);
  for (int n = size / 500; n > 0; --n) {
    const int ux = between(0, size - 60);
    const int uy = between(0, size - 60);
    fill(ux, uy, ux + 60, uy + 60, 255);
  }
  return grid;
}

long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, length, field) == 0)
      return std::atol(line.c_str() + length + 1);
  return -1;
}

// Resets the kernel's peak resident size to the current one.
void resetPeakResident() {
  std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
  if (file) {
    std::fputs("5", file);
    std::fclose(file);
  }
}

void BM_InflateFloorPlan(benchmark::State& state) {
  const int size = int(state.range(0));
  const Costmap2D plan = makeFloorPlan(size);
  Costmap2D grid(plan);
  const size_t gridBytes = size_t(size) * size_t(size);
  const CostmapInflatorParams params{0.05f, 0.6f, 0.248f, 7.0f};
  long extraKilobytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(grid.costs(), plan.costs(), gridBytes);
    malloc_trim(0);
    resetPeakResident();
    const long before = statusKilobytes("VmRSS:");
    state.ResumeTiming();

    CostmapInflator inflator(params);
    inflator.inflatePixels(grid.costs(), size, size, {0, 0, size, size});
    benchmark::DoNotOptimize(grid.costs());
    benchmark::ClobberMemory();

    state.PauseTiming();
    extraKilobytes = std::max(extraKilobytes, statusKilobytes("VmHWM:") - before);
    state.ResumeTiming();
  }
  const double peakBytes = double(gridBytes) + double(extraKilobytes) * 1024.0;
  state.counters["cells_per_s"] =
      benchmark::Counter(double(gridBytes), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["peak_MB"] = peakBytes / (1024.0 * 1024.0);
  state.counters["peak_x_grid"] = peakBytes / double(gridBytes);
  size_t lethal = 0, touched = 0;
  for (size_t i = 0; i < gridBytes; ++i) {
    lethal += plan.costs()[i] == 254;
    touched += grid.costs()[i] != plan.costs()[i];
  }
  state.counters["lethal_share"] = double(lethal) / double(gridBytes);
  state.counters["inflated_share"] = double(touched) / double(gridBytes);
}

// The baseline: the plain propagation (one std::map of distance bins looked
// up for every queued neighbour, every offer queued), as classic layered
// costmaps inflate.
void BM_InflateFloorPlanPlainQueue(benchmark::State& state) {
  const int size = int(state.range(0));
  const Costmap2D plan = makeFloorPlan(size);
  Costmap2D grid(plan);
  const size_t gridBytes = size_t(size) * size_t(size);
  const CostmapInflatorParams params{0.05f, 0.6f, 0.248f, 7.0f};
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(grid.costs(), plan.costs(), gridBytes);
    state.ResumeTiming();
    quor::test::referenceInflate(grid.costs(), size, size, {0, 0, size, size}, params, {}, 254);
    benchmark::DoNotOptimize(grid.costs());
    benchmark::ClobberMemory();
  }
  state.counters["cells_per_s"] =
      benchmark::Counter(double(gridBytes), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_InflateFloorPlanPlainQueue)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_InflateFloorPlan)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

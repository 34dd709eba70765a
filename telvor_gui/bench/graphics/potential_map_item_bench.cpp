// Handing the potential field of a NavFn run to the plan page's item, over
// searched grids of 500, 2000 and 4000 cells a side: the item sharing the
// planner's values (what the plan page does after every planning run),
// against a handover that copies them first. Both build the picture; the
// difference is the copy a whole site's field would cost on every refresh.
//
// Runs on the offscreen platform. Deterministic input: the potential grows
// with the distance from the grid centre; a band of cells is unreached.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "graphics/grid_geometry.h"
#include "graphics/potential_map_item.h"

namespace {

std::shared_ptr<const std::vector<float>> potentialField(int side) {
  auto values = std::make_shared<std::vector<float>>(size_t(side) * size_t(side));
  const float centre = float(side) / 2.0f;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const bool unreached = x > side / 3 && x < side / 3 + 4 && y > side / 4;
      (*values)[size_t(y) * size_t(side) + size_t(x)] =
          unreached ? 1e10f : std::hypot(float(x) - centre, float(y) - centre) * 50.0f;
    }
  }
  return values;
}

void showField(benchmark::State& state, bool copyFirst) {
  const int side = int(state.range(0));
  const std::shared_ptr<const std::vector<float>> field = potentialField(side);
  const GridGeometry geometry{side, side, -10.0f, -10.0f, 0.05f};
  PotentialMapItem item;
  for (auto _ : state) {
    PotentialMapItem::Values values =
        copyFirst ? std::make_shared<const std::vector<float>>(*field) : field;
    item.setPotentials(std::move(values), geometry);
    benchmark::DoNotOptimize(item.pixmap());
  }
  state.counters["cells"] = double(side) * side;
}

void BM_SetPotentialsShared(benchmark::State& state) {
  showField(state, false);
}
BENCHMARK(BM_SetPotentialsShared)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_SetPotentialsCopied(benchmark::State& state) {
  showField(state, true);
}
BENCHMARK(BM_SetPotentialsCopied)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

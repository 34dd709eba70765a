// Route simplification on long, deterministic routes: a robot route sampled
// every 5 cm that wanders with smoothly changing heading, with 1 cm of
// jitter, simplified at 5 cm tolerance. The sweep over sizes shows the
// n log n growth; 100,000 points is a long warehouse route.

#include <benchmark/benchmark.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "polyline/polyline_simplifier.h"

namespace {

std::vector<kivo::Point2> makeRoute(int count) {
  std::vector<kivo::Point2> route;
  route.reserve(size_t(count));
  uint32_t seed = 20261214;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24) - 0.5f;
  };
  float x = 0, y = 0, heading = 0, turnRate = 0;
  for (int i = 0; i < count; ++i) {
    // Long straight runs with occasional turns, as a planner's route has.
    turnRate = turnRate * 0.98f + next() * 0.02f;
    heading += turnRate;
    x += 0.05f * std::cos(heading);
    y += 0.05f * std::sin(heading);
    route.push_back({x + next() * 0.02f, y + next() * 0.02f});
  }
  return route;
}

void simplifyRoute(benchmark::State& state, int maxPoints) {
  const int count = int(state.range(0));
  const std::vector<kivo::Point2> route = makeRoute(count);
  std::vector<kivo::Point2> work(route.size());
  kivo::PolylineSimplifier simplifier;
  int kept = 0;
  for (auto _ : state) {
    work = route;
    kept = simplifier.simplify(work.data(), count, 0.05f, maxPoints);
    benchmark::DoNotOptimize(work.data());
    benchmark::ClobberMemory();
  }
  state.counters["kept"] = kept;
  state.SetComplexityN(count);
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

void BM_SimplifyRoute(benchmark::State& state) {
  simplifyRoute(state, INT_MAX);
}
void BM_SimplifyRouteTo500Points(benchmark::State& state) {
  simplifyRoute(state, 500);
}

BENCHMARK(BM_SimplifyRoute)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_SimplifyRouteTo500Points)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 20)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();

// Path searches across a 4000 x 4000 map of 200-cell rooms joined by
// doorways (0.05 m cells, 200 m across): NavFn in both variants and Theta*,
// to a goal in the far corner room and to a goal in a sealed room; NavFn
// also to a goal in the next room, where its search covers a corner of the
// map. Each run
// reports how far its resident memory rose above the level before the run
// (peak_MB), so the search's own arrays are counted whatever allocates them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "costmap/costmap_2d.h"
#include "planners/navfn/navfn.h"
#include "planners/theta_star/theta_star.h"
#include "resident_memory.h"

namespace {

using bench::resetResidentPeak;
using bench::residentBytes;

constexpr int kCells = 4000;
constexpr int kRoom = 200;
constexpr int kDoor = 20;
constexpr float kResolution = 0.05f;

// Rooms of kRoom cells with one-cell walls and a doorway in the middle of
// every wall; the room in the far corner has no doorways when sealed.
const quor::Costmap2D& roomsMap(bool sealedCorner) {
  static quor::Costmap2D maps[2];
  quor::Costmap2D& grid = maps[sealedCorner ? 1 : 0];
  if (grid.sizeX() > 0)
    return grid;
  grid = quor::Costmap2D(kCells, kCells, kResolution, 0.0f, 0.0f, 0);
  const int pitch = kRoom;
  const int doorStart = (kRoom - kDoor) / 2;
  for (int y = 0; y < kCells; ++y) {
    for (int x = 0; x < kCells; ++x) {
      const bool edge = x == 0 || y == 0 || x == kCells - 1 || y == kCells - 1;
      const int ax = x % pitch;
      const int ay = y % pitch;
      const bool doorX = ax >= doorStart && ax < doorStart + kDoor;
      const bool doorY = ay >= doorStart && ay < doorStart + kDoor;
      bool wall = edge || (ax == 0 && !doorY) || (ay == 0 && !doorX);
      if (sealedCorner && x >= kCells - pitch && y >= kCells - pitch && (ax == 0 || ay == 0))
        wall = true;
      if (wall)
        grid.setCost(x, y, 254);
    }
  }
  return grid;
}

const kivo::Pose2 kStart{5.0f, 5.0f, 0.0f};
const kivo::Pose2 kGoal{195.0f, 195.0f, 0.0f};
const kivo::Pose2 kNearGoal{15.0f, 5.0f, 0.0f};

void reportPeak(benchmark::State& state, int64_t peak, size_t points, int32_t result) {
  state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
  state.counters["points"] = double(points);
  state.counters["result"] = double(result);
}

void BM_NavFn(benchmark::State& state) {
  const bool useAStar = state.range(0) != 0;
  // 0 the far corner, 1 the far corner sealed, 2 the next room.
  const int64_t goal = state.range(1);
  // Whether the field is handed over, as to a program's debug record.
  const bool field = state.range(2) != 0;
  const quor::Costmap2D& grid = roomsMap(goal == 1);
  quor::NavFn navfn;
  std::vector<kivo::Point2> points;
  // The display's copy of the field, handed over at a run's end and let go
  // at the next one's start, as the planner does with the program's debug
  // record.
  std::vector<float> debugCopy;
  int64_t peak = 0;
  int32_t result = 0;
  double fieldSum = 0.0;
  for (auto _ : state) {
    std::vector<float>().swap(debugCopy);
    resetResidentPeak();
    const int64_t base = residentBytes("VmRSS");
    navfn.setCostmap(&grid);
    navfn.setStartPose(kStart);
    navfn.setGoalPose(goal == 2 ? kNearGoal : kGoal);
    result = navfn.generatePath(useAStar, &points);
    if (field) {
      navfn.movePotentialsInto(&debugCopy);
      state.PauseTiming();
      fieldSum = 0.0;
      for (float value : debugCopy)
        fieldSum += value < quor::NavFn::kUnreached ? double(value) : 0.0;
      state.ResumeTiming();
    }
    else
      navfn.setCostmap(nullptr);
    benchmark::DoNotOptimize(debugCopy.data());
    benchmark::DoNotOptimize(points.data());
    peak = std::max(peak, residentBytes("VmHWM") - base);
  }
  reportPeak(state, peak, points.size(), result);
  // The reached potentials summed: the same field gives the same sum.
  if (field)
    state.counters["field_sum"] = fieldSum;
}
BENCHMARK(BM_NavFn)
    ->ArgNames({"astar", "goal", "field"})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Args({0, 1, 1})
    ->Args({1, 1, 1})
    ->Args({0, 2, 1})
    ->Args({1, 2, 1})
    ->Args({0, 0, 0})
    ->Args({0, 2, 0})
    ->Args({1, 2, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_ThetaStar(benchmark::State& state) {
  const bool sealed = state.range(0) != 0;
  const quor::Costmap2D& grid = roomsMap(sealed);
  quor::ThetaStar search;
  std::vector<kivo::Point2> points;
  int64_t peak = 0;
  int32_t result = 0;
  for (auto _ : state) {
    resetResidentPeak();
    const int64_t base = residentBytes("VmRSS");
    search.setCostmap(&grid);
    search.setStartPose(kStart);
    search.setGoalPose(kGoal);
    result = search.generatePath(&points);
    benchmark::DoNotOptimize(points.data());
    peak = std::max(peak, residentBytes("VmHWM") - base);
  }
  reportPeak(state, peak, points.size(), result);
  state.counters["nodes"] = double(search.nodeCount());
}
BENCHMARK(BM_ThetaStar)
    ->ArgNames({"sealed"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

}  // namespace

BENCHMARK_MAIN();

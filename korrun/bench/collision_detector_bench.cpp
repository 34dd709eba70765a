// Collision tests and outline distances of a 0.5 m x 0.7 m robot at 10,000
// poses spread over a 2000² warehouse map, with pre-placed and with precise
// footprints; the helpers (marker, pre-placed table, distance map) are made
// before timing starts. Beside them, the making of those helpers: on the
// warehouse map, and on a grid that is nearly all obstacle (a site's map
// image whose free grey reads as lethal).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "collision/collision_detector.h"
#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "warehouse_map.h"

namespace quor {
namespace {

const std::vector<kivo::Point2> kRobot = {
    {-0.25f, -0.3f}, {0.25f, -0.3f}, {0.25f, 0.4f}, {-0.25f, 0.4f}};

std::vector<kivo::Pose2> poses(int size) {
  std::mt19937 random(99);
  std::uniform_real_distribution<float> place(0.0f, float(size) * 0.05f);
  std::uniform_real_distribution<float> turn(-3.14f, 3.14f);
  std::vector<kivo::Pose2> out;
  for (int i = 0; i < 10000; ++i)
    out.push_back({place(random), place(random), turn(random)});
  return out;
}

void BM_CollisionTest(benchmark::State& state) {
  const int size = 2000;
  CollisionDetector detector(kRobot);
  detector.setUsePrePlacedPose(state.range(0) != 0);
  detector.setCostmap(bench::makeWarehouseMap(size));
  const std::vector<kivo::Pose2> all = poses(size);
  detector.test(all.front());
  int collisions = 0;
  for (auto _ : state) {
    collisions = 0;
    for (const kivo::Pose2& pose : all)
      collisions += detector.test(pose);
    benchmark::DoNotOptimize(collisions);
  }
  state.counters["collisions"] = collisions;
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(all.size()));
}
BENCHMARK(BM_CollisionTest)->Arg(1)->Arg(0)->ArgName("prePlaced")->Unit(benchmark::kMillisecond);

void BM_OutlineToObstacleDistance(benchmark::State& state) {
  const int size = 2000;
  CollisionDetector detector(kRobot);
  detector.setUsePrePlacedPose(state.range(0) != 0);
  detector.setCostmap(bench::makeWarehouseMap(size));
  const std::vector<kivo::Pose2> all = poses(size);
  detector.outlineToObstacleDistance(all.front(), 0.5f);
  for (auto _ : state) {
    float sum = 0.0f;
    for (const kivo::Pose2& pose : all)
      sum += detector.outlineToObstacleDistance(pose, 0.5f);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(all.size()));
}
BENCHMARK(BM_OutlineToObstacleDistance)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("prePlaced")
    ->Unit(benchmark::kMillisecond);

// The marker and the distance map a detector makes for a new costmap.
void BM_PrepareDetector(benchmark::State& state) {
  const int size = int(state.range(1));
  std::shared_ptr<Costmap2D> grid = bench::makeWarehouseMap(size);
  if (state.range(0) != 0) {
    // Nearly all obstacle, with a free aisle every 100 rows.
    grid = std::make_shared<Costmap2D>(size, size, 0.05f, 0.0f, 0.0f, kLethalCost);
    for (int y = 50; y < size; y += 100)
      for (int x = 0; x < size; ++x)
        grid->setCost(x, y, kFreeCost);
  }
  for (auto _ : state) {
    CollisionDetector detector(kRobot);
    detector.setCostmap(grid);
    detector.prepare();
    benchmark::DoNotOptimize(detector.distanceMap());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(size) * size);
}
BENCHMARK(BM_PrepareDetector)
    ->Args({0, 4096})
    ->Args({1, 4096})
    ->ArgNames({"nearlyLethal", "side"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quor

BENCHMARK_MAIN();

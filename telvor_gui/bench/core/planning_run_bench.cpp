// Cost of a planning run through the real planner library on a static map
// of 4000 x 4000 cells at 0.05 m (200 m a side: rooms 3.2 m wide with
// 0.05 m walls, a 1.5 m door in the middle of every wall, an unknown
// border), planned by the default router list (NavFn Dijkstra) from one
// corner room to the opposite one.
//  - FirstClick: the first run after the map was opened: the cache's static
//    costmap and inflation, the library's primary map, the planner.
//  - SecondClick: the next run with nothing changed.
//  - BarePlanner: the planner's own call on the same inflated grid.
//  - AtlasInflation and PrimaryMapBuild: the two map builds of the first
//    click, each measured alone.
// Writes the model's settings file into the working folder at the end.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <quor_msgs/map_msg.h>
#include <ros/time.h>
#include <boost/make_shared.hpp>

#include "core/data_center.h"
#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "planner_api/global_planner.h"
#include "planner_api/map_center.h"

namespace {

constexpr int kSide = 4000;
constexpr int kRoom = 64;
constexpr int kDoorHalf = 15;

quor_msgs::MapMsgConstPtr roomsWithDoors() {
  auto map = boost::make_shared<quor_msgs::MapMsg>();
  map->metadata.resolution = 0.05f;
  map->metadata.width = kSide;
  map->metadata.height = kSide;
  map->metadata.origin.orientation.w = 1.0;
  map->data.resize(size_t(kSide) * size_t(kSide));
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      uint8_t grey = 254;
      const bool doorX = std::abs(x % kRoom - kRoom / 2) <= kDoorHalf;
      const bool doorY = std::abs(y % kRoom - kRoom / 2) <= kDoorHalf;
      if (x < 8 || y < 8 || x >= kSide - 8 || y >= kSide - 8)
        grey = 128;
      else if ((x % kRoom == 0 && !doorY) || (y % kRoom == 0 && !doorX))
        grey = 0;
      map->data[size_t(y) * size_t(kSide) + size_t(x)] = grey;
    }
  }
  return map;
}

const quor_msgs::MapMsgConstPtr& sharedMap() {
  static const quor_msgs::MapMsgConstPtr map = roomsWithDoors();
  return map;
}

std::unique_ptr<DataCenter> plannedModel() {
  auto model = std::make_unique<DataCenter>(TELVOR_ROS_LIBRARY_PATH);
  model->setStartPose(Some<kivo::Pose2>(kivo::Pose2{1.6f, 1.6f, 0.0f}));
  model->setEndPose(Some<kivo::Pose2>(kivo::Pose2{198.4f, 198.4f, 0.0f}));
  return model;
}

void openMap(DataCenter& model) {
  model.setStaticMap(sharedMap(), nullptr, sharedMap());
  model.setStartPose(Some<kivo::Pose2>(kivo::Pose2{1.6f, 1.6f, 0.0f}));
  model.setEndPose(Some<kivo::Pose2>(kivo::Pose2{198.4f, 198.4f, 0.0f}));
}

void BM_FirstClick(benchmark::State& state) {
  std::unique_ptr<DataCenter> model = plannedModel();
  for (auto _ : state) {
    state.PauseTiming();
    openMap(*model);
    state.ResumeTiming();
    benchmark::DoNotOptimize(model->planRoute());
  }
  state.counters["routePoints"] = double(model->routeResults.at(0)->points.size());
}
BENCHMARK(BM_FirstClick)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SecondClick(benchmark::State& state) {
  std::unique_ptr<DataCenter> model = plannedModel();
  openMap(*model);
  model->planRoute();
  for (auto _ : state)
    benchmark::DoNotOptimize(model->planRoute());
}
BENCHMARK(BM_SecondClick)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BarePlanner(benchmark::State& state) {
  std::unique_ptr<DataCenter> model = plannedModel();
  openMap(*model);
  model->planRoute();
  quor::GlobalPlanner* planner = model->routerById("nav_fn_dijkstra")->planner.get();
  quor::PlanRequest request;
  request.start = model->startPose.value;
  request.goal = model->endPose.value;
  std::vector<quor::PathPoint> path;
  for (auto _ : state)
    benchmark::DoNotOptimize(planner->plan(request, &path));
}
BENCHMARK(BM_BarePlanner)->Unit(benchmark::kMillisecond)->Iterations(5);

// The cache's conversion and inflation of the static map, as the run's
// first check triggers it.
void BM_AtlasInflation(benchmark::State& state) {
  std::unique_ptr<DataCenter> model = plannedModel();
  for (auto _ : state) {
    state.PauseTiming();
    openMap(*model);
    state.ResumeTiming();
    benchmark::DoNotOptimize(model->routerAtlas->inflatedStaticCostmap().get());
  }
}
BENCHMARK(BM_AtlasInflation)->Unit(benchmark::kMillisecond)->Iterations(3);

// The library's primary map built from a new input record of the same maps.
void BM_PrimaryMapBuild(benchmark::State& state) {
  std::unique_ptr<DataCenter> model = plannedModel();
  openMap(*model);
  model->planRoute();
  quor::MapCenter* center = model->routerLoader.mapCenter;
  for (auto _ : state) {
    auto inputs = std::make_shared<quor::MapCenter::CustomData>();
    inputs->staticCostmap = model->routerAtlas->staticCostmap();
    inputs->inflateParams.inflationRadius = model->planningOptions.costmapPotentialRadius;
    inputs->inflateParams.costScalingFactor = model->planningOptions.costmapScalingFactor;
    inputs->inflateParams.inscribedRadius = model->robotDimension.dimensions().extentX * 0.5f;
    center->setCustomData(inputs);
    benchmark::DoNotOptimize(center->getPrimaryMap().get());
  }
  center->setCustomData(nullptr);
}
BENCHMARK(BM_PrimaryMapBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ros::Time::init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

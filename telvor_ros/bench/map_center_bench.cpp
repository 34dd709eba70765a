// The map center's builds on maps of realistic sizes: the inflation of a
// static map with the default values, the primary-map build (copy and
// inflation) and the tar-pit polygon grid.
#include <benchmark/benchmark.h>
#include <ros/time.h>

#include <memory>
#include <vector>

#include "costmap/costmap_2d.h"
#include "map_center/map_utils.h"
#include "map_center/quor_map_center.h"
#include "polyline/kivo_polyline.h"

namespace {

// Rooms of 200 cells with one-cell walls and a 20-cell door in each wall.
std::shared_ptr<quor::Costmap2D> roomsMap(int size) {
  auto map = std::make_shared<quor::Costmap2D>(size, size, 0.05f, 0.0f, 0.0f, 0);
  for (int a = 0; a < size; ++a) {
    for (int b = 0; b < size; b += 200) {
      // The position along the wall decides the gap: cells 90 to 109 of each 200 stay free, in the
      // vertical and the horizontal wall alike.
      if (a % 200 >= 90 && a % 200 < 110)
        continue;
      map->setCost(b, a, 254);
      map->setCost(a, b, 254);
    }
  }
  return map;
}

// ros::Time::now() throws until ROS time is initialised, and the inflation asks for it when
// logging. The static makes the set-up run once, however many benchmarks call this.
void initTime() {
  static const bool done = [] {
    ros::Time::init();
    return true;
  }();
  (void)done;
}

void BM_InflateCostmap(benchmark::State& state) {
  initTime();
  const auto source = roomsMap(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    // Inflation writes into the map, so each round needs a fresh copy; the pause keeps the copying
    // out of the measured time.
    quor::Costmap2D map(*source);
    state.ResumeTiming();
    quor::MapUtils::inflateCostmap(quor::InflateParams{}, &map);
    benchmark::DoNotOptimize(map.costs());
  }
  // Counts cells as items: side 500 gives 250000 per round.
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_InflateCostmap)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_PrimaryMapBuild(benchmark::State& state) {
  initTime();
  const auto source = roomsMap(int(state.range(0)));
  sp<quor::QuorMapCenter> center = quor::QuorMapCenter::sharedInstance();
  for (auto _ : state) {
    auto data = std::make_shared<quor::MapCenter::CustomData>();
    data->staticCostmap = source;
    // Setting the data and fetching the map are both timed, so the build counts whichever call
    // does it. The source map is shared between rounds, but the data object is new.
    center->setCustomData(data);
    benchmark::DoNotOptimize(center->primaryMap().get());
  }
}
BENCHMARK(BM_PrimaryMapBuild)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_InflatedPolygons(benchmark::State& state) {
  const int count = int(state.range(0));
  quor::InflatedPolygonsRequest request;
  request.resolution = 0.05f;
  request.clipBox = kivo::Box2{0.0f, 0.0f, 200.0f, 200.0f};
  request.cost = 128;
  request.inflationRadius = 0.25f;
  // Ten polygons a row, 19 m apart. Number 99 starts at (172, 172) and ends below 182 m, so the
  // 200 m clip box cuts nothing; the grid grows with the polygons' joint box.
  for (int i = 0; i < count; ++i) {
    const float x = float(i % 10) * 19.0f + 1.0f;
    const float y = float(i / 10) * 19.0f + 1.0f;
    const kivo::Point2 ring[] = {{x, y}, {x + 8.3f, y + 0.7f}, {x + 7.1f, y + 9.2f}, {x, y + 6.0f}};
    request.polygons.push_back(KivoPolyline::make(ring, 4, true));
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(quor::MapUtils::makeInflatedPolygonsCostmap(request).get());
}
BENCHMARK(BM_InflatedPolygons)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

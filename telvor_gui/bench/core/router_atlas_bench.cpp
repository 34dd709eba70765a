// Cost of the planning-map cache on a large static map: the first build of
// every product, then the per-frame cost when only the local obstacle
// costmap moves, against the inflation and copies the first build needs
// when measured alone. Static maps of 500, 2000 and 4000 cells a side at
// 0.05 m (rooms of free space with 0.05 m walls every 3.2 m and an unknown
// border); the local costmap is 200 x 200 cells at 0.05 m and moves one
// cell diagonally per frame over 100 prepared frames.
//
// BM_MapInfoParse reads map overlays of 4 to 32 MiB (features as a robot's
// map info holds them: virtual walls, points of interest, slow zones): the
// time to parse them and the heap the parsed overlays hold afterwards. Run
// one size at a time (--benchmark_filter=MapInfoParse/16) to read the
// process's peak resident memory for that size alone.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <vector>

#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <ros/serialization.h>
#include <boost/make_shared.hpp>

#include "core/map_message_conversions.h"
#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "map_info/map_info.h"
#include "support/map_grids.h"
#include "support/process_memory.h"
#include "support/sized_bodies.h"

namespace {

constexpr int kLocalSide = 200;
constexpr int kFrames = 100;

// Local costmaps along a diagonal through the map's middle, each with a
// scatter of obstacle cells.
std::vector<quor_msgs::CostmapMsgConstPtr> localFrames(int side) {
  std::vector<quor_msgs::CostmapMsgConstPtr> frames;
  for (int frame = 0; frame < kFrames; ++frame) {
    auto costmap = boost::make_shared<quor_msgs::CostmapMsg>();
    costmap->metadata.resolution = 0.05f;
    costmap->metadata.width = kLocalSide;
    costmap->metadata.height = kLocalSide;
    const double origin = 0.05 * (side / 2 - kLocalSide / 2 + frame);
    costmap->metadata.origin.position.x = origin;
    costmap->metadata.origin.position.y = origin;
    costmap->data.assign(size_t(kLocalSide) * kLocalSide, 0);
    for (size_t i = size_t(frame); i < costmap->data.size(); i += 97) {
      costmap->data[i] = 254;
    }
    frames.push_back(costmap);
  }
  return frames;
}

void readStaticChain(RouterAtlas& atlas) {
  benchmark::DoNotOptimize(atlas.staticCostmap().get());
  benchmark::DoNotOptimize(atlas.inflatedStaticCostmap().get());
}

void readFrameProducts(RouterAtlas& atlas) {
  benchmark::DoNotOptimize(atlas.lowResObstacleCostmap().get());
  benchmark::DoNotOptimize(atlas.combinedCostmap().get());
  benchmark::DoNotOptimize(atlas.alignedObstacleCostmap().get());
}

// Static map and one local costmap set on a new cache, every product read.
void BM_FirstBuild(benchmark::State& state) {
  const int side = int(state.range(0));
  const quor_msgs::MapMsgConstPtr map = telvor_test::roomsMapMsg(side);
  const quor_msgs::CostmapMsgConstPtr local = localFrames(side).front();
  for (auto _ : state) {
    sp<RouterAtlas> atlas = RouterAtlas::create();
    atlas->setLowResCostmap(local);
    atlas->setStaticMap(map);
    readStaticChain(*atlas);
    readFrameProducts(*atlas);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_FirstBuild)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// What the first build cannot avoid, measured alone: the conversion of the
// map, the copy that is inflated, the inflation and the copy the obstacles
// are merged into.
void BM_ConversionInflationAndCopiesAlone(benchmark::State& state) {
  const int side = int(state.range(0));
  const quor_msgs::MapMsgConstPtr map = telvor_test::roomsMapMsg(side);
  sp<RouterAtlas> params = RouterAtlas::create();
  for (auto _ : state) {
    const auto plain = costmapFromMapMsg(map);
    auto inflated = std::make_shared<quor::Costmap2D>(*plain);
    inflateCostmapInPlace(inflated.get(), params->params());
    auto combined = std::make_shared<quor::Costmap2D>(*inflated);
    benchmark::DoNotOptimize(combined->costs());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_ConversionInflationAndCopiesAlone)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

// One frame: a new local costmap, then the frame-dependent products read.
// The static chain must not be rebuilt; the counter shows its builds per
// frame (0 expected).
void BM_PerFrame(benchmark::State& state) {
  const int side = int(state.range(0));
  const std::vector<quor_msgs::CostmapMsgConstPtr> frames = localFrames(side);
  sp<RouterAtlas> atlas = RouterAtlas::create();
  atlas->setStaticMap(telvor_test::roomsMapMsg(side));
  readStaticChain(*atlas);
  const int staticBuilds = atlas->buildCount(RouterAtlas::Product::inflatedStaticCostmap);
  size_t frame = 0;
  for (auto _ : state) {
    atlas->setLowResCostmap(frames[frame]);
    frame = (frame + 1) % frames.size();
    readStaticChain(*atlas);
    readFrameProducts(*atlas);
  }
  state.counters["staticRebuildsPerFrame"] = benchmark::Counter(
      atlas->buildCount(RouterAtlas::Product::inflatedStaticCostmap) - staticBuilds,
      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PerFrame)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

quor_msgs::MapInfoConstPtr mapInfoOfBytes(uint64_t bytes) {
  telvor_test::sized::Bytes body = telvor_test::sized::mapInfo(bytes, 1.0);
  auto message = boost::make_shared<quor_msgs::MapInfo>();
  ros::serialization::IStream stream(body.data(), uint32_t(body.size()));
  ros::serialization::deserialize(stream, *message);
  return message;
}

double heapMegabytes() {
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks + info.hblkhd) / 1e6;
}

void BM_MapInfoParse(benchmark::State& state) {
  const quor_msgs::MapInfoConstPtr message = mapInfoOfBytes(uint64_t(state.range(0)) << 20);
  double held = 0.0;
  size_t features = 0;
  for (auto _ : state) {
    sp<RouterAtlas> atlas = RouterAtlas::create();
    atlas->setMapInfo(message);
    const double before = heapMegabytes();
    const sp<quor::MapInfo> parsed = atlas->mapInfo();
    held = heapMegabytes() - before;
    features =
        parsed ? parsed->polylines.size() + parsed->pois.size() + parsed->polygons.size() : 0;
  }
  state.counters["textMB"] = double(message->overlays.size()) / 1e6;
  state.counters["features"] = double(features);
  state.counters["heldMB"] = held;
  state.counters["peakResidentMB"] = double(telvor_test::residentHighWaterBytes()) / 1e6;
}
BENCHMARK(BM_MapInfoParse)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

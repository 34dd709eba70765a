// Cost of turning the 1 Hz obstacle-map images into occupancy grids and an
// occupancy grid into a map message, swept over square grids of 500, 2000
// and 4000 cells a side. The image is a deterministic pattern of free,
// occupied and unknown areas, encoded once before timing. Reports cells per
// second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <nav_msgs/OccupancyGrid.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/map_msg.h>

#include "image/png_codec.h"
#include "messages/map_grid_conversions.h"

namespace {

// Rooms of free space with walls every 64 cells and an unknown border.
std::vector<uint8_t> mapPattern(int side) {
  std::vector<uint8_t> pixels(size_t(side) * size_t(side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      uint8_t value = 254;
      if (x < 8 || y < 8 || x >= side - 8 || y >= side - 8) {
        value = 205;
      } else if (x % 64 == 0 || y % 64 == 0) {
        value = 0;
      }
      pixels[size_t(y) * size_t(side) + size_t(x)] = value;
    }
  }
  return pixels;
}

void BM_MapImageToOccupancyGrid(benchmark::State& state) {
  const int side = int(state.range(0));
  quor_msgs::MapImageMsgV2 image;
  image.metadata.width = uint32_t(side);
  image.metadata.height = uint32_t(side);
  image.metadata.resolution = 0.05f;
  const std::vector<uint8_t> pixels = mapPattern(side);
  if (!kivo::writeGrayPng(side, side, pixels.data(), &image.data, false)) {
    state.SkipWithError("PNG encoding failed");
    return;
  }
  for (auto _ : state) {
    nav_msgs::OccupancyGrid grid;
    telvor_gui::convertMapImageMsgV2ToOccupancyGrid(grid, image);
    benchmark::DoNotOptimize(grid.data.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_MapImageToOccupancyGrid)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond);

void BM_OccupancyGridToMapMsg(benchmark::State& state) {
  const int side = int(state.range(0));
  nav_msgs::OccupancyGrid grid;
  grid.info.width = uint32_t(side);
  grid.info.height = uint32_t(side);
  grid.data.resize(size_t(side) * size_t(side));
  for (size_t i = 0; i < grid.data.size(); ++i) {
    grid.data[i] = int8_t(int(i * 7 % 102) - 1);  // -1 to 100
  }
  for (auto _ : state) {
    quor_msgs::MapMsg map;
    telvor_gui::convertOccupancyGridToMapMsg(map, grid);
    benchmark::DoNotOptimize(map.data.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}
BENCHMARK(BM_OccupancyGridToMapMsg)->Arg(500)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Loading a 4000 x 4000 static map (a 0.05 m grid of rooms, 200 m a side)
// whose JSON holds 500 overlay features: passable and no-passing zones and
// virtual walls. The files are written once by a child process, so the
// parent's resident peak before the first load is the baseline; the
// counters give the load's peak above it, in bytes and in bytes per cell.
// Target: under 400 ms per load, at most 4 bytes per cell.

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <quor_msgs/map_msg.h>
#include <ros/time.h>

#include "image/kivo_image_u8.h"
#include "support/process_memory.h"
#include "tools/static_map_loader.h"

namespace {

constexpr int kSide = 4000;
constexpr float kResolution = 0.05f;
constexpr int kFeatures = 500;

std::string folder() {
  static const std::string path = [] {
    char name[] = "/tmp/static-map-bench.XXXXXX";
    return std::string(mkdtemp(name) ? name : "/tmp");
  }();
  return path;
}

// Rooms of free space with walls every 80 cells and an unknown border.
bool writeImage(const std::string& path) {
  sp<KivoImageU8> image = KivoImageU8::makeWithSize(kSide, kSide);
  if (!image)
    return false;
  for (int y = 0; y < kSide; ++y) {
    uint8_t* row = image->row(y);
    for (int x = 0; x < kSide; ++x) {
      uint8_t value = 254;
      if (x < 10 || y < 10 || x >= kSide - 10 || y >= kSide - 10)
        value = 205;
      else if ((x % 80 == 0 || y % 80 == 0) && (x + y) % 400 > 40)
        value = 0;
      row[x] = value;
    }
  }
  return image->savePng(StringSlice(path));
}

std::string ring(double x, double y, double w, double h) {
  char text[256];
  std::snprintf(text, sizeof(text), "[[%.2f, %.2f], [%.2f, %.2f], [%.2f, %.2f], [%.2f, %.2f]]", x,
                y, x + w, y, x + w, y + h, x, y + h);
  return text;
}

// 500 features spread over the map: every third a passable zone, every
// third a no-passing zone, the rest virtual walls of four points.
bool writeJson(const std::string& path) {
  std::string features;
  uint32_t seed = 12345;
  const auto next = [&seed](double range) {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1u << 24) * range;
  };
  const double size = kSide * kResolution;
  for (int i = 0; i < kFeatures; ++i) {
    const double x = next(size - 12.0);
    const double y = next(size - 12.0);
    const double w = 1.0 + next(10.0);
    const double h = 1.0 + next(10.0);
    if (!features.empty())
      features += ",\n";
    if (i % 3 != 2) {
      features += std::string(R"({"id": "z)") + std::to_string(i) +
                  R"(", "properties": {"regionType": ")" + (i % 3 == 0 ? "12" : "1") +
                  R"("}, "geometry": {"type": "Polygon", "coordinates": [)" + ring(x, y, w, h) +
                  "]}}";
    } else {
      char coordinates[256];
      std::snprintf(coordinates, sizeof(coordinates),
                    "[[%.2f, %.2f], [%.2f, %.2f], [%.2f, %.2f], [%.2f, %.2f]]", x, y, x + w, y,
                    x + w, y + h, x + 2 * w, y + h);
      features += std::string(R"({"id": "w)") + std::to_string(i) +
                  R"(", "properties": {"lineType": "2"}, "geometry": {"type": "LineString", )" +
                  R"("coordinates": )" + coordinates + "}}";
    }
  }
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file)
    return false;
  std::fprintf(file,
               "{\"image\": \"map.png\", \"resolution\": 0.05, \"origin\": [0, 0, 0],\n"
               " \"occupied_thresh\": 65, \"free_thresh\": 196, \"name\": \"bench\",\n"
               " \"overlays\": {\"type\": \"FeatureCollection\", \"features\": [\n%s]}}\n",
               features.c_str());
  return std::fclose(file) == 0;
}

// Written by a child, so the parent's peak stays the baseline.
bool writeFiles() {
  // The folder is made here, before the child inherits its name.
  const std::string path = folder();
  const pid_t child = fork();
  if (child == 0)
    _exit(writeImage(path + "/map.png") && writeJson(path + "/map.json") ? 0 : 1);
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

void BM_LoadStaticMapWithOverlays(benchmark::State& state) {
  static bool written = writeFiles();
  if (!written) {
    state.SkipWithError("map files could not be written");
    return;
  }
  const std::string path = folder() + "/map.json";
  // The first load's peak above what the process held before it.
  const uint64_t baseline = telvor_test::peakResidentBytes();
  {
    quor::StaticMapLoader loader;
    if (!loader.loadFromJson(path)) {
      state.SkipWithError("the map did not load");
      return;
    }
  }
  const uint64_t peak = telvor_test::peakResidentBytes() - baseline;
  for (auto _ : state) {
    quor::StaticMapLoader loader;
    benchmark::DoNotOptimize(loader.loadFromJson(path));
    benchmark::DoNotOptimize(loader.mapMsg->data.data());
  }
  state.counters["peak_bytes_above_baseline"] = double(peak);
  state.counters["peak_bytes_per_cell"] = double(peak) / (double(kSide) * kSide);
}
BENCHMARK(BM_LoadStaticMapWithOverlays)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  ros::Time::init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const std::string path = folder();
  std::remove((path + "/map.png").c_str());
  std::remove((path + "/map.json").c_str());
  rmdir(path.c_str());
  return 0;
}

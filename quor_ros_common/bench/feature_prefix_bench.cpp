// The walk of a map-info document as long as a message can be: a mix of
// waypoints, virtual walls and four-corner slow zones (about 150 bytes a
// feature) of 80,000, 370,000 and 3.3 million features (12 MB, 55 MB and
// 490 MB), cut to the first 16,384 features. Besides the time, the counter
// bytes_per_second says how fast the text is read, and features the count.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "map_info/feature_prefix.h"

namespace {

// A two-decimal coordinate pair inside a 18 m square, by feature.
std::string coordinates(size_t i, double dx, double dy) {
  char text[48];
  std::snprintf(text, sizeof text, "[%.2f,%.2f]", -9.0 + 0.01 * double(i % 1800) + dx,
                -9.0 + 0.01 * double((i / 1800) % 1800) + dy);
  return text;
}

// A waypoint, a virtual wall or a four-corner slow zone, in turn.
std::string featureText(size_t i) {
  const std::string id = std::to_string(i);
  std::string geometry;
  std::string properties;
  if (i % 3 == 0) {
    properties = R"({"type":"25","yaw":"90"})";
    geometry = R"("Point","coordinates":)" + coordinates(i, 0, 0);
  } else if (i % 3 == 1) {
    properties = R"({"lineType":"2"})";
    geometry = R"("LineString","coordinates":[)" + coordinates(i, 0, 0) + "," +
               coordinates(i, 0.5, 0.2) + "]";
  } else {
    properties = R"({"regionType":"2"})";
    geometry = R"("Polygon","coordinates":[[)" + coordinates(i, 0, 0) + "," +
               coordinates(i, 0.3, 0) + "," + coordinates(i, 0.3, 0.3) + "," +
               coordinates(i, 0, 0.3) + "," + coordinates(i, 0, 0) + "]]";
  }
  return R"({"id":"f)" + id + R"(","type":"Feature","properties":)" + properties +
         R"(,"geometry":{"type":)" + geometry + "}}";
}

std::string mapInfoDocument(size_t features) {
  std::string document = R"({"name":"floor-1","uid":"map-1","overlays":)"
                         R"({"type":"FeatureCollection","features":[)";
  document.reserve(document.size() + 150 * features + 16);
  for (size_t i = 0; i < features; ++i) {
    document += (i > 0 ? "," : "") + featureText(i);
  }
  document += "]}}";
  return document;
}

void BM_MapFeaturePrefix(benchmark::State& state) {
  const std::string document = mapInfoDocument(size_t(state.range(0)));
  quor::MapFeaturePrefix prefix;
  for (auto _ : state) {
    prefix = quor::mapFeaturePrefix(document.data(), document.size(), 16384);
    benchmark::DoNotOptimize(prefix);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document.size()));
  state.counters["features"] = double(prefix.features);
}
BENCHMARK(BM_MapFeaturePrefix)
    ->Arg(80000)
    ->Arg(370000)
    ->Arg(3300000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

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

std::string featureText(size_t i) {
  const double x = -9.0 + 0.01 * double(i % 1800);
  const double y = -9.0 + 0.01 * double((i / 1800) % 1800);
  char text[320];
  if (i % 3 == 0) {
    std::snprintf(text, sizeof text,
                  R"({"id":"p%zu","type":"Feature","properties":{"type":"25","yaw":"90"},)"
                  R"("geometry":{"type":"Point","coordinates":[%.2f,%.2f]}})",
                  i, x, y);
  } else if (i % 3 == 1) {
    std::snprintf(text, sizeof text,
                  R"({"id":"w%zu","type":"Feature","properties":{"lineType":"2"},)"
                  R"("geometry":{"type":"LineString","coordinates":[[%.2f,%.2f],[%.2f,%.2f]]}})",
                  i, x, y, x + 0.5, y + 0.2);
  } else {
    std::snprintf(text, sizeof text,
                  R"({"id":"z%zu","type":"Feature","properties":{"regionType":"2"},)"
                  R"("geometry":{"type":"Polygon","coordinates":[[[%.2f,%.2f],[%.2f,%.2f],)"
                  R"([%.2f,%.2f],[%.2f,%.2f],[%.2f,%.2f]]]}})",
                  i, x, y, x + 0.3, y, x + 0.3, y + 0.3, x, y + 0.3, x, y);
  }
  return text;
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

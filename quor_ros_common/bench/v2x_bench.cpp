// Decoding cost of the V2X payloads the bag loader meets most often, and of
// a map-info document of realistic size.

#include <benchmark/benchmark.h>
#include <ros/console.h>

#include <string>
#include <vector>

#include "data/kivo_data.h"
#include "map_info/map_info.h"
#include "v2x/footprint_answer.h"
#include "v2x/robot_trend.h"

namespace {

// The argument sets the path length while the seven trend points stay fixed, so runs differ only
// in path size. Encoding happens once, before the timed loop; each iteration decodes that same
// payload into a new object.
void BM_RobotTrendDecode(benchmark::State& state) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->setUid("robot-17");
  trend->setMapUid("map-of-the-third-floor");
  trend->radius = 0.4f;
  for (int i = 0; i < 7; ++i)
    trend->trend.push_back({1.0f + 0.1f * float(i), 2.0f});
  for (int i = 0; i < state.range(0); ++i)
    trend->path.push_back({0.05f * float(i), 3.0f});
  trend->setFootprintDigest("72388000");
  sp<KivoData> data = trend->encode();
  for (auto _ : state) {
    sp<quor::RobotTrend> decoded = quor::RobotTrend::makeWithData(data.get());
    benchmark::DoNotOptimize(decoded.get());
  }
  // Counted in encoded bytes, so runs with different path lengths can be compared.
  state.SetBytesProcessed(int64_t(state.iterations()) * data->length());
}
// Zero gives an empty path, a baseline for the cost of the other fields.
BENCHMARK(BM_RobotTrendDecode)->Arg(0)->Arg(100)->Arg(2000);

void BM_FootprintAnswerDecode(benchmark::State& state) {
  FootprintAnswer answer;
  answer.setDigest("72388000");
  std::vector<kivo::Point2> outline;
  // Integer division lays the 64 points on an 8 by 8 grid: i = 10 gives x = 0.4 * 2 / 8 = 0.1 and
  // y = 0.6 * 1 / 8 = 0.075.
  for (int i = 0; i < 64; ++i)
    outline.push_back({0.4f * float(i % 8) / 8.0f, 0.6f * float(i / 8) / 8.0f});
  answer.setFootprint(outline);
  std::vector<uint8_t> bytes = *answer.encode();
  // A fresh answer each time keeps earlier contents out of the next decode, so its construction is
  // timed too.
  for (auto _ : state) {
    FootprintAnswer decoded;
    benchmark::DoNotOptimize(decoded.decode(bytes.data(), int32_t(bytes.size())));
  }
}
BENCHMARK(BM_FootprintAnswerDecode);

// Places features 100 to a row, cycling through point, closed three-corner polygon and line: i =
// 205 lies at x 5, y 2 and, as 205 % 3 is 1, becomes polygon "z205".
std::string mapDocument(int featureCount) {
  std::string features;
  for (int i = 0; i < featureCount; ++i) {
    std::string x = std::to_string(i % 100), y = std::to_string(i / 100);
    if (!features.empty())
      features += ",";
    if (i % 3 == 0)
      features += R"({"id":"p)" + std::to_string(i) +
                  R"(","properties":{"type":"25","yaw":"90"},)" +
                  R"("geometry":{"type":"Point","coordinates":[)" + x + "," + y + "]}}";
    else if (i % 3 == 1)
      features += R"({"id":"z)" + std::to_string(i) + R"(","properties":{"regionType":"1"},)" +
                  R"("geometry":{"type":"Polygon","coordinates":[[[)" + x + "," + y + "],[" + x +
                  ".5," + y + "],[" + x + ".5," + y + ".5],[" + x + "," + y + "]]]}}";
    else
      features += R"({"id":"l)" + std::to_string(i) + R"(","properties":{"lineType":"2"},)" +
                  R"("geometry":{"type":"LineString","coordinates":[[)" + x + "," + y + "],[" + x +
                  ".9," + y + "]]}}";
  }
  return R"({"name":"bench","uid":"map-1","overlays":{"features":[)" + features + "]}}";
}

void BM_MapInfoParse(benchmark::State& state) {
  const std::string document = mapDocument(int(state.range(0)));
  const StringSlice text(document);
  for (auto _ : state) {
    sp<quor::MapInfo> info = quor::MapInfo::makeWithStringSlice(text);
    benchmark::DoNotOptimize(info.get());
  }
  // Features count as items, so the rate shows whether the cost per feature stays level as the
  // document grows.
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MapInfoParse)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();

// Cost of the lines of the "Lidar" page's CSV export, the writer alone, on
// one long compact scan held in memory (the pattern of the test scans:
// ranges of 0.5 to 20.5 m, angles over the full circle, intensities
// repeating every 256 beams).
//
// BM_LidarCsvLines: the lines of 4 M beams, formatted a span of 65,536
// beams at a time as the export does, and dropped; reports nanoseconds per
// line.
//
// BM_StreamFloatText: the text of one float, on a million distances of 0
// to 30 m; first checks the texts of four million floats (any bit
// pattern, and distances) against a text stream's, and fails on the
// first that differs.
//
// BM_LidarCsvLinesToFile: the same lines written through the export's
// output file to a temporary file (removed afterwards) and committed:
// the formatting, the writes and the disk.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QDir>
#include <QString>
#include <QTextStream>
#include <boost/make_shared.hpp>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <quor_msgs/quor_laser_scan.h>

#include "tools/lidar_csv_lines.h"
#include "tools/lidar_message_points.h"
#include "tools/stream_float_text.h"
#include "tools/text_output_file.h"

namespace {

constexpr size_t kBeams = size_t(4) << 20;
constexpr size_t kSpanBeams = size_t(1) << 16;

LidarMessagePoints longScan() {
  auto scan = boost::make_shared<quor_msgs::QuorLaserScan>();
  scan->header.seq = 11;
  scan->ranges.resize(kBeams);
  scan->angles.resize(kBeams);
  scan->time_offsets.resize(kBeams);
  scan->intensities.resize(kBeams);
  for (size_t i = 0; i < kBeams; ++i) {
    scan->ranges[i] = uint16_t(500 + (i * 37 + 11) % 20000);
    scan->angles[i] = int16_t(-32768 + int64_t(i) * 65536 / int64_t(kBeams));
    scan->time_offsets[i] = uint16_t(i % 1000);
    scan->intensities[i] = uint8_t(i * 7);
  }
  return LidarMessagePoints(boost::shared_ptr<const quor_msgs::QuorLaserScan>(scan));
}

const LidarMessagePoints& sharedScan() {
  static const LidarMessagePoints points = longScan();
  return points;
}

void BM_LidarCsvLines(benchmark::State& state) {
  const LidarMessagePoints& points = sharedScan();
  const std::vector<bool> marks(points.count(), false);
  LidarCsvCounts counts;
  size_t bytes = 0;
  const LidarCsvSink count = [&bytes](const char* lines, size_t length) {
    benchmark::DoNotOptimize(lines);
    bytes += length;
  };
  for (auto _ : state) {
    for (size_t first = 0; first < points.count(); first += kSpanBeams) {
      writeLidarCsvLines(points, 11, marks, first, std::min(points.count(), first + kSpanBeams),
                         count, &counts);
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(int64_t(state.iterations() * points.count()));
  state.counters["ns_per_line"] =
      benchmark::Counter(double(state.iterations() * points.count()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LidarCsvLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first of `count` random floats whose text differs from the text
// stream's, or "" when none does.
std::string firstDifferingText(size_t count) {
  std::mt19937 random(41);
  QString streamed;
  QTextStream stream(&streamed);
  for (size_t i = 0; i < count; ++i) {
    float value = 0;
    if (i % 2 == 0) {
      const uint32_t bits = random();
      std::memcpy(&value, &bits, sizeof value);
    } else {
      value = std::uniform_real_distribution<float>(0.0f, 30.0f)(random);
    }
    char made[kMostStreamFloatChars];
    const std::string text(made, writeStreamFloat(made, value));
    streamed.clear();
    stream << value;
    stream.flush();
    if (streamed.toStdString() != text) {
      return text + " against " + streamed.toStdString();
    }
  }
  return {};
}

void BM_StreamFloatText(benchmark::State& state) {
  static const std::string differing = firstDifferingText(size_t(4) << 20);
  if (!differing.empty()) {
    state.SkipWithError(("a text differs from the text stream's: " + differing).c_str());
    return;
  }
  std::mt19937 random(43);
  std::vector<float> values(size_t(1) << 20);
  for (float& value : values) {
    value = std::uniform_real_distribution<float>(0.0f, 30.0f)(random);
  }
  char text[kMostStreamFloatChars];
  for (auto _ : state) {
    for (const float value : values) {
      benchmark::DoNotOptimize(writeStreamFloat(text, value));
    }
  }
  state.counters["ns_per_number"] =
      benchmark::Counter(double(state.iterations() * values.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StreamFloatText)->Unit(benchmark::kMillisecond);

void BM_LidarCsvLinesToFile(benchmark::State& state) {
  const LidarMessagePoints& points = sharedScan();
  const std::vector<bool> marks(points.count(), false);
  const QString path =
      QDir::temp().filePath(QStringLiteral("lidar_csv_lines_bench_%1.csv").arg(qint64(::getpid())));
  LidarCsvCounts counts;
  for (auto _ : state) {
    quor::TextOutputFile output(path);
    if (!output.open()) {
      state.SkipWithError("cannot open the output file");
      break;
    }
    const LidarCsvSink toFile = [&output](const char* lines, size_t length) {
      output.append(lines, length);
    };
    for (size_t first = 0; first < points.count(); first += kSpanBeams) {
      writeLidarCsvLines(points, 11, marks, first, std::min(points.count(), first + kSpanBeams),
                         toFile, &counts);
    }
    if (!output.commit([] { return true; })) {
      state.SkipWithError("the output file did not commit");
      break;
    }
  }
  QDir().remove(path);
  state.counters["ns_per_line"] =
      benchmark::Counter(double(state.iterations() * points.count()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LidarCsvLinesToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

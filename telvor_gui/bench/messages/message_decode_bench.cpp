// Decode throughput of the laser scan, the largest record of the robot's
// message layouts here, through a real bag: a view over the bag and rosbag's
// typed instantiation per record, as the bag loader reads it.
// Reports records per second and bytes (record bodies) per second.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <quor_msgs/alerts.h>
#include <quor_msgs/quor_laser_scan.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>

#include "messages/alerts_reader.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"

namespace {

constexpr int kRecords = 1000;

// A temporary folder for the benchmark's bags, removed when the program ends.
// The name is never destroyed, so the exit handler can still read it.
const std::string& benchFolder() {
  static const std::string* folder = [] {
    char pattern[] = "/tmp/telvor-bench.XXXXXX";
    if (!mkdtemp(pattern)) {
      std::abort();
    }
    auto* made = new std::string(pattern);
    std::atexit([] { std::filesystem::remove_all(benchFolder()); });
    return made;
  }();
  return *folder;
}

template <class Body>
std::string writeBag(const std::string& name, const telvor_test::LayoutId& layout, Body body,
                     uint64_t* totalBytes) {
  std::string path = benchFolder() + "/" + name + ".bag";
  telvor_test::TestBagWriter writer(path, telvor_test::BagCompression::None);
  *totalBytes = 0;
  for (int i = 0; i < kRecords; ++i) {
    std::vector<uint8_t> bytes = body(uint32_t(i));
    *totalBytes += bytes.size();
    writer.write("/topic", layout, bytes);
  }
  return path;
}

void BM_DecodeLaserScan(benchmark::State& state) {
  const int beams = int(state.range(0));
  uint64_t totalBytes = 0;
  std::string path = writeBag(
      "scan" + std::to_string(beams), telvor_test::layoutIdOf<quor_msgs::QuorLaserScan>(),
      [beams](uint32_t seq) {
        return telvor_test::quorLaserScanBody(beams, seq, 1700000000 + seq, 0);
      },
      &totalBytes);
  rosbag::Bag bag(path, rosbag::bagmode::Read);
  for (auto _ : state) {
    rosbag::View view(bag);
    for (const rosbag::MessageInstance& record : view) {
      auto scan = record.instantiate<quor_msgs::QuorLaserScan>();
      benchmark::DoNotOptimize(scan);
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(int64_t(state.iterations() * totalBytes));
}
BENCHMARK(BM_DecodeLaserScan)->Arg(360)->Arg(1440)->Arg(5760)->Unit(benchmark::kMillisecond);

// An older alerts layout through the family reader: MD5 tests, decode and
// conversion into the stored form.
void BM_ReadAlertsV3(benchmark::State& state) {
  const int alerts = int(state.range(0));
  uint64_t totalBytes = 0;
  std::string path = writeBag(
      "alerts" + std::to_string(alerts), telvor_test::layoutIdOf<telvor_gui::AlertsV3>(),
      [alerts](uint32_t seq) {
        telvor_test::WireWriter w;
        w.time(seq, 0).string("alerts").count(uint32_t(alerts));
        for (int i = 0; i < alerts; ++i)
          w.i32(i).i32(i % 5).string("alert text number");
        return w.data();
      },
      &totalBytes);
  rosbag::Bag bag(path, rosbag::bagmode::Read);
  quor_msgs::AlertsConstPtr message;
  telvor_gui::MessageFormat format = 0;
  for (auto _ : state) {
    rosbag::View view(bag);
    for (const rosbag::MessageInstance& record : view) {
      benchmark::DoNotOptimize(telvor_gui::AlertsReader::read(record, message, format));
    }
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(int64_t(state.iterations() * totalBytes));
}
BENCHMARK(BM_ReadAlertsV3)->Arg(4)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

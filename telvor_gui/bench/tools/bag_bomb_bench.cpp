// What a small BZ2 bag whose one chunk decompresses to a great deal costs
// to open: a well-formed bag of one scan whose message record is padded with
// zeros to fill its chunk, a few kilobytes on disk. A chunk above the bound
// must be refused at once; one below it loads, and must not leave its
// decompression buffers behind.
//
//   bag_bomb_bench [--folder DIR] [MIB...]   writes DIR/bomb-MIB.bag for each
//                                            size (default 1024 and 300) and
//                                            loads each in a fresh process
//   bag_bomb_bench measure BAG               one load; prints a "result" line
//
// Each load prints its seconds, whether the bag loaded (or the text it was
// refused with), the process's peak resident memory and what stays resident
// while the loaded bag is held.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <quor_msgs/quor_laser_scan.h>
#include <ros/time.h>

#include "support/bag_file_records.h"
#include "support/bench_process.h"
#include "support/process_memory.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"

namespace {

using telvor_test::BagBytes;

// A bag of one scan whose chunk content is `mib` MiB: the message record,
// last in its chunk, padded with zeros.
void writeBomb(const std::string& path, uint64_t mib) {
  {
    telvor_test::TestBagWriter writer(path, telvor_test::BagCompression::Bz2);
    writer.write("/horizontal_laser_2d/scan", telvor_test::layoutIdOf<quor_msgs::QuorLaserScan>(),
                 telvor_test::quorLaserScanBody(8, 1, 1, 0));
  }
  const BagBytes bag = telvor_test::readBagBytes(path);
  const telvor_test::BagRecord chunk = telvor_test::recordOfKind(bag, telvor_test::kBagOpChunk);
  BagBytes content = telvor_test::chunkContent(bag, chunk);
  const telvor_test::BagRecord message =
      telvor_test::recordsOfKind(telvor_test::bagRecords(content, 0),
                                 telvor_test::kBagOpMessageData)
          .back();
  const uint64_t padding = (mib << 20) - content.size();
  telvor_test::putU32(content, message.dataLengthPosition(),
                      uint32_t(message.dataLength + padding));
  content.resize(content.size() + padding, 0);
  telvor_test::writeBagBytes(path, telvor_test::withChunkContent(bag, chunk, content));
}

int measure(const std::string& path) {
  const telvor_test::BenchClock::time_point start = telvor_test::BenchClock::now();
  std::string error;
  sp<quor::BagMaps> bag = quor::BagMaps::create(path, &error);
  const double seconds = telvor_test::secondsSince(start);
  std::printf("result seconds=%.3f peak=%.1f resident=%.1f loaded=%d text=%s\n", seconds,
              telvor_test::megabytes(telvor_test::residentHighWaterBytes()),
              telvor_test::megabytes(telvor_test::residentBytes()), bag ? 1 : 0,
              error.substr(0, 160).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ros::Time::init();
  if (argc == 3 && std::strcmp(argv[1], "measure") == 0) {
    return measure(argv[2]);
  }
  std::string folder = "/tmp/telvor-bomb";
  std::vector<uint64_t> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--folder") == 0 && i + 1 < argc) {
      folder = argv[++i];
    } else {
      sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    }
  }
  if (sizes.empty()) {
    sizes = {1024, 300};
  }
  std::filesystem::create_directories(folder);
  for (uint64_t mib : sizes) {
    const std::string path = folder + "/bomb-" + std::to_string(mib) + ".bag";
    if (!std::filesystem::exists(path)) {
      writeBomb(path, mib);
    }
    std::printf("%s: %llu bytes on disk, one chunk of %llu MiB\n", path.c_str(),
                (unsigned long long)std::filesystem::file_size(path), (unsigned long long)mib);
    std::string output;
    const int code = telvor_test::captureProgram({"/proc/self/exe", "measure", path}, &output);
    std::printf("  %s", code == 0 ? output.c_str() : ("failed: " + output).c_str());
    std::fflush(stdout);
  }
  return 0;
}

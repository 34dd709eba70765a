// What stays resident after the loaded bag read a message of a very large
// chunk and then one of another chunk, as a frame step does: a bag whose
// first chunk holds a cloud of 1,000 points and about 500 MiB of other data
// (random bytes, so that an LZ4 chunk stores as much), and whose second
// chunk holds another cloud. Once the second cloud is read, the process
// should hold no more than a few megabytes above what it held after the
// load (the goal: within 50 MB).
//
//   bag_chunk_reader_bench [--folder DIR] [--rounds N] [--against PROGRAM]
//       writes an uncompressed and an LZ4 bag in DIR (default
//       /tmp/telvor-chunk-reader), measures each in fresh processes, N
//       rounds (default 2), alternating with PROGRAM (this benchmark of
//       another build) when given, then deletes the bags
//   bag_chunk_reader_bench measure BAG
//       one measurement; prints a "result" line
//
// Each measurement prints the resident memory after the load, after the
// large chunk's cloud was read and after the other cloud was read (MiB),
// the growth from the first to the last, and the seconds of each read.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <ros/time.h>
#include <sensor_msgs/PointCloud2.h>

#include "support/bench_process.h"
#include "support/lidar_clouds.h"
#include "support/process_memory.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/lidar_frame_list.h"

namespace {

constexpr char kCloudTopic[] = "/horizontal_laser_2d/points2";
constexpr uint64_t kPaddingBytes = uint64_t(500) << 20;

std::vector<uint8_t> cloudBody(uint32_t seq) {
  std::vector<telvor_test::CloudPoint> points(1000);
  for (uint32_t i = 0; i < points.size(); ++i) {
    points[i] = {float(i) * 0.01f, float(seq), 0.5f, float(i) * 1e-7f, 0.5f};
  }
  return telvor_test::serializedBody(
      telvor_test::fiveFloatCloud(seq, ros::Time(100 + seq, 0), "laser", points));
}

// Bytes LZ4 cannot shrink, the same every run.
std::vector<uint8_t> padding() {
  std::vector<uint8_t> bytes(kPaddingBytes);
  uint64_t state = 0x9e3779b97f4a7c15u;
  for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    std::memcpy(bytes.data() + i, &state, 8);
  }
  return bytes;
}

// The first cloud and the padding fill the first chunk, which closes once
// it passes the threshold; the second cloud starts the next one.
void writeBag(const std::string& path, telvor_test::BagCompression compression) {
  telvor_test::TestBagWriter writer(path, compression);
  const telvor_test::LayoutId cloud = telvor_test::layoutIdOf<sensor_msgs::PointCloud2>();
  writer.write(kCloudTopic, cloud, cloudBody(0));
  writer.write("/padding",
               {"telvor_bench/Padding", "0123456789abcdef0123456789abcdef", "uint8[] data"},
               padding());
  writer.write(kCloudTopic, cloud, cloudBody(1));
}

double residentMiB() {
  return telvor_test::megabytes(telvor_test::residentBytes());
}

int measure(const std::string& path) {
  std::string error;
  sp<quor::BagMaps> bag = quor::BagMaps::create(path, &error);
  if (!bag || bag->lidarFrames.frames().size() != 2) {
    std::printf("failed: %s\n", error.c_str());
    return 1;
  }
  const std::vector<LidarFrame>& frames = bag->lidarFrames.frames();
  const double loaded = residentMiB();

  telvor_test::BenchClock::time_point start = telvor_test::BenchClock::now();
  sensor_msgs::PointCloud2ConstPtr shown = frames[0].cloud.load();
  const double largeSeconds = telvor_test::secondsSince(start);
  const double afterLarge = residentMiB();
  const bool largeRead = shown && shown->width == 1000;

  // The next frame is shown: the first cloud is let go.
  start = telvor_test::BenchClock::now();
  shown = frames[1].cloud.load();
  const double otherSeconds = telvor_test::secondsSince(start);
  const double afterOther = residentMiB();
  const bool otherRead = shown && shown->width == 1000;

  std::printf(
      "result loaded=%.1f afterLarge=%.1f afterOther=%.1f grown=%.1f largeRead=%.3fs "
      "otherRead=%.4fs read=%s\n",
      loaded, afterLarge, afterOther, afterOther - loaded, largeSeconds, otherSeconds,
      largeRead && otherRead ? "yes" : "NO");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ros::Time::init();
  if (argc == 3 && std::strcmp(argv[1], "measure") == 0) {
    return measure(argv[2]);
  }
  std::string folder = "/tmp/telvor-chunk-reader";
  int rounds = 2;
  std::vector<std::string> programs = {std::filesystem::read_symlink("/proc/self/exe").string()};
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--folder") == 0) {
      folder = argv[i + 1];
    } else if (std::strcmp(argv[i], "--rounds") == 0) {
      rounds = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--against") == 0) {
      programs.push_back(argv[i + 1]);
    }
  }
  std::filesystem::create_directories(folder);
  std::printf("%s\n", telvor_test::machineLoad().c_str());
  const struct {
    const char* name;
    telvor_test::BagCompression compression;
  } bags[] = {{"uncompressed", telvor_test::BagCompression::None},
              {"lz4", telvor_test::BagCompression::Lz4}};
  for (const auto& kind : bags) {
    const std::string path = folder + "/large-chunk-" + kind.name + ".bag";
    writeBag(path, kind.compression);
    std::printf("%s: %.1f MB on disk\n", path.c_str(),
                double(std::filesystem::file_size(path)) / 1e6);
    for (int round = 0; round < rounds; ++round) {
      for (const std::string& program : programs) {
        std::string output;
        const int code = telvor_test::captureProgram({program, "measure", path}, &output);
        std::printf("  %s\n    %s", program.c_str(),
                    code == 0 ? output.c_str() : ("failed: " + output).c_str());
        std::fflush(stdout);
      }
    }
    std::filesystem::remove(path);
  }
  std::printf("%s\n", telvor_test::machineLoad().c_str());
  return 0;
}

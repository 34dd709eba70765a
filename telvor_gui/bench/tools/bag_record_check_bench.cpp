// The cost of the bag record check on large recordings: the open-time walk,
// the chunk checks alone, and a bare rosbag pass over every message body with
// and without the checks running ahead of it. Each figure is the median of
// five runs, each the first measurement in a fresh process.
//
//   bag_record_check_bench BAG...           measures each bag
//   bag_record_check_bench measure KIND BAG RESULT
//                                           one run of KIND (walk, chunks,
//                                           bare, checked); writes the
//                                           seconds to the file RESULT
//
// Sample bags: `make_sample_data DIR --seconds 3600 --lz4` (a 60-minute LZ4
// recording) and `bag_maps_bench write BAG bz2` (a ten-minute BZ2 one).

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <ros/serialization.h>
#include <ros/time.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>

#include "support/bench_process.h"
#include "tools/bag_record_check.h"
#include "tools/checked_bag.h"

namespace {

using Clock = telvor_test::BenchClock;
using telvor_test::secondsSince;

constexpr int kRuns = 5;

// Reads every message body of the bag in time order, as a load does before
// it decodes; returns the bytes read. With a check, each message waits for
// its chunk's check first.
uint64_t readEveryBody(rosbag::Bag& bag, quor::CheckedBag* checked) {
  rosbag::View view(bag, ros::TIME_MIN, ros::TIME_MAX, false);
  std::vector<uint8_t> body;
  uint64_t total = 0;
  for (const rosbag::MessageInstance& message : view) {
    if (checked) {
      checked->checkBefore(message);
    }
    body.resize(message.size());
    ros::serialization::OStream stream(body.data(), uint32_t(body.size()));
    message.write(stream);
    total += body.size();
  }
  return total;
}

// One run; false when the bag is refused.
bool runOnce(const std::string& kind, const std::string& path, double* seconds) {
  const Clock::time_point start = Clock::now();
  if (kind == "walk") {
    quor::BagRecordCheck check(path);
    if (check.checkOpen() != quor::BagRecordCheck::Verdict::Sound) {
      std::fprintf(stderr, "refused: %s\n", check.error().c_str());
      return false;
    }
  } else if (kind == "chunks") {
    quor::BagRecordCheck check(path);
    if (check.checkOpen() != quor::BagRecordCheck::Verdict::Sound) {
      return false;
    }
    // Only the worker's time: the walk is measured on its own.
    const Clock::time_point chunksStart = Clock::now();
    std::string error;
    if (!check.checkChunksUpTo(ros::TIME_MAX, &error)) {
      std::fprintf(stderr, "refused: %s\n", error.c_str());
      return false;
    }
    *seconds = secondsSince(chunksStart);
    return true;
  } else if (kind == "bare") {
    rosbag::Bag bag;
    bag.open(path, rosbag::bagmode::Read);
    readEveryBody(bag, nullptr);
  } else if (kind == "checked") {
    quor::CheckedBag checked(path);
    readEveryBody(checked.bag(), &checked);
  } else {
    return false;
  }
  *seconds = secondsSince(start);
  return true;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int measureBag(const std::string& path, const std::string& resultFile) {
  quor::BagRecordCheck check(path);
  if (check.checkOpen() != quor::BagRecordCheck::Verdict::Sound) {
    std::printf("%s: refused: %s\n", path.c_str(), check.error().c_str());
    return 1;
  }
  std::printf("%s: %.1f MB, %zu chunks\n", path.c_str(),
              telvor_test::megabytes(std::filesystem::file_size(path)), check.chunks().size());
  double medians[4] = {};
  const char* kinds[] = {"walk", "chunks", "bare", "checked"};
  for (int k = 0; k < 4; ++k) {
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
      std::filesystem::remove(resultFile);
      if (telvor_test::runProgram({"/proc/self/exe", "measure", kinds[k], path, resultFile}) != 0) {
        std::printf("  %s failed\n", kinds[k]);
        return 1;
      }
      double seconds = 0;
      std::ifstream(resultFile) >> seconds;
      runs.push_back(seconds);
    }
    medians[k] = median(runs);
    std::printf("  %-8s median %.3f s (runs", kinds[k], medians[k]);
    for (double seconds : runs) {
      std::printf(" %.3f", seconds);
    }
    std::printf(")\n");
    std::fflush(stdout);
  }
  std::printf(
      "  walk / bare pass %.4f; chunk checks / bare pass %.3f; "
      "pass with checks ahead / bare pass %.3f\n",
      medians[0] / medians[2], medians[1] / medians[2], medians[3] / medians[2]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ros::Time::init();
  if (argc == 5 && std::strcmp(argv[1], "measure") == 0) {
    double seconds = 0;
    try {
      if (!runOnce(argv[2], argv[3], &seconds)) {
        return 1;
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    std::ofstream(argv[4]) << seconds << "\n";
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: bag_record_check_bench BAG...\n");
    return 2;
  }
  const std::string resultFile =
      (std::filesystem::temp_directory_path() / "bag_record_check_bench.result").string();
  int result = 0;
  for (int i = 1; i < argc; ++i) {
    result |= measureBag(argv[i], resultFile);
  }
  std::filesystem::remove(resultFile);
  return result;
}

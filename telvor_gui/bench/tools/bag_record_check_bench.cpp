// The cost of the bag record check on large recordings: the open-time walk,
// the chunk checks alone, and a bare rosbag pass over every message body with
// and without the checks running ahead of it; and the same checked pass over
// a loaded bag's own file, as an export or a snapshot reads it, where every
// chunk's digest is compared with the one its load found (the load itself is
// not timed). Each figure is the median of five runs, each the first
// measurement in a fresh process; every round takes the five measurements in
// turn, in an order that turns by one from round to round.
//
//   bag_record_check_bench BAG...           measures each bag
//   bag_record_check_bench measure KIND BAG one run of KIND (walk, chunks,
//                                           bare, checked, loaded); prints
//                                           its seconds on a "result" line
//
// Sample bags: `bag_load_bench --folder DIR` keeps a 60-minute LZ4 recording
// in DIR/lz4-60/R1_sample.bag and a ten-minute BZ2 one in
// DIR/bz2-10/R1_sample.bag.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <ros/time.h>
#include <rosbag/bag.h>

#include "support/bag_body_pass.h"
#include "support/bench_process.h"
#include "tools/bag_maps.h"
#include "tools/bag_record_check.h"
#include "tools/checked_bag.h"

namespace {

using Clock = telvor_test::BenchClock;
using telvor_test::secondsSince;

constexpr int kRuns = 5;

// A pass over every message body, each waiting for its chunk's check.
void checkedPass(const std::string& path) {
  quor::CheckedBag checked(path);
  telvor_test::passOverBodies(
      checked.bag(), nullptr,
      [&checked](const rosbag::MessageInstance& m) { checked.checkBefore(m); });
}

// One run; false when the bag is refused.
bool runOnce(const std::string& kind, const std::string& path, double* seconds) {
  if (kind == "loaded") {
    sp<quor::BagMaps> loaded = quor::BagMaps::create(path);
    if (!loaded) {
      return false;
    }
    const Clock::time_point start = Clock::now();
    std::string changed;
    const bool done = loaded->readLoadedFile(
        [](const std::string& readPath) {
          checkedPass(readPath);
          return true;
        },
        &changed);
    *seconds = secondsSince(start);
    return done;
  }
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
    telvor_test::passOverBodies(bag);
  } else if (kind == "checked") {
    checkedPass(path);
  } else {
    return false;
  }
  *seconds = secondsSince(start);
  return true;
}

constexpr int kKinds = 5;
const char* const kKindNames[kKinds] = {"walk", "chunks", "bare", "checked", "loaded"};

// Runs one measuring process; false, with its output shown, when it failed.
bool runMeasurement(const std::string& kind, const std::string& path, double* seconds) {
  std::string output;
  const int code = telvor_test::captureProgram({"/proc/self/exe", "measure", kind, path}, &output);
  const size_t at = output.rfind("result ");
  if (code != 0 || at == std::string::npos ||
      std::sscanf(output.c_str() + at, "result seconds=%lf", seconds) != 1) {
    std::printf("  %s failed (exit code %d):\n%s\n", kind.c_str(), code, output.c_str());
    return false;
  }
  return true;
}

int measureBag(const std::string& path) {
  quor::BagRecordCheck check(path);
  if (check.checkOpen() != quor::BagRecordCheck::Verdict::Sound) {
    std::printf("%s: refused: %s\n", path.c_str(), check.error().c_str());
    return 1;
  }
  std::printf("%s: %.1f MB, %zu chunks\n", path.c_str(),
              telvor_test::megabytes(std::filesystem::file_size(path)), check.chunks().size());
  std::vector<double> runs[kKinds];
  for (int round = 0; round < kRuns; ++round) {
    for (int i = 0; i < kKinds; ++i) {
      const int kind = (round + i) % kKinds;
      double seconds = 0;
      if (!runMeasurement(kKindNames[kind], path, &seconds)) {
        return 1;
      }
      runs[kind].push_back(seconds);
    }
  }
  double medians[kKinds] = {};
  for (int k = 0; k < kKinds; ++k) {
    medians[k] = telvor_test::median(runs[k]);
    std::printf("  %-8s median %.3f s (runs", kKindNames[k], medians[k]);
    for (double seconds : runs[k]) {
      std::printf(" %.3f", seconds);
    }
    std::printf(")\n");
  }
  std::printf(
      "  walk / bare pass %.4f; chunk checks / bare pass %.3f; "
      "pass with checks ahead / bare pass %.3f; "
      "pass over the loaded file / bare pass %.3f\n",
      medians[0] / medians[2], medians[1] / medians[2], medians[3] / medians[2],
      medians[4] / medians[2]);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ros::Time::init();
  if (argc == 4 && std::strcmp(argv[1], "measure") == 0) {
    double seconds = 0;
    try {
      if (!runOnce(argv[2], argv[3], &seconds)) {
        return 1;
      }
    } catch (const std::exception& e) {
      std::printf("%s\n", e.what());
      return 1;
    }
    std::printf("result seconds=%.6f\n", seconds);
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: bag_record_check_bench BAG...\n");
    return 2;
  }
  int result = 0;
  for (int i = 1; i < argc; ++i) {
    result |= measureBag(argv[i]);
  }
  return result;
}

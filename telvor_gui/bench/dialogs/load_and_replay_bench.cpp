// Loading a one-hour recording and stepping through it as a user does.
//
//   load_and_replay_bench [--seconds S] [--steps N] [--keep]
//   load_and_replay_bench --bag BAG [--steps N]     measures a bag kept before
//
// Writes the sample recording (make_sample_data) of S seconds (3600 by
// default) over a 4,000 × 4,000 cell map into a temporary folder, then, in a
// process of its own, loads it through the main window on the offscreen
// platform (the window's "Load Map" work up to the first frame shown, the
// first load of that process) and makes N frame steps (1,000 by default)
// from the middle of the bag: each step moves the model's current frame on
// by one, as the bag page's "next frame" button does, and runs the events
// that follow, so the window's items, pages and view are refreshed and
// repainted. Prints the median, 95th percentile and largest step time, and
// the resident memory before and after the steps. Load times and memory
// beside a bare pass over the bag are bag_load_bench's.
// Targets: median step at most 16 ms; resident memory grows by at most 5 %
// across the steps.
// The folder is removed at the end unless --keep is given.

#include <unistd.h>

#include <QApplication>
#include <QString>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <ros/init.h>
#include <ros/time.h>

#include "core/data_center.h"
#include "dialogs/main_window.h"
#include "support/bench_process.h"
#include "support/process_memory.h"
#include "tools/bag_maps.h"

namespace {

using Clock = telvor_test::BenchClock;
using telvor_test::megabytes;
using telvor_test::runProgram;
using telvor_test::secondsSince;

int steps(const std::string& bag, int count) {
  int argc = 1;
  char name[] = "load_and_replay_bench";
  char* argv[] = {name, nullptr};
  ros::init(argc, argv, "telvor_gui_bench",
            ros::init_options::NoSigintHandler | ros::init_options::AnonymousName |
                ros::init_options::NoRosout);
  ros::Time::init();
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");

  DataCenter model;
  MainWindow window(&model);
  window.resize(1600, 1000);
  window.show();
  QApplication::processEvents();

  const uint64_t residentBeforeLoad = telvor_test::residentBytes();
  // The load is not timed here: bag_load_bench times it, first in a fresh
  // process beside a bare pass over the same bag.
  window.loadFile(QString::fromStdString(bag));
  QApplication::processEvents();
  if (!model.bagMaps) {
    std::printf("the window did not load %s\n", bag.c_str());
    return 1;
  }
  const int frames = int(model.bagMaps->naviFrames().size());
  std::printf("  loaded in the window: %d frames, resident %.1f MB -> %.1f MB\n", frames,
              megabytes(residentBeforeLoad), megabytes(telvor_test::residentBytes()));

  const int first = std::max(0, frames / 2 - count / 2 - 20);
  model.setCurrentNaviFrameIndex(first);
  QApplication::processEvents();
  for (int i = 1; i <= 20; ++i) {  // warm-up
    model.setCurrentNaviFrameIndex(first + i);
    QApplication::processEvents();
  }
  const uint64_t residentBefore = telvor_test::residentBytes();
  std::vector<double> millis;
  millis.reserve(size_t(count));
  for (int i = 1; i <= count; ++i) {
    const Clock::time_point start = Clock::now();
    model.setCurrentNaviFrameIndex(first + 20 + i);
    QApplication::processEvents();
    millis.push_back(secondsSince(start) * 1000.0);
  }
  const uint64_t residentAfter = telvor_test::residentBytes();
  std::printf(
      "  %d frame steps from frame %d: median %.2f ms (target <= 16), p95 %.2f ms, "
      "largest %.2f ms\n",
      count, first + 21, telvor_test::percentile(millis, 0.5),
      telvor_test::percentile(millis, 0.95), *std::max_element(millis.begin(), millis.end()));
  std::printf("  resident before the steps %.1f MB, after %.1f MB, growth %.2f %% (target <= 5)\n",
              megabytes(residentBefore), megabytes(residentAfter),
              100.0 * (double(residentAfter) - double(residentBefore)) / double(residentBefore));
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "steps") == 0)
    return steps(argv[2], std::atoi(argv[3]));

  double seconds = 3600;
  int count = 1000;
  bool keep = false;
  std::string given;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--steps") == 0 && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--bag") == 0 && i + 1 < argc) {
      given = std::filesystem::absolute(argv[++i]).string();
    } else if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else {
      std::fprintf(stderr,
                   "usage: load_and_replay_bench [--seconds S] [--steps N] [--keep] [--bag BAG]\n");
      return 2;
    }
  }
  if (!(seconds > 0) || count < 1) {
    std::fprintf(stderr, "load_and_replay_bench: seconds and steps must be positive\n");
    return 2;
  }

  char pattern[] = "/tmp/telvor-load-and-replay.XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string folder = pattern;
  const std::string bag = given.empty() ? folder + "/R1_sample.bag" : given;
  const Clock::time_point writeStart = Clock::now();
  int result = 0;
  if (given.empty()) {
    result = runProgram({TELVOR_MAKE_SAMPLE_DATA_PATH, folder, "--seconds", std::to_string(seconds),
                         "--map-size", "4000x4000"});
  }
  if (result == 0) {
    std::printf("%s %s: %.1f MB on disk", given.empty() ? "wrote" : "given", bag.c_str(),
                megabytes(std::filesystem::file_size(bag)));
    if (given.empty())
      std::printf(" in %.1f s", secondsSince(writeStart));
    std::printf("\n");
    // The program keeps its settings file in the working folder.
    std::filesystem::current_path(folder);
    result |= runProgram({"/proc/self/exe", "steps", bag, std::to_string(count)});
  }
  if (keep) {
    std::printf("kept %s\n", folder.c_str());
  } else {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
  }
  return result;
}

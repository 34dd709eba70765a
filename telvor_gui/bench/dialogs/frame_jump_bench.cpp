// Jumping about a loaded bag as a user meets it: the real main window on
// the offscreen platform, every layer of the tool bar shown (the dashboard
// among them), the bag loaded through the window as File > Open loads it,
// then far jumps to random frames, each timed from the frame change the Bag
// page's slider makes until the map view has painted the new frame, and a
// run of single steps forward for reference.
//
//   frame_jump_bench [--bag PATH]... [--folder DIR] [--jumps N] [--steps N] [--seed S]
//
// --folder takes DIR's "*.bag" and "*/R1_sample.bag" (where bag_load_bench
// --folder keeps its bags). Each bag is measured in a process of its own
// (this program started again) after its first frame has been painted. A
// jump goes to a frame drawn uniformly at random at least 50 frames from
// the one before (300 jumps, seed 1 by default, the same frames for the
// same bag and seed); the steps (100) go one frame forward at a time from a
// random frame. A change that leaves the view as it was paints nothing: it
// counts as unpainted, with the time of the refresh alone. Between two
// changes the window's events run for 20 ms untimed.

#include <QApplication>
#include <QSlider>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/data_center.h"
#include "core/program_heap.h"
#include "dialogs/main_window.h"
#include "support/bench_process.h"
#include "support/qt/window_bench.h"
#include "tools/bag_maps.h"

namespace {

namespace fs = std::filesystem;
using telvor_test::BenchClock;
using telvor_test::secondsSince;

constexpr int kLeastJump = 50;  // frames

struct Options {
  int jumps = 300;
  int steps = 100;
  unsigned seed = 1;
};

// --- One bag, in its own process ---

struct Timings {
  std::vector<double> ms;
  int unpainted = 0;
};

// "median 12.3 ms, p95 ..., min ..., max ..."
std::string summary(const Timings& t) {
  if (t.ms.empty())
    return "none";
  const auto [low, high] = std::minmax_element(t.ms.begin(), t.ms.end());
  char text[160];
  std::snprintf(text, sizeof text, "median %.1f ms, p95 %.1f ms, min %.1f ms, max %.1f ms",
                telvor_test::median(t.ms), telvor_test::percentile(t.ms, 0.95), *low, *high);
  std::string line = text;
  if (t.unpainted > 0)
    line += ", " + std::to_string(t.unpainted) + " left the view as it was";
  return line;
}

std::string tableCells(const Timings& t) {
  if (t.ms.empty())
    return "- | - | - | - |";
  const auto [low, high] = std::minmax_element(t.ms.begin(), t.ms.end());
  char text[128];
  std::snprintf(text, sizeof text, "%.1f | %.1f | %.1f | %.1f |", telvor_test::median(t.ms),
                telvor_test::percentile(t.ms, 0.95), *low, *high);
  return text;
}

// Runs the window's events for `seconds`, untimed.
void settle(double seconds) {
  const BenchClock::time_point start = BenchClock::now();
  while (secondsSince(start) < seconds)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

class FrameMover {
 public:
  FrameMover(MainWindow& window, QSlider* slider)
      : _watch(telvor_test::mapViewport(window)), _slider(slider) {}

  // Moves to `frame` as the slider does and adds the time until the map
  // view has painted to `timings`; a view that has not painted within
  // 250 ms after the refresh was left as it was.
  void move(int frame, Timings* timings) {
    constexpr double kUnchangedSeconds = 0.25;
    settle(0.02);
    _watch.reset();
    const BenchClock::time_point start = BenchClock::now();
    _slider->setValue(frame + 1);
    const double refreshed = secondsSince(start);
    const BenchClock::time_point waiting = BenchClock::now();
    while (!_watch.painted() && secondsSince(waiting) < kUnchangedSeconds)
      QApplication::processEvents(QEventLoop::AllEvents);
    const double seconds = _watch.painted() ? secondsSince(start) : refreshed;
    if (timings) {
      timings->ms.push_back(1000.0 * seconds);
      timings->unpainted += _watch.painted() ? 0 : 1;
    }
  }

 private:
  telvor_test::PaintWatch _watch;
  QSlider* _slider;
};

int measureBag(int argc, char** argv, const std::string& path, const Options& options) {
  return telvor_test::withBenchWindow(argc, argv, [&](MainWindow& window, DataCenter& model) {
    const std::string layers = telvor_test::showEveryLayer(window);

    telvor_test::FirstFrame first;
    if (!telvor_test::loadToFirstFrame(window, model, path, &first)) {
      std::printf("the window did not load %s\n", path.c_str());
      return 1;
    }
    const int frames = int(model.bagMaps->naviFrames().size());
    auto* slider = window.findChild<QSlider*>("naviFrameSlider");
    if (!slider || slider->maximum() != frames || frames <= 2 * kLeastJump) {
      std::printf("%s: %d frames, too few to jump about, or no frame slider\n", path.c_str(),
                  frames);
      return 1;
    }
    std::printf("%s (%.1f MB on disk): %d frames, first frame painted %.2f s after loadFile%s\n",
                path.c_str(), telvor_test::megabytes(fs::file_size(path)), frames, first.seconds,
                first.painted ? "" : " (repainted after waiting)");
    std::printf("  layers shown: %s\n", layers.c_str());
    std::fflush(stdout);

    std::mt19937 random(options.seed);
    std::uniform_int_distribution<int> anyFrame(0, frames - 1);
    FrameMover mover(window, slider);
    Timings jumps;
    int current = model.currentNaviFrameIndex;
    for (int i = 0; i < options.jumps; ++i) {
      int next = anyFrame(random);
      while (std::abs(next - current) < kLeastJump)
        next = anyFrame(random);
      mover.move(next, &jumps);
      current = next;
    }
    Timings steps;
    const int stepCount = std::min(options.steps, frames - 1);
    if (stepCount > 0) {
      current = std::uniform_int_distribution<int>(0, frames - 1 - stepCount)(random);
      mover.move(current, nullptr);
      for (int i = 0; i < stepCount; ++i)
        mover.move(++current, &steps);
    }
    std::printf("  %d far jumps: %s\n", options.jumps, summary(jumps).c_str());
    std::printf("  %d steps: %s\n", stepCount, summary(steps).c_str());
    std::printf("  %s\n", telvor_test::machineLoad().c_str());
    std::printf("row: | %s | %d | %s %s\n", path.c_str(), frames, tableCells(jumps).c_str(),
                tableCells(steps).c_str());
    std::fflush(stdout);
    return 0;
  });
}

// --- The driver ---

std::vector<std::string> bagsIn(const std::string& folder) {
  std::vector<std::string> bags;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".bag")
      bags.push_back(entry.path().string());
    else if (entry.is_directory() && fs::exists(entry.path() / "R1_sample.bag"))
      bags.push_back((entry.path() / "R1_sample.bag").string());
  }
  std::sort(bags.begin(), bags.end());
  return bags;
}

int drive(const std::vector<std::string>& bags, const Options& options) {
  // The window processes find the environment the tests give the program.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("ROS_MASTER_URI", "http://127.0.0.1:9", 1);
  setenv("ROS_HOSTNAME", "127.0.0.1", 1);
  std::printf("%s at start; %d jumps, %d steps, seed %u\n\n", telvor_test::machineLoad().c_str(),
              options.jumps, options.steps, options.seed);
  std::fflush(stdout);
  std::vector<std::string> rows;
  for (const std::string& bag : bags) {
    std::string output;
    const int code = telvor_test::captureProgram(
        {"/proc/self/exe", "measure", bag, std::to_string(options.jumps),
         std::to_string(options.steps), std::to_string(options.seed)},
        &output);
    std::printf("%s", output.c_str());
    const size_t at = output.rfind("row: ");
    if (code != 0 || at == std::string::npos) {
      std::printf("%s: the measurement failed (exit code %d)\n", bag.c_str(), code);
      return 1;
    }
    rows.push_back(output.substr(at + 5, output.find('\n', at) - at - 5));
    std::printf("\n");
  }
  std::printf(
      "| bag | frames | jump median ms | p95 | min | max | step median ms | p95 | min | max |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const std::string& row : rows)
    std::printf("%s\n", row.c_str());
  std::printf("\n%s at end\n", telvor_test::machineLoad().c_str());
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: frame_jump_bench [--bag PATH]... [--folder DIR] [--jumps N] [--steps N] "
               "[--seed S]\n");
  return 2;
}

bool readCount(const char* text, int least, int* value) {
  char* end = nullptr;
  const long number = std::strtol(text, &end, 10);
  if (*end || number < least || number > 1000000)
    return false;
  *value = int(number);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The measurements run on the heap the program runs on (the restart
  // passes on to them through the environment).
  setUpProgramHeap(argv);
  Options options;
  int seed = 1;
  if (argc == 6 && std::string(argv[1]) == "measure") {
    if (!readCount(argv[3], 1, &options.jumps) || !readCount(argv[4], 0, &options.steps) ||
        !readCount(argv[5], 0, &seed))
      return usage();
    options.seed = unsigned(seed);
    return measureBag(argc, argv, argv[2], options);
  }

  std::vector<std::string> bags;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool valued = i + 1 < argc;
    if (arg == "--bag" && valued) {
      bags.push_back(fs::absolute(argv[++i]).string());
    } else if (arg == "--folder" && valued) {
      std::error_code error;
      if (!fs::is_directory(argv[i + 1], error))
        return usage();
      for (const std::string& bag : bagsIn(fs::absolute(argv[++i]).string()))
        bags.push_back(bag);
    } else if (arg == "--jumps" && valued) {
      if (!readCount(argv[++i], 1, &options.jumps))
        return usage();
    } else if (arg == "--steps" && valued) {
      if (!readCount(argv[++i], 0, &options.steps))
        return usage();
    } else if (arg == "--seed" && valued) {
      if (!readCount(argv[++i], 0, &seed))
        return usage();
      options.seed = unsigned(seed);
    } else {
      return usage();
    }
  }
  if (bags.empty())
    return usage();
  return drive(bags, options);
}

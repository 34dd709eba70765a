// Long work of the main window as a user meets it: the real window on the
// offscreen platform, a bag loaded through it, then one action that runs
// long (a dump, a snapshot, an export or a tool on a whole map), timed from
// its trigger to its return. While it runs the map view is asked to repaint
// every 20 ms, as a desktop asks a window uncovered by another: the longest
// gap between two of its paints (counting the start and the end of the
// work) says how long the window looked frozen. Each case runs in a
// process of its own, with the resident memory before, the peak during the
// action and what is held once the window settled after it.
//
//   PROGRAM [--cases NAME,...] [--runs N] [--folder DIR] [--against OTHER]
//           [--cancel-at SECONDS]
//   PROGRAM write CASE BAG      writes the case's bag
//   PROGRAM run CASE BAG [SECONDS]  one measurement (what the driver runs)
//
// --cancel-at presses the progress dialog's Cancel that many seconds after
// the trigger, as a user would (the press waits for the window to handle
// events, as a user's click does). The row then tells how long the work ran
// on after the press, until the handler returned, and the processor time
// the process still used in the second after that (work left running
// beside the window).

// --against OTHER names another build's program of the same cases: each
// round runs this build and that one in turn on the same bag. Bags go to
// DIR/CASE-BAG.bag and are kept (a temporary folder, removed at the end,
// without --folder); cases that share a bag write it once.
//
// Cases:
//   dump-1M: "Dump /rosout log..." of 1,000,000 log messages (about 228 MB);
//   dump-line-10MiB, dump-line-500MiB: the dump of one log message whose
//     text is that long;
//   snapshot-10MiB, snapshot-524MB: "Save snapshot" of the frame whose
//     "/costmap/low_res" is 2290 x 2290 or 16190 x 16190 cells (2 bytes a
//     cell on the wire);
//   narrow-10240, bw-10240, staticmap-10240: the narrow passage search on
//     the static map, the black/white image and "Save Static Map" of a
//     10240 x 10240 "/map" of closed rooms 3.2 m across (100 MiB);
//     narrow-10240-bag-page the search with the Bag page in front, so that
//     the search inflates the map first; the -16384 cases the same on the
//     largest map the program takes (2^28 cells);
//   collision-7240, waiting-7240, obstacle-7240: the collision detector,
//     the dynamic waiting pose and the obstacle map export on a 7240 x 7240
//     "/costmap/low_res" (100 MiB); the -16190 cases on the costmap of
//     snapshot-524MB;
//   lidar-csv-20000: the base_link lidar points of 20,000 scans of 1,000
//     beams.

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QProgressDialog>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <geometry_msgs/PoseStamped.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <quor_msgs/quor_laser_scan.h>
#include <ros/time.h>
#include <rosgraph_msgs/Log.h>
#include <tf2_msgs/TFMessage.h>

#include "core/data_center.h"
#include "core/program_heap.h"
#include "core/prompter.h"
#include "dialogs/main_window.h"
#include "support/bench_process.h"
#include "support/process_memory.h"
#include "support/qt/answering_prompter.h"
#include "support/qt/view_step_bench.h"
#include "support/qt/window_bench.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/lidar_bag_records.h"

namespace {

using namespace telvor_test;

constexpr double kStart = 1700000000.0;

struct Case {
  std::string name;
  std::string bag;  // cases of one bag share it
  QString page;     // the tool-box page in front
  std::function<void(const std::string& path)> writeBag;
  // Runs the action; false when the window offers none.
  std::function<bool(MainWindow&)> work;
};

// A small map the view fits, transforms that put the robot at the map's
// origin, and a tracked pose that completes the frame at kStart + 0.5.
void writeMapAndTransforms(TestBagWriter& writer, bool withMap) {
  if (withMap)
    writer.writeAt(ros::Time(kStart - 1.0), "/map", layoutIdOf<quor_msgs::MapMsg>(),
                   mapMsgBody(400, 400, uint32_t(kStart - 1.0)));
  const auto tf = layoutIdOf<tf2_msgs::TFMessage>();
  for (int tick = 0; tick <= 20; ++tick) {
    const double t = kStart - 1.0 + 0.1 * tick;
    tf2_msgs::TFMessage odom = planarTransform("odom", "base_link", 0.3, 0.2, 0.0);
    odom.transforms[0].header.stamp = ros::Time(t);
    writer.writeAt(ros::Time(t), "/tf", tf, serializedBody(odom));
    tf2_msgs::TFMessage map = planarTransform("map", "odom", 0.0, 0.0, 0.0);
    map.transforms[0].header.stamp = ros::Time(t);
    writer.writeAt(ros::Time(t), "/tf", tf, serializedBody(map));
  }
}

void completeFrame(TestBagWriter& writer) {
  geometry_msgs::PoseStamped pose;
  pose.header.frame_id = "map";
  pose.pose.orientation.w = 1.0;
  writer.writeAt(ros::Time(kStart + 0.5), "/tracked_pose", layoutIdOf<geometry_msgs::PoseStamped>(),
                 serializedBody(pose));
}

std::vector<uint8_t> logBody(uint32_t seq, const ros::Time& stamp, const std::string& text) {
  rosgraph_msgs::Log log;
  log.header.seq = seq;
  log.header.stamp = stamp;
  log.level = rosgraph_msgs::Log::INFO;
  log.name = "/navigation/planner_server";
  log.msg = text;
  log.file = "src/planner_server.cpp";
  log.function = "PlannerServer::computePlan";
  log.line = 417;
  return serializedBody(log);
}

void writeLogBag(const std::string& path, int messages, size_t textBytes) {
  TestBagWriter writer(path);
  writeMapAndTransforms(writer, true);
  completeFrame(writer);
  const auto layout = layoutIdOf<rosgraph_msgs::Log>();
  if (messages == 1) {
    std::string text(textBytes, 'x');
    for (size_t i = 0; i < textBytes; i += 61)
      text[i] = char('a' + i % 26);
    writer.writeAt(ros::Time(kStart + 1.0), "/rosout", layout,
                   logBody(1, ros::Time(kStart + 1.0), text));
    return;
  }
  for (int i = 0; i < messages; ++i) {
    const double t = kStart + 1.0 + 0.0005 * i;
    const std::string text = "Planning to goal " + std::to_string(i % 977) +
                             " failed: no valid path found within the costmap window, retrying "
                             "with relaxed tolerance";
    writer.writeAt(ros::Time(t), "/rosout", layout, logBody(uint32_t(i), ros::Time(t), text));
  }
}

void writeCostmapBag(const std::string& path, int side) {
  TestBagWriter writer(path);
  writeMapAndTransforms(writer, true);
  writer.writeAt(ros::Time(kStart), "/costmap/low_res", layoutIdOf<quor_msgs::CostmapMsg>(),
                 costmapBody(side, 0.05f, 1, uint32_t(kStart), 0));
  completeFrame(writer);
}

void writeMapBag(const std::string& path, int side) {
  TestBagWriter writer(path);
  writer.writeAt(ros::Time(kStart - 1.0), "/map", layoutIdOf<quor_msgs::MapMsg>(),
                 mapMsgBody(side, side, uint32_t(kStart - 1.0)));
  writer.writeAt(ros::Time(kStart - 1.0), "/map/info", layoutIdOf<quor_msgs::MapInfo>(),
                 mapInfoBody(side, side, uint32_t(kStart - 1.0)));
  writeMapAndTransforms(writer, false);
  completeFrame(writer);
}

void writeScanBag(const std::string& path, int scans, int beams) {
  TestBagWriter writer(path, BagCompression::Lz4);
  writeMapAndTransforms(writer, true);
  writer.writeAt(ros::Time(kStart - 1.0), "/tf_static", layoutIdOf<tf2_msgs::TFMessage>(),
                 serializedBody(planarTransform("base_link", "laser", 0.1, 0.0, 0.0)));
  ScanLists lists;
  for (int i = 0; i < beams; ++i) {
    lists.ranges.push_back(uint16_t(300 + (i * 37) % 900));
    lists.angles.push_back(int16_t(-32768 + i * 65536 / beams));
    lists.times.push_back(0);
    lists.intensities.push_back(uint8_t(i % 256));
  }
  const LayoutId scan = layoutIdOf<quor_msgs::QuorLaserScan>();
  for (int s = 0; s < scans; ++s) {
    const double t = kStart + 1.0 + 0.025 * s;
    writer.writeAt(ros::Time(t), "/horizontal_laser_2d/scan", scan,
                   scanBody(uint32_t(s), uint32_t(t), 0, "laser", lists));
  }
  completeFrame(writer);
}

bool triggerWindowAction(MainWindow& window, const char* name) {
  auto* action = window.findChild<QAction*>(QString::fromLatin1(name));
  if (action == nullptr || !action->isEnabled())
    return false;
  action->trigger();
  return true;
}

bool triggerBagPageEntry(MainWindow& window, const QString& entry) {
  auto* more = window.findChild<QToolButton*>("moreActionButton");
  for (QAction* action : more && more->menu() ? more->menu()->actions() : QList<QAction*>()) {
    if (action->text() == entry) {
      action->trigger();
      return true;
    }
  }
  return false;
}

std::vector<Case> cases() {
  const auto dump = [](MainWindow& w) { return triggerBagPageEntry(w, "Dump /rosout log..."); };
  const auto snapshot = [](MainWindow& w) {
    return clickPageButton(w, "Bag", "frameSnapshotButton");
  };
  const auto action = [](const char* name) {
    return [name](MainWindow& w) { return triggerWindowAction(w, name); };
  };
  const auto logBag = [](int messages, size_t textBytes) {
    return
        [messages, textBytes](const std::string& path) { writeLogBag(path, messages, textBytes); };
  };
  const auto costmapBag = [](int side) {
    return [side](const std::string& path) { writeCostmapBag(path, side); };
  };
  const auto mapBag = [](int side) {
    return [side](const std::string& path) { writeMapBag(path, side); };
  };
  const size_t mib = size_t(1) << 20;
  return {
      {"dump-1M", "log-1M", "Bag", logBag(1000000, 0), dump},
      {"dump-line-10MiB", "line-10MiB", "Bag", logBag(1, 10 * mib), dump},
      {"dump-line-500MiB", "line-500MiB", "Bag", logBag(1, 500 * mib), dump},
      {"snapshot-10MiB", "costmap-2290", "Bag", costmapBag(2290), snapshot},
      {"snapshot-524MB", "costmap-16190", "Bag", costmapBag(16190), snapshot},
      {"narrow-10240", "map-info-10240", "Map", mapBag(10240), action("narrowPassageFinderAction")},
      {"narrow-10240-bag-page", "map-info-10240", "Bag", mapBag(10240),
       action("narrowPassageFinderAction")},
      {"narrow-16384", "map-info-16384", "Map", mapBag(16384), action("narrowPassageFinderAction")},
      {"bw-16384", "map-info-16384", "Map", mapBag(16384),
       action("saveMapAsBlackWhiteImageAction")},
      {"staticmap-16384", "map-info-16384", "Map", mapBag(16384), action("saveStaticMapAsAction")},
      {"bw-10240", "map-info-10240", "Map", mapBag(10240),
       action("saveMapAsBlackWhiteImageAction")},
      {"staticmap-10240", "map-info-10240", "Map", mapBag(10240), action("saveStaticMapAsAction")},
      {"collision-7240", "costmap-7240", "Map", costmapBag(7240),
       action("collisionDetectorAction")},
      {"waiting-7240", "costmap-7240", "Map", costmapBag(7240),
       action("dynamicWaitingPoseFinderAction")},
      {"obstacle-7240", "costmap-7240", "Map", costmapBag(7240), action("exportObstacleMapAction")},
      {"collision-16190", "costmap-16190", "Map", costmapBag(16190),
       action("collisionDetectorAction")},
      {"waiting-16190", "costmap-16190", "Map", costmapBag(16190),
       action("dynamicWaitingPoseFinderAction")},
      {"obstacle-16190", "costmap-16190", "Map", costmapBag(16190),
       action("exportObstacleMapAction")},
      {"lidar-csv-20000", "scans-20000", "Map",
       [](const std::string& path) { writeScanBag(path, 20000, 1000); },
       action("exportBaseLinkLidarPointsAction")},
  };
}

const Case* findCase(const std::vector<Case>& all, const std::string& name) {
  for (const Case& c : all)
    if (c.name == name)
      return &c;
  std::fprintf(stderr, "no case named %s\n", name.c_str());
  return nullptr;
}

uint64_t fileBytes(const QString& path) {
  struct stat status {};
  return ::stat(path.toUtf8().constData(), &status) == 0 ? uint64_t(status.st_size) : 0;
}

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The processor time the process uses in `seconds` of an idle event loop.
double idleCpuSeconds(double seconds) {
  const double before = processCpuSeconds();
  QEventLoop pause;
  QTimer::singleShot(int(seconds * 1000), &pause, &QEventLoop::quit);
  pause.exec();
  return processCpuSeconds() - before;
}

// Presses Cancel on the window's progress dialog `seconds` after it is made,
// once the window handles events.
void cancelAfter(MainWindow& window, double seconds) {
  QTimer::singleShot(int(seconds * 1000), &window, [&window] {
    if (auto* dialog = window.findChild<QProgressDialog*>())
      dialog->cancel();
  });
}

int measure(int argc, char** argv, const Case& c, const std::string& bag, double cancelAt) {
  WindowBenchProcess process(argc, argv);
  if (!process.ready())
    return 1;
  // Every question answered Yes, every save with one file and every dialog
  // accepted, as a user who takes the defaults.
  telvor_test::AnsweringPrompter prompter;
  prompter.button = prompter_buttons::kYes;
  prompter.onDialog = [](QDialog& dialog) {
    dialog.accept();
    return int(QDialog::Accepted);
  };
  Prompter::install(&prompter);
  DataCenter model;
  model.displayOptions.hiddenToolBoxPages.clear();
  model.displayOptions.currentToolBoxPage = c.page;
  MainWindow window(&model);
  window.resize(1280, 800);
  window.show();
  QApplication::processEvents();
  FirstFrame first;
  if (!loadToFirstFrame(window, model, bag, &first)) {
    std::printf("the window did not load %s\n", bag.c_str());
    return 1;
  }
  settleWindow();
  // The working folder is the process's own temporary one.
  prompter.saveName = QString::fromStdString(std::filesystem::current_path().string() + "/out");
  const double before = double(residentBytes());
  view_step::resetResidentHighWater();
  PaintGapWatch gaps(mapViewport(window));
  gaps.start();
  if (cancelAt > 0)
    cancelAfter(window, cancelAt);
  const BenchClock::time_point start = BenchClock::now();
  if (!c.work(window)) {
    std::printf("the window offers no such action\n");
    return 1;
  }
  const double seconds = secondsSince(start);
  const double gap = gaps.stop();
  const double peak = double(residentHighWaterBytes());
  const double cpuAfter = cancelAt > 0 ? idleCpuSeconds(1.0) : 0.0;
  settleWindow();
  const double after = double(residentBytes());
  const uint64_t written = fileBytes(prompter.saveName) + fileBytes(prompter.saveName + ".png") +
                           fileBytes(prompter.saveName + ".json");
  std::printf(
      "result seconds=%.6f gap=%.6f before=%.0f peak=%.0f after=%.0f written=%llu "
      "stop=%.6f cpu=%.6f\n",
      seconds, gap, before, peak, after, static_cast<unsigned long long>(written),
      cancelAt > 0 ? seconds - cancelAt : 0.0, cpuAfter);
  std::fflush(stdout);
  std::_Exit(0);
}

struct Result {
  double seconds = 0, gap = 0, before = 0, peak = 0, after = 0, stop = 0, cpu = 0;
  unsigned long long written = 0;
  bool ok = false;
};

Result runOnce(const std::string& program, const std::string& name, const std::string& bag,
               double cancelAt) {
  std::string output;
  Result r;
  std::vector<std::string> arguments = {program, "run", name, bag};
  if (cancelAt > 0)
    arguments.push_back(std::to_string(cancelAt));
  if (captureProgram(arguments, &output) != 0) {
    std::printf("    failed: %s\n",
                output.substr(output.size() > 400 ? output.size() - 400 : 0).c_str());
    return r;
  }
  const size_t at = output.rfind("result ");
  // A build without --cancel-at prints the first six values only.
  r.ok = at != std::string::npos &&
         std::sscanf(output.c_str() + at,
                     "result seconds=%lf gap=%lf before=%lf peak=%lf after=%lf written=%llu "
                     "stop=%lf cpu=%lf",
                     &r.seconds, &r.gap, &r.before, &r.peak, &r.after, &r.written, &r.stop,
                     &r.cpu) >= 6;
  return r;
}

std::string cellOf(const std::vector<Result>& results, double Result::*field, bool bytes) {
  std::vector<double> values;
  for (const Result& r : results)
    if (r.ok)
      values.push_back(bytes ? megabytes(uint64_t(r.*field)) : r.*field);
  if (values.empty())
    return "-";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[96];
  std::snprintf(text, sizeof text, bytes ? "%.0f (%.0f-%.0f)" : "%.2f (%.2f-%.2f)", median(values),
                *low, *high);
  return text;
}

int drive(const std::string& self, const std::vector<std::string>& names, int runs,
          std::string folder, const std::string& against, double cancelAt) {
  namespace fs = std::filesystem;
  const bool temporary = folder.empty();
  if (temporary) {
    char pattern[] = "/tmp/long-work-bench.XXXXXX";
    if (!mkdtemp(pattern))
      return 1;
    folder = pattern;
  }
  fs::create_directories(folder);
  const std::vector<Case> all = cases();
  std::printf("%s; %d run(s) a case%s\n", machineLoad().c_str(), runs,
              against.empty() ? "" : (", against " + against).c_str());
  if (cancelAt > 0)
    std::printf("Cancel pressed %.2f s after the trigger\n", cancelAt);
  std::map<std::string, std::pair<std::vector<Result>, std::vector<Result>>> rows;
  std::vector<const Case*> chosen;
  for (const Case& c : all)
    if (names.empty() || std::find(names.begin(), names.end(), c.name) != names.end())
      chosen.push_back(&c);
  for (const Case* c : chosen) {
    const std::string bag = folder + "/" + c->bag + ".bag";
    if (!fs::exists(bag)) {
      std::printf("writing %s ...\n", bag.c_str());
      if (runProgram({self, "write", c->name, bag + ".partial"}) != 0)
        return 1;
      fs::rename(bag + ".partial", bag);
    }
    for (int run = 0; run < runs; ++run) {
      std::vector<std::pair<std::string, std::vector<Result>*>> order = {
          {self, &rows[c->name].first}};
      if (!against.empty()) {
        order.push_back({against, &rows[c->name].second});
        if (run % 2 == 1)
          std::swap(order[0], order[1]);
      }
      for (auto& [program, results] : order) {
        const Result r = runOnce(program, c->name, bag, cancelAt);
        results->push_back(r);
        std::printf(
            "  %s, %s: %.3f s, longest paint gap %.3f s, resident %.0f -> %.0f MB, "
            "peak %.0f MB, %llu bytes written",
            c->name.c_str(), program == self ? "this build" : "other", r.seconds, r.gap,
            megabytes(uint64_t(r.before)), megabytes(uint64_t(r.after)),
            megabytes(uint64_t(r.peak)), r.written);
        if (cancelAt > 0)
          std::printf(", returned %.3f s after Cancel, %.3f s of processor time after", r.stop,
                      r.cpu);
        std::printf("\n");
      }
    }
  }
  std::printf("\nmedians (smallest-largest); MB are 2^20 bytes\n");
  std::printf(
      "| case | build | seconds | longest paint gap s | resident before MB | peak MB | "
      "held after MB |%s\n|---|---|---|---|---|---|---|%s\n",
      cancelAt > 0 ? " returned after Cancel s | CPU s in the second after |" : "",
      cancelAt > 0 ? "---|---|" : "");
  for (const Case* c : chosen) {
    const auto print = [&](const char* build, const std::vector<Result>& results) {
      std::printf("| %s | %s | %s | %s | %s | %s | %s |", c->name.c_str(), build,
                  cellOf(results, &Result::seconds, false).c_str(),
                  cellOf(results, &Result::gap, false).c_str(),
                  cellOf(results, &Result::before, true).c_str(),
                  cellOf(results, &Result::peak, true).c_str(),
                  cellOf(results, &Result::after, true).c_str());
      if (cancelAt > 0)
        std::printf(" %s | %s |", cellOf(results, &Result::stop, false).c_str(),
                    cellOf(results, &Result::cpu, false).c_str());
      std::printf("\n");
    };
    print("this", rows[c->name].first);
    if (!against.empty())
      print("other", rows[c->name].second);
  }
  if (temporary)
    fs::remove_all(folder);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform unless another is named.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setUpProgramHeap(argv);
  const std::vector<Case> all = cases();
  if ((argc == 4 || argc == 5) &&
      (std::strcmp(argv[1], "write") == 0 || std::strcmp(argv[1], "run") == 0)) {
    const Case* c = findCase(all, argv[2]);
    if (c == nullptr)
      return 2;
    if (std::strcmp(argv[1], "write") == 0) {
      c->writeBag(argv[3]);
      return 0;
    }
    int qtArgc = 1;
    return measure(qtArgc, argv, *c, argv[3], argc == 5 ? std::atof(argv[4]) : 0.0);
  }
  std::vector<std::string> names;
  int runs = 3;
  std::string folder;
  std::string against;
  double cancelAt = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--cases" && hasValue)
      names = view_step::splitList(argv[++i]);
    else if (argument == "--runs" && hasValue)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (argument == "--folder" && hasValue)
      folder = argv[++i];
    else if (argument == "--against" && hasValue)
      against = std::filesystem::absolute(argv[++i]).string();
    else if (argument == "--cancel-at" && hasValue)
      cancelAt = std::atof(argv[++i]);
    else {
      std::fprintf(stderr,
                   "usage: %s [--cases NAME,...] [--runs N] [--folder DIR] [--against OTHER] "
                   "[--cancel-at SECONDS]\n"
                   "cases:",
                   argv[0]);
      for (const Case& c : all)
        std::fprintf(stderr, " %s", c.name.c_str());
      std::fprintf(stderr, "\n");
      return 2;
    }
  }
  return drive(std::filesystem::read_symlink("/proc/self/exe").string(), names, runs, folder,
               against, cancelAt);
}

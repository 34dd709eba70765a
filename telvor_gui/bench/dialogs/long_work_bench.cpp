// Long work of the main window as a user meets it: the real window on the
// offscreen platform, a bag loaded through it, then one action that runs
// long (a load, a dump, a snapshot, an export or a tool on a whole map),
// timed from its trigger to its return. While it runs the map view is
// asked to repaint every 20 ms, as a desktop asks a window uncovered by
// another: the longest gap between two of its paints (counting the start
// and the end of the work) says how long the window looked frozen. Each
// case runs in a process of its own, in a working folder the driver makes
// and removes, with the resident memory before, the peak during the action
// and what is held once the window settled after it.
//
//   PROGRAM [--cases NAME,...] [--runs N] [--folder DIR] [--against OTHER]
//           [--cancel-at SECONDS | --close-at SECONDS]
//   PROGRAM write CASE BAG      writes the case's bag (CASE small-recording:
//                               the recording a load case shows first)
//   PROGRAM run CASE BAG [SECONDS]  one measurement, Cancel pressed SECONDS
//                               after the trigger when given
//   PROGRAM close CASE BAG SECONDS  one measurement ended by a close of the
//                               main window SECONDS after the trigger
//
// --cancel-at presses the progress dialog's Cancel that many seconds after
// the trigger as a user's click comes: at that moment a thread other than
// the window's queues a press and a release of the left button on the
// button's place in the dialog's window through Qt's platform interface,
// as the platform queues a click, and the window hears it when its thread
// next handles the window system's user input (a loop that handles only
// repaints leaves it waiting, as it leaves a real click). The window's
// thread tells the queuing thread where the button is once the first
// dialog that offers Cancel shows; when none shows at that moment, the
// press is queued as soon as one does (a user cannot press it before), and
// the row says so. A press counts only where the button's click came
// through; a run whose click never reached it (the work returned first) is
// not pressed. The row then tells when the press was queued (seconds after
// the trigger), when the window heard it (its thread delivered the press),
// and, from the moment it was queued:
//   - how long the work ran on, until the handler returned;
//   - the processor time the process used in the second after that (work
//     left running beside the window; the repaints asked for meanwhile,
//     see below, count too: about 0.02 s);
//   - the longest gap between two paints of the map view from the press
//     until a second after the handler returned, the view asked all along
//     to repaint a small corner every 20 ms (a whole view's repaint would
//     cost an idle window as much as the busy line below);
//   - when the process went idle: its processor time (user and system, all
//     threads but the watch's own, CLOCK_PROCESS_CPUTIME_ID) is sampled
//     every 10 ms on the queuing thread for 3 s from the press, and the
//     idle moment is the end of the last sample in which it used 2 ms or
//     more; a process still busy at the end of the 3 s counts 3 s and is
//     marked so;
//   - whether the action's target files still hold what was written there
//     before the trigger, and the other files that appeared in the working
//     folder (a temporary file left beside the target), looked at once the
//     window settled.
// A run in which the work returned before a dialog offered Cancel has no
// such figures, and says so.
//
// --close-at closes the main window that many seconds after the trigger as
// a window manager passes on a click on its X: the close is queued from
// another thread at that moment through Qt's platform interface, as the
// platform queues it, and reaches the window when its thread next handles
// the window system's user input (a loop that handles only repaints leaves
// it waiting, as it leaves a real window manager's). The process then runs as the
// program does: the work is started from a timer of the application's
// event loop, the close ends that loop (the last window closed), the main
// window and the model (which saves telvor_gui.ini) are destroyed,
// quor::joinLeftCalls() waits for calls left running, and main returns, so
// that static destructors run. The row tells, from the close request on:
// when the window heard it, when it was hidden, and when the process had
// ended (the driver's waitpid returned; both processes read the same
// steady clock); then, after the process ended, the same look at the
// target files and the working folder as after a Cancel.
//
// --against OTHER names another build's program of the same cases: each
// round runs this build and that one in turn on the same bag. Where the
// other build lacks a case (it names no such case, or its window offers no
// such action), its runs of that case stop there and the table says which
// cases it lacks and gives the rest; an older build that prints fewer
// figures leaves those cells empty. Bags go to DIR/BAG.bag and are kept (a
// temporary folder, removed at the end, without --folder); cases that share
// a bag write it once. A process still running ten minutes after it started
// is stopped and reported so.
//
// Cases:
//   load-callers-1025: the window, showing a small recording, loads the
//     1,000,000 messages over 1,025 connections of bag_load_bench's
//     "callers-1025" (1,000 "/rosout" callers, 25 "/alerts" callers, no
//     navigation frame); load-alerts-5M the same for its "alerts-5M",
//     5,000,000 "/alerts" messages each completing a frame;
//   dump-callers-1025: "Dump /rosout log..." of the callers-1025 bag, which
//     opens the bag again;
//   snapshot-alerts-5M: "Save snapshot" of the first frame of the
//     alerts-5M bag, which opens the bag again; dump-alerts-5M the dump of
//     that bag, which holds no log;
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

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <qpa/qwindowsysteminterface.h>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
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
#include "support/bulk_bags.h"
#include "support/process_memory.h"
#include "support/qt/answering_prompter.h"
#include "support/qt/view_step_bench.h"
#include "support/qt/window_bench.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/lidar_bag_records.h"
#include "tools/polled_call.h"
#include "work_watches.h"

namespace {

using namespace telvor_test;
using namespace long_work;
namespace fs = std::filesystem;

constexpr double kStart = 1700000000.0;

struct Case {
  std::string name;
  std::string bag;  // cases of one bag share it
  QString page;     // the tool-box page in front
  std::function<void(const std::string& path)> writeBag;
  // Runs the action on the window, given the case's bag; false when the
  // window offers none.
  std::function<bool(MainWindow&, const std::string& bag)> work;
  // The files the action writes in the working folder, where it is given
  // the save name "out".
  std::vector<std::string> targets = {"out"};
  // The action loads the case's bag: the window shows the small recording
  // (kFirstBag) before, as it shows a bag before a user's second load.
  bool loads = false;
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

// The recording a load case's window shows before its load: the small map
// and one frame on it.
constexpr const char* kFirstBag = "small-recording";

void writeSmallRecording(const std::string& path) {
  TestBagWriter writer(path);
  writeMapAndTransforms(writer, true);
  completeFrame(writer);
}

std::string firstBagBeside(const std::string& bag) {
  return (fs::path(bag).parent_path() / (std::string(kFirstBag) + ".bag")).string();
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
  using Work = std::function<bool(MainWindow&, const std::string&)>;
  const Work load = [](MainWindow& w, const std::string& bag) {
    w.loadFile(QString::fromStdString(bag));
    return true;
  };
  const Work dump = [](MainWindow& w, const std::string&) {
    return triggerBagPageEntry(w, "Dump /rosout log...");
  };
  const Work snapshot = [](MainWindow& w, const std::string&) {
    return clickPageButton(w, "Bag", "frameSnapshotButton");
  };
  const auto action = [](const char* name) -> Work {
    return [name](MainWindow& w, const std::string&) { return triggerWindowAction(w, name); };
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
  // bag_load_bench's bags of those names.
  const auto callersBag = [](const std::string& path) { writeCallersBag(path, 1000, 25, 1000000); };
  const auto alertsBag = [](const std::string& path) { writeAlertsBag(path, 5000000); };
  const std::vector<std::string> none;
  const std::vector<std::string> staticMapFiles = {"out.json", "out.png"};
  const size_t mib = size_t(1) << 20;
  return {
      {"load-callers-1025", "callers-1025", "Bag", callersBag, load, none, true},
      {"load-alerts-5M", "alerts-5M", "Bag", alertsBag, load, none, true},
      {"dump-callers-1025", "callers-1025", "Bag", callersBag, dump},
      {"snapshot-alerts-5M", "alerts-5M", "Bag", alertsBag, snapshot},
      {"dump-alerts-5M", "alerts-5M", "Bag", alertsBag, dump},
      {"dump-1M", "log-1M", "Bag", logBag(1000000, 0), dump},
      {"dump-line-10MiB", "line-10MiB", "Bag", logBag(1, 10 * mib), dump},
      {"dump-line-500MiB", "line-500MiB", "Bag", logBag(1, 500 * mib), dump},
      {"snapshot-10MiB", "costmap-2290", "Bag", costmapBag(2290), snapshot},
      {"snapshot-524MB", "costmap-16190", "Bag", costmapBag(16190), snapshot},
      {"narrow-10240", "map-info-10240", "Map", mapBag(10240), action("narrowPassageFinderAction"),
       none},
      {"narrow-10240-bag-page", "map-info-10240", "Bag", mapBag(10240),
       action("narrowPassageFinderAction"), none},
      {"narrow-16384", "map-info-16384", "Map", mapBag(16384), action("narrowPassageFinderAction"),
       none},
      {"bw-16384", "map-info-16384", "Map", mapBag(16384),
       action("saveMapAsBlackWhiteImageAction")},
      {"staticmap-16384", "map-info-16384", "Map", mapBag(16384), action("saveStaticMapAsAction"),
       staticMapFiles},
      {"bw-10240", "map-info-10240", "Map", mapBag(10240),
       action("saveMapAsBlackWhiteImageAction")},
      {"staticmap-10240", "map-info-10240", "Map", mapBag(10240), action("saveStaticMapAsAction"),
       staticMapFiles},
      {"collision-7240", "costmap-7240", "Map", costmapBag(7240), action("collisionDetectorAction"),
       none},
      {"waiting-7240", "costmap-7240", "Map", costmapBag(7240),
       action("dynamicWaitingPoseFinderAction"), none},
      {"obstacle-7240", "costmap-7240", "Map", costmapBag(7240), action("exportObstacleMapAction")},
      {"collision-16190", "costmap-16190", "Map", costmapBag(16190),
       action("collisionDetectorAction"), none},
      {"waiting-16190", "costmap-16190", "Map", costmapBag(16190),
       action("dynamicWaitingPoseFinderAction"), none},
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

// --- The working folder ---

// What stands at each target before the trigger: a cancelled or closed
// work leaves it so.
const std::string kTargetBytes = "written before the work; a work that was stopped leaves it\n";

// The files an action writes for the save name "out", whichever it is.
const std::vector<std::string> kOutputNames = {"out", "out.png", "out.json"};

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool holdsTargetBytes(const std::string& path) {
  std::error_code error;
  if (fs::file_size(path, error) != kTargetBytes.size() || error)
    return false;
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {}) == kTargetBytes;
}

struct FolderCheck {
  uint64_t written = 0;       // bytes in the output files that the work wrote
  bool targetsKept = true;    // every target still holds kTargetBytes
  std::string left = "none";  // other files that appeared since `before`
};

// The working folder after the work: `before` the names it held just
// before the trigger, `targets` the files that held kTargetBytes then.
FolderCheck checkFolder(const std::string& folder, const std::vector<std::string>& before,
                        const std::vector<std::string>& targets) {
  FolderCheck check;
  for (const std::string& name : kOutputNames) {
    const std::string path = folder + "/" + name;
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    if (!error && !holdsTargetBytes(path))
      check.written += size;
  }
  for (const std::string& name : targets)
    check.targetsKept = check.targetsKept && holdsTargetBytes(folder + "/" + name);
  std::string left;
  for (const std::string& name : folderEntries(folder)) {
    // The settings are saved as the program ends.
    const bool expected =
        name == "telvor_gui.ini" ||
        std::find(kOutputNames.begin(), kOutputNames.end(), name) != kOutputNames.end() ||
        std::find(before.begin(), before.end(), name) != before.end();
    if (!expected)
      left += (left.empty() ? "" : ",") + name;
  }
  if (!left.empty())
    check.left = left;
  return check;
}

// Writes kTargetBytes at the targets, and prints them and what the folder
// holds then ("target NAME", "present NAME"), for whoever checks it later.
std::vector<std::string> prepareFolder(const std::string& folder,
                                       const std::vector<std::string>& targets) {
  for (const std::string& name : targets) {
    std::ofstream(folder + "/" + name, std::ios::binary) << kTargetBytes;
    std::printf("target %s\n", name.c_str());
  }
  const std::vector<std::string> present = folderEntries(folder);
  for (const std::string& name : present)
    std::printf("present %s\n", name.c_str());
  std::printf("folder %s\n", folder.c_str());
  std::fflush(stdout);
  return present;
}

// --- One measurement, in its own process ---

void printFolderCheck(const FolderCheck& check) {
  std::printf(" written=%llu kept=%d left=%s", static_cast<unsigned long long>(check.written),
              check.targetsKept ? 1 : 0, check.left.c_str());
}

// The work run to its return, Cancel pressed `cancelAt` seconds after the
// trigger when that is above 0; the process then ends at once.
[[noreturn]] void runToReturn(MainWindow& window, const Case& c, const std::string& bag,
                              double cancelAt, const std::string& folder,
                              const std::vector<std::string>& present) {
  const double before = double(residentBytes());
  view_step::resetResidentHighWater();
  PaintGapWatch gaps(mapViewport(window));
  gaps.start();
  std::unique_ptr<CancelPress> press;
  if (cancelAt > 0)
    press = std::make_unique<CancelPress>(window, cancelAt);
  const BenchClock::time_point start = BenchClock::now();
  if (!c.work(window, bag)) {
    std::printf("the window offers no such action\n");
    std::fflush(stdout);
    std::_Exit(1);
  }
  const BenchClock::time_point returned = BenchClock::now();
  const double seconds = std::chrono::duration<double>(returned - start).count();
  const double gap = gaps.stop();
  if (press)
    press->stopLooking();
  const double peak = double(residentHighWaterBytes());
  // A second of the window's own events, the map view still asked to
  // repaint (a press still queued is handled there, its dialog gone).
  const double cpuAfter = press ? idleCpuSeconds(1.0) : kNone;
  const double pressGap = press ? press->stopGapWatch() : kNone;
  settleWindow();
  const double after = double(residentBytes());
  bool capped = false;
  const double idle = press ? press->idleSeconds(&capped) : kNone;
  std::printf("result seconds=%.6f gap=%.6f before=%.0f peak=%.0f after=%.0f", seconds, gap, before,
              peak, after);
  if (press) {
    const auto since = [](BenchClock::time_point from, BenchClock::time_point to) {
      return std::chrono::duration<double>(to - from).count();
    };
    const bool queued = press->queued();
    const double queuedAt = queued ? since(start, press->queuedAt()) : kNone;
    std::printf(
        " pressed=%d queued=%d waited=%.0f pressat=%.6f pressheard=%.6f stop=%.6f cpu=%.6f "
        "pressgap=%.6f idle=%.6f capped=%.0f",
        press->clicked() ? 1 : 0, queued ? 1 : 0, queued ? double(press->waited()) : kNone,
        queuedAt, queued && press->heard() ? since(press->queuedAt(), press->heardAt()) : kNone,
        queued ? since(press->queuedAt(), returned) : kNone, cpuAfter, pressGap, idle,
        queued ? double(capped) : kNone);
  }
  printFolderCheck(checkFolder(folder, present, press ? c.targets : std::vector<std::string>()));
  std::printf("\n");
  std::fflush(stdout);
  // What the process holds is not freed: a user does not wait for that.
  std::_Exit(0);
}

// The work started from the application's event loop, as a click starts
// it, and the main window closed from outside `closeAt` seconds after the
// trigger; returns once that loop has ended. The driver measures the rest.
int runToClose(MainWindow& window, const Case& c, const std::string& bag, double closeAt) {
  const double before = double(residentBytes());
  view_step::resetResidentHighWater();
  CloseWatch closeWatch(window);
  PaintGapWatch gaps(mapViewport(window));
  std::thread closer;
  double seconds = kNone;
  double gap = kNone;
  bool offered = true;
  QTimer::singleShot(0, &window, [&] {
    gaps.start();
    const BenchClock::time_point start = BenchClock::now();
    const auto at = start + std::chrono::duration_cast<BenchClock::duration>(
                                std::chrono::duration<double>(closeAt));
    closer = std::thread([handle = window.windowHandle(), at] {
      std::this_thread::sleep_until(at);
      std::printf("requested %.6f\n", clockSeconds(BenchClock::now()));
      std::fflush(stdout);
      // Queued as the platform queues a window manager's close: handled
      // only where the window takes user input, as every event of that
      // kind is.
      QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
          handle);
    });
    offered = c.work(window, bag);
    seconds = secondsSince(start);
    gap = gaps.stop();
  });
  QApplication::exec();
  if (closer.joinable())
    closer.join();
  if (!offered) {
    std::printf("the window offers no such action\n");
    return 1;
  }
  std::printf("result seconds=%.6f gap=%.6f before=%.0f peak=%.0f\n", seconds, gap, before,
              double(residentHighWaterBytes()));
  std::fflush(stdout);
  return 0;
}

int measure(int argc, char** argv, const Case& c, const std::string& bag, double cancelAt,
            double closeAt) {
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
  int code = 1;
  {
    // Made and destroyed in the order of the program's main().
    DataCenter model;
    offerEveryPage(model, c.page);
    MainWindow window(&model);
    showAsStarted(window);
    FirstFrame first;
    const std::string shown = c.loads ? firstBagBeside(bag) : bag;
    if (!loadToFirstFrame(window, model, shown, &first)) {
      std::printf("the window did not load %s\n", shown.c_str());
      return 1;
    }
    settleWindow();
    // The working folder is the process's own.
    const std::string folder = fs::current_path().string();
    prompter.saveName = QString::fromStdString(folder + "/out");
    const bool stopped = cancelAt > 0 || closeAt > 0;
    const std::vector<std::string> present =
        prepareFolder(folder, stopped ? c.targets : std::vector<std::string>());
    if (closeAt <= 0)
      runToReturn(window, c, bag, cancelAt, folder, present);
    code = runToClose(window, c, bag, closeAt);
  }
  // As the program's main() ends.
  quor::joinLeftCalls();
  Prompter::install(nullptr);
  return code;
}

// --- The driver ---

// The figures of one measuring process; kNone where it gave none.
struct Result {
  double seconds = kNone, gap = kNone, before = kNone, peak = kNone, after = kNone;
  double written = kNone;
  // After a Cancel (pressed: 1 when the click came through; queued: 1 when
  // the press was queued, waited: 1 when only once a dialog showed).
  double pressed = kNone, queued = kNone, waited = kNone, pressedAt = kNone, pressHeard = kNone;
  double stop = kNone, cpu = kNone, pressGap = kNone, idle = kNone, capped = kNone;
  // After a close.
  double heard = kNone, hidden = kNone, ended = kNone;
  double kept = kNone;  // 1 when the targets held what was written before
  std::string left;
  std::string failure;  // why the process gave no figures
  std::string lacks;    // why the build cannot run the case
};

// A process run by the driver: what it printed, how and when it ended.
struct Run {
  std::string output;
  bool exited = false;  // by itself, with code 0
  int code = -1;        // its exit code, -1 when it did not exit
  std::string stopped;  // past the limit
  BenchClock::time_point end;
};

// Runs the program in `folder` (its working folder, made and removed by
// the caller), stopping it past `limitSeconds`; `end` is when waitpid
// returned.
Run runMeasuringProcess(const std::vector<std::string>& arguments, const std::string& folder,
                        double limitSeconds) {
  Run run;
  setenv("TELVOR_BENCH_WORK_DIR", folder.c_str(), 1);
  const int output = view_step::anonymousFile();
  const pid_t pid = view_step::spawnWithOutput(arguments, output);
  unsetenv("TELVOR_BENCH_WORK_DIR");
  if (pid == 0) {
    close(output);
    run.stopped = "could not be started";
    return run;
  }
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread limit([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!ended.wait_for(lock, std::chrono::duration<double>(limitSeconds), [&] { return done; })) {
      kill(pid, SIGKILL);
      run.stopped = "stopped after " + std::to_string(int(limitSeconds)) + " s";
    }
  });
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.end = BenchClock::now();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  ended.notify_one();
  limit.join();
  run.output = view_step::readAll(output);
  close(output);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.exited = run.code == 0;
  return run;
}

// The lines of `output` that begin with `word` and a space, without them.
std::vector<std::string> linesOf(const std::string& output, const std::string& word) {
  std::vector<std::string> found;
  std::stringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, word.size() + 1, word + " ") == 0)
      found.push_back(line.substr(word.size() + 1));
  }
  return found;
}

// The key=value pairs of the last "result" line.
std::map<std::string, std::string> resultFields(const std::string& output) {
  std::map<std::string, std::string> fields;
  const std::vector<std::string> results = linesOf(output, "result");
  if (results.empty())
    return fields;
  std::stringstream words(results.back());
  for (std::string word; words >> word;) {
    const size_t equals = word.find('=');
    if (equals != std::string::npos)
      fields[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return fields;
}

double numberAfter(const std::string& output, const std::string& word) {
  const std::vector<std::string> found = linesOf(output, word);
  return found.empty() ? kNone : std::atof(found.front().c_str());
}

Result runOnce(const std::string& program, const std::string& name, const std::string& bag,
               double cancelAt, double closeAt) {
  constexpr double kLimitSeconds = 600;
  char pattern[] = "/tmp/long-work-bench-run.XXXXXX";
  Result r;
  if (!mkdtemp(pattern)) {
    r.failure = "no working folder";
    return r;
  }
  const std::string folder = pattern;
  std::vector<std::string> arguments = {program, closeAt > 0 ? "close" : "run", name, bag};
  if (cancelAt > 0 || closeAt > 0)
    arguments.push_back(std::to_string(closeAt > 0 ? closeAt : cancelAt));
  const Run run = runMeasuringProcess(arguments, folder, kLimitSeconds);
  const std::map<std::string, std::string> fields = resultFields(run.output);
  const auto field = [&fields](const char* key) {
    const auto found = fields.find(key);
    return found == fields.end() ? kNone : std::atof(found->second.c_str());
  };
  // A build that prints fewer figures leaves the others kNone.
  const std::pair<const char*, double Result::*> numbers[] = {
      {"seconds", &Result::seconds},   {"gap", &Result::gap},
      {"before", &Result::before},     {"peak", &Result::peak},
      {"after", &Result::after},       {"pressed", &Result::pressed},
      {"queued", &Result::queued},     {"waited", &Result::waited},
      {"pressat", &Result::pressedAt}, {"pressheard", &Result::pressHeard},
      {"stop", &Result::stop},         {"cpu", &Result::cpu},
      {"pressgap", &Result::pressGap}, {"idle", &Result::idle},
      {"capped", &Result::capped}};
  for (const auto& [key, number] : numbers)
    r.*number = field(key);
  if (closeAt > 0) {
    const double requested = numberAfter(run.output, "requested");
    r.heard = numberAfter(run.output, "heard") - requested;
    r.hidden = numberAfter(run.output, "hidden") - requested;
    if (run.stopped.empty())
      r.ended = clockSeconds(run.end) - requested;
    // The process has ended: what it left is looked at now.
    const FolderCheck check =
        checkFolder(folder, linesOf(run.output, "present"), linesOf(run.output, "target"));
    r.written = double(check.written);
    r.kept = linesOf(run.output, "target").empty() ? kNone : check.targetsKept ? 1 : 0;
    r.left = check.left;
  } else if (fields.count("written")) {
    r.written = field("written");
    r.kept = cancelAt > 0 && !linesOf(run.output, "target").empty() ? field("kept") : kNone;
    const auto left = fields.find("left");
    r.left = left == fields.end() ? "" : left->second;
  }
  fs::remove_all(folder);
  // A build without the case names none (exit code 2, as for a command it
  // does not take), or its window offers no such action.
  if (fields.empty() && run.stopped.empty()) {
    const auto says = [&run](const char* text) {
      return run.output.find(text) != std::string::npos;
    };
    if (says("the window offers no such action"))
      r.lacks = "its window offers no such action";
    else if (says("usage:"))
      r.lacks = "it takes no such run";
    else if (says("no case named") || run.code == 2)
      r.lacks = "it has no such case";
  }
  if (r.lacks.empty() && (!run.stopped.empty() || !run.exited || fields.empty())) {
    std::string tail = run.output.substr(run.output.size() > 400 ? run.output.size() - 400 : 0);
    std::replace(tail.begin(), tail.end(), '\n', ' ');
    r.failure = (run.stopped.empty() ? "failed" : run.stopped) + ": " + tail;
  }
  return r;
}

std::string cellOf(const std::vector<Result>& results, double Result::*field, bool bytes) {
  std::vector<double> values;
  for (const Result& r : results)
    if (std::isfinite(r.*field))
      values.push_back(bytes ? megabytes(uint64_t(r.*field)) : r.*field);
  if (values.empty())
    return "-";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[96];
  std::snprintf(text, sizeof text, bytes ? "%.0f (%.0f-%.0f)" : "%.2f (%.2f-%.2f)", median(values),
                *low, *high);
  return text;
}

// How many runs had `flag` set, of those that tell it: "2 of 3".
std::string countOf(const std::vector<Result>& results, double Result::*flag) {
  int told = 0;
  int set = 0;
  for (const Result& r : results) {
    if (std::isfinite(r.*flag)) {
      ++told;
      set += r.*flag != 0 ? 1 : 0;
    }
  }
  return told == 0 ? "-" : std::to_string(set) + " of " + std::to_string(told);
}

// The files the runs left, each named once.
std::string leftOf(const std::vector<Result>& results) {
  std::vector<std::string> names;
  for (const Result& r : results)
    if (!r.left.empty() && std::find(names.begin(), names.end(), r.left) == names.end())
      names.push_back(r.left);
  std::string cell;
  for (const std::string& name : names)
    cell += (cell.empty() ? "" : "; ") + name;
  return cell.empty() ? "-" : cell;
}

// The runs whose press came through, or that do not tell (a build that
// prints fewer figures): the figures from the press are theirs.
std::vector<Result> pressedOnes(const std::vector<Result>& results) {
  std::vector<Result> pressed;
  for (const Result& r : results)
    if (r.pressed != 0)
      pressed.push_back(r);
  return pressed;
}

// `format` with `value` in it, where the run gave one.
void printFigure(const char* format, double value) {
  if (std::isfinite(value))
    std::printf(format, value);
}

void printPress(const Result& r) {
  if (r.queued == 0 || (!std::isfinite(r.queued) && r.pressed == 0)) {
    std::printf(", returned before Cancel could be pressed");
    return;
  }
  if (r.pressed == 0) {
    std::printf(
        ", Cancel press queued at %.3f s never reached the button, returned %.3f s after it",
        r.pressedAt, r.stop);
    return;
  }
  printFigure(", Cancel pressed at %.3f s", r.pressedAt);
  if (r.waited == 1)
    std::printf(" (once a dialog offered it)");
  printFigure(", heard %.3f s after it", r.pressHeard);
  printFigure(", returned %.3f s after Cancel", r.stop);
  printFigure(", %.3f s of processor time in the second after", r.cpu);
  printFigure(", longest paint gap from Cancel %.3f s", r.pressGap);
  printFigure(", idle %.3f s after Cancel", r.idle);
  if (r.capped == 1)
    std::printf(" (never idle)");
}

void printRun(const std::string& name, bool mine, const Result& r, double cancelAt,
              double closeAt) {
  std::printf("  %s, %s: ", name.c_str(), mine ? "this build" : "other");
  if (!r.lacks.empty()) {
    std::printf("lacks the case: %s\n", r.lacks.c_str());
    std::fflush(stdout);
    return;
  }
  if (!r.failure.empty())
    std::printf("%s; ", r.failure.c_str());
  const auto mb = [](double bytes) {
    return std::isfinite(bytes) ? std::to_string(int(megabytes(uint64_t(bytes)) + 0.5)) : "-";
  };
  std::printf("%.3f s, longest paint gap %.3f s, resident %s -> %s MB, peak %s MB", r.seconds,
              r.gap, mb(r.before).c_str(), mb(r.after).c_str(), mb(r.peak).c_str());
  if (std::isfinite(r.written))
    std::printf(", %.0f bytes written", r.written);
  if (cancelAt > 0)
    printPress(r);
  if (closeAt > 0)
    std::printf(", close heard after %.3f s, hidden after %.3f s, ended after %.3f s", r.heard,
                r.hidden, r.ended);
  if (std::isfinite(r.kept))
    std::printf(", target %s", r.kept == 1 ? "kept" : "changed");
  if (!r.left.empty())
    std::printf(", left: %s", r.left.c_str());
  std::printf("\n");
  std::fflush(stdout);
}

int drive(const std::string& self, const std::vector<std::string>& names, int runs,
          std::string folder, const std::string& against, double cancelAt, double closeAt) {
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
    std::printf(
        "Cancel's press queued %.2f s after the trigger (or once a dialog offers it), figures "
        "from then\n",
        cancelAt);
  if (closeAt > 0)
    std::printf("main window closed %.2f s after the trigger\n", closeAt);
  // A case's runs by one build, or why that build cannot run it.
  struct Rows {
    std::vector<Result> results;
    std::string lacks;
  };
  // [case] this build's and the other's.
  std::map<std::string, std::pair<Rows, Rows>> rows;
  std::vector<const Case*> chosen;
  for (const Case& c : all)
    if (names.empty() || std::find(names.begin(), names.end(), c.name) != names.end())
      chosen.push_back(&c);
  const auto writeOnce = [&self](const std::string& bag, const std::string& name) {
    if (fs::exists(bag))
      return true;
    std::printf("writing %s ...\n", bag.c_str());
    if (runProgram({self, "write", name, bag + ".partial"}) != 0)
      return false;
    fs::rename(bag + ".partial", bag);
    return true;
  };
  for (const Case* c : chosen) {
    const std::string bag = folder + "/" + c->bag + ".bag";
    if (!writeOnce(bag, c->name) || (c->loads && !writeOnce(firstBagBeside(bag), kFirstBag)))
      return 1;
    for (int run = 0; run < runs; ++run) {
      struct Turn {
        const std::string* program;
        bool mine;
        Rows* rows;
      };
      std::vector<Turn> order = {{&self, true, &rows[c->name].first}};
      if (!against.empty()) {
        order.push_back({&against, false, &rows[c->name].second});
        if (run % 2 == 1)
          std::swap(order[0], order[1]);
      }
      for (const Turn& turn : order) {
        // A build that lacks the case lacks it in every round.
        if (!turn.rows->lacks.empty())
          continue;
        const Result r = runOnce(*turn.program, c->name, bag, cancelAt, closeAt);
        if (r.lacks.empty())
          turn.rows->results.push_back(r);
        else
          turn.rows->lacks = r.lacks;
        printRun(c->name, turn.mine, r, cancelAt, closeAt);
      }
    }
  }
  std::printf("\nmedians (smallest-largest); MB are 2^20 bytes\n");
  for (int mine = 1; mine >= 0; --mine) {
    std::string lacking;
    for (const Case* c : chosen) {
      const Rows& build = mine ? rows[c->name].first : rows[c->name].second;
      if (!build.lacks.empty())
        lacking += (lacking.empty() ? "" : ", ") + c->name + " (" + build.lacks + ")";
    }
    if (!lacking.empty())
      std::printf("%s lacks %s\n", mine ? "this build" : "the other build", lacking.c_str());
  }
  std::string columns =
      "| case | build | seconds | longest paint gap s | resident before MB | peak MB | "
      "held after MB |";
  if (cancelAt > 0)
    columns +=
        " Cancel pressed at s | heard after Cancel s | returned after Cancel s | CPU s in the "
        "second after | longest paint gap from Cancel s | idle after Cancel s | pressed | "
        "waited for the dialog | never idle |";
  if (closeAt > 0)
    columns += " close heard after s | hidden after close s | ended after close s | ended |";
  if (cancelAt > 0 || closeAt > 0)
    columns += " targets kept | files left |";
  std::printf("%s\n|", columns.c_str());
  for (size_t i = 1; i < size_t(std::count(columns.begin(), columns.end(), '|')); ++i)
    std::printf("---|");
  std::printf("\n");
  for (const Case* c : chosen) {
    const auto print = [&](const char* build, const Rows& rowsOfBuild) {
      if (!rowsOfBuild.lacks.empty())
        return;
      const std::vector<Result>& results = rowsOfBuild.results;
      std::printf("| %s | %s | %s | %s | %s | %s | %s |", c->name.c_str(), build,
                  cellOf(results, &Result::seconds, false).c_str(),
                  cellOf(results, &Result::gap, false).c_str(),
                  cellOf(results, &Result::before, true).c_str(),
                  cellOf(results, &Result::peak, true).c_str(),
                  cellOf(results, &Result::after, true).c_str());
      if (cancelAt > 0) {
        const std::vector<Result> pressed = pressedOnes(results);
        std::printf(" %s | %s | %s | %s | %s | %s | %s | %s | %s |",
                    cellOf(pressed, &Result::pressedAt, false).c_str(),
                    cellOf(pressed, &Result::pressHeard, false).c_str(),
                    cellOf(pressed, &Result::stop, false).c_str(),
                    cellOf(pressed, &Result::cpu, false).c_str(),
                    cellOf(pressed, &Result::pressGap, false).c_str(),
                    cellOf(pressed, &Result::idle, false).c_str(),
                    countOf(results, &Result::pressed).c_str(),
                    countOf(pressed, &Result::waited).c_str(),
                    countOf(pressed, &Result::capped).c_str());
      }
      if (closeAt > 0) {
        int ended = 0;
        for (const Result& r : results)
          ended += std::isfinite(r.ended) ? 1 : 0;
        std::printf(" %s | %s | %s | %d of %zu |", cellOf(results, &Result::heard, false).c_str(),
                    cellOf(results, &Result::hidden, false).c_str(),
                    cellOf(results, &Result::ended, false).c_str(), ended, results.size());
      }
      if (cancelAt > 0 || closeAt > 0)
        std::printf(" %s | %s |", countOf(results, &Result::kept).c_str(), leftOf(results).c_str());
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
  const std::string command = argc > 1 ? argv[1] : "";
  if (argc == 4 && command == "write" && std::strcmp(argv[2], kFirstBag) == 0) {
    writeSmallRecording(argv[3]);
    return 0;
  }
  if (((argc == 4 || argc == 5) && (command == "write" || command == "run")) ||
      (argc == 5 && command == "close")) {
    const Case* c = findCase(all, argv[2]);
    if (c == nullptr)
      return 2;
    if (command == "write") {
      c->writeBag(argv[3]);
      return 0;
    }
    const double seconds = argc == 5 ? std::atof(argv[4]) : 0.0;
    int qtArgc = 1;
    return measure(qtArgc, argv, *c, argv[3], command == "run" ? seconds : 0.0,
                   command == "close" ? seconds : 0.0);
  }
  std::vector<std::string> names;
  int runs = 3;
  std::string folder;
  std::string against;
  double cancelAt = 0;
  double closeAt = 0;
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
      against = fs::absolute(argv[++i]).string();
    else if (argument == "--cancel-at" && hasValue && closeAt <= 0)
      cancelAt = std::atof(argv[++i]);
    else if (argument == "--close-at" && hasValue && cancelAt <= 0)
      closeAt = std::atof(argv[++i]);
    else {
      std::fprintf(stderr,
                   "usage: %s [--cases NAME,...] [--runs N] [--folder DIR] [--against OTHER] "
                   "[--cancel-at SECONDS | --close-at SECONDS]\n"
                   "cases:",
                   argv[0]);
      for (const Case& c : all)
        std::fprintf(stderr, " %s", c.name.c_str());
      std::fprintf(stderr, "\n");
      return 2;
    }
  }
  return drive(fs::read_symlink("/proc/self/exe").string(), names, runs, folder, against, cancelAt,
               closeAt);
}

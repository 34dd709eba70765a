// Opening a bag as a user meets it: each figure is the first load in a
// fresh process, beside a bare and a keeping pass over the same bag, and
// beside another build of this program when one is named.
//
//   bag_load_bench [--folder DIR] [--runs N] [--bags NAME,...] [--measure WHAT,...]
//                  [--against OTHER] [--memory-limit MB] [--lock FILE]
//   bag_load_bench topics BAG      messages and body bytes of each topic
//   bag_load_bench frames BAG      the navigation frames as text (see
//                                  FrameDump), to compare two builds
//   bag_load_bench cancel BAG OTHER  resident memory of the window after BAG
//                                  is loaded, and after a load of OTHER is
//                                  cancelled half way
//
// The bags are sample recordings at a robot's usual rates (make_sample_data
// --rates usual): "none-10" (10 minutes, uncompressed chunks), "lz4-10",
// "bz2-10", "lz4-60" (60 minutes, LZ4) and, only when --bags names it,
// "bz2-60" (60 minutes, BZ2). Only when --bags names them, bags written by
// this program: long runs of small messages, "alerts-1M" and "alerts-5M",
// 1 or 5 million "/alerts" messages of one alert (52 bytes a body, 110 a
// record), one a millisecond, each completing a navigation frame, in
// uncompressed chunks; and bags of sizes no robot records (bulk_bags.h):
//   "tf-N": one "/tf" message of N transforms from "map" to N child frames
//     of their own (about 98 bytes a transform; 5M is 490 MB);
//     "tfstatic-N" the same on "/tf_static";
//   "tfstream-N": N one-transform "/tf" messages, one a millisecond;
//   "v2x-RxP": R robots heard on "/v2x/inbound" within a second, each with
//     a path of P points (about 4 bytes a point);
//   "topics-N": N topics of one small message each;
//   "callers-N": 1,000,000 messages over N connections, 1,000 "/rosout"
//     callers and N - 1,000 "/alerts" callers, a message on each at every
//     millisecond (1,024 is the most connections rosbag's view read for
//     the load before; 1,025 the fewest the program's own merge read).
// They are written into DIR/NAME/ when they are not there yet and kept, so
// later runs reuse them (--runs 0 only writes them); without --folder they
// go to a temporary folder that is removed at the end.
//
// Every measurement runs in a process of its own (this program started
// again), alternating: each round takes every bag in turn, and each bag
// every measurement, in an order that turns by one from round to round. N
// rounds (5 by default) give, per bag (--measure names some of "bare",
// "keep", "load", "window" and "replacing" to run only those; the keeping
// pass holds the whole payload):
//   (a) bare pass: a rosbag::View over every message, each body copied into
//       one reused buffer;
//   (b) keeping pass: the same, each body copied into a buffer of its own,
//       all kept;
//   (c) load: the bag loaded through the call the main window makes;
//   (d) window: the main window on the offscreen platform from loadFile to
//       the first frame shown (the refresh of the first navigation frame
//       done and the map view painted once);
// and, for the 60-minute bags, the window replacing that bag by a copy of
// it. Each process reports its time and its own peak resident memory
// (VmHWM); a window process then lets its events run until its resident
// memory (VmRSS) has stayed put for a second, and reports that too. The
// driver takes each process's processor time (user + system, from its
// resource usage at exit: the whole process, start-up included). The
// tables give medians with the spread (smallest to largest), the ratios of
// the medians, and the peak of (c) over the bag's message payload (the sum
// of the message bodies); the replacement's peak and settled resident
// memory are set against those of (d) on the same bag. The bags stay in the
// page cache between runs (memory allowing), as a bag just copied or opened
// before does.
//
// The load (c) also reports the resident memory (VmRSS) once it returned:
// what the loaded bag holds. --memory-limit MB (6144 unless given) stops a
// measuring process whose resident memory passes it; its run counts with
// the time and memory it had reached, and the table says how many runs
// were stopped. --lock FILE runs each measuring process under flock on
// FILE, so that measurements of programs sharing the machine take turns.
//
// --against OTHER names another build's bag_load_bench: its (c) load, (d)
// window and replacement run in the same rounds, in turn with this build's,
// through its own measuring commands ("load BAG", "window BAG [BAG]", which
// print the same result line; where a build does not report the settled
// resident memory, that line is left out), and a last table sets this build
// against it, with the window's resident memory once settled.
// scripts/compare-bag-load builds this tree and another and
// compares them so, on two cores and on all.
//
// MB are 2^20 bytes. Window processes work in a fresh temporary folder with
// the ROS master at a closed loopback port.

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <quor_msgs/uint8_array.h>
#include <ros/time.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>

#include "core/data_center.h"
#include "core/program_heap.h"
#include "dialogs/main_window.h"
#include "support/bag_body_pass.h"
#include "support/bench_process.h"
#include "support/bulk_bags.h"
#include "support/process_memory.h"
#include "support/qt/window_bench.h"
#include "support/raw_message.h"
#include "support/robot_trend_records.h"
#include "support/test_bag.h"
#include "tools/bag_info.h"
#include "tools/bag_maps.h"
#include "tools/move_task_list.h"
#include "tools/navi_frame.h"

namespace {

namespace fs = std::filesystem;
using Clock = telvor_test::BenchClock;
using telvor_test::median;
using telvor_test::megabytes;
using telvor_test::secondsSince;

// --- One measurement, in its own process ---

// What a measuring process prints for the driver to read.
struct Measurement {
  double seconds = 0;
  uint64_t peakBytes = 0;
  uint64_t payloadBytes = 0;  // the bare pass only
  bool painted = true;        // the window only: the view painted by itself
  // The window once it settled, the load once it returned; 0 when not told.
  uint64_t residentBytes = 0;
  bool stopped = false;   // past the memory limit
  double cpuSeconds = 0;  // the driver's, from the process's resource usage
};

// The resident memory comes last but for the stop: a driver reads the line
// without them from a build that does not tell them.
[[noreturn]] void reportAndExit(const Measurement& m) {
  std::printf("result seconds=%.6f peak=%llu payload=%llu painted=%d resident=%llu stopped=%d\n",
              m.seconds, (unsigned long long)m.peakBytes, (unsigned long long)m.payloadBytes,
              m.painted ? 1 : 0, (unsigned long long)m.residentBytes, m.stopped ? 1 : 0);
  std::fflush(stdout);
  // What the process holds is not freed: a user does not wait for that.
  std::_Exit(0);
}

constexpr const char* kMemoryLimitVariable = "TELVOR_BAG_LOAD_BENCH_LIMIT_MB";

// Stops this measuring process, reporting what it reached, once its
// resident memory passes the driver's limit.
void watchMemory(Clock::time_point start) {
  const char* limitText = std::getenv(kMemoryLimitVariable);
  const uint64_t limit = limitText ? uint64_t(std::atoll(limitText)) << 20 : 0;
  if (limit == 0)
    return;
  std::thread([start, limit] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (telvor_test::residentBytes() > limit) {
        Measurement m;
        m.seconds = secondsSince(start);
        m.peakBytes = telvor_test::residentHighWaterBytes();
        m.stopped = true;
        reportAndExit(m);
      }
    }
  }).detach();
}

// The load exactly as MainWindow::loadBag makes it.
sp<quor::BagMaps> loadLikeTheWindow(const std::string& path, std::string* error) {
  // The window's load reports its progress; here nobody looks at it.
  struct UnwatchedProgress : quor::BagLoadProgress {
    bool onWorkProgress(uint64_t, uint64_t) override { return true; }
  } progress;
  return quor::BagMaps::create(path, error, &progress);
}

// The bare pass, or with `keep` the keeping pass (bag_body_pass.h).
int measurePass(const std::string& path, bool keep) {
  Measurement m;
  const Clock::time_point start = Clock::now();
  watchMemory(start);
  rosbag::Bag bag;
  bag.open(path, rosbag::bagmode::Read);
  telvor_test::KeptBodies kept;
  m.payloadBytes = telvor_test::passOverBodies(bag, keep ? &kept : nullptr);
  m.seconds = secondsSince(start);
  m.peakBytes = telvor_test::residentHighWaterBytes();
  reportAndExit(m);
}

int measureLoad(const std::string& path) {
  Measurement m;
  const Clock::time_point start = Clock::now();
  watchMemory(start);
  std::string error;
  const sp<quor::BagMaps> maps = loadLikeTheWindow(path, &error);
  m.seconds = secondsSince(start);
  m.peakBytes = telvor_test::residentHighWaterBytes();
  m.residentBytes = telvor_test::residentBytes();
  if (!maps) {
    std::printf("the load failed: %s\n", error.c_str());
    return 1;
  }
  std::printf("%zu navigation frames, the frame store %.1f MB\n", maps->naviFrames().size(),
              megabytes(maps->naviFrames().heldBytes()));
  reportAndExit(m);
}

// Each bag loaded to its first frame in turn; the time is that of the last
// load, the peak the one reached by then, the resident memory that once
// the window settled afterwards.
int measureWindow(int argc, char** argv, const std::vector<std::string>& paths) {
  Measurement m;
  watchMemory(Clock::now());
  const int result =
      telvor_test::withBenchWindow(argc, argv, [&](MainWindow& window, DataCenter& model) {
        for (const std::string& path : paths) {
          telvor_test::FirstFrame first;
          if (!telvor_test::loadToFirstFrame(window, model, path, &first)) {
            std::printf("the window did not load %s\n", path.c_str());
            return 1;
          }
          m.seconds = first.seconds;
          m.painted = first.painted;
        }
        m.peakBytes = telvor_test::residentHighWaterBytes();
        telvor_test::settleWindow();
        m.residentBytes = telvor_test::residentBytes();
        return 0;
      });
  if (result != 0)
    return result;
  reportAndExit(m);
}

// What a cancelled load leaves behind: the resident memory (VmRSS) once
// `path` is loaded to its first frame, and again after a load of `other`
// was cancelled half way through.
int measureCancel(int argc, char** argv, const std::string& path, const std::string& other) {
  return telvor_test::withBenchWindow(argc, argv, [&](MainWindow& window, DataCenter& model) {
    telvor_test::FirstFrame first;
    if (!telvor_test::loadToFirstFrame(window, model, path, &first)) {
      std::printf("the window did not load %s\n", path.c_str());
      return 1;
    }
    telvor_test::settleWindow();
    const uint64_t before = telvor_test::residentBytes();
    QTimer canceller;
    canceller.setInterval(5);
    QObject::connect(&canceller, &QTimer::timeout, [&window] {
      auto* dialog = window.findChild<QProgressDialog*>();
      if (dialog != nullptr && dialog->value() >= dialog->maximum() / 2)
        dialog->cancel();
    });
    canceller.start();
    const sp<quor::BagMaps> kept = model.bagMaps;
    const Clock::time_point start = Clock::now();
    window.loadFile(QString::fromStdString(other));
    const double seconds = secondsSince(start);
    canceller.stop();
    if (model.bagMaps != kept) {
      std::printf("the second load was not cancelled\n");
      return 1;
    }
    telvor_test::settleWindow();
    std::printf(
        "resident after loading %s: %.0f MB; after a second load cancelled half way (%.2f s): "
        "%.0f MB; peak %.0f MB\n",
        path.c_str(), megabytes(before), seconds, megabytes(telvor_test::residentBytes()),
        megabytes(telvor_test::residentHighWaterBytes()));
    return 0;
  });
}

// --- The bags ---

struct BagKind {
  const char* name;
  const char* label;
  const char* seconds;
  const char* compression;  // the generator's option, or null
  bool byDefault;           // measured when --bags does not say
  bool replaced;            // its replacement by a copy in the window measured too
  // Writes a bag of this program's own; null for the sample recordings.
  void (*write)(const std::string& path) = nullptr;
};

constexpr double kBulkStart = telvor_test::kBulkBagStart;

// R robots heard within a second, each with a path of P points.
template <int R, int P>
void writeV2xRobotsBag(const std::string& path) {
  telvor_test::TestBagWriter writer(path);
  const auto layout = telvor_test::layoutIdOf<quor_msgs::UInt8Array>();
  for (int i = 0; i < R; ++i)
    writer.writeAt(ros::Time(kBulkStart + 0.8 * double(i) / double(R)), "/v2x/inbound", layout,
                   telvor_test::robotTrendBody("r" + std::to_string(i), P));
}

template <uint32_t N>
void writeTfBag(const std::string& path) {
  telvor_test::writeTfTreeBag(path, "/tf", N);
}

template <uint32_t N>
void writeTfStaticBag(const std::string& path) {
  telvor_test::writeTfTreeBag(path, "/tf_static", N);
}

template <uint32_t N>
void writeTfStreamBag(const std::string& path) {
  telvor_test::writeTfStreamBag(path, N);
}

template <uint32_t N>
void writeAlerts(const std::string& path) {
  telvor_test::writeAlertsBag(path, N);
}

template <uint32_t N>
void writeTopicsBag(const std::string& path) {
  telvor_test::writeManyTopicsBag(path, N);
}

template <uint32_t N>
void writeCallersBag(const std::string& path) {
  telvor_test::writeCallersBag(path, 1000, N - 1000, 1000000);
}

const std::array<BagKind, 20> kBags = {{
    {"none-10", "10 min, uncompressed", "600", nullptr, true, false},
    {"lz4-10", "10 min, lz4", "600", "--lz4", true, false},
    {"bz2-10", "10 min, bz2", "600", "--bz2", true, false},
    {"lz4-60", "60 min, lz4", "3600", "--lz4", true, true},
    {"bz2-60", "60 min, bz2", "3600", "--bz2", false, true},
    {"alerts-1M", "1 M /alerts", "", nullptr, false, false, writeAlerts<1000000>},
    {"alerts-5M", "5 M /alerts", "", nullptr, false, false, writeAlerts<5000000>},
    {"tf-100k", "/tf, 100,000 transforms", "", nullptr, false, false, writeTfBag<100000>},
    {"tf-1M", "/tf, 1 M transforms", "", nullptr, false, false, writeTfBag<1000000>},
    {"tf-5M", "/tf, 5 M transforms", "", nullptr, false, false, writeTfBag<5000000>},
    {"tfstatic-5M", "/tf_static, 5 M transforms", "", nullptr, false, false,
     writeTfStaticBag<5000000>},
    {"tfstream-5M", "5 M /tf messages", "", nullptr, false, false, writeTfStreamBag<5000000>},
    {"v2x-80x32767", "V2X, 80 robots x 32767", "", nullptr, false, false,
     writeV2xRobotsBag<80, 32767>},
    {"v2x-4001x32767", "V2X, 4001 robots x 32767", "", nullptr, false, false,
     writeV2xRobotsBag<4001, 32767>},
    {"topics-1000", "1,000 topics", "", nullptr, false, false, writeTopicsBag<1000>},
    {"topics-5000", "5,000 topics", "", nullptr, false, false, writeTopicsBag<5000>},
    {"topics-20000", "20,000 topics", "", nullptr, false, false, writeTopicsBag<20000>},
    {"topics-100000", "100,000 topics", "", nullptr, false, false, writeTopicsBag<100000>},
    {"callers-1024", "1 M over 1,024 connections", "", nullptr, false, false,
     writeCallersBag<1024>},
    {"callers-1025", "1 M over 1,025 connections", "", nullptr, false, false,
     writeCallersBag<1025>},
}};

// The bags written here have a name of their own, so that frame_jump_bench
// --folder, which takes the sample recordings, passes them by.
const char* bagFileName(const BagKind& kind) {
  return kind.write ? "bulk.bag" : "R1_sample.bag";
}

std::string bagPath(const std::string& folder, const BagKind& kind) {
  return folder + "/" + kind.name + "/" + bagFileName(kind);
}

std::string otherBagPath(const std::string& folder, const BagKind& kind) {
  return folder + "/" + kind.name + "/R1_sample_other.bag";
}

// Writes the bag unless the folder holds it already: into a side folder
// first, so an interrupted write leaves nothing that looks finished.
bool writeBag(const std::string& folder, const BagKind& kind) {
  const std::string final = folder + "/" + kind.name;
  if (fs::exists(bagPath(folder, kind)))
    return true;
  const std::string partial = final + ".partial";
  fs::remove_all(partial);
  std::printf("writing %s ...\n", kind.name);
  std::fflush(stdout);
  const Clock::time_point start = Clock::now();
  if (kind.write) {
    fs::create_directories(partial);
    kind.write(partial + "/" + bagFileName(kind));
  } else {
    std::vector<std::string> arguments = {
        TELVOR_MAKE_SAMPLE_DATA_PATH, partial, "--seconds", kind.seconds, "--rates", "usual"};
    if (kind.compression)
      arguments.push_back(kind.compression);
    if (telvor_test::runProgram(arguments) != 0)
      return false;
  }
  fs::rename(partial, final);
  std::printf("  %.1f MB on disk in %.0f s\n", megabytes(fs::file_size(bagPath(folder, kind))),
              secondsSince(start));
  return true;
}

// --- The driver ---

enum Column {
  kBare,
  kKeeping,
  kLoad,
  kWindow,
  kReplacing,
  kOtherLoad,
  kOtherWindow,
  kOtherReplacing,
  kColumns
};

// What one measuring process does, in which build.
struct ColumnKind {
  const char* command;  // of the measuring process
  const char* label;    // in the lines of the rounds
  bool other;           // run by the other build (--against)
  bool replacing;       // the window loads the bag, then its copy
};

const ColumnKind kColumnKinds[kColumns] = {
    {"bare", "bare", false, false},          {"keep", "keep", false, false},
    {"load", "load", false, false},          {"window", "window", false, false},
    {"window", "replacing", false, true},    {"load", "other load", true, false},
    {"window", "other window", true, false}, {"window", "other replacing", true, true},
};

// The measurement a column belongs to, as --measure names it.
std::string measurementName(Column column) {
  return kColumnKinds[column].replacing ? "replacing" : kColumnKinds[column].command;
}

// The columns measured on `kind`, in the order of the first round: those
// --measure names (",bare,load," ...; empty for all).
std::vector<Column> columnsFor(const BagKind& kind, bool against, const std::string& measured) {
  std::vector<Column> columns;
  for (int c = 0; c < kColumns; ++c) {
    if ((!kColumnKinds[c].other || against) && (!kColumnKinds[c].replacing || kind.replaced) &&
        (measured.empty() ||
         measured.find("," + measurementName(Column(c)) + ",") != std::string::npos))
      columns.push_back(Column(c));
  }
  return columns;
}

struct Series {
  std::vector<double> seconds;
  std::vector<double> cpuSeconds;
  std::vector<double> peaks;
  std::vector<double> residents;  // those told
  int unpainted = 0;
  int stopped = 0;
  void add(const Measurement& m) {
    seconds.push_back(m.seconds);
    cpuSeconds.push_back(m.cpuSeconds);
    peaks.push_back(double(m.peakBytes));
    if (m.residentBytes > 0)
      residents.push_back(double(m.residentBytes));
    unpainted += m.painted ? 0 : 1;
    stopped += m.stopped ? 1 : 0;
  }
};

struct BagFigures {
  uint64_t payloadBytes = 0;
  uint64_t fileBytes = 0;
  Series columns[kColumns];
};

constexpr double kPerMegabyte = 1.0 / (1024.0 * 1024.0);

std::string spread(const std::vector<double>& values, double scale, const char* format) {
  if (values.empty())
    return "-";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[96];
  std::snprintf(text, sizeof text, format, median(values) * scale, *low * scale, *high * scale);
  return text;
}

constexpr const char* kSecondsFormat = "%.2f s (%.2f-%.2f)";
constexpr const char* kMegabytesFormat = "%.0f (%.0f-%.0f)";

std::string secondsSpread(const std::vector<double>& values) {
  return spread(values, 1.0, kSecondsFormat);
}

std::string megabytesSpread(const std::vector<double>& values) {
  return spread(values, kPerMegabyte, kMegabytesFormat);
}

// Runs one measuring process; false, with its output shown, when it failed.
bool runMeasurement(const std::vector<std::string>& arguments, Measurement* m) {
  std::string output;
  const int code = telvor_test::captureProgram(arguments, &output, &m->cpuSeconds);
  const size_t at = output.rfind("result ");
  unsigned long long peak = 0;
  unsigned long long payload = 0;
  unsigned long long resident = 0;
  int painted = 1;
  int stopped = 0;
  if (code != 0 || at == std::string::npos ||
      std::sscanf(output.c_str() + at,
                  "result seconds=%lf peak=%llu payload=%llu painted=%d resident=%llu stopped=%d",
                  &m->seconds, &peak, &payload, &painted, &resident, &stopped) < 4) {
    std::string command;
    for (const std::string& argument : arguments)
      command += argument + " ";
    std::printf("%sfailed (exit code %d):\n%s\n", command.c_str(), code, output.c_str());
    return false;
  }
  m->peakBytes = peak;
  m->payloadBytes = payload;
  m->painted = painted != 0;
  m->residentBytes = resident;
  m->stopped = stopped != 0;
  return true;
}

std::string ratio(double over, double under) {
  if (!(under > 0) || !(over > 0))
    return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", over / under);
  return text;
}

// The replacement by a copy in the window: its peak and the resident memory
// once it settled, each set against one load (d) of the same build.
void printReplacement(const BagKind& kind, const BagFigures& f, Column replacing, Column window,
                      const char* build) {
  const Series& both = f.columns[replacing];
  const Series& one = f.columns[window];
  if (both.peaks.empty())
    return;
  std::printf(
      "\nReplacing the %s bag by another in the window%s: peak %s MB, one load (d) %.0f MB, "
      "ratio %s; the second load to its first frame %s\n",
      kind.label, build, megabytesSpread(both.peaks).c_str(),
      megabytes(uint64_t(median(one.peaks))), ratio(median(both.peaks), median(one.peaks)).c_str(),
      secondsSpread(both.seconds).c_str());
  if (!both.residents.empty())
    std::printf(
        "Resident once settled%s: after the replacement %s MB, after one load (d) %s MB, ratio "
        "%s\n",
        build, megabytesSpread(both.residents).c_str(), megabytesSpread(one.residents).c_str(),
        ratio(median(both.residents), median(one.residents)).c_str());
}

// The cells of one row: `values` of (a) to (d).
void printMeasurementCells(const BagFigures& f, std::vector<double> Series::*values, double scale,
                           const char* format) {
  for (int c = 0; c < kReplacing; ++c)
    std::printf(" %s |", spread(f.columns[c].*values, scale, format).c_str());
}

void printTable(const std::vector<const BagKind*>& bags,
                const std::map<std::string, BagFigures>& figures) {
  std::printf(
      "\n| bag (payload) | (a) bare pass | (b) keeping pass | (c) load | (d) window to first "
      "frame | c/b | c/a | d/c | peak RSS (c) / payload | peak RSS (c) / file |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
  for (const BagKind* kind : bags) {
    const BagFigures& f = figures.at(kind->name);
    double medians[kReplacing];
    for (int c = 0; c < kReplacing; ++c)
      medians[c] = median(f.columns[c].seconds);
    const double loadPeak = median(f.columns[kLoad].peaks);
    std::printf("| %s (%.1f MB) |", kind->label, megabytes(f.payloadBytes));
    printMeasurementCells(f, &Series::seconds, 1.0, kSecondsFormat);
    std::printf(" %s | %s | %s | %s (%.0f MB) | %s (%.0f MB) |\n",
                ratio(medians[kLoad], medians[kKeeping]).c_str(),
                ratio(medians[kLoad], medians[kBare]).c_str(),
                ratio(medians[kWindow], medians[kLoad]).c_str(),
                ratio(loadPeak, double(f.payloadBytes)).c_str(), megabytes(uint64_t(loadPeak)),
                ratio(loadPeak, double(f.fileBytes)).c_str(), megabytes(f.fileBytes));
  }
  std::printf(
      "\nPeak resident memory (VmHWM) of each process, MB, and the resident memory once "
      "the load (c) returned:\n\n");
  std::printf("| bag | (a) bare pass | (b) keeping pass | (c) load | (d) window | (c) held |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (const BagKind* kind : bags) {
    const BagFigures& f = figures.at(kind->name);
    std::printf("| %s |", kind->label);
    printMeasurementCells(f, &Series::peaks, kPerMegabyte, kMegabytesFormat);
    std::printf(" %s |\n", megabytesSpread(f.columns[kLoad].residents).c_str());
  }
  std::printf("\nProcessor time (user + system) of each whole process, s:\n\n");
  std::printf("| bag | (a) bare pass | (b) keeping pass | (c) load | (d) window | c/b | c/a |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const BagKind* kind : bags) {
    const BagFigures& f = figures.at(kind->name);
    std::printf("| %s |", kind->label);
    printMeasurementCells(f, &Series::cpuSeconds, 1.0, "%.2f (%.2f-%.2f)");
    const double load = median(f.columns[kLoad].cpuSeconds);
    std::printf(" %s | %s |\n", ratio(load, median(f.columns[kKeeping].cpuSeconds)).c_str(),
                ratio(load, median(f.columns[kBare].cpuSeconds)).c_str());
  }
  for (const BagKind* kind : bags) {
    const BagFigures& f = figures.at(kind->name);
    printReplacement(*kind, f, kReplacing, kWindow, "");
    printReplacement(*kind, f, kOtherReplacing, kOtherWindow, " (other build)");
    int unpainted = 0;
    for (const Series& s : f.columns)
      unpainted += s.unpainted;
    if (unpainted > 0)
      std::printf("%s: the view did not paint by itself in %d runs; it was repainted at once\n",
                  kind->label, unpainted);
    for (int c = 0; c < kColumns; ++c) {
      if (f.columns[c].stopped > 0)
        std::printf("%s, %s: %d runs stopped past the memory limit\n", kind->label,
                    kColumnKinds[c].label, f.columns[c].stopped);
    }
  }
}

// This build's load, window and replacement beside the other build's.
void printComparison(const std::vector<const BagKind*>& bags,
                     const std::map<std::string, BagFigures>& figures, const std::string& other) {
  const Column pairs[][2] = {
      {kLoad, kOtherLoad}, {kWindow, kOtherWindow}, {kReplacing, kOtherReplacing}};
  std::printf("\nThis build beside %s, medians (smallest-largest):\n\n", other.c_str());
  std::printf(
      "| bag | measurement | time, this | time, other | this/other | CPU, this | CPU, other | "
      "this/other | peak MB, this | peak MB, other | this/other | settled MB, this | settled "
      "MB, other | this/other |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const BagKind* kind : bags) {
    const BagFigures& f = figures.at(kind->name);
    for (const auto& [ours, theirs] : pairs) {
      const Series& a = f.columns[ours];
      const Series& b = f.columns[theirs];
      if (a.seconds.empty())
        continue;
      std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
                  kind->label, kColumnKinds[ours].label, secondsSpread(a.seconds).c_str(),
                  secondsSpread(b.seconds).c_str(),
                  ratio(median(a.seconds), median(b.seconds)).c_str(),
                  secondsSpread(a.cpuSeconds).c_str(), secondsSpread(b.cpuSeconds).c_str(),
                  ratio(median(a.cpuSeconds), median(b.cpuSeconds)).c_str(),
                  megabytesSpread(a.peaks).c_str(), megabytesSpread(b.peaks).c_str(),
                  ratio(median(a.peaks), median(b.peaks)).c_str(),
                  megabytesSpread(a.residents).c_str(), megabytesSpread(b.residents).c_str(),
                  ratio(median(a.residents), median(b.residents)).c_str());
    }
  }
}

int usage() {
  std::fprintf(stderr,
               "usage: bag_load_bench [--folder DIR] [--runs N] [--bags NAME,...]\n"
               "                      [--measure bare,keep,load,window,replacing] [--against "
               "OTHER_BAG_LOAD_BENCH]\n"
               "                      [--memory-limit MB] [--lock FILE]\n"
               "       bag_load_bench topics BAG\n"
               "       bag_load_bench frames BAG\n"
               "       bag_load_bench cancel BAG OTHER\n"
               "bags: none-10, lz4-10, bz2-10, lz4-60 (by default), bz2-60, alerts-1M, alerts-5M, "
               "tf-100k, tf-1M, "
               "tf-5M, tfstatic-5M, tfstream-5M, v2x-80x32767, v2x-4001x32767, topics-1000, "
               "topics-5000, topics-20000, topics-100000, callers-1024, callers-1025\n");
  return 2;
}

// The arguments of the process measuring `column` on the bag; with a
// lock file, run under flock on it.
std::vector<std::string> measuringCommand(Column column, const std::string& folder,
                                          const BagKind& kind, const std::string& against,
                                          const std::string& lock) {
  const ColumnKind& what = kColumnKinds[column];
  std::vector<std::string> arguments = {
      // This program as it was started, even when rebuilt since.
      what.other ? against : "/proc/" + std::to_string(getpid()) + "/exe", what.command,
      bagPath(folder, kind)};
  if (what.replacing)
    arguments.push_back(otherBagPath(folder, kind));
  if (!lock.empty())
    arguments.insert(arguments.begin(), {"/usr/bin/flock", lock});
  return arguments;
}

int drive(const std::string& folder, int runs, const std::vector<const BagKind*>& bags,
          const std::string& against, const std::string& lock, const std::string& measured) {
  for (const BagKind* kind : bags) {
    if (!writeBag(folder, *kind))
      return 1;
    if (kind->replaced && !fs::exists(otherBagPath(folder, *kind)))
      fs::copy_file(bagPath(folder, *kind), otherBagPath(folder, *kind));
  }
  if (runs == 0)
    return 0;
  // Window processes find the same environment as the tests give the program.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("ROS_MASTER_URI", "http://127.0.0.1:9", 1);
  setenv("ROS_HOSTNAME", "127.0.0.1", 1);

  std::printf("\n%s at start\n", telvor_test::machineLoad().c_str());
  std::map<std::string, BagFigures> figures;
  for (int round = 0; round < runs; ++round) {
    for (const BagKind* kind : bags) {
      BagFigures& f = figures[kind->name];
      f.fileBytes = fs::file_size(bagPath(folder, *kind));
      const std::vector<Column> columns = columnsFor(*kind, !against.empty(), measured);
      std::printf("round %d, %s:", round + 1, kind->name);
      for (size_t i = 0; i < columns.size(); ++i) {
        const Column column = columns[(size_t(round) + i) % columns.size()];
        Measurement m;
        if (!runMeasurement(measuringCommand(column, folder, *kind, against, lock), &m))
          return 1;
        f.columns[column].add(m);
        if (column == kBare)
          f.payloadBytes = m.payloadBytes;
        std::printf(" %s %.2f s %.0f MB cpu %.2f s,", kColumnKinds[column].label, m.seconds,
                    megabytes(m.peakBytes), m.cpuSeconds);
        std::fflush(stdout);
      }
      std::printf("\n");
    }
  }
  printTable(bags, figures);
  if (!against.empty())
    printComparison(bags, figures, against);
  std::printf("\n%s at end\n", telvor_test::machineLoad().c_str());
  return 0;
}

// --- The frames as text ---

std::string timeText(const ros::Time& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%u.%09u", time.sec, time.nsec);
  return text;
}

// The frames of a bag as text, a line a frame, so that two builds' frames
// of one bag compare line by line: stamps, formats and times as they are,
// each message as a number (1 for the first object met on its member, one up
// for every new one: the sharing between frames shows), each large message
// as absent ("-"), the one of the frame before ("=") or another ("+"), the
// V2X robots as a number, and the topic times. Then the texts made from
// all frames: the move tasks and the viewport-blocked periods.
class FrameDump {
 public:
  void print(const quor::NaviFrame& f) {
    _line.clear();
    _add("t", timeText(f.stamp));
    char relative[32];
    std::snprintf(relative, sizeof relative, "%.9f", f.relativeStamp);
    _add("r", relative);
    _pointer("staticMap", f.staticMap.get());
    _pointer("mapInfo", f.mapInfo.get());
    _add("mapInfoFormat", std::to_string(f.mapInfoFormat));
    _pointer("primaryPath", f.primaryPath.get());
    _add("primaryPathFormat", std::to_string(f.primaryPathFormat));
    _pointer("path", f.path.get());
    _add("pathFormat", std::to_string(f.pathFormat));
    _pointer("localPath", f.localPath.get());
    _lazy("highResCostmap", f.highResCostmap, _previous.highResCostmap);
    _lazy("lowResCostmap", f.lowResCostmap, _previous.lowResCostmap);
    _lazy("voxelGrid1cm", f.voxelGrid1cm, _previous.voxelGrid1cm);
    _lazy("voxelGrid5cm", f.voxelGrid5cm, _previous.voxelGrid5cm);
    _pointer("trackedPose", f.trackedPose.get());
    _pointer("mapImage", f.mapImage.get());
    _add("mapImageFormat", std::to_string(f.mapImageFormat));
    _pointer("odom", f.odom.get());
    _pointer("twist", f.twist.get());
    _add("twistFormat", std::to_string(f.twistFormat));
    _lazy("scanMatchedPoints", f.scanMatchedPoints, _previous.scanMatchedPoints);
    _lazy("semanticPoints", f.semanticPoints, _previous.semanticPoints);
    _heldOrLazy("gates", f.gates, _previous.gates);
    _heldOrLazy("elevatorOccupancyStatus", f.elevatorOccupancyStatus,
                _previous.elevatorOccupancyStatus);
    _pointer("chargers", f.chargers.get());
    _add("chargersFormat", std::to_string(f.chargersFormat));
    _pointer("racks", f.racks.get());
    _add("racksFormat", std::to_string(f.racksFormat));
    _pointer("racksV2", f.racksV2.get());
    _add("racksV2Stamp", timeText(f.racksV2Stamp));
    _pointer("racksV2Old", f.racksV2Old.get());
    _add("racksV2OldStamp", timeText(f.racksV2OldStamp));
    _add("racksV2Format", std::to_string(f.racksV2Format));
    _pointer("pallets", f.pallets.get());
    _add("palletsStamp", timeText(f.palletsStamp));
    _pointer("moveTo", f.moveTo.get());
    _add("moveToFormat", std::to_string(f.moveToFormat));
    _pointer("planningIntent", f.planningIntent.get());
    _add("planningIntentFormat", std::to_string(f.planningIntentFormat));
    _pointer("planningState", f.planningState.get());
    _add("planningStateFormat", std::to_string(f.planningStateFormat));
    _pointer("internalPlanningState", f.internalPlanningState.get());
    _add("internalPlanningStateFormat", std::to_string(f.internalPlanningStateFormat));
    _pointer("wheelState", f.wheelState.get());
    _add("wheelStateFormat", std::to_string(f.wheelStateFormat));
    _lazy("frontCameraImage", f.frontCameraImage, _previous.frontCameraImage);
    _heldOrLazy("alerts", f.alerts, _previous.alerts);
    _add("alertsFormat", std::to_string(f.alertsFormat));
    _pointer("rawStaticMap", f.rawStaticMap.get());
    _pointer("batteryState", f.batteryState.get());
    _pointer("batteryContactTouched", f.batteryContactTouched.get());
    _pointer("lowFrequencyPose", f.lowFrequencyPose.get());
    _lazy("dwaCandidatePaths", f.dwaCandidatePaths, _previous.dwaCandidatePaths);
    _lazy("dwaCandidateFilteredPaths", f.dwaCandidateFilteredPaths,
          _previous.dwaCandidateFilteredPaths);
    _pointer("odomState", f.odomState.get());
    _add("odomStateFormat", std::to_string(f.odomStateFormat));
    _pointer("fusedSensorState", f.fusedSensorState.get());
    _pointer("slamState", f.slamState.get());
    _add("slamStateFormat", std::to_string(f.slamStateFormat));
    _pointer("baseboardState", f.baseboardState.get());
    _add("baseboardStateFormat", std::to_string(f.baseboardStateFormat));
    _pointer("v2xInbound", f.v2xInbound.get());
    _pointer("v2xOutbound", f.v2xOutbound.get());
    _pointer("v2xRobots", f.v2xRobots.get());
    _lazy("downwardDepthImage", f.downwardDepthImage, _previous.downwardDepthImage);
    _lazy("forwardDepthImage", f.forwardDepthImage, _previous.forwardDepthImage);
    _lazy("upwardDepthImage", f.upwardDepthImage, _previous.upwardDepthImage);
    _pointer("robotModel", f.robotModel.get());
    _pointer("nearbyRobotFootprints", f.nearbyRobotFootprints.get());
    _pointer("adjustedPose", f.adjustedPose.get());
    _lazy("lowResObstacleGrid", f.lowResObstacleGrid, _previous.lowResObstacleGrid);
    _lazy("highResObstacleGrid", f.highResObstacleGrid, _previous.highResObstacleGrid);
    for (const auto& entry : f.topicStamps)
      _add(entry.first.c_str(), timeText(entry.second));
    std::printf("%s\n", _line.c_str());
    _previous = f;
  }

 private:
  void _add(const char* name, const std::string& value) {
    _line.append(name).append("=").append(value).append(" ");
  }
  void _pointer(const char* name, const void* object) {
    std::map<const void*, size_t>& ids = _ids[name];
    const size_t id = object ? ids.emplace(object, ids.size() + 1).first->second : 0;
    _add(name, std::to_string(id));
  }
  template <class T>
  void _lazy(const char* name, const quor::LazyMessage<T>& now,
             const quor::LazyMessage<T>& before) {
    _add(name, !now ? "-" : now == before ? "=" : "+");
  }
  // A topic whose small messages are held as decoded: those as pointers.
  template <class T>
  void _heldOrLazy(const char* name, const quor::LazyMessage<T>& now,
                   const quor::LazyMessage<T>& before) {
    if (now.isLoaded())
      _pointer(name, now.load().get());
    else
      _lazy(name, now, before);
  }

  std::string _line;
  std::map<std::string, std::map<const void*, size_t>> _ids;
  quor::NaviFrame _previous;
};

// The frames of a loaded bag, whichever way the build holds them.
template <class Maps>
const auto& framesOf(const Maps& maps) {
  if constexpr (std::is_member_function_pointer_v<decltype(&Maps::naviFrames)>)
    return maps.naviFrames();
  else
    return maps.naviFrames;
}

int printFrames(const std::string& path) {
  std::string error;
  const sp<quor::BagMaps> maps = quor::BagMaps::create(path, &error);
  if (!maps) {
    std::printf("the load failed: %s\n", error.c_str());
    return 1;
  }
  FrameDump dump;
  for (const quor::NaviFrame& frame : framesOf(*maps))
    dump.print(frame);
  for (const quor::MoveTaskRecord& task : maps->moveTasks)
    std::printf("task %u %d %s %d %s %d %d %d\n", task.actionId, task.actionType,
                timeText(task.startTime).c_str(), task.startFlag, timeText(task.endTime).c_str(),
                task.endFlag, task.finalState, task.failReason);
  std::printf("%s\n", quor::viewportBlockedPeriodsText(framesOf(*maps)).toStdString().c_str());
  return 0;
}

// The messages and body bytes of each topic, for sizing recordings.
int printTopics(const std::string& path) {
  rosbag::Bag bag;
  bag.open(path, rosbag::bagmode::Read);
  rosbag::View view(bag);
  quor::TopicStatistics statistics;
  for (const rosbag::MessageInstance& message : view)
    statistics.add(message, quor::kTopicParseNone);
  uint64_t allBytes = 0;
  uint64_t allMessages = 0;
  const std::vector<quor::TopicInfo> topics = statistics.topics();
  for (const quor::TopicInfo& topic : topics) {
    allBytes += topic.dataSize;
    allMessages += uint64_t(topic.messageCount);
  }
  for (const quor::TopicInfo& topic : topics)
    std::printf("%-36s %9d messages %9.1f MB %5.1f %%\n", topic.topic.toStdString().c_str(),
                topic.messageCount, megabytes(topic.dataSize),
                100.0 * double(topic.dataSize) / double(allBytes));
  std::printf("%-36s %9llu messages %9.1f MB\n", "all", (unsigned long long)allMessages,
              megabytes(allBytes));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Every measurement runs on the heap the program runs on (the restart
  // passes on to the measurement processes through the environment).
  setUpProgramHeap(argv);
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (argc == 3 && (command == "bare" || command == "keep"))
      return measurePass(argv[2], command == "keep");
    if (argc == 3 && command == "load") {
      ros::Time::init();
      return measureLoad(argv[2]);
    }
    if (argc >= 3 && command == "window")
      return measureWindow(argc, argv, std::vector<std::string>(argv + 2, argv + argc));
    if (argc == 3 && command == "topics")
      return printTopics(argv[2]);
    if (argc == 3 && command == "frames") {
      ros::Time::init();
      return printFrames(argv[2]);
    }
    if (argc == 4 && command == "cancel")
      return measureCancel(argc, argv, argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::printf("%s: %s\n", command.c_str(), e.what());
    return 1;
  }

  std::string folder;
  int runs = 5;
  std::vector<const BagKind*> bags;
  std::string against;
  std::string memoryLimit = "6144";
  std::string lock;
  std::string measured;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--folder" && i + 1 < argc) {
      folder = fs::absolute(argv[++i]).string();
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      if (runs < 0)
        return usage();
    } else if (arg == "--bags" && i + 1 < argc) {
      const std::string list = std::string(",") + argv[++i] + ",";
      for (const BagKind& kind : kBags) {
        if (list.find(std::string(",") + kind.name + ",") != std::string::npos)
          bags.push_back(&kind);
      }
      if (bags.empty())
        return usage();
    } else if (arg == "--lock" && i + 1 < argc) {
      lock = argv[++i];
    } else if (arg == "--memory-limit" && i + 1 < argc) {
      memoryLimit = argv[++i];
      if (std::atoi(memoryLimit.c_str()) <= 0)
        return usage();
    } else if (arg == "--measure" && i + 1 < argc) {
      measured = std::string(",") + argv[++i] + ",";
    } else if (arg == "--against" && i + 1 < argc) {
      against = fs::absolute(argv[++i]).string();
      if (!fs::exists(against))
        return usage();
    } else {
      return usage();
    }
  }
  if (bags.empty()) {
    for (const BagKind& kind : kBags) {
      if (kind.byDefault)
        bags.push_back(&kind);
    }
  }
  const bool temporary = folder.empty();
  if (temporary) {
    char pattern[] = "/tmp/telvor-bag-load-bench.XXXXXX";
    if (!mkdtemp(pattern)) {
      std::perror("mkdtemp");
      return 1;
    }
    folder = pattern;
  }
  fs::create_directories(folder);
  // The measuring processes, this build's and the other's, find it there.
  setenv(kMemoryLimitVariable, memoryLimit.c_str(), 1);
  int result = 1;
  try {
    result = drive(folder, runs, bags, against, lock, measured);
  } catch (const std::exception& e) {
    std::printf("bag_load_bench: %s\n", e.what());
  }
  if (temporary)
    fs::remove_all(folder);
  else
    std::printf("the bags stay in %s\n", folder.c_str());
  return result;
}

// Opening a bag as a user meets it: each figure is the first load in a
// fresh process, beside a bare and a keeping pass over the same bag.
//
//   bag_load_bench [--folder DIR] [--runs N] [--bags NAME,...]
//   bag_load_bench topics BAG      messages and body bytes of each topic
//   bag_load_bench cancel BAG OTHER  resident memory of the window after BAG
//                                  is loaded, and after a load of OTHER is
//                                  cancelled half way
//
// The bags are sample recordings at a robot's usual rates (make_sample_data
// --rates usual): "none-10" (10 minutes, uncompressed chunks), "lz4-10",
// "bz2-10" and "lz4-60" (60 minutes, LZ4). They are written into DIR when
// they are not there yet and kept, so later runs reuse them; without
// --folder they go to a temporary folder that is removed at the end.
//
// Every measurement runs in a process of its own (this program started
// again), alternating: each round takes every bag in turn, and each bag
// every measurement, in an order that turns by one from round to round. N
// rounds (5 by default) give, per bag:
//   (a) bare pass: a rosbag::View over every message, each body copied into
//       one reused buffer;
//   (b) keeping pass: the same, each body copied into a buffer of its own,
//       all kept;
//   (c) load: the bag loaded through the call the main window makes;
//   (d) window: the main window on the offscreen platform from loadFile to
//       the first frame shown (the refresh of the first navigation frame
//       done and the map view painted once);
// and, for "lz4-60", the window replacing that bag by a copy of it. Each
// process reports its time and its own peak resident memory (VmHWM). The
// table gives medians with the spread (smallest to largest), the ratios of
// the medians, and the peak of (c) over the bag's message payload (the sum
// of the message bodies); the replacement's peak is set against the median
// peak of (d) on the same bag. The bags stay in the page cache between runs
// (memory allowing), as a bag just copied or opened before does.
//
// MB are 2^20 bytes. Window processes work in a fresh temporary folder with
// the ROS master at a closed loopback port.

#include <stdlib.h>

#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <ros/time.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>

#include "core/data_center.h"
#include "core/huge_page_heap.h"
#include "dialogs/main_window.h"
#include "support/bag_body_pass.h"
#include "support/bench_process.h"
#include "support/process_memory.h"
#include "support/qt/window_bench.h"
#include "tools/bag_info.h"
#include "tools/bag_maps.h"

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
};

[[noreturn]] void reportAndExit(const Measurement& m) {
  std::printf("result seconds=%.6f peak=%llu payload=%llu painted=%d\n", m.seconds,
              (unsigned long long)m.peakBytes, (unsigned long long)m.payloadBytes,
              m.painted ? 1 : 0);
  std::fflush(stdout);
  // What the process holds is not freed: a user does not wait for that.
  std::_Exit(0);
}

// The load exactly as MainWindow::loadBag makes it.
sp<quor::BagMaps> loadLikeTheWindow(const std::string& path, std::string* error) {
  // The window's load reports its progress; here nobody looks at it.
  struct UnwatchedProgress : quor::BagLoadProgress {
    bool onBagLoadProgress(uint64_t, uint64_t) override { return true; }
  } progress;
  return quor::BagMaps::create(path, error, &progress);
}

// The bare pass, or with `keep` the keeping pass (bag_body_pass.h).
int measurePass(const std::string& path, bool keep) {
  Measurement m;
  const Clock::time_point start = Clock::now();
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
  std::string error;
  const sp<quor::BagMaps> maps = loadLikeTheWindow(path, &error);
  m.seconds = secondsSince(start);
  m.peakBytes = telvor_test::residentHighWaterBytes();
  if (!maps) {
    std::printf("the load failed: %s\n", error.c_str());
    return 1;
  }
  reportAndExit(m);
}

// Each bag loaded to its first frame in turn; the time is that of the last
// load.
int measureWindow(int argc, char** argv, const std::vector<std::string>& paths) {
  Measurement m;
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
        return 0;
      });
  if (result != 0)
    return result;
  reportAndExit(m);
}

// Lets the window finish what the last step left (repaints, deletions).
void settle() {
  const Clock::time_point start = Clock::now();
  while (secondsSince(start) < 0.5)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    settle();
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
    settle();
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
};

const std::array<BagKind, 4> kBags = {{{"none-10", "10 min, uncompressed", "600", nullptr},
                                       {"lz4-10", "10 min, lz4", "600", "--lz4"},
                                       {"bz2-10", "10 min, bz2", "600", "--bz2"},
                                       {"lz4-60", "60 min, lz4", "3600", "--lz4"}}};
// The bag whose replacement in the window is measured.
constexpr const char* kReplacedBag = "lz4-60";

std::string bagPath(const std::string& folder, const BagKind& kind) {
  return folder + "/" + kind.name + "/R1_sample.bag";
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
  std::vector<std::string> arguments = {
      TELVOR_MAKE_SAMPLE_DATA_PATH, partial, "--seconds", kind.seconds, "--rates", "usual"};
  if (kind.compression)
    arguments.push_back(kind.compression);
  std::printf("writing %s ...\n", kind.name);
  const Clock::time_point start = Clock::now();
  if (telvor_test::runProgram(arguments) != 0)
    return false;
  fs::rename(partial, final);
  std::printf("  %.1f MB on disk in %.0f s\n", megabytes(fs::file_size(bagPath(folder, kind))),
              secondsSince(start));
  return true;
}

// --- The driver ---

enum Column { kBare, kKeeping, kLoad, kWindow, kColumns };
const char* const kColumnNames[kColumns] = {"bare", "keep", "load", "window"};

struct Series {
  std::vector<double> seconds;
  std::vector<double> peaks;
  int unpainted = 0;
  void add(const Measurement& m) {
    seconds.push_back(m.seconds);
    peaks.push_back(double(m.peakBytes));
    unpainted += m.painted ? 0 : 1;
  }
};

struct BagFigures {
  uint64_t payloadBytes = 0;
  Series columns[kColumns];
  Series replacing;
};

std::string spread(const std::vector<double>& values, double scale, const char* format) {
  if (values.empty())
    return "-";
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  char text[96];
  std::snprintf(text, sizeof text, format, median(values) * scale, *low * scale, *high * scale);
  return text;
}

// Runs one measuring process; false, with its output shown, when it failed.
bool runMeasurement(const std::vector<std::string>& arguments, Measurement* m) {
  std::string output;
  const int code = telvor_test::captureProgram(arguments, &output);
  const size_t at = output.rfind("result ");
  unsigned long long peak = 0;
  unsigned long long payload = 0;
  int painted = 1;
  if (code != 0 || at == std::string::npos ||
      std::sscanf(output.c_str() + at, "result seconds=%lf peak=%llu payload=%llu painted=%d",
                  &m->seconds, &peak, &payload, &painted) != 4) {
    std::printf("%s failed (exit code %d):\n%s\n", arguments[1].c_str(), code, output.c_str());
    return false;
  }
  m->peakBytes = peak;
  m->payloadBytes = payload;
  m->painted = painted != 0;
  return true;
}

std::string ratio(double over, double under) {
  if (!(under > 0))
    return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", over / under);
  return text;
}

void printTable(const std::vector<const BagKind*>& bags,
                const std::map<std::string, BagFigures>& figures) {
  std::printf(
      "\n| bag (payload) | (a) bare pass | (b) keeping pass | (c) load | (d) window to first "
      "frame | c/b | c/a | d/c | peak RSS (c) / payload |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (const BagKind* kind : bags) {
    const BagFigures& f = figures.at(kind->name);
    double medians[kColumns];
    for (int c = 0; c < kColumns; ++c)
      medians[c] = median(f.columns[c].seconds);
    const double loadPeak = median(f.columns[kLoad].peaks);
    std::printf("| %s (%.1f MB) |", kind->label, megabytes(f.payloadBytes));
    for (int c = 0; c < kColumns; ++c)
      std::printf(" %s |", spread(f.columns[c].seconds, 1.0, "%.2f s (%.2f-%.2f)").c_str());
    std::printf(" %s | %s | %s | %s (%.0f MB) |\n",
                ratio(medians[kLoad], medians[kKeeping]).c_str(),
                ratio(medians[kLoad], medians[kBare]).c_str(),
                ratio(medians[kWindow], medians[kLoad]).c_str(),
                ratio(loadPeak, double(f.payloadBytes)).c_str(), megabytes(uint64_t(loadPeak)));
  }
  std::printf("\nPeak resident memory (VmHWM) of each process, MB:\n\n");
  std::printf("| bag | (a) bare pass | (b) keeping pass | (c) load | (d) window |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const BagKind* kind : bags) {
    const BagFigures& f = figures.at(kind->name);
    std::printf("| %s |", kind->label);
    for (int c = 0; c < kColumns; ++c)
      std::printf(" %s |",
                  spread(f.columns[c].peaks, 1.0 / (1024.0 * 1024.0), "%.0f (%.0f-%.0f)").c_str());
    std::printf("\n");
  }
  for (const BagKind* kind : bags) {
    const BagFigures& f = figures.at(kind->name);
    if (!f.replacing.peaks.empty()) {
      const double one = median(f.columns[kWindow].peaks);
      const double both = median(f.replacing.peaks);
      std::printf(
          "\nReplacing the %s bag by another in the window: peak %s MB, one load (d) %.0f MB, "
          "ratio %s; the second load to its first frame %s\n",
          kind->label,
          spread(f.replacing.peaks, 1.0 / (1024.0 * 1024.0), "%.0f (%.0f-%.0f)").c_str(),
          megabytes(uint64_t(one)), ratio(both, one).c_str(),
          spread(f.replacing.seconds, 1.0, "%.2f s (%.2f-%.2f)").c_str());
    }
    int unpainted = f.replacing.unpainted;
    for (const Series& s : f.columns)
      unpainted += s.unpainted;
    if (unpainted > 0)
      std::printf("%s: the view did not paint by itself in %d runs; it was repainted at once\n",
                  kind->label, unpainted);
  }
}

int usage() {
  std::fprintf(stderr,
               "usage: bag_load_bench [--folder DIR] [--runs N] [--bags NAME,...]\n"
               "       bag_load_bench topics BAG\n"
               "       bag_load_bench cancel BAG OTHER\n"
               "bags: none-10, lz4-10, bz2-10, lz4-60\n");
  return 2;
}

int drive(const std::string& folder, int runs, const std::vector<const BagKind*>& bags) {
  for (const BagKind* kind : bags) {
    if (!writeBag(folder, *kind))
      return 1;
    if (std::strcmp(kind->name, kReplacedBag) == 0 && !fs::exists(otherBagPath(folder, *kind)))
      fs::copy_file(bagPath(folder, *kind), otherBagPath(folder, *kind));
  }
  // Window processes find the same environment as the tests give the program.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("ROS_MASTER_URI", "http://127.0.0.1:9", 1);
  setenv("ROS_HOSTNAME", "127.0.0.1", 1);

  std::printf("\n%s at start\n", telvor_test::machineLoad().c_str());
  std::map<std::string, BagFigures> figures;
  for (int round = 0; round < runs; ++round) {
    for (const BagKind* kind : bags) {
      const std::string path = bagPath(folder, *kind);
      BagFigures& f = figures[kind->name];
      std::printf("round %d, %s:", round + 1, kind->name);
      for (int i = 0; i < kColumns; ++i) {
        const int column = (round + i) % kColumns;
        Measurement m;
        if (!runMeasurement({"/proc/self/exe", kColumnNames[column], path}, &m))
          return 1;
        f.columns[column].add(m);
        if (column == kBare)
          f.payloadBytes = m.payloadBytes;
        std::printf(" %s %.2f s %.0f MB,", kColumnNames[column], m.seconds, megabytes(m.peakBytes));
        std::fflush(stdout);
      }
      if (std::strcmp(kind->name, kReplacedBag) == 0) {
        Measurement m;
        if (!runMeasurement({"/proc/self/exe", "window", path, otherBagPath(folder, *kind)}, &m))
          return 1;
        f.replacing.add(m);
        std::printf(" replacing %.2f s %.0f MB", m.seconds, megabytes(m.peakBytes));
      }
      std::printf("\n");
    }
  }
  printTable(bags, figures);
  std::printf("\n%s at end\n", telvor_test::machineLoad().c_str());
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
  restartWithHugePageHeap(argv);
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (argc == 3 && (command == kColumnNames[kBare] || command == kColumnNames[kKeeping]))
      return measurePass(argv[2], command == kColumnNames[kKeeping]);
    if (argc == 3 && command == kColumnNames[kLoad]) {
      ros::Time::init();
      return measureLoad(argv[2]);
    }
    if (argc >= 3 && command == kColumnNames[kWindow])
      return measureWindow(argc, argv, std::vector<std::string>(argv + 2, argv + argc));
    if (argc == 3 && command == "topics")
      return printTopics(argv[2]);
    if (argc == 4 && command == "cancel")
      return measureCancel(argc, argv, argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::printf("%s: %s\n", command.c_str(), e.what());
    return 1;
  }

  std::string folder;
  int runs = 5;
  std::vector<const BagKind*> bags;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--folder" && i + 1 < argc) {
      folder = fs::absolute(argv[++i]).string();
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      if (runs < 1)
        return usage();
    } else if (arg == "--bags" && i + 1 < argc) {
      const std::string list = std::string(",") + argv[++i] + ",";
      for (const BagKind& kind : kBags) {
        if (list.find(std::string(",") + kind.name + ",") != std::string::npos)
          bags.push_back(&kind);
      }
      if (bags.empty())
        return usage();
    } else {
      return usage();
    }
  }
  if (bags.empty()) {
    for (const BagKind& kind : kBags)
      bags.push_back(&kind);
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
  int result = 1;
  try {
    result = drive(folder, runs, bags);
  } catch (const std::exception& e) {
    std::printf("bag_load_bench: %s\n", e.what());
  }
  if (temporary)
    fs::remove_all(folder);
  else
    std::printf("the bags stay in %s\n", folder.c_str());
  return result;
}

#pragma once
// A step to a frame whose message is as large as the load accepts, measured
// as a user meets it: the real main window on the offscreen platform with
// every tool-box page in it, the case's page in front and every layer of
// the tool bar shown, the bag loaded
// through the window, then the user's step (a page's "Go to next") timed
// until the map view has painted the new frame, and until the window
// answers again (a timer queued when the step began has fired).
//
// Each case runs in a process of its own (the timing program started
// again), so it has its own memory figures: the resident memory once the
// first frame settled, the peak during the step (the high-water mark is
// reset before it) and the resident memory once the window settled after
// it. A process that runs longer than its limit, or past its memory limit,
// is stopped and reported as such with what it had reached.
//
//   PROGRAM [--cases NAME,...] [--runs N] [--folder DIR] [--against OTHER]
//           [--limit SECONDS] [--memory-limit MB] [--drop-bags] [--lock FILE]
//   PROGRAM write CASE BAG      writes the case's bag
//   PROGRAM step CASE BAG       one measurement (what the driver runs);
//                               with TELVOR_SCREENSHOT_DIR set, it saves a
//                               picture of the window after the step there
//
// --against OTHER names another build's timing program of the same cases:
// each round runs this build and that one in turn on the same bag, and the
// table sets them side by side. Bags go to DIR/BAG.bag (BAG is the case's
// bag, shared by the cases that name the same one) and are kept (a
// temporary folder, removed at the end, without --folder); --drop-bags
// deletes each bag once its last case ran, so that only one large bag is
// on disk at a time. --lock FILE holds an exclusive lock on FILE (flock)
// while a bag is written and while a measuring process runs, so that
// heavy runs of other programs taking the same lock do not overlap them
// (held through the rows of one bag, five minutes at the most at a time).
//
// A case measures either its step, after the load and its unmeasured
// preparation, or the load itself. A case that judges its figures gets a
// column of its own in the table; what a measuring process prints on lines
// beginning "note " (the boxes it was shown, the files it wrote) comes with
// its row. Header only: it needs the dialogs, which only the dialogs'
// benchmarks link.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>
#include <QToolBox>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/data_center.h"
#include "core/program_heap.h"
#include "dialogs/main_window.h"
#include "support/bench_process.h"
#include "support/process_memory.h"
#include "support/qt/window_bench.h"

extern char** environ;

namespace telvor_test {

namespace view_step {

struct Result {
  double stepSeconds = 0;    // until the view painted the new frame
  double answerSeconds = 0;  // until a timer queued at the start fired
  double beforeBytes = 0;    // resident once the first frame settled
  double peakBytes = 0;      // during the step
  double afterBytes = 0;     // resident once the window settled after it
  bool painted = true;       // false: nothing was painted within the limit
  std::string stopped;       // why the process was stopped, empty when it ended
  std::string notes;         // the process's "note " lines, joined by "; "
};

}  // namespace view_step

struct ViewStepCase {
  std::string name;   // on the command line
  std::string label;  // in the table
  QString page;       // the tool-box page in front (its title)
  // Writes the bag: its first frame ordinary, the next one holding the
  // large message.
  std::function<void(const std::string& path)> writeBag;
  // Clicks the button of the step on the window; false when there is none.
  std::function<bool(MainWindow&)> step;
  // The bag's name when cases share one (written once, by the first of
  // them); empty for a bag of the case's own.
  std::string bag;
  // Runs after the load, unmeasured, before the step (for example the
  // step to the frame an action reads); false when it could not.
  std::function<bool(MainWindow&)> prepare;
  // The case times the load itself (from the window's idea of a file to
  // its first frame painted); `step` and `prepare` are not run.
  bool measuresLoad = false;
  // What the figures say against the case's targets, for the table.
  std::function<std::string(const view_step::Result&)> judge;
  // Runs once the figures are printed, to note what the window showed (the
  // questions it asked, the files it wrote) on "note " lines.
  std::function<void(MainWindow&)> afterwards;
};

// Clicks the button named `button` on the tool-box page titled `page`.
inline bool clickPageButton(MainWindow& window, const QString& page, const char* button) {
  auto* toolBox = window.findChild<QToolBox*>("toolBox");
  for (int i = 0; toolBox != nullptr && i < toolBox->count(); ++i) {
    if (toolBox->itemText(i) != page)
      continue;
    auto* target = toolBox->widget(i)->findChild<QAbstractButton*>(button);
    if (target == nullptr || !target->isEnabled())
      return false;
    target->click();
    return true;
  }
  return false;
}

namespace view_step {

// The high-water mark of the resident memory starts again from what is
// resident now (Linux 4.0 and later).
inline void resetResidentHighWater() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs the window's events until a timer queued now has fired and
// `painted` holds, or `patienceSeconds` after `start`; the seconds from
// `start` to that timer.
inline double waitForAnswer(const PaintWatch& watch, BenchClock::time_point start,
                            double patienceSeconds) {
  bool answered = false;
  double answerSeconds = 0;
  QTimer::singleShot(0, [&] {
    answered = true;
    answerSeconds = secondsSince(start);
  });
  while ((!watch.painted() || !answered) && secondsSince(start) < patienceSeconds)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  return answerSeconds;
}

// The load itself: from the window taking the file to its first frame
// painted and the window answering.
inline bool measureLoad(MainWindow& window, DataCenter& model, const std::string& bag, Result* r) {
  settleWindow();
  r->beforeBytes = double(residentBytes());
  resetResidentHighWater();
  const BenchClock::time_point start = BenchClock::now();
  FirstFrame first;
  if (!loadToFirstFrame(window, model, bag, &first))
    return false;
  PaintWatch watch(mapViewport(window));
  watch.reset();
  mapViewport(window)->update();
  r->answerSeconds = waitForAnswer(watch, start, first.seconds + 60.0);
  r->painted = first.painted;
  r->stepSeconds = secondsSince(start);
  return true;
}

// The case's step after the load (and its preparation): from the click to
// the map view painted and the window answering once the click returned.
inline bool measureCaseStep(MainWindow& window, DataCenter& model, const ViewStepCase& c,
                            const std::string& bag, Result* r) {
  FirstFrame first;
  if (!loadToFirstFrame(window, model, bag, &first)) {
    std::printf("the window did not load %s\n", bag.c_str());
    return false;
  }
  settleWindow();
  if (c.prepare) {
    if (!c.prepare(window)) {
      std::printf("the case could not be prepared on the \"%s\" page\n", qPrintable(c.page));
      return false;
    }
    settleWindow();
  }
  r->beforeBytes = double(residentBytes());
  resetResidentHighWater();

  PaintWatch watch(mapViewport(window));
  const BenchClock::time_point start = BenchClock::now();
  if (!c.step(window)) {
    std::printf("the window offers no step on the \"%s\" page\n", qPrintable(c.page));
    return false;
  }
  // Answering is timed from the click's return: a dialog's own event loop
  // ran timers queued before it.
  constexpr double kPatienceSeconds = 300.0;
  r->answerSeconds = waitForAnswer(watch, start, kPatienceSeconds);
  r->painted = watch.painted();
  r->stepSeconds = secondsSince(start);
  return true;
}

inline int measureStep(int argc, char** argv, const ViewStepCase& c, const std::string& bag) {
  WindowBenchProcess process(argc, argv);
  if (!process.ready())
    return 1;
  DataCenter model;
  offerEveryPage(model, c.page);
  MainWindow window(&model);
  showAsStarted(window);
  showEveryLayer(window);
  QApplication::processEvents();
  Result r;
  if (c.measuresLoad ? !measureLoad(window, model, bag, &r)
                     : !measureCaseStep(window, model, c, bag, &r))
    return 1;
  r.peakBytes = double(residentHighWaterBytes());
  settleWindow();
  r.afterBytes = double(residentBytes());
  std::printf("result step=%.6f answer=%.6f before=%.0f peak=%.0f after=%.0f painted=%d\n",
              r.stepSeconds, r.answerSeconds, r.beforeBytes, r.peakBytes, r.afterBytes,
              r.painted ? 1 : 0);
  std::fflush(stdout);
  if (c.afterwards) {
    c.afterwards(window);
    std::fflush(stdout);
  }
  // A picture of the window after the step, to look at what it shows.
  if (const char* folder = std::getenv("TELVOR_SCREENSHOT_DIR"); folder && *folder)
    window.grab().save(QString("%1/%2.png").arg(folder, QString::fromStdString(c.name)), "PNG");
  // What the process holds is not freed: a user does not wait for that.
  std::_Exit(0);
}

// Reads a field of /proc/PID/status in kB, as bytes; 0 when gone.
inline double statusBytes(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0)
      return 1024.0 * std::strtod(line.c_str() + prefix.size(), nullptr);
  }
  return 0;
}

// What was written to the file `descriptor` from its start.
inline std::string readAll(int descriptor) {
  std::string text;
  lseek(descriptor, 0, SEEK_SET);
  char block[4096];
  for (ssize_t got; (got = read(descriptor, block, sizeof block)) > 0;)
    text.append(block, size_t(got));
  return text;
}

// The lines of `text` that begin "note ", without that word, joined by "; ".
inline std::string notesOf(const std::string& text) {
  std::string notes;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, 5, "note ") == 0)
      notes += (notes.empty() ? "" : "; ") + line.substr(5);
  }
  return notes;
}

// A file of no name for a process's output, removed with its last
// descriptor.
inline int anonymousFile() {
  char pattern[] = "/tmp/view-step-bench-output.XXXXXX";
  const int file = mkstemp(pattern);
  unlink(pattern);
  return file;
}

// Starts `arguments[0]` with the arguments (and this process's
// environment), its standard output and error going to `output`; its
// process id, 0 when it could not be started.
inline pid_t spawnWithOutput(const std::vector<std::string>& arguments, int output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_adddup2(&actions, output, 2);
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  std::fflush(stdout);
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : 0;
}

// Runs one measuring process, stopping it past `limitSeconds` or
// `memoryLimitBytes` of resident memory.
inline Result runMeasurement(const std::vector<std::string>& arguments, double limitSeconds,
                             double memoryLimitBytes, const std::string& workFolder) {
  Result r;
  // The process writes what it exports into its working folder, which goes
  // with it however it ended.
  setenv("TELVOR_BENCH_WORK_DIR", workFolder.c_str(), 1);
  struct RemoveFolder {
    std::string path;
    ~RemoveFolder() {
      unsetenv("TELVOR_BENCH_WORK_DIR");
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removeFolder{workFolder};
  const int output = anonymousFile();
  const pid_t pid = spawnWithOutput(arguments, output);
  if (pid == 0) {
    close(output);
    r.stopped = "could not be started";
    return r;
  }
  const BenchClock::time_point start = BenchClock::now();
  double peak = 0;
  int status = 0;
  for (;;) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      break;
    peak = std::max(peak, statusBytes(pid, "VmHWM"));
    const double resident = statusBytes(pid, "VmRSS");
    const double elapsed = secondsSince(start);
    if (elapsed > limitSeconds || resident > memoryLimitBytes) {
      char why[160];
      std::snprintf(why, sizeof why, "stopped after %.0f s at %.0f MB resident", elapsed,
                    megabytes(uint64_t(resident)));
      r.stopped = why;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      r.peakBytes = peak;
      r.notes = notesOf(readAll(output));
      close(output);
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string text = readAll(output);
  close(output);
  r.notes = notesOf(text);
  const size_t at = text.rfind("result ");
  int painted = 1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos ||
      std::sscanf(text.c_str() + at,
                  "result step=%lf answer=%lf before=%lf peak=%lf after=%lf painted=%d",
                  &r.stepSeconds, &r.answerSeconds, &r.beforeBytes, &r.peakBytes, &r.afterBytes,
                  &painted) != 6) {
    std::string tail = text.substr(text.size() > 400 ? text.size() - 400 : 0);
    std::replace(tail.begin(), tail.end(), '\n', ' ');
    r.stopped = "failed: " + tail;
    return r;
  }
  r.painted = painted != 0;
  return r;
}

struct Options {
  std::vector<std::string> cases;
  int runs = 3;
  std::string folder;
  std::string against;
  double limitSeconds = 120;
  double memoryLimitBytes = 8.0 * 1024 * 1024 * 1024;
  bool dropBags = false;
  std::string lockPath;
};

// The flocks on the file of inode `inode` as /proc/locks lists them:
// whether a program holds it shared ("N: FLOCK ADVISORY READ pid
// maj:min:inode ...") and whether one waits to take it exclusively ("N: ->
// FLOCK ADVISORY WRITE ...").
struct FileLocks {
  bool heldShared = false;
  bool exclusiveAwaited = false;
};

inline FileLocks fileLocks(ino_t inode) {
  FileLocks found;
  std::ifstream locks("/proc/locks");
  const std::string suffix = ":" + std::to_string(inode);
  for (std::string line; std::getline(locks, line);) {
    std::stringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;)
      fields.push_back(word);
    const bool waiting = fields.size() > 1 && fields[1] == "->";
    const size_t kind = waiting ? 2 : 1;
    if (fields.size() < kind + 5 || fields[kind] != "FLOCK")
      continue;
    const std::string& file = fields[kind + 4];
    if (file.size() <= suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    if (waiting && fields[kind + 2] == "WRITE")
      found.exclusiveAwaited = true;
    if (!waiting && fields[kind + 2] == "READ")
      found.heldShared = true;
  }
  return found;
}

// A flock on a file for its lifetime; nothing without a path. Exclusive,
// or shared between the parts of one run that may overlap each other
// (the shards of a sweep): other programs take it exclusively and never
// overlap them. A shared holder queues for it as any program does, but
// does not join holders that have it already while another program waits
// for it, so that program has its turn once they let go.
class HeavyRunLock {
 public:
  explicit HeavyRunLock(const std::string& path, bool shared = false) {
    if (path.empty())
      return;
    _descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (_descriptor < 0)
      return;
    struct stat file {};
    if (shared && fstat(_descriptor, &file) == 0) {
      for (FileLocks now = fileLocks(file.st_ino); now.heldShared && now.exclusiveAwaited;
           now = fileLocks(file.st_ino))
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    flock(_descriptor, shared ? LOCK_SH : LOCK_EX);
  }
  ~HeavyRunLock() {
    if (_descriptor >= 0)
      close(_descriptor);
  }
  HeavyRunLock(const HeavyRunLock&) = delete;
  HeavyRunLock& operator=(const HeavyRunLock&) = delete;

 private:
  int _descriptor = -1;
};

inline std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream stream(text);
  for (std::string item; std::getline(stream, item, ',');)
    if (!item.empty())
      items.push_back(item);
  return items;
}

inline std::string cell(const std::vector<Result>& results, double Result::*field, bool bytes) {
  std::vector<double> values;
  int stopped = 0;
  for (const Result& r : results) {
    if (r.stopped.empty())
      values.push_back(bytes ? megabytes(uint64_t(r.*field)) : r.*field);
    else
      ++stopped;
  }
  char text[96] = "-";
  if (!values.empty()) {
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::snprintf(text, sizeof text, bytes ? "%.0f (%.0f-%.0f)" : "%.2f (%.2f-%.2f)",
                  median(values), *low, *high);
  }
  std::string line = text;
  if (stopped > 0)
    line += " [" + std::to_string(stopped) + " stopped]";
  return line;
}

inline std::string growthCell(const std::vector<Result>& results) {
  std::vector<double> values;
  for (const Result& r : results)
    if (r.stopped.empty())
      values.push_back(megabytes(uint64_t(std::max(0.0, r.afterBytes - r.beforeBytes))));
  if (values.empty())
    return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.0f", median(values));
  return text;
}

inline std::string bagName(const ViewStepCase& c) {
  return c.bag.empty() ? c.name : c.bag;
}

inline void printRun(const ViewStepCase& c, bool mine, const Result& r) {
  std::printf("  %s, %s: ", c.name.c_str(), mine ? "this build" : "other");
  if (!r.stopped.empty())
    std::printf("%s (peak %.0f MB)", r.stopped.c_str(), megabytes(uint64_t(r.peakBytes)));
  else
    std::printf("step %.3f s, answering after %.3f s%s, resident %.0f -> %.0f MB, peak %.0f MB",
                r.stepSeconds, r.answerSeconds, r.painted ? "" : " (not painted)",
                megabytes(uint64_t(r.beforeBytes)), megabytes(uint64_t(r.afterBytes)),
                megabytes(uint64_t(r.peakBytes)));
  std::printf("%s%s\n", r.notes.empty() ? "" : "; ", r.notes.c_str());
  std::fflush(stdout);
}

// The judge's words and the notes of the runs, once each.
inline std::string judgedCell(const ViewStepCase& c, const std::vector<Result>& results) {
  std::vector<std::string> words;
  for (const Result& r : results) {
    for (const std::string& word : {c.judge ? c.judge(r) : std::string(), r.notes}) {
      if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end())
        words.push_back(word);
    }
  }
  std::string cell;
  for (const std::string& word : words)
    cell += (cell.empty() ? "" : "; ") + word;
  return cell;
}

inline void printTable(
    const std::vector<const ViewStepCase*>& chosen,
    const std::map<std::string, std::pair<std::vector<Result>, std::vector<Result>>>& rows,
    bool withOther) {
  const bool judged = std::any_of(chosen.begin(), chosen.end(),
                                  [](const ViewStepCase* c) { return bool(c->judge); });
  std::printf(
      "\nmedians (smallest-largest); MB are 2^20 bytes; growth = resident after - before\n");
  if (judged) {
    std::printf(
        "| case | build | time s | resident before MB | after MB | peak MB | targets; notes |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
  } else {
    std::printf(
        "| case | build | step s | answering s | resident before MB | growth MB | peak MB |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
  }
  for (const ViewStepCase* c : chosen) {
    const auto& row = rows.at(c->name);
    const auto print = [&](const char* build, const std::vector<Result>& results) {
      if (judged) {
        std::string time = cell(results, &Result::stepSeconds, false);
        for (const Result& r : results) {
          if (!r.stopped.empty())
            time += " (" + r.stopped + ")";
        }
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", c->label.c_str(), build, time.c_str(),
                    cell(results, &Result::beforeBytes, true).c_str(),
                    cell(results, &Result::afterBytes, true).c_str(),
                    cell(results, &Result::peakBytes, true).c_str(),
                    judgedCell(*c, results).c_str());
        return;
      }
      std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", c->label.c_str(), build,
                  cell(results, &Result::stepSeconds, false).c_str(),
                  cell(results, &Result::answerSeconds, false).c_str(),
                  cell(results, &Result::beforeBytes, true).c_str(), growthCell(results).c_str(),
                  cell(results, &Result::peakBytes, true).c_str());
    };
    print("this", row.first);
    if (withOther)
      print("other", row.second);
  }
}

inline int drive(const std::string& self, const Options& options,
                 const std::vector<ViewStepCase>& cases) {
  namespace fs = std::filesystem;
  std::string folder = options.folder;
  const bool temporary = folder.empty();
  if (temporary) {
    char pattern[] = "/tmp/view-step-bench.XXXXXX";
    if (!mkdtemp(pattern))
      return 1;
    folder = pattern;
  }
  fs::create_directories(folder);
  std::vector<const ViewStepCase*> chosen;
  for (const ViewStepCase& c : cases) {
    if (options.cases.empty() ||
        std::find(options.cases.begin(), options.cases.end(), c.name) != options.cases.end())
      chosen.push_back(&c);
  }
  std::printf("%s; %d run(s) a case%s\n", machineLoad().c_str(), options.runs,
              options.against.empty() ? "" : (", against " + options.against).c_str());
  // This build's results and the other's, by case.
  std::map<std::string, std::pair<std::vector<Result>, std::vector<Result>>> rows;
  // The lock is held through the rows of one bag, a few minutes at the most,
  // so that other heavy runs come in between without each row waiting for
  // them.
  constexpr double kLongestHoldSeconds = 300.0;
  std::unique_ptr<HeavyRunLock> lock;
  BenchClock::time_point lockedSince;
  const auto holdLock = [&] {
    if (lock && secondsSince(lockedSince) < kLongestHoldSeconds)
      return;
    lock.reset();
    lock = std::make_unique<HeavyRunLock>(options.lockPath);
    lockedSince = BenchClock::now();
  };
  for (size_t i = 0; i < chosen.size(); ++i) {
    const ViewStepCase* c = chosen[i];
    const std::string bag = folder + "/" + bagName(*c) + ".bag";
    if (!fs::exists(bag)) {
      std::printf("writing %s ...\n", bag.c_str());
      const std::string partial = bag + ".partial";
      holdLock();
      const int written = runProgram({self, "write", c->name, partial});
      if (written != 0) {
        fs::remove(partial);
        return 1;
      }
      fs::rename(partial, bag);
    }
    auto& row = rows[c->name];
    for (int run = 0; run < options.runs; ++run) {
      // This build and the other in turn, starting with each in turn.
      std::vector<std::pair<std::string, std::vector<Result>*>> order = {{self, &row.first}};
      if (!options.against.empty()) {
        order.push_back({options.against, &row.second});
        if (run % 2 == 1)
          std::swap(order[0], order[1]);
      }
      for (auto& [program, results] : order) {
        holdLock();
        const std::string workFolder = folder + "/" + c->name + ".work";
        fs::remove_all(workFolder);
        fs::create_directories(workFolder);
        const Result r = runMeasurement({program, "step", c->name, bag}, options.limitSeconds,
                                        options.memoryLimitBytes, workFolder);
        results->push_back(r);
        printRun(*c, program == self, r);
      }
    }
    const bool bagUsedLater =
        std::any_of(chosen.begin() + long(i) + 1, chosen.end(),
                    [&](const ViewStepCase* later) { return bagName(*later) == bagName(*c); });
    if (!bagUsedLater) {
      if (options.dropBags || temporary)
        fs::remove(bag);
      lock.reset();
    }
  }
  printTable(chosen, rows, !options.against.empty());
  if (temporary)
    fs::remove_all(folder);
  return 0;
}

}  // namespace view_step

inline int viewStepBenchMain(int argc, char** argv, const std::vector<ViewStepCase>& cases) {
  // The heap the program runs with.
  setUpProgramHeap(argv);
  const auto find = [&cases](const std::string& name) -> const ViewStepCase* {
    for (const ViewStepCase& c : cases)
      if (c.name == name)
        return &c;
    std::fprintf(stderr, "no case named %s\n", name.c_str());
    return nullptr;
  };
  if (argc == 4 && std::strcmp(argv[1], "write") == 0) {
    const ViewStepCase* c = find(argv[2]);
    if (c == nullptr)
      return 2;
    c->writeBag(argv[3]);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "step") == 0) {
    const ViewStepCase* c = find(argv[2]);
    if (c == nullptr)
      return 2;
    const std::string bag = argv[3];
    int qtArgc = 1;
    return view_step::measureStep(qtArgc, argv, *c, bag);
  }
  view_step::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--cases" && hasValue)
      options.cases = view_step::splitList(argv[++i]);
    else if (argument == "--runs" && hasValue)
      options.runs = std::max(1, std::atoi(argv[++i]));
    else if (argument == "--folder" && hasValue)
      options.folder = argv[++i];
    else if (argument == "--against" && hasValue)
      options.against = std::filesystem::absolute(argv[++i]).string();
    else if (argument == "--limit" && hasValue)
      options.limitSeconds = std::atof(argv[++i]);
    else if (argument == "--memory-limit" && hasValue)
      options.memoryLimitBytes = std::atof(argv[++i]) * 1024 * 1024;
    else if (argument == "--drop-bags")
      options.dropBags = true;
    else if (argument == "--lock" && hasValue)
      options.lockPath = argv[++i];
    else {
      std::fprintf(stderr,
                   "usage: %s [--cases NAME,...] [--runs N] [--folder DIR] [--against OTHER] "
                   "[--limit SECONDS] [--memory-limit MB] [--drop-bags] [--lock FILE]\ncases:",
                   argv[0]);
      for (const ViewStepCase& c : cases)
        std::fprintf(stderr, " %s", c.name.c_str());
      std::fprintf(stderr, "\n");
      return 2;
    }
  }
  return view_step::drive(std::filesystem::read_symlink("/proc/self/exe").string(), options, cases);
}

}  // namespace telvor_test

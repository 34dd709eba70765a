#pragma once
// The driver of a sweep of the window's entries over groups of rows: a
// group is one bag (a topic at a size), measured by processes of
// window_sweep.h. The first process of a group writes nothing it need not:
// it loads the bag, takes the steps and runs every entry it finds, one row
// after another. A process stopped by a row's time limit or by its memory
// limit has that row reported as stopped; one that ends otherwise before
// its last entry (a crash, or an entry that ended the session) has its
// rows kept, and the rest of the group goes on in a fresh process that
// skips what was done. Entries that ended the session once run after the
// others in every later process, each in a process of its own.
//
//   PROGRAM [--groups NAME,...] [--shard K/N] [--folder DIR] [--limit SECONDS]
//           [--memory-limit MB] [--drop-bags] [--lock FILE [--lock-shared]]
//           [--record FILE] [--entries TEXT,...]
//   PROGRAM write GROUP BAG          writes the group's bag
//   PROGRAM group GROUP BAG LIST     one measuring process (what the driver runs)
//   PROGRAM table FILE...            the table and summary of recorded runs
//   PROGRAM compare FILE... -- FILE...
//                                    two runs' rows side by side (before, after)
//   PROGRAM groups                   the groups' names
//
// Groups run smaller bags first (every 10 MiB group, then every 100 MiB
// one, then the largest). --shard K/N takes every N-th of them from the
// K-th (1-based), so that N drivers on other cores share the run. --entries
// runs only the entries whose id or text holds one of the texts (besides
// the load and the steps, which every group needs). --limit bounds each row (and the
// load), --memory-limit the resident memory of a measuring process
// (default 120 s and 6144 MB). Bags go to DIR/GROUP.bag (a temporary folder
// without --folder) and are written once; --drop-bags deletes each once its
// group is done. --lock FILE holds a lock on FILE (flock) while a bag of
// more than 64 MiB (the 100 MiB and largest groups) is written and
// measured, taken again between processes at least every five minutes, so
// that the heavy runs of others taking the same lock do not overlap these:
// exclusive, or with --lock-shared shared between the shards of one run
// (they overlap each other, and let a program waiting for the lock have its
// turn first). Every line of what was measured goes to the record file
// (DIR/sweep.tsv by default, appended to) as it comes, and the table is
// printed at the end: one line a row (topic, size, entry, time, peak,
// held, verdict, notes), then the misses, the rows held up by the machine
// (a verdict beginning "held up") and the entries found that no row covers,
// with why. `table` prints the same from the record files of
// several drivers (the shards of one run); `compare` prints the rows of two
// runs (say, the program before and after a change) side by side, and the
// rows whose verdicts changed.
//
// Header only: it needs the dialogs, which only the dialogs' benchmarks
// link.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/bench_process.h"
#include "support/qt/view_step_bench.h"

namespace telvor_test {
namespace sweep {

// One bag of the sweep.
struct SweepGroup {
  std::string name;       // on the command line: "odom-10M"
  std::string topic;      // in the table
  std::string size;       // in the table: "10M", "100M", "largest"
  int rank = 0;           // 0: about 10 MiB, 1: about 100 MiB, 2: the largest
  double boundBytes = 0;  // what the memory bounds count as the message
  double bagBytes = 0;    // about, for the lock
  bool lidarStep = false;
  std::function<void(const std::string& path)> writeBag;
};

// One line of a record file, split at its tabs; the first field is its
// kind ("row", "entry", "skip", "abandoned"), the second its group.
using Record = std::vector<std::string>;

// Fields of a "row" record.
enum RowField {
  kKind,
  kGroup,
  kId,
  kPlace,
  kText,
  kSeconds,
  kAnswer,
  kGap,
  kCpu,
  kBefore,
  kPeak,
  kAfter,
  kPainted,
  kBase,
  kStopped,
  kNotes,
  kRowFields
};

inline std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  for (std::string field; std::getline(stream, field, '\t');)
    fields.push_back(field);
  if (!line.empty() && line.back() == '\t')
    fields.push_back("");
  return fields;
}

inline std::string joinTabs(const Record& record) {
  std::string line;
  for (const std::string& field : record)
    line += (line.empty() ? "" : "\t") + field;
  return line;
}

inline double number(const Record& record, int field) {
  return field < int(record.size()) ? std::atof(record[size_t(field)].c_str()) : 0.0;
}

// The verdict of a row against its group's targets ("ok", "MISSES: ...",
// "measured"), from the benchmark.
using RowJudge = std::function<std::string(const SweepGroup&, const Record& row)>;

struct SweepOptions {
  std::vector<std::string> groups;
  int shard = 1;
  int shards = 1;
  std::string folder;
  double limitSeconds = 120;
  double memoryLimitBytes = 6144.0 * 1024 * 1024;
  bool dropBags = false;
  std::string lockPath;
  bool lockShared = false;
  double lockAbove = 64.0 * 1024 * 1024;
  std::string recordPath;
  std::vector<std::string> entries;  // only the entries holding one of these
};

// ---- The table ----

inline std::string figure(double value, const char* format) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

inline const SweepGroup* groupNamed(const std::vector<SweepGroup>& groups,
                                    const std::string& name) {
  for (const SweepGroup& g : groups)
    if (g.name == name)
      return &g;
  return nullptr;
}

inline std::string entryLabel(const Record& row) {
  return row[kPlace] + " > " + row[kText];
}

// A row's time, peak and held cells of the table: "time s | peak MB | held MB".
inline std::string measuredCells(const Record& r) {
  if (!r[kStopped].empty())
    return r[kStopped] + " | " + figure(megabytes(uint64_t(number(r, kPeak))), "%.0f") + " | -";
  return figure(number(r, kSeconds), "%.2f") + " (cpu " + figure(number(r, kCpu), "%.2f") +
         ", gap " + figure(number(r, kGap), "%.2f") + ") | " +
         figure(megabytes(uint64_t(number(r, kPeak))), "%.0f") + " | " +
         figure(megabytes(uint64_t(number(r, kAfter))), "%.0f");
}

inline bool missesItsTargets(const std::string& verdict) {
  return verdict.rfind("MISSES", 0) == 0 || verdict.rfind("past", 0) == 0;
}

// The table of every row, in the groups' order, then the misses and the
// entries that no row covers.
inline void printSweepTable(const std::vector<SweepGroup>& groups,
                            const std::vector<Record>& records, const RowJudge& judge) {
  std::map<std::string, std::vector<const Record*>> rowsOf;
  for (const Record& r : records)
    if (r[kKind] == "row" && r.size() >= kRowFields)
      rowsOf[r[kGroup]].push_back(&r);
  std::printf(
      "\ntime: until the map view painted and the window answered (own processor time, longest "
      "gap between the map view's paints); MB are 2^20 bytes; peak during the row, held "
      "once settled after it, both of the whole process (verdicts count the row's own growth "
      "over the window once loaded and stepped)\n");
  std::printf("| topic | size | entry | time s | peak MB | held MB | verdict | notes |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  std::vector<std::string> misses;
  std::vector<std::string> heldUp;
  for (const SweepGroup& g : groups) {
    for (const Record* row : rowsOf[g.name]) {
      const Record& r = *row;
      const std::string verdict = judge(g, r);
      std::string notes = r[kNotes];
      const double earlier = number(r, kBefore) - number(r, kBase);
      if (r[kStopped].empty() && earlier > 64.0 * 1024 * 1024)
        notes += std::string(notes.empty() ? "" : "; ") + "the window held " +
                 figure(megabytes(uint64_t(earlier)), "%.0f") +
                 " MB more before the row than once loaded and stepped";
      std::printf("| %s | %s | %s | %s | %s | %s |\n", g.topic.c_str(), g.size.c_str(),
                  entryLabel(r).c_str(), measuredCells(r).c_str(), verdict.c_str(), notes.c_str());
      const std::string line = g.topic + " " + g.size + ", " + entryLabel(r) + ": " + verdict;
      if (missesItsTargets(verdict))
        misses.push_back(line);
      else if (verdict.rfind("held up", 0) == 0)
        heldUp.push_back(line);
    }
  }
  for (const Record& r : records) {
    if (r[kKind] == "abandoned" && r.size() >= 3)
      misses.push_back(r[kGroup] + ": the group was given up: " + r[2]);
  }

  std::printf("\nMisses (%zu rows):\n", misses.size());
  for (const std::string& miss : misses)
    std::printf("- %s\n", miss.c_str());
  std::printf(
      "\nHeld up by the machine, the process's own processor time within the targets "
      "(%zu rows):\n",
      heldUp.size());
  for (const std::string& line : heldUp)
    std::printf("- %s\n", line.c_str());

  // Entries found, and what became of each where no row covers it.
  std::map<std::string, std::string> found;  // id -> "place > text"
  std::set<std::string> covered;
  std::map<std::string, std::map<std::string, std::set<std::string>>>
      reasons;  // id -> why -> groups
  for (const Record& r : records) {
    if (r[kKind] == "entry" && r.size() >= 5)
      found.emplace(r[2], r[3] + " > " + r[4]);
    else if (r[kKind] == "row" && r.size() >= kRowFields) {
      if (r[kNotes].rfind("not run: ", 0) == 0)
        reasons[r[kId]][r[kNotes]].insert(r[kGroup]);
      else
        covered.insert(r[kId]);
    } else if (r[kKind] == "skip" && r.size() >= 4)
      reasons[r[2]][r[3]].insert(r[kGroup]);
  }
  std::vector<std::string> uncovered;
  for (const auto& [id, label] : found) {
    if (covered.count(id) != 0)
      continue;
    std::string why;
    for (const auto& [reason, where] : reasons[id])
      why += (why.empty() ? "" : "; ") + reason + " (" + std::to_string(where.size()) + " bags)";
    uncovered.push_back(label + ": " + (why.empty() ? "never reached" : why));
  }
  std::printf("\nEntries found: %zu, covered by a row: %zu, not covered: %zu\n", found.size(),
              found.size() - uncovered.size(), uncovered.size());
  for (const std::string& line : uncovered)
    std::printf("- %s\n", line.c_str());
}

inline std::vector<Record> readRecords(const std::vector<std::string>& paths) {
  std::vector<Record> records;
  for (const std::string& path : paths) {
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
      if (!line.empty())
        records.push_back(splitTabs(line));
  }
  return records;
}

// Rows of two runs side by side (the same group and entry on one line), in
// the groups' order, then what changed: rows that met their targets only
// after, rows that missed them only after, rows of one run only.
inline void printSweepComparison(const std::vector<SweepGroup>& groups,
                                 const std::vector<Record>& before,
                                 const std::vector<Record>& after, const RowJudge& judge) {
  using Rows = std::map<std::string, const Record*>;      // "group\tid" -> row
  std::map<std::string, std::vector<std::string>> idsOf;  // group -> ids, as they came
  const auto rowsOf = [&idsOf](const std::vector<Record>& records) {
    Rows rows;
    for (const Record& r : records) {
      if (r[kKind] == "row" && r.size() >= kRowFields &&
          rows.emplace(r[kGroup] + "\t" + r[kId], &r).second)
        idsOf[r[kGroup]].push_back(r[kId]);
    }
    return rows;
  };
  const Rows was = rowsOf(before);
  const Rows is = rowsOf(after);
  const auto rowIn = [](const Rows& rows, const std::string& key) -> const Record* {
    const auto row = rows.find(key);
    return row != rows.end() ? row->second : nullptr;
  };
  std::printf(
      "\nbefore, then after: time s (own processor time, longest repaint gap) | peak MB | held "
      "MB | verdict\n");
  std::printf(
      "| topic | size | entry | before: time s | peak MB | held MB | verdict | after: time s | "
      "peak MB | held MB | verdict |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  std::vector<std::string> mended, broken, stillMissing, oneRunOnly;
  std::string beforeOnly, afterOnly;  // groups one run did not measure: not compared
  const auto groupIn = [](const std::vector<Record>& records, const std::string& name) {
    return std::any_of(records.begin(), records.end(),
                       [&name](const Record& r) { return r[kKind] == "row" && r[kGroup] == name; });
  };
  for (const SweepGroup& g : groups) {
    if (idsOf[g.name].empty())
      continue;
    const bool inBefore = groupIn(before, g.name);
    const bool inAfter = groupIn(after, g.name);
    if (!inBefore || !inAfter) {
      std::string& names = inBefore ? beforeOnly : afterOnly;
      names += (names.empty() ? "" : ", ") + g.name;
      continue;
    }
    std::set<std::string> shown;
    for (const std::string& id : idsOf[g.name]) {
      if (!shown.insert(id).second)
        continue;
      const Record* b = rowIn(was, g.name + "\t" + id);
      const Record* a = rowIn(is, g.name + "\t" + id);
      const std::string verdictBefore = b != nullptr ? judge(g, *b) : "-";
      const std::string verdictAfter = a != nullptr ? judge(g, *a) : "-";
      const std::string label = entryLabel(a != nullptr ? *a : *b);
      std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", g.topic.c_str(), g.size.c_str(),
                  label.c_str(), b != nullptr ? measuredCells(*b).c_str() : "- | - | -",
                  verdictBefore.c_str(), a != nullptr ? measuredCells(*a).c_str() : "- | - | -",
                  verdictAfter.c_str());
      const std::string line = g.topic + " " + g.size + ", " + label;
      if (a == nullptr || b == nullptr)
        oneRunOnly.push_back(line + (a == nullptr ? ": before only" : ": after only"));
      else if (missesItsTargets(verdictBefore) && !missesItsTargets(verdictAfter))
        mended.push_back(line + ": was " + verdictBefore);
      else if (!missesItsTargets(verdictBefore) && missesItsTargets(verdictAfter))
        broken.push_back(line + ": " + verdictAfter);
      else if (missesItsTargets(verdictAfter))
        stillMissing.push_back(line + ": " + verdictAfter);
    }
  }
  const auto list = [](const char* title, const std::vector<std::string>& lines) {
    std::printf("\n%s (%zu rows):\n", title, lines.size());
    for (const std::string& line : lines)
      std::printf("- %s\n", line.c_str());
  };
  list("Missed before, within the targets after", mended);
  list("Within the targets before, missing after", broken);
  list("Missing before and after", stillMissing);
  list("In one run only", oneRunOnly);
  std::printf("\nGroups not compared, measured before only: %s\n",
              beforeOnly.empty() ? "none" : beforeOnly.c_str());
  std::printf("Groups not compared, measured after only: %s\n",
              afterOnly.empty() ? "none" : afterOnly.c_str());
}

// ---- One group ----

// A measuring process of a group, its output read as it comes.
class GroupProcess {
 public:
  GroupProcess(const std::vector<std::string>& arguments, const std::string& workFolder) {
    setenv("TELVOR_BENCH_WORK_DIR", workFolder.c_str(), 1);
    _output = view_step::anonymousFile();
    _pid = view_step::spawnWithOutput(arguments, _output);
    unsetenv("TELVOR_BENCH_WORK_DIR");
  }
  ~GroupProcess() {
    if (_pid > 0 && !_ended) {
      kill(_pid, SIGKILL);
      waitpid(_pid, nullptr, 0);
    }
    if (_output >= 0)
      close(_output);
  }

  bool started() const { return _pid > 0; }
  // Whether it has ended (reaping it).
  bool ended() {
    if (_ended || _pid <= 0)
      return true;
    int status = 0;
    if (waitpid(_pid, &status, WNOHANG) == _pid)
      _ended = true;
    return _ended;
  }
  void stop() {
    if (_pid > 0 && !_ended) {
      kill(_pid, SIGKILL);
      waitpid(_pid, nullptr, 0);
      _ended = true;
    }
  }
  double residentBytes() const { return view_step::statusBytes(_pid, "VmRSS"); }
  double peakBytes() const { return view_step::statusBytes(_pid, "VmHWM"); }

  // The whole lines written since the last call.
  std::vector<std::string> newLines() {
    char block[65536];
    for (ssize_t got; (got = pread(_output, block, sizeof block, _read)) > 0;) {
      _pending.append(block, size_t(got));
      _read += got;
    }
    std::vector<std::string> lines;
    for (size_t end; (end = _pending.find('\n')) != std::string::npos;) {
      lines.push_back(_pending.substr(0, end));
      _pending.erase(0, end + 1);
    }
    return lines;
  }
  // What it wrote last, for a process that failed.
  std::string tail() {
    std::string text;
    char block[4096];
    const off_t size = lseek(_output, 0, SEEK_END);
    const off_t from = size > 600 ? size - 600 : 0;
    const ssize_t got = pread(_output, block, sizeof block, from);
    if (got > 0)
      text.assign(block, size_t(got));
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\t', ' ');
    return text;
  }

 private:
  pid_t _pid = 0;
  int _output = -1;
  off_t _read = 0;
  std::string _pending;
  bool _ended = false;
};

class SweepDriver {
 public:
  SweepDriver(std::string self, SweepOptions options, const std::vector<SweepGroup>& groups,
              RowJudge judge)
      : _self(std::move(self)),
        _options(std::move(options)),
        _groups(groups),
        _judge(std::move(judge)) {}

  int run() {
    namespace fs = std::filesystem;
    std::string folder = _options.folder;
    const bool temporary = folder.empty();
    if (temporary) {
      char pattern[] = "/tmp/window-sweep.XXXXXX";
      if (mkdtemp(pattern) == nullptr)
        return 1;
      folder = pattern;
    }
    fs::create_directories(folder);
    _folder = folder;
    const std::string recordPath =
        _options.recordPath.empty() ? folder + "/sweep.tsv" : _options.recordPath;
    _record.open(recordPath, std::ios::app);
    // Smaller bags first, and each shard a share of every size.
    std::vector<SweepGroup> named;
    for (const SweepGroup& g : _groups) {
      if (_options.groups.empty() || std::find(_options.groups.begin(), _options.groups.end(),
                                               g.name) != _options.groups.end())
        named.push_back(g);
    }
    std::stable_sort(named.begin(), named.end(),
                     [](const SweepGroup& a, const SweepGroup& b) { return a.rank < b.rank; });
    std::vector<SweepGroup> chosen;
    for (size_t i = 0; i < named.size(); ++i) {
      if (int(i % size_t(_options.shards)) == _options.shard - 1)
        chosen.push_back(named[i]);
    }
    std::printf("%s; %zu groups (shard %d of %d); records in %s\n", machineLoad().c_str(),
                chosen.size(), _options.shard, _options.shards, recordPath.c_str());
    const BenchClock::time_point start = BenchClock::now();
    for (const SweepGroup& g : chosen)
      _runGroup(g);
    std::printf("\nthe sweep took %.0f s\n", secondsSince(start));
    _record.close();
    std::vector<std::string> paths = {recordPath};
    std::vector<Record> mine;
    for (const Record& r : readRecords(paths)) {
      if (std::any_of(chosen.begin(), chosen.end(),
                      [&r](const SweepGroup& g) { return r.size() > 1 && r[1] == g.name; }))
        mine.push_back(r);
    }
    printSweepTable(chosen, mine, _judge);
    if (temporary)
      fs::remove_all(folder);
    return 0;
  }

 private:
  void _write(const Record& record) {
    _record << joinTabs(record) << '\n';
    _record.flush();
  }

  void _holdLock(bool heavy) {
    constexpr double kLongestHoldSeconds = 300.0;
    if (!heavy) {
      _lock.reset();
      return;
    }
    if (_lock && secondsSince(_lockedSince) < kLongestHoldSeconds)
      return;
    _lock.reset();
    _lock = std::make_unique<view_step::HeavyRunLock>(_options.lockPath, _options.lockShared);
    _lockedSince = BenchClock::now();
  }

  void _runGroup(const SweepGroup& g) {
    namespace fs = std::filesystem;
    const bool heavy = g.bagBytes > _options.lockAbove;
    const std::string bag = _folder + "/" + g.name + ".bag";
    std::printf("\n== %s (%s %s)\n", g.name.c_str(), g.topic.c_str(), g.size.c_str());
    const BenchClock::time_point start = BenchClock::now();
    if (!fs::exists(bag)) {
      _holdLock(heavy);
      const std::string partial = bag + ".partial";
      if (runProgram({_self, "write", g.name, partial}) != 0) {
        fs::remove(partial);
        _write({"abandoned", g.name, "its bag could not be written"});
        return;
      }
      fs::rename(partial, bag);
    }
    std::set<std::string> done;
    // Processes in a row that measured nothing: the group is given up
    // after a few.
    int fruitless = 0;
    while (fruitless < 3) {
      _holdLock(heavy);
      const size_t before = done.size();
      const Outcome outcome = _runProcess(g, bag, &done);
      if (outcome == Outcome::Finished)
        break;
      if (outcome == Outcome::GivenUp)
        break;
      fruitless = done.size() > before ? 0 : fruitless + 1;
    }
    if (fruitless >= 3)
      _write({"abandoned", g.name, "three processes in a row measured nothing"});
    _lock.reset();
    // Files the window wrote beside the bag (a side file of marks) go with
    // it, so that a later bag of the same name starts clean.
    for (const auto& file : fs::directory_iterator(_folder)) {
      const std::string name = file.path().filename().string();
      if (name.rfind(g.name + ".", 0) == 0 && file.path() != bag)
        fs::remove_all(file.path());
    }
    if (_options.dropBags)
      fs::remove(bag);
    std::printf("   %s took %.0f s, %d walks of the window %.1f s of it\n", g.name.c_str(),
                secondsSince(start), _walks, _walkSeconds);
    _walks = 0;
    _walkSeconds = 0;
  }

  enum class Outcome { Finished, Again, GivenUp };

  Outcome _runProcess(const SweepGroup& g, const std::string& bag, std::set<std::string>* done) {
    namespace fs = std::filesystem;
    const std::string list = _folder + "/" + g.name + ".work-list";
    {
      std::ofstream file(list);
      for (const std::string& id : *done)
        file << "done\t" << id << '\n';
      for (const std::string& id : _endsSession)
        file << "last\t" << id << '\n';
      for (const std::string& word : _options.entries)
        file << "only\t" << word << '\n';
    }
    const std::string work = _folder + "/" + g.name + ".work";
    fs::remove_all(work);
    fs::create_directories(work);
    GroupProcess process({_self, "group", g.name, bag, list}, work);
    if (!process.started()) {
      _write({"abandoned", g.name, "its process could not be started"});
      return Outcome::GivenUp;
    }
    std::string current;
    BenchClock::time_point currentSince = BenchClock::now();
    bool finished = false;
    double peak = 0;
    std::string stopped;
    for (;;) {
      const bool ended = process.ended();
      for (const std::string& line : process.newLines()) {
        const Record fields = splitTabs(line);
        if (fields.empty())
          continue;
        const std::string& kind = fields[0];
        if (kind == "begin" && fields.size() >= 2) {
          current = fields[1];
          currentSince = BenchClock::now();
        } else if (kind == "row" && fields.size() >= 14) {
          Record row = {"row", g.name};
          row.insert(row.end(), fields.begin() + 1, fields.begin() + 13);
          row.push_back("");  // not stopped
          row.push_back(fields[13]);
          _write(row);
          _printRow(g, row);
          done->insert(fields[1]);
          current.clear();
          currentSince = BenchClock::now();
        } else if (kind == "entry" && fields.size() >= 5) {
          _write({"entry", g.name, fields[1], fields[2], fields[3], fields[4]});
        } else if (kind == "skip" && fields.size() >= 3) {
          _write({"skip", g.name, fields[1], fields[2]});
          done->insert(fields[1]);
          current.clear();
          currentSince = BenchClock::now();
        } else if (kind == "ended" && fields.size() >= 2) {
          _endsSession.insert(fields[1]);
        } else if (kind == "done") {
          finished = true;
        } else if (kind == "walked" && fields.size() >= 2) {
          ++_walks;
          _walkSeconds += std::atof(fields[1].c_str());
        }
      }
      if (ended)
        break;
      peak = std::max(peak, process.peakBytes());
      const double resident = process.residentBytes();
      const double elapsed = secondsSince(currentSince);
      if (elapsed > _options.limitSeconds || resident > _options.memoryLimitBytes) {
        stopped = figure(elapsed, "stopped after %.0f s") + " at " +
                  figure(megabytes(uint64_t(resident)), "%.0f MB resident");
        process.stop();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (finished)
      return Outcome::Finished;
    if (current.empty()) {
      // Ended between rows: an entry ended the session, or the process
      // failed while loading or stepping (then given up).
      if (!stopped.empty() || done->empty()) {
        _write({"abandoned", g.name,
                (stopped.empty() ? "failed: " + process.tail() : stopped) +
                    " while loading the bag or stepping to its message"});
        return Outcome::GivenUp;
      }
      return Outcome::Again;
    }
    if (current == kLoadRow) {
      _write({"abandoned", g.name,
              "the load: " + (stopped.empty() ? "failed: " + process.tail() : stopped)});
      return Outcome::GivenUp;
    }
    // The row under way was stopped or its process failed.
    Record row = {
        "row", g.name, current, "", current, "0", "0", "0", "0", "0", figure(peak, "%.0f"),
        "0",   "0",    "0"};
    row.push_back(stopped.empty() ? "failed" : stopped);
    row.push_back(stopped.empty() ? "the process failed: " + process.tail() : "");
    _fillEntryWords(g, &row);
    _write(row);
    _printRow(g, row);
    done->insert(current);
    return Outcome::Again;
  }

  // A stopped row's place and text, from the entry lines recorded.
  void _fillEntryWords(const SweepGroup& g, Record* row) const {
    std::ifstream file(_options.recordPath.empty() ? _folder + "/sweep.tsv" : _options.recordPath);
    for (std::string line; std::getline(file, line);) {
      const Record r = splitTabs(line);
      if (r.size() >= 5 && r[0] == "entry" && r[1] == g.name && r[2] == (*row)[kId]) {
        (*row)[kPlace] = r[3];
        (*row)[kText] = r[4];
        return;
      }
    }
    (*row)[kPlace] = "window";
  }

  void _printRow(const SweepGroup& g, const Record& r) {
    if (!r[kStopped].empty())
      std::printf("   %s: %s (peak %.0f MB) %s\n", entryLabel(r).c_str(), r[kStopped].c_str(),
                  megabytes(uint64_t(number(r, kPeak))), _judge(g, r).c_str());
    else
      std::printf("   %s: %.2f s (cpu %.2f, gap %.2f), %.0f -> %.0f MB, peak %.0f MB: %s%s%s\n",
                  entryLabel(r).c_str(), number(r, kSeconds), number(r, kCpu), number(r, kGap),
                  megabytes(uint64_t(number(r, kBefore))), megabytes(uint64_t(number(r, kAfter))),
                  megabytes(uint64_t(number(r, kPeak))), _judge(g, r).c_str(),
                  r[kNotes].empty() ? "" : "; ", r[kNotes].c_str());
    std::fflush(stdout);
  }

  std::string _self;
  SweepOptions _options;
  const std::vector<SweepGroup>& _groups;
  RowJudge _judge;
  std::string _folder;
  std::ofstream _record;
  std::set<std::string> _endsSession;
  int _walks = 0;
  double _walkSeconds = 0;
  std::unique_ptr<view_step::HeavyRunLock> _lock;
  BenchClock::time_point _lockedSince;
};

// The program's command line (see the top of this file).
inline int windowSweepMain(
    int argc, char** argv, const std::vector<SweepGroup>& groups, const RowJudge& judge,
    const std::function<int(int, char**, const SweepGroup&, const std::string& bag,
                            const std::string& list)>& measure) {
  const auto find = [&groups](const std::string& name) {
    const SweepGroup* g = groupNamed(groups, name);
    if (g == nullptr)
      std::fprintf(stderr, "no group named %s\n", name.c_str());
    return g;
  };
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "write" && argc == 4) {
    const SweepGroup* g = find(argv[2]);
    if (g == nullptr)
      return 2;
    g->writeBag(argv[3]);
    return 0;
  }
  if (mode == "group" && argc == 5) {
    const SweepGroup* g = find(argv[2]);
    return g != nullptr ? measure(1, argv, *g, argv[3], argv[4]) : 2;
  }
  if (mode == "groups") {
    for (const SweepGroup& g : groups)
      std::printf("%s\n", g.name.c_str());
    return 0;
  }
  if (mode == "table") {
    printSweepTable(groups, readRecords(std::vector<std::string>(argv + 2, argv + argc)), judge);
    return 0;
  }
  if (mode == "compare") {
    const auto split = std::find(argv + 2, argv + argc, std::string("--"));
    if (split == argv + argc) {
      std::fprintf(stderr, "usage: %s compare BEFORE_RECORD... -- AFTER_RECORD...\n", argv[0]);
      return 2;
    }
    printSweepComparison(groups, readRecords(std::vector<std::string>(argv + 2, split)),
                         readRecords(std::vector<std::string>(split + 1, argv + argc)), judge);
    return 0;
  }
  SweepOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--groups" && hasValue)
      options.groups = view_step::splitList(argv[++i]);
    else if (argument == "--shard" && hasValue &&
             std::sscanf(argv[++i], "%d/%d", &options.shard, &options.shards) == 2 &&
             options.shards >= 1 && options.shard >= 1 && options.shard <= options.shards)
      continue;
    else if (argument == "--folder" && hasValue)
      options.folder = argv[++i];
    else if (argument == "--limit" && hasValue)
      options.limitSeconds = std::atof(argv[++i]);
    else if (argument == "--memory-limit" && hasValue)
      options.memoryLimitBytes = std::atof(argv[++i]) * 1024 * 1024;
    else if (argument == "--drop-bags")
      options.dropBags = true;
    else if (argument == "--lock" && hasValue)
      options.lockPath = argv[++i];
    else if (argument == "--lock-shared")
      options.lockShared = true;
    else if (argument == "--record" && hasValue)
      options.recordPath = argv[++i];
    else if (argument == "--entries" && hasValue)
      options.entries = view_step::splitList(argv[++i]);
    else {
      std::fprintf(
          stderr,
          "usage: %s [--groups NAME,...] [--shard K/N] [--folder DIR] [--limit SECONDS] "
          "[--memory-limit MB] [--drop-bags] [--lock FILE [--lock-shared]] [--record FILE] "
          "[--entries TEXT,...]\n"
          "       %s table RECORD...\n       %s compare BEFORE_RECORD... -- AFTER_RECORD...\n"
          "       %s groups\n",
          argv[0], argv[0], argv[0], argv[0]);
      return 2;
    }
  }
  return SweepDriver(std::filesystem::read_symlink("/proc/self/exe").string(), options, groups,
                     judge)
      .run();
}

}  // namespace sweep
}  // namespace telvor_test

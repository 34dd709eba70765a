#include "tools/text_output_file.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include "support/static_map_files.h"

namespace {

// The file's syncs, seen on their way to the C library: the threads that
// made them, and whether the one that committed was told while the disk
// was waited for (a sync made on another thread waits up to two seconds
// for the next call of the commit's `betweenSpans`).
struct SyncWatch {
  std::atomic<bool> on{false};
  std::thread::id committer;
  std::atomic<int> calls{0};  // of betweenSpans
  std::mutex mutex;
  std::set<std::thread::id> threads;
  int syncs = 0;
  int toldWhileWaiting = 0;
};

SyncWatch& syncWatch() {
  static SyncWatch watch;
  return watch;
}

}  // namespace

extern "C" int sync_file_range(int descriptor, off64_t offset, off64_t count, unsigned int flags) {
  using Call = int (*)(int, off64_t, off64_t, unsigned int);
  static const Call next = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "sync_file_range"));
  SyncWatch& watch = syncWatch();
  if (watch.on) {
    const int before = watch.calls;
    const bool beside = std::this_thread::get_id() != watch.committer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (beside && watch.calls == before && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::lock_guard<std::mutex> lock(watch.mutex);
    watch.threads.insert(std::this_thread::get_id());
    ++watch.syncs;
    watch.toldWhileWaiting += watch.calls != before ? 1 : 0;
  }
  return next(descriptor, offset, count, flags);
}

namespace quor {
namespace {

// A file of more than one span waits for the disk beside the thread that
// commits it, which is told meanwhile (the window stays painted while a
// busy disk takes a second over a span); a file of one span is synced on
// that thread, as always.
TEST(TextOutputFile, ALargeFileWaitsForTheDiskBesideTheCommittingThread) {
  const std::string line(1000, 'x');
  const struct {
    int lines;
    int syncs;
    bool beside;
  } cases[] = {{20000, 3, true}, {4000, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    TextOutputFile file(QStringLiteral("beside.log"));
    ASSERT_TRUE(file.open());
    for (int i = 0; i < c.lines; ++i)
      file.append(line.data(), line.size());
    SyncWatch& watch = syncWatch();
    {
      const std::lock_guard<std::mutex> lock(watch.mutex);
      watch.threads.clear();
      watch.syncs = 0;
      watch.toldWhileWaiting = 0;
    }
    watch.calls = 0;
    watch.committer = std::this_thread::get_id();
    watch.on = true;
    const bool committed = file.commit([&] {
      ++watch.calls;
      return true;
    });
    watch.on = false;
    EXPECT_TRUE(committed);
    EXPECT_EQ(QFile("beside.log").size(), qint64(c.lines) * qint64(line.size()));
    const std::lock_guard<std::mutex> lock(watch.mutex);
    EXPECT_EQ(watch.syncs, c.syncs);
    EXPECT_EQ(watch.toldWhileWaiting, c.beside ? c.syncs : 0);
    EXPECT_EQ(watch.threads.count(std::this_thread::get_id()), c.beside ? 0u : 1u);
  }
}

// A file of some tens of megabytes goes to the disk a span at a time before
// it replaces the target: a stop between two spans leaves the target as it
// was, and a commit that goes on writes the whole text.
TEST(TextOutputFile, ACommitStoppedBetweenSpansLeavesTheTargetAsItWas) {
  const std::string line(1000, 'x');
  for (const int stopAt : {1, 2, 0}) {
    SCOPED_TRACE(stopAt);
    telvor_test::writeTextFile("out.log", "old");
    TextOutputFile file(QStringLiteral("out.log"));
    ASSERT_TRUE(file.open());
    for (int i = 0; i < 20000; ++i)
      file.append(line.data(), line.size());
    int spans = 0;
    const bool committed = file.commit([&] { return ++spans != stopAt; });
    if (stopAt != 0) {
      EXPECT_FALSE(committed);
      EXPECT_EQ(spans, stopAt);
      EXPECT_EQ(telvor_test::readTextFile("out.log"), "old");
    } else {
      EXPECT_TRUE(committed);
      EXPECT_GE(spans, 2);
      EXPECT_EQ(QFile("out.log").size(), qint64(20000 * line.size()));
    }
  }
}

// A piece of tens of megabytes goes to the file in spans: a stop asked
// while it is written ends it at the next span, with no more than the
// spans before written, and the file fails; the target stays as it was.
TEST(TextOutputFile, APieceWrittenInSpansStopsBetweenThemAndTheFileFails) {
  const std::string text(size_t(40) << 20, 'x');
  for (const int stopAt : {1, 2, 0}) {
    SCOPED_TRACE(stopAt);
    telvor_test::writeTextFile("out.log", "old");
    TextOutputFile file(QStringLiteral("out.log"));
    ASSERT_TRUE(file.open());
    int spans = 0;
    file.setStopCheck([&] { return ++spans != stopAt; });
    file.append(text);
    if (stopAt != 0) {
      EXPECT_EQ(spans, stopAt);
      EXPECT_FALSE(file.flush());
      EXPECT_FALSE(file.commit());
      EXPECT_EQ(telvor_test::readTextFile("out.log"), "old");
    } else {
      EXPECT_EQ(spans, 3) << "40 MiB in spans of 16";
      EXPECT_TRUE(file.commit());
      EXPECT_EQ(QFile("out.log").size(), qint64(text.size()));
    }
  }
}

}  // namespace
}  // namespace quor

#pragma once
// LetGoWatch: on which thread the process lets go of a file and of memory
// while a test watches, counted on the thread that watches (the window's,
// in the program) and on every other: the closes of one file (a stdio
// stream of it, as rosbag has, or a descriptor of the program's own), the
// removals of files whose names begin with a prefix, and the blocks freed
// (operator delete). It also counts the bytes written to files of the
// prefix, and can hold the first large write to one until the test lets it
// go on, as a slow disk holds it.
//
// The counts come from the C library's close, fclose, unlink and write and
// the allocation functions, replaced for the whole test program by
// let_go_hooks.h, which exactly one source of the program includes. One
// watch at a time.

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace telvor_test {

// How many times something happened on the watching thread and beside it.
struct LetGoCounts {
  int onWatcher = 0;
  int beside = 0;
};

namespace let_go_watch {

// A count on the watching thread and one beside it.
struct Count {
  std::atomic<int> onWatcher{0};
  std::atomic<int> beside{0};
  void add(bool watcher) { (watcher ? onWatcher : beside).fetch_add(1, std::memory_order_relaxed); }
  LetGoCounts get() const { return {onWatcher.load(), beside.load()}; }
  void clear() {
    onWatcher = 0;
    beside = 0;
  }
};

// Read without a lock by every hooked call while nothing is watched.
inline std::atomic<bool> gOn{false};
inline thread_local bool tWatcher = false;
// The watched file, by device and inode, and the prefix of watched names.
inline dev_t gDevice = 0;
inline ino_t gInode = 0;
inline std::string gPrefix;
inline Count gStreamCloses;
inline Count gDescriptorCloses;
inline Count gRemovals;
inline Count gFrees;
inline std::atomic<uint64_t> gBytesWritten{0};
// A write held: from which size (0: none), whether one is held, and whether
// the test let it go on.
inline std::atomic<uint64_t> gHoldFrom{0};
inline std::atomic<bool> gHeld{false};
inline std::atomic<bool> gReleased{false};

}  // namespace let_go_watch

class LetGoWatch {
 public:
  // Watches the file at `path` (which must exist) and the files whose names
  // (the part after the last '/') begin with `prefix`. Counts nothing until
  // start().
  LetGoWatch(const std::string& path, const std::string& prefix) {
    using namespace let_go_watch;
    struct stat status {};
    ::stat(path.c_str(), &status);
    gDevice = status.st_dev;
    gInode = status.st_ino;
    gPrefix = prefix;
  }
  ~LetGoWatch() {
    stop();
    releaseWrite();
  }
  LetGoWatch(const LetGoWatch&) = delete;
  LetGoWatch& operator=(const LetGoWatch&) = delete;

  // Counts from zero from now on; the calling thread is the watcher.
  void start() {
    using namespace let_go_watch;
    gStreamCloses.clear();
    gDescriptorCloses.clear();
    gRemovals.clear();
    gFrees.clear();
    gBytesWritten = 0;
    tWatcher = true;
    gOn.store(true, std::memory_order_release);
  }
  void stop() {
    let_go_watch::gOn.store(false, std::memory_order_release);
    let_go_watch::tWatcher = false;
  }

  LetGoCounts streamCloses() const { return let_go_watch::gStreamCloses.get(); }
  LetGoCounts descriptorCloses() const { return let_go_watch::gDescriptorCloses.get(); }
  LetGoCounts removals() const { return let_go_watch::gRemovals.get(); }
  LetGoCounts frees() const { return let_go_watch::gFrees.get(); }
  uint64_t bytesWritten() const { return let_go_watch::gBytesWritten.load(); }

  // The first write of `from` bytes or more to a file of the prefix, from
  // any thread, waits (for ten seconds at most) until releaseWrite().
  void holdWrites(uint64_t from) {
    let_go_watch::gHeld = false;
    let_go_watch::gReleased = false;
    let_go_watch::gHoldFrom = from;
  }
  bool writeHeld() const { return let_go_watch::gHeld.load(); }
  void releaseWrite() {
    let_go_watch::gReleased = true;
    let_go_watch::gHoldFrom = 0;
  }
};

}  // namespace telvor_test

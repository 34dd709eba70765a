#pragma once
// LetGoWatch: on which thread the process lets go of a file and of memory
// while a test watches, counted on the thread that watches (the window's,
// in the program) and on every other: the closes of one file (a stdio
// stream of it, as rosbag has, or a descriptor of the program's own), the
// removals of files whose names begin with a prefix, and the blocks freed
// (operator delete). It also counts the bytes written to files of the
// prefix.
//
// It can hold a call until the test lets it go on, as a slow disk holds
// it: the first large write to a file of the prefix, the first read by
// position (pread) of the watched file, the first close of a stdio stream
// of it, the first removal of a file of the prefix. It counts the reads of
// the watched file made after a held read went on. And it can act on the
// file right after the thread that closed a stdio stream of it next looks
// at it (fstat), as another program writing it then would.
//
// The counts come from the C library's close, fclose, unlink, write, pread
// and fstat and the allocation functions, replaced for the whole test
// program by let_go_hooks.h, which exactly one source of the program
// includes. One watch at a time.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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

// A call held once armed: the first call that takes it waits (ten seconds
// at most, so that a test whose release never comes fails rather than
// hangs) until the test releases it.
struct Hold {
  std::atomic<bool> armed{false};
  std::atomic<bool> held{false};
  std::atomic<bool> released{false};

  void arm() {
    held = false;
    released = false;
    armed = true;
  }
  // Whether this call is the one held.
  bool takes() { return armed.load() && !held.exchange(true); }
  void wait() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!released && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void release() {
    released = true;
    armed = false;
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
// The size from which a write is held (0: none).
inline std::atomic<uint64_t> gHoldWritesFrom{0};
inline Hold gWriteHold;
inline Hold gReadHold;
inline Hold gStreamCloseHold;
inline Hold gRemovalHold;
// Counting the reads of the watched file after a held one went on.
inline std::atomic<bool> gCountReads{false};
inline std::atomic<int> gReadsAfterHeldRead{0};
// What to do after the next look (fstat) at the watched file by the thread
// that closed a stdio stream of it (gStreamCloser, once gStreamClosed),
// guarded by gAfterLookMutex.
inline std::mutex gAfterLookMutex;
inline std::function<void()> gAfterLook;
inline std::atomic<bool> gAfterLookArmed{false};
inline std::thread::id gStreamCloser;
inline std::atomic<bool> gStreamClosed{false};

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
    using namespace let_go_watch;
    gHoldWritesFrom = 0;
    for (Hold* hold : {&gWriteHold, &gReadHold, &gStreamCloseHold, &gRemovalHold})
      hold->release();
    gCountReads = false;
    gAfterLookArmed = false;
    const std::lock_guard<std::mutex> lock(gAfterLookMutex);
    gAfterLook = nullptr;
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
    gStreamClosed = false;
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
  // any thread, waits until releaseWrite().
  void holdWrites(uint64_t from) {
    let_go_watch::gWriteHold.arm();
    let_go_watch::gHoldWritesFrom = from;
  }
  bool writeHeld() const { return let_go_watch::gWriteHold.held.load(); }
  void releaseWrite() {
    let_go_watch::gHoldWritesFrom = 0;
    let_go_watch::gWriteHold.release();
  }

  // The first read by position of the watched file, from any thread, waits
  // until releaseRead(); the reads of it after that are counted.
  void holdRead() {
    let_go_watch::gCountReads = false;
    let_go_watch::gReadsAfterHeldRead = 0;
    let_go_watch::gReadHold.arm();
  }
  bool readHeld() const { return let_go_watch::gReadHold.held.load(); }
  void releaseRead() {
    let_go_watch::gCountReads = let_go_watch::gReadHold.held.load();
    let_go_watch::gReadHold.release();
  }
  // The reads of the watched file that began after the held one went on.
  int readsAfterHeldRead() const { return let_go_watch::gReadsAfterHeldRead.load(); }

  // The first close of a stdio stream of the watched file, from any thread,
  // waits until releaseStreamClose().
  void holdStreamClose() { let_go_watch::gStreamCloseHold.arm(); }
  bool streamCloseHeld() const { return let_go_watch::gStreamCloseHold.held.load(); }
  void releaseStreamClose() { let_go_watch::gStreamCloseHold.release(); }

  // The first removal of a file of the prefix, from any thread, waits until
  // releaseRemoval().
  void holdRemoval() { let_go_watch::gRemovalHold.arm(); }
  bool removalHeld() const { return let_go_watch::gRemovalHold.held.load(); }
  void releaseRemoval() { let_go_watch::gRemovalHold.release(); }

  // Once started, `action` runs once, right after the thread that closed a
  // stdio stream of the watched file (while watched) next looked at it with
  // fstat, before that look returns to its caller: what the look saw is
  // the file as it was before the action.
  void afterTheClosersNextLook(std::function<void()> action) {
    using namespace let_go_watch;
    const std::lock_guard<std::mutex> lock(gAfterLookMutex);
    gAfterLook = std::move(action);
    gAfterLookArmed = true;
  }
  bool lookedAfterClose() const { return !let_go_watch::gAfterLookArmed.load(); }
};

}  // namespace telvor_test

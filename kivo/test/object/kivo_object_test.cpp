/*
 * Checks the reference counting that every KivoObject carries in a header before its own bytes:
 * strong references decide when the object is destroyed, weak ones only how long its memory block
 * stays. Small subclasses count destructor runs through an outside counter, so a test can tell the
 * end of the object from the end of the block. Several tests can fail visibly only under ASan,
 * because a block freed early or never has no other symptom. The last test covers Some, an
 * optional value.
 */
#include "object/kivo_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "object/some.h"
#include "object/weak_ref.h"
#include "string/string_slice.h"

namespace {

// Counts destructions so tests can see exactly when an object goes.
class Probe : public KivoObject {
 public:
  // The counter is borrowed and must outlive the probe, which is why tests declare it before the
  // first sp.
  explicit Probe(int* destroyed) : _destroyed(destroyed) {}
  ~Probe() override { ++*_destroyed; }

 private:
  int* _destroyed;
};

// Holds a weak reference to itself and drops it while being destroyed.
class SelfWatcher : public KivoObject {
 public:
  WeakRef<SelfWatcher> self;
  // This drops the last explicit weak reference while the destructor is still running, so the
  // block has to be kept alive by something other than that reference until destruction ends.
  ~SelfWatcher() override { self.reset(); }
};

TEST(KivoObject, NewObjectHasOneStrongAndNoWeakReference) {
  int destroyed = 0;
  sp<Probe> probe = kivo::makeObject<Probe>(&destroyed);
  EXPECT_EQ(probe->strongCount(), 1);
  EXPECT_EQ(probe->weakCount(), 0);
}

TEST(KivoObject, CopiesAndAssignmentsCountReferences) {
  int destroyed = 0;
  sp<Probe> a = kivo::makeObject<Probe>(&destroyed);
  {
    sp<Probe> b = a;
    EXPECT_EQ(a->strongCount(), 2);
    sp<Probe> c;
    c = b;
    EXPECT_EQ(a->strongCount(), 3);
  }
  EXPECT_EQ(a->strongCount(), 1);
  // Self-assignment with a count of 1: releasing the old value before retaining the new one would
  // destroy the object here.
  sp<Probe>& alias = a;
  a = alias;
  EXPECT_EQ(a->strongCount(), 1);
  EXPECT_EQ(destroyed, 0);
}

TEST(KivoObject, LastStrongReleaseDestroysOnce) {
  int destroyed = 0;
  sp<Probe> probe = kivo::makeObject<Probe>(&destroyed);
  sp<Probe> other = probe;
  probe.reset();
  EXPECT_EQ(destroyed, 0);
  other.reset();
  EXPECT_EQ(destroyed, 1);
}

TEST(KivoObject, WeakReferenceKeepsBlockButNotObject) {
  int destroyed = 0;
  sp<Probe> probe = kivo::makeObject<Probe>(&destroyed);
  WeakRef<Probe> weak(probe);
  EXPECT_EQ(probe->weakCount(), 1);
  // lock() returns a temporary strong reference that is gone at the end of the statement, so the
  // next line reads 1 again.
  EXPECT_EQ(weak.lock(), probe);
  EXPECT_EQ(probe->strongCount(), 1);
  probe.reset();
  EXPECT_EQ(destroyed, 1);
  // The block still exists because of the weak reference, but with no strong reference left lock()
  // must not revive the destroyed object.
  EXPECT_FALSE(weak.lock());
  weak.reset();  // frees the block; ASan reports a leak or double free otherwise
  EXPECT_EQ(destroyed, 1);
}

TEST(KivoObject, WeakReleaseDuringDestructionDoesNotFreeTheBlockEarly) {
  sp<SelfWatcher> watcher = kivo::makeObject<SelfWatcher>();
  watcher->self = watcher;
  watcher.reset();  // under ASan a premature free shows as a use after free
}

TEST(KivoObject, DescribeAndIsEqualDefaults) {
  int destroyed = 0;
  sp<Probe> a = kivo::makeObject<Probe>(&destroyed);
  sp<Probe> b = kivo::makeObject<Probe>(&destroyed);
  // The default description is the object's address written in decimal.
  const std::string expected = "Object " + std::to_string(reinterpret_cast<size_t>(a.get()));
  EXPECT_EQ(a->describe().toStdString(), expected);
  EXPECT_TRUE(a->isEqual(a.get()));
  EXPECT_FALSE(a->isEqual(b.get()));
}

TEST(KivoObject, ReferencesChangeSafelyFromManyThreads) {
  std::atomic<int> destroyed{0};
  struct Counted : KivoObject {
    explicit Counted(std::atomic<int>* d) : d(d) {}
    ~Counted() override { ++*d; }
    std::atomic<int>* d;
  };
  constexpr int kObjects = 64;
  constexpr int kThreads = 8;
  std::vector<sp<Counted>> objects;
  std::vector<WeakRef<Counted>> weaks;
  for (int i = 0; i < kObjects; ++i) {
    objects.push_back(kivo::makeObject<Counted>(&destroyed));
    weaks.emplace_back(objects.back());
  }
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread takes its own copies (strong and weak) before the start.
    std::vector<sp<Counted>> strong = objects;
    std::vector<WeakRef<Counted>> weak = weaks;
    // The copies are moved into the thread's closure, so moving changes no counts and each thread
    // owns its references alone.
    threads.emplace_back([strong = std::move(strong), weak = std::move(weak), &go]() mutable {
      // Spinning until the flag is set makes the threads start together, which raises the chance
      // that their count changes overlap.
      while (!go.load()) {
      }
      for (int round = 0; round < 200; ++round) {
        for (size_t i = 0; i < strong.size(); ++i) {
          sp<Counted> copy = strong[i];
          WeakRef<Counted> w = weak[i];
          sp<Counted> locked = w.lock();
        }
      }
      // Strong references go first, so the lock() calls below race with the final releases in
      // other threads. Each may succeed or fail, and a successful one may itself become the last
      // strong reference.
      strong.clear();
      for (WeakRef<Counted>& w : weak)
        w.lock();
      weak.clear();
    });
  }
  // Dropping the main thread's references before the start leaves the last release of each object
  // to one of the threads.
  objects.clear();
  weaks.clear();
  go = true;
  for (std::thread& thread : threads)
    thread.join();
  // Read after all joins, so every release has happened: fewer than 64 would mean a leaked object,
  // more a double destruction.
  EXPECT_EQ(destroyed.load(), kObjects);
}

TEST(KivoObject, HeaderSitsSixteenBytesBeforeTheObject) {
  // Both deliverables find the counts at these offsets, so the layout is fixed.
  int destroyed = 0;
  sp<Probe> probe = kivo::makeObject<Probe>(&destroyed);
  WeakRef<Probe> weak(probe);
  sp<Probe> second = probe;
  // The header holds the strong count at byte 0, the weak count at byte 4 and the lock at byte 8.
  // Probe and second make 2 strong references, weak makes 1.
  const char* block = reinterpret_cast<const char*>(probe.get()) - 16;
  int32_t strong = 0;
  int32_t weakCount = 0;
  std::memcpy(&strong, block, 4);
  std::memcpy(&weakCount, block + 4, 4);
  EXPECT_EQ(strong, 2);
  EXPECT_EQ(weakCount, 1);
  EXPECT_EQ(block[8], 0);  // lock free between operations
}

TEST(KivoObject, AllocateZeroedGivesZeroedObjectBytes) {
  struct Sized : KivoObject {
    char bytes[64];
  };
  void* place = KivoObject::allocate(sizeof(Sized), true);
  // The bytes are read before the constructor runs, so the zeros can come only from allocate().
  const char* raw = static_cast<const char*>(place);
  for (size_t i = 0; i < sizeof(Sized); ++i)
    ASSERT_EQ(raw[i], 0) << i;
  // adopt() takes over the reference a new object already has; adding another would leave the
  // count at 2 and leak the object.
  sp<Sized> object = sp<Sized>::adopt(new (place) Sized());
  EXPECT_EQ(object->strongCount(), 1);
  EXPECT_EQ(object->weakCount(), 0);
}

TEST(KivoObject, ConversionsAndMovesKeepCountsExact) {
  int destroyed = 0;
  sp<Probe> probe = kivo::makeObject<Probe>(&destroyed);
  sp<KivoObject> base = probe;
  EXPECT_EQ(probe->strongCount(), 2);
  sp<KivoObject> moved = std::move(base);
  EXPECT_FALSE(base);
  EXPECT_EQ(probe->strongCount(), 2);
  // Unlike adopt(), share() adds a reference to a raw pointer that somebody else already owns, so
  // the count goes from 2 to 3.
  sp<Probe> shared = sp<Probe>::share(probe.get());
  EXPECT_EQ(probe->strongCount(), 3);
  moved = nullptr;
  shared.reset();
  EXPECT_EQ(probe->strongCount(), 1);
  EXPECT_EQ(destroyed, 0);
}

TEST(KivoObject, WeakCopiesAndReassignmentCountWeakReferences) {
  int destroyed = 0;
  sp<Probe> a = kivo::makeObject<Probe>(&destroyed);
  sp<Probe> b = kivo::makeObject<Probe>(&destroyed);
  WeakRef<Probe> weak(a);
  WeakRef<Probe> copy = weak;
  EXPECT_EQ(a->weakCount(), 2);
  copy = b;
  EXPECT_EQ(a->weakCount(), 1);
  EXPECT_EQ(b->weakCount(), 1);
  copy = copy;
  EXPECT_EQ(b->weakCount(), 1);
  b.reset();
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(copy.lock());
  // An expired weak reference is not a null one: it still names the block of b, although lock()
  // gives nothing.
  EXPECT_FALSE(copy.isNull());
  EXPECT_EQ(weak.lock().get(), a.get());
}

TEST(Some, AbsentValueIsDefaultAndPresentValueIsKept) {
  Some<int> none;
  EXPECT_FALSE(none.hasValue);
  EXPECT_EQ(none.valueOr(7), 7);
  Some<int> five(5);
  EXPECT_TRUE(five);
  EXPECT_EQ(five.value, 5);
  EXPECT_NE(none, five);
}

}  // namespace

#include "tools/polled_call.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace quor {
namespace {

// The call runs while the poll is called on this thread; it is never cut
// short: after a poll that asks to stop, the caller still waits for it.
TEST(CallWhilePolling, PollsUntilTheCallReturnsOrAStopIsAsked) {
  for (const int stopAt : {0, 1, 3}) {
    SCOPED_TRACE(stopAt);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> polls{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> returned{false};
    std::thread::id callThread;
    // The call runs until the third poll, or a moment past a stop.
    const auto call = [&] {
      callThread = std::this_thread::get_id();
      for (int i = 0; i < 10000 && polls < 3 && !stopped; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (stopped)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      returned = true;
    };
    const bool goesOn = callWhilePolling(call, [&] {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      EXPECT_FALSE(returned);
      stopped = ++polls == stopAt;
      return !stopped;
    });
    EXPECT_TRUE(returned);
    EXPECT_NE(callThread, caller);
    if (stopAt == 0) {
      EXPECT_TRUE(goesOn);
      EXPECT_GE(polls, 3);
    } else {
      EXPECT_FALSE(goesOn);
      EXPECT_EQ(polls, stopAt);
    }
  }
}

TEST(CallWhilePolling, TheCallsExceptionIsThrownToTheCaller) {
  int polls = 0;
  EXPECT_THROW(callWhilePolling([] { throw std::runtime_error("the file is gone"); },
                                [&polls] { return ++polls > 0; }),
               std::runtime_error);
  // Without a poll, the call runs on this thread.
  std::thread::id callThread;
  EXPECT_TRUE(callWhilePolling([&callThread] { callThread = std::this_thread::get_id(); }, {}));
  EXPECT_EQ(callThread, std::this_thread::get_id());
}

// After a stop, the caller keeps calling whileStopping (the window is
// painted) until mayLeave says the rest of the call may run alone; then it
// returns while the call still runs. The call ends on its own thread and
// drops what it holds there; joinLeftCalls waits for it.
TEST(CallWhilePollingOrLeave, LeavesAStoppedCallOnceItMayAndTheCallEndsAlone) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> released{false};
  std::atomic<bool> ended{false};
  std::atomic<int> polls{0};
  std::atomic<int> waits{0};
  std::thread::id droppedOn;
  // The call alone holds it; notes the thread that drops it.
  auto held = std::shared_ptr<int>(new int(0), [&droppedOn](int* value) {
    droppedOn = std::this_thread::get_id();
    delete value;
  });
  auto call = [held = std::move(held), &released, &ended] {
    for (int i = 0; i < 5000 && !released; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ended = true;
  };
  const bool goesOn = callWhilePollingOrLeave(
      std::move(call),
      [&] {
        ++polls;
        return false;
      },
      [&] {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++waits;
      },
      [&] { return waits >= 2; });
  const bool endedBeforeReturn = ended;
  released = true;
  joinLeftCalls();
  EXPECT_FALSE(goesOn);
  EXPECT_FALSE(endedBeforeReturn);
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(waits, 2);
  EXPECT_TRUE(ended);
  EXPECT_NE(droppedOn, caller);
  EXPECT_NE(droppedOn, std::thread::id());
}

// The program's end does not wait on a left call that still waits after its
// grace: joinLeftCalls returns while that call is still running, and the
// call goes on alone until what it waits for comes (a disk that takes
// minutes).
TEST(CallWhilePollingOrLeave, JoinLeftCallsLetsGoOfACallThatStillWaits) {
  // Shared with the call, which may outlive the test.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  const auto gate = std::make_shared<Gate>();
  ASSERT_FALSE(callWhilePollingOrLeave(
      [gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->opened.wait(lock, [&gate] { return gate->open; });
      },
      [] { return false; }, {}, [] { return true; }));
  // On a thread of its own, so that a join that waits on the call shows as a
  // failure, not as a test that never ends; the long wait below is only a
  // bound for that.
  std::promise<void> joined;
  std::future<void> join = joined.get_future();
  std::thread joiner([&joined] {
    joinLeftCalls();
    joined.set_value();
  });
  const bool returned = join.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  {
    const std::lock_guard<std::mutex> lock(gate->mutex);
    gate->open = true;
  }
  gate->opened.notify_all();
  joiner.join();
  EXPECT_TRUE(returned) << "joinLeftCalls waited for the call to end";
}

// A call that ends before it may be left is waited for; what it threw is
// dropped, since the caller stops anyway.
TEST(CallWhilePollingOrLeave, ACallThatEndsFirstIsWaitedFor) {
  bool ended = false;
  EXPECT_FALSE(callWhilePollingOrLeave(
      [&ended] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ended = true;
        throw std::runtime_error("the disk is full");
      },
      [] { return false; }, {}, [] { return false; }));
  EXPECT_TRUE(ended);
}

// Once the poll asked to stop, the call is cut short: cutShort is asked at
// each turn until it takes (a file not yet open cannot be cut off), never
// before the stop, and the call then ends at once; what it throws on being
// cut short is the caller's stop, not an error.
TEST(CallWhilePolling, AStoppedCallIsCutShortUntilTheCutTakes) {
  for (const int stopAt : {1, 3}) {
    SCOPED_TRACE(stopAt);
    std::atomic<bool> cut{false};
    std::atomic<bool> stopped{false};
    std::atomic<int> cutsTried{0};
    std::atomic<int> cutsBeforeStop{0};
    int polls = 0;
    int waits = 0;
    // Runs until it is cut short (ten seconds at most: a cut that never
    // takes shows as a long test and a failure below).
    const auto call = [&cut] {
      for (int i = 0; i < 10000 && !cut; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (cut)
        throw std::runtime_error("Error reading from file");
    };
    const bool goesOn = callWhilePolling(
        call,
        [&] {
          stopped = ++polls == stopAt;
          return !stopped;
        },
        [&waits] { ++waits; },
        [&] {
          cutsBeforeStop += stopped ? 0 : 1;
          // The first try finds nothing to cut.
          cut = ++cutsTried >= 2;
          return bool(cut);
        });
    EXPECT_FALSE(goesOn);
    EXPECT_TRUE(cut);
    EXPECT_EQ(polls, stopAt);
    EXPECT_EQ(cutsTried, 2);
    EXPECT_EQ(cutsBeforeStop, 0);
    EXPECT_EQ(waits, 1) << "the second try came at the next turn";
  }
  // A call that was not stopped is never cut, and its exception is thrown
  // as ever.
  bool cutTried = false;
  EXPECT_THROW(callWhilePolling(
                   [] {
                     std::this_thread::sleep_for(std::chrono::milliseconds(50));
                     throw std::runtime_error("the file is gone");
                   },
                   [] { return true; }, {},
                   [&cutTried] {
                     cutTried = true;
                     return true;
                   }),
               std::runtime_error);
  EXPECT_FALSE(cutTried);
}

}  // namespace
}  // namespace quor

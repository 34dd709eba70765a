#include "tools/polled_call.h"

#include <atomic>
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

}  // namespace
}  // namespace quor

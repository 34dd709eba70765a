/*
 * Checks a nanosecond clock, which is the steady clock plus a constant, and a sleep that returns
 * that clock's time on waking.
 */
#include "time/clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

int64_t steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TEST(Clock, IsTheSteadyClockShiftedByFiftyYears) {
  // 50 years of 365 days of 86400 s are 1,576,800,000 s.
  EXPECT_EQ(kivo::kClockOffsetNs, int64_t(1576800000) * 1000000000);
  // Two direct readings bracket the call, so the check holds however long the thread is held up
  // between them.
  const int64_t before = steadyNowNs();
  const int64_t now = kivo::clockNowNs();
  const int64_t after = steadyNowNs();
  EXPECT_GE(now - kivo::kClockOffsetNs, before);
  EXPECT_LE(now - kivo::kClockOffsetNs, after);
  EXPECT_LE(now, kivo::clockNowNs());
}

TEST(Clock, SleepForNsWaitsAtLeastTheAskedTime) {
  // The extra 300 ns catch a sleep that rounds down to whole milliseconds and wakes too early.
  const int64_t ns = 15 * 1000000 + 300;  // not a whole number of milliseconds
  const int64_t start = kivo::clockNowNs();
  const int64_t woke = kivo::sleepForNs(ns);
  EXPECT_GE(woke - start, ns);
  EXPECT_LE(woke, kivo::clockNowNs());
}

TEST(Clock, SleepForNsDoesNotWaitForNonPositiveTimes) {
  for (int64_t ns : {int64_t(0), int64_t(-5000000000)}) {
    SCOPED_TRACE(ns);
    const int64_t start = kivo::clockNowNs();
    const int64_t woke = kivo::sleepForNs(ns);
    EXPECT_GE(woke, start);
    EXPECT_LT(woke - start, int64_t(1000000000));  // far below the 5 s asked to go back
  }
}

}  // namespace

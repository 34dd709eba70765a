#include "time/rate.h"

#include <gtest/gtest.h>

#include "time/clock.h"

namespace {

constexpr int64_t kMs = 1000000;

TEST(Rate, PunctualLoopAdvancesByWholePeriods) {
  // A long period, so that a busy machine cannot make the loop late.
  constexpr int64_t kPeriod = 300 * kMs;
  kivo::Rate rate(kPeriod);
  const int64_t first = rate.lastNs;
  rate.sleep();
  EXPECT_EQ(rate.lastNs, first + kPeriod);
  EXPECT_GE(kivo::clockNowNs(), first + kPeriod);
  rate.sleep();
  EXPECT_EQ(rate.lastNs, first + 2 * kPeriod);
  EXPECT_GE(kivo::clockNowNs(), first + 2 * kPeriod);
}

TEST(Rate, LateCallRestartsTheScheduleFromNow) {
  kivo::Rate rate(10 * kMs);
  kivo::sleepForNs(25 * kMs);
  const int64_t before = kivo::clockNowNs();
  rate.sleep();
  const int64_t after = kivo::clockNowNs();
  EXPECT_GE(rate.lastNs, before);
  EXPECT_LE(rate.lastNs, after);
}

TEST(Rate, LessThanAMillisecondLeftDoesNotSleep) {
  kivo::Rate rate(kMs / 2);
  const int64_t planned = rate.lastNs + kMs / 2;
  rate.sleep();
  const int64_t after = kivo::clockNowNs();
  // Restarted from the time of the call rather than the planned end.
  EXPECT_LE(rate.lastNs, after);
  EXPECT_NE(rate.lastNs, planned);
}

}  // namespace

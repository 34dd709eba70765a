/*
 * Keeps a planned start time that moves on by one period per call, or to the present when late.
 */
#include "time/rate.h"

#include "time/clock.h"

namespace kivo {

namespace {
constexpr int64_t kLeastSleepNs = 1000000;
}

Rate::Rate(int64_t period) : periodNs(period), lastNs(clockNowNs()) {}

void Rate::sleep() {
  const int64_t now = clockNowNs();
  const int64_t remaining = lastNs + periodNs - now;
  if (remaining < kLeastSleepNs) {
    lastNs = now;
    return;
  }
  sleepForNs(remaining);
  // Adding to the planned time, not the waking time, keeps oversleeping from piling up.
  lastNs += periodNs;
}

}  // namespace kivo

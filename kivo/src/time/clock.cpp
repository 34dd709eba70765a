/*
 * Reads the steady clock and sleeps on it; waiting is computed on the raw clock, and the offset is
 * added only to returned values.
 */
#include "time/clock.h"

#include <chrono>
#include <limits>
#include <thread>

namespace kivo {

namespace {

constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kMaxStepMs = 86400000;  // one day

int64_t steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int64_t clockNowNs() {
  return steadyNowNs() + kClockOffsetNs;
}

int64_t sleepForNs(int64_t ns) {
  int64_t now = steadyNowNs();
  if (ns <= 0)
    return now + kClockOffsetNs;
  // Compares with the room left above now, because now + ns itself could overflow.
  const int64_t target = ns > std::numeric_limits<int64_t>::max() - now
                             ? std::numeric_limits<int64_t>::max()
                             : now + ns;
  while (now < target) {
    const int64_t remaining = target - now;
    // Rounded up, 1,500,000 ns sleeps 2 ms; rounding down would turn a rest below 1 ms into
    // zero-length sleeps in a busy loop.
    int64_t stepMs = remaining / kNsPerMs + (remaining % kNsPerMs != 0 ? 1 : 0);
    if (stepMs > kMaxStepMs)
      stepMs = kMaxStepMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    now = steadyNowNs();
  }
  return now + kClockOffsetNs;
}

}  // namespace kivo

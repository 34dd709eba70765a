#pragma once
// The library's monotonic clock and sleeping. Times are int64 nanoseconds
// on the steady clock shifted by 50 years of 365 days (1,576,800,000 s), so
// they are large positive numbers that never go back. Thread-safe.

#include <cstdint>

namespace kivo {

// Offset added to the steady clock: 1,576,800,000 s in nanoseconds.
constexpr int64_t kClockOffsetNs = 0x15e1eb3ee9d60000;

// Now on the offset steady clock, in nanoseconds.
int64_t clockNowNs();

// Sleeps until the steady clock has advanced by ns (a non-positive ns does
// not wait; the target saturates at the largest int64) and returns
// clockNowNs() at waking. Sleeps in whole milliseconds, rounded up, at most
// one day per step, rereading the clock after each step.
int64_t sleepForNs(int64_t ns);

}  // namespace kivo

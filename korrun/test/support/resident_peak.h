#pragma once
// The peak resident memory of the test process from a given moment on, to
// show that a build of a large grid held nothing beyond what it keeps: the
// kernel's high-water mark is reset, so nothing an earlier test held counts.

#include <cstdint>

namespace quor {
namespace test {

// Restarts the high-water mark from what is resident now; false when the
// kernel does not let it be reset.
bool restartResidentPeak();
// The high-water mark (VmHWM) and the resident memory now (VmRSS), bytes;
// 0 when they cannot be read.
uint64_t residentPeakBytes();
uint64_t residentNowBytes();

}  // namespace test
}  // namespace quor

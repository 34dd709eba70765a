#pragma once
// The process's peak resident memory, to show that a step reserved no large
// storage: a step that touched N bytes raises the peak by about N; and the
// memory resident now, to show that repeated work does not grow it.

#include <cstdint>

namespace telvor_test {

// Peak resident set size of this process so far, in bytes.
uint64_t peakResidentBytes();
// The high-water mark of this process's own resident set (VmHWM), 0 when
// it cannot be read. Unlike peakResidentBytes it counts nothing from before
// the program was started, not even the memory of a parent it was spawned
// from.
uint64_t residentHighWaterBytes();
// Resident set size of this process now, in bytes; 0 when it cannot be read.
uint64_t residentBytes();

}  // namespace telvor_test

#pragma once
// The process's peak resident memory, to show that a step reserved no large
// storage: a step that touched N bytes raises the peak by about N; and the
// memory resident now, to show that repeated work does not grow it.

#include <cstdint>

namespace telvor_test {

// Peak resident set size of this process so far, in bytes.
uint64_t peakResidentBytes();
// Resident set size of this process now, in bytes; 0 when it cannot be read.
uint64_t residentBytes();

}  // namespace telvor_test

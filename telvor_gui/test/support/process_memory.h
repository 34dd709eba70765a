#pragma once
// The process's peak resident memory, to show that a step reserved no large
// storage: a step that touched N bytes raises the peak by about N.

#include <cstdint>

namespace telvor_test {

// Peak resident set size of this process so far, in bytes.
uint64_t peakResidentBytes();

}  // namespace telvor_test

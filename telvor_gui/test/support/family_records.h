#pragma once
// Helpers for the tests of the versioned message families: a bag holding a
// list of records on one topic, and the exact check of a field-availability
// predicate over the values around its bounds.

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/raw_message.h"
#include "support/test_bag.h"

namespace telvor_test {

struct LayoutRecord {
  const char* why;
  LayoutId layout;
  std::vector<uint8_t> body;
};

// Writes `records` in order on `topic` into a new bag at `path` and opens it;
// the reader's records come back in the same order.
std::unique_ptr<TestBagReader> writeRecords(const std::string& path, const std::string& topic,
                                            const std::vector<LayoutRecord>& records,
                                            BagCompression compression = BagCompression::None);

// A predicate's expected truth: true exactly for first <= format <= last.
struct PredicateCase {
  const char* name;
  bool (*predicate)(int32_t format);
  int32_t first;
  int32_t last = INT32_MAX;
};

// Every value from -2 to latest + 2, both bounds and their neighbours, and
// the int32 extremes, for which `c.predicate` must be true exactly inside
// [first, last]. Returns the values that disagree; empty when none does.
std::vector<int32_t> predicateMismatches(const PredicateCase& c, int32_t latest);

}  // namespace telvor_test

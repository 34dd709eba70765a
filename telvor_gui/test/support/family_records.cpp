/*
 * Writes records to a bag and reopens it for reading, and tests a predicate against its expected
 * range.
 */
#include "support/family_records.h"

#include <set>

namespace telvor_test {

std::unique_ptr<TestBagReader> writeRecords(const std::string& path, const std::string& topic,
                                            const std::vector<LayoutRecord>& records,
                                            BagCompression compression) {
  {
    // The inner block destroys the writer before the reader opens the same path.
    TestBagWriter writer(path, compression);
    for (const LayoutRecord& record : records) {
      writer.write(topic, record.layout, record.body);
    }
  }
  return std::make_unique<TestBagReader>(path);
}

std::vector<int32_t> predicateMismatches(const PredicateCase& c, int32_t latest) {
  std::set<int64_t> values = {INT32_MIN, INT32_MAX};
  for (int64_t v = -2; v <= int64_t(latest) + 2; ++v) {
    values.insert(v);
  }
  for (int64_t bound : {int64_t(c.first), int64_t(c.last)}) {
    // Counting in 64 bits lets INT32_MAX + 1 be formed and then skipped instead of overflowing.
    // The set drops values already added, so each is tested once and mismatches come out
    // ascending.
    for (int64_t v = bound - 1; v <= bound + 1; ++v) {
      if (v >= INT32_MIN && v <= INT32_MAX) {
        values.insert(v);
      }
    }
  }
  std::vector<int32_t> mismatches;
  for (int64_t v : values) {
    bool expected = v >= c.first && v <= c.last;
    if (c.predicate(int32_t(v)) != expected) {
      mismatches.push_back(int32_t(v));
    }
  }
  return mismatches;
}

}  // namespace telvor_test

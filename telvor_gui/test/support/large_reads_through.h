#pragma once
// LargeReadsThrough: while it lives, the loaded bag's large records are read
// (and its large recent messages freed) through a call of the test's own,
// from a size of the test's choosing; then as before.

#include <cstdint>
#include <utility>

#include "support/large_records.h"
#include "tools/bag_record_source.h"

namespace telvor_test {

class LargeReadsThrough {
 public:
  LargeReadsThrough(uint64_t largeFrom, quor::BagRecordSource::LargeReadCall call)
      : _call(quor::BagRecordSource::largeReadCall()), _largeFrom(largeFrom) {
    quor::BagRecordSource::setLargeReadCall(std::move(call));
  }
  ~LargeReadsThrough() { quor::BagRecordSource::setLargeReadCall(_call); }
  LargeReadsThrough(const LargeReadsThrough&) = delete;
  LargeReadsThrough& operator=(const LargeReadsThrough&) = delete;

 private:
  quor::BagRecordSource::LargeReadCall _call;
  LargeRecordsFrom _largeFrom;
};

}  // namespace telvor_test

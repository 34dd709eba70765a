#pragma once
// LargeRecordsFrom: while it lives, records of `bytes` or more count as
// large (BagRecordSource::setLargeRecordBytes), so that a test bag of a few
// kilobytes takes the paths of messages of hundreds of megabytes.

#include <cstdint>

#include "tools/bag_record_source.h"

namespace telvor_test {

class LargeRecordsFrom {
 public:
  explicit LargeRecordsFrom(uint64_t bytes) : _before(quor::BagRecordSource::largeRecordBytes()) {
    quor::BagRecordSource::setLargeRecordBytes(bytes);
  }
  ~LargeRecordsFrom() { quor::BagRecordSource::setLargeRecordBytes(_before); }
  LargeRecordsFrom(const LargeRecordsFrom&) = delete;
  LargeRecordsFrom& operator=(const LargeRecordsFrom&) = delete;

 private:
  uint64_t _before;
};

}  // namespace telvor_test

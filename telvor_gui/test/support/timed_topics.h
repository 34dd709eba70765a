#pragma once
// Recordings made of topics written at fixed rates: each TimedTopic writes
// a message every 1/rate seconds from its offset on (once, at the offset,
// when its rate is below 1e-6 Hz), and writeTimedTopics merges them into one
// bag in time order, receive times counted from `startSecond`.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/raw_message.h"

namespace telvor_test {

class TestBagWriter;

struct TimedTopic {
  std::string topic;
  LayoutId layout;
  double rate;  // Hz
  int64_t offsetNanos;
  // The body of message number k, sent t seconds after the start at the
  // receive time (sec, nsec).
  std::function<std::vector<uint8_t>(uint32_t k, double t, uint32_t sec, uint32_t nsec)> body;
};

struct RecordingFigures {
  uint64_t messages = 0;
  uint64_t bodyBytes = 0;  // sum of the record bodies
};

// Writes every message due before `seconds`; the writer stays open.
RecordingFigures writeTimedTopics(TestBagWriter& writer, const std::vector<TimedTopic>& topics,
                                  double seconds, uint32_t startSecond);

}  // namespace telvor_test

/*
 * A merge picks, again and again, the topic whose next message is due first, writes it and
 * advances that topic's counter, until nothing is due before the end.
 */
#include "support/timed_topics.h"

#include "support/test_bag.h"

namespace telvor_test {

RecordingFigures writeTimedTopics(TestBagWriter& writer, const std::vector<TimedTopic>& topics,
                                  double seconds, uint32_t startSecond) {
  constexpr int64_t kNanosPerSecond = 1000000000;
  std::vector<uint32_t> next(topics.size(), 0);
  const auto nanosOf = [&](size_t i) {
    const TimedTopic& topic = topics[i];
    // INT64_MAX is never below the end, so a topic that has sent its single message is not picked
    // again.
    if (topic.rate < 1e-6)
      return next[i] == 0 ? topic.offsetNanos : INT64_MAX;
    // Computed from the message number rather than summed, so rounding does not build up: at 10 Hz
    // from offset 0, message 3 is due at 300000000 ns.
    return topic.offsetNanos + int64_t(double(next[i]) / topic.rate * 1e9);
  };
  const int64_t endNanos = int64_t(seconds * 1e9);
  RecordingFigures figures;
  for (;;) {
    size_t due = topics.size();
    int64_t dueNanos = endNanos;
    for (size_t i = 0; i < topics.size(); ++i) {
      const int64_t nanos = nanosOf(i);
      // The strict comparison gives ties to the earlier topic and leaves out a message due exactly
      // at the end.
      if (nanos < dueNanos) {
        due = i;
        dueNanos = nanos;
      }
    }
    if (due == topics.size())
      break;
    const uint32_t sec = startSecond + uint32_t(dueNanos / kNanosPerSecond);
    const uint32_t nsec = uint32_t(dueNanos % kNanosPerSecond);
    const std::vector<uint8_t> body =
        topics[due].body(next[due], double(dueNanos) * 1e-9, sec, nsec);
    writer.writeAt(ros::Time(sec, nsec), topics[due].topic, topics[due].layout, body);
    figures.messages += 1;
    figures.bodyBytes += body.size();
    next[due] += 1;
  }
  return figures;
}

}  // namespace telvor_test

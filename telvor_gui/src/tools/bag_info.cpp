/*
 * Gathers figures for each topic as a bag's messages pass, and holds helpers for a bag's path,
 * duration and texts. TopicStatistics::add() makes a topic's entry at its first message;
 * setLeftOut() marks only entries that exist, so it has to come after. topics() returns copies,
 * which later calls do not change.
 */
#include "tools/bag_info.h"

#include <climits>

#include <rosbag/message_instance.h>

namespace quor {

const char* topicParseStateText(int32_t state) {
  switch (state) {
    case kTopicParseNone:
      return "none";
    case kTopicParseOk:
      return "ok";
    case kTopicParseFailed:
      return "failed";
    case kTopicParsePartlyOk:
      return "partlyOk";
  }
  return "[unknown]";
}

// The later of the two separators wins, so "a/b\c.bag" gives "c.bag"; a path with neither is
// returned whole.
StringSlice fileNameFromBagPath(const StringSlice& path) {
  const int slash = path.lastIndexOf('/');
  const int backslash = path.lastIndexOf('\\');
  const int last = slash > backslash ? slash : backslash;
  if (last < 0) {
    return path;
  }
  return path.substringFrom(last + 1);
}

std::string leftOutSummary(const BagInfo& info) {
  std::string summary;
  for (const TopicInfo& topic : info.topics) {
    if (topic.leftOut.isEmpty()) {
      continue;
    }
    if (!summary.empty()) {
      summary += "; ";
    }
    summary += "Left out of " + topic.topic.toStdString() + ": " + topic.leftOut.toStdString();
  }
  return summary;
}

ros::Duration bagDuration(const ros::Time& begin, const ros::Time& end) {
  constexpr int64_t kNanosPerSecond = 1000000000;
  // Subtracted as signed numbers, so an end before the begin turns negative and gives zero instead
  // of wrapping.
  const int64_t nanos = int64_t(end.toNSec()) - int64_t(begin.toNSec());
  if (nanos <= 0) {
    return ros::Duration(0, 0);
  }
  const int64_t seconds = nanos / kNanosPerSecond;
  // ros::Time holds its seconds unsigned, ros::Duration signed, both in 32 bits, so a longer span
  // is cut to the longest duration.
  if (seconds > INT32_MAX) {
    return ros::Duration(INT32_MAX, int32_t(kNanosPerSecond - 1));
  }
  return ros::Duration(int32_t(seconds), int32_t(nanos % kNanosPerSecond));
}

void TopicStatistics::add(const rosbag::MessageInstance& message, int32_t builderResult) {
  const std::string& topic = message.getTopic();
  auto found = _topics.find(topic);
  if (found == _topics.end()) {
    // Type, definition and checksum are those of the topic's first message; later ones do not
    // change them.
    TopicInfo info;
    info.topic = StringSlice(topic);
    info.datatype = StringSlice(message.getDataType());
    info.messageDefinition = StringSlice(message.getMessageDefinition());
    info.md5sum = StringSlice(message.getMD5Sum());
    found = _topics.emplace(topic, std::move(info)).first;
  }
  TopicInfo& info = found->second;
  info.messageCount += 1;
  info.dataSize += message.size();
  // Bits are only added, so no later result clears an earlier one.
  info.parseState |= builderResult;
}

void TopicStatistics::setLeftOut(const std::string& topic, const std::string& text) {
  const auto found = _topics.find(topic);
  if (found != _topics.end() && !text.empty()) {
    found->second.leftOut = StringSlice(text);
  }
}

std::vector<TopicInfo> TopicStatistics::topics() const {
  std::vector<TopicInfo> result;
  result.reserve(_topics.size());
  for (const auto& entry : _topics) {
    result.push_back(entry.second);
  }
  return result;
}

}  // namespace quor

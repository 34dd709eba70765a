#pragma once
// The summary of a loaded bag and its per-topic statistics, as the bag
// information dialog shows them. Filled once by the bag load pass and read
// only afterwards; plain values, copied freely. Times are the bag's receive
// times; sizes are bytes of serialized message bodies.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <ros/duration.h>
#include <ros/time.h>

#include "string/string_slice.h"

namespace rosbag {
class MessageInstance;
}  // namespace rosbag

namespace quor {

// What the navigation frame builder made of a topic's messages: the bitwise
// OR of its per-message results (0 not handled, 1 decoded, 2 no known layout).
enum TopicParseState : int32_t {
  kTopicParseNone = 0,
  kTopicParseOk = 1,
  kTopicParseFailed = 2,
  kTopicParsePartlyOk = 3,
};

// "none", "ok", "failed", "partlyOk"; any other value "[unknown]".
const char* topicParseStateText(int32_t state);

struct TopicInfo {
  StringSlice topic;
  // Type name, full definition and MD5 text of the topic's first message;
  // later messages never change them.
  StringSlice datatype;
  StringSlice messageDefinition;
  StringSlice md5sum;
  int32_t messageCount = 0;
  uint64_t dataSize = 0;  // sum of the serialized sizes
  int32_t parseState = kTopicParseNone;
  // For the user, what the load left out of the topic's messages because
  // it passed a bound ("4990000 transforms to frames past the first
  // 10000"); empty when it left out nothing.
  StringSlice leftOut;
};

struct BagInfo {
  StringSlice path;      // the path the bag library opened
  StringSlice fileName;  // `path` after its last '/' or '\'
  StringSlice robotId;   // from `fileName`, empty when it names none
  StringSlice version;   // format version, "major.minor"
  // `end` minus `begin`; zero for a bag without messages, whose view
  // reports an end before its begin.
  ros::Duration duration;
  ros::Time begin;
  ros::Time end;
  uint64_t fileSize = 0;
  uint64_t messageDataSize = 0;  // sum of the topics' `dataSize`
  uint32_t messageCount = 0;
  // Ascending by topic name, byte by byte (a prefix sorts first).
  std::vector<TopicInfo> topics;
};

// The file name part of a path: the text after the later of its last '/'
// and its last '\'; the whole path when it has neither. Shares the bytes.
StringSlice fileNameFromBagPath(const StringSlice& path);

// One line for the user naming each topic the load left something out of,
// "Left out of /tf: 4990000 transforms to frames past the first 10000",
// joined by "; "; empty when the load left out nothing.
std::string leftOutSummary(const BagInfo& info);

// `end` minus `begin` without the throwing time operators: zero when the end
// lies before the begin, and at most the largest duration a ros::Duration
// holds.
ros::Duration bagDuration(const ros::Time& begin, const ros::Time& end);

// The per-topic statistics of one load pass. Reads only the record's topic,
// connection identity and size; never its body.
class TopicStatistics {
 public:
  // Counts one message with the frame builder's result for it.
  void add(const rosbag::MessageInstance& message, int32_t builderResult);
  // Notes what the load left out of `topic`'s messages; an empty text, or
  // a topic without messages, notes nothing.
  void setLeftOut(const std::string& topic, const std::string& text);

  // The entries in topic order.
  std::vector<TopicInfo> topics() const;

 private:
  std::map<std::string, TopicInfo> _topics;
};

}  // namespace quor

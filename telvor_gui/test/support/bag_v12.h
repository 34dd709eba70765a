#pragma once
// Bags in the old 1.2 format, which recorders of older ROS releases wrote
// and rosbag_storage still reads: a version line, a file header record
// pointing at the topic indexes, per topic a message-definition record right
// before its first message record, the message records, then one index
// record per topic. rosbag_storage cannot write this format itself.

#include <string>
#include <vector>

#include <ros/time.h>

#include "support/raw_message.h"

namespace telvor_test {

struct V12Record {
  std::string topic;
  LayoutId layout;
  ros::Time time;
  std::vector<uint8_t> body;
};

// Writes the records in the order given (which must be time order).
void writeBagV12(const std::string& path, const std::vector<V12Record>& records);

}  // namespace telvor_test

#pragma once
// Bags of sizes no robot records, written with rosbag_storage, for the
// load's bounds and costs: transform trees of very many frames, long
// streams of transforms or alerts and bags of very many topics. Times
// start at kBulkBagStart (seconds) unless said otherwise. Each bag ends with a "/tracked_pose" a
// millisecond after its last message, so that it makes a navigation frame
// and the window shows it as it shows a recording.

#include <cstdint>
#include <string>
#include <vector>

namespace telvor_test {

constexpr double kBulkBagStart = 1700000000.0;

// The body of one tf2_msgs/TFMessage of `transforms` transforms from "map"
// to the child frames childFrameName(first), childFrameName(first + 1), ...,
// each a small translation stamped `sec`.
std::vector<uint8_t> tfTreeBody(uint32_t first, uint32_t transforms, uint32_t sec);
// "child_frame_0000042" for 42: seven digits at least, so names sort by number.
std::string childFrameName(uint32_t index);

// One message on `topic` ("/tf" or "/tf_static") received at the start,
// holding tfTreeBody(0, transforms).
void writeTfTreeBag(const std::string& path, const std::string& topic, uint32_t transforms);

// `messages` "/tf" messages of one transform each, "odom" to "base_link",
// one every millisecond, the robot driving along x.
void writeTfStreamBag(const std::string& path, uint32_t messages);

// `topics` topics "/topic_0000000", ... of one std_msgs/String each, one
// every millisecond in topic order.
void writeManyTopicsBag(const std::string& path, uint32_t topics);
// The name of topic `index` of that bag.
std::string manyTopicsTopicName(uint32_t index);

// `count` "/alerts" messages of one alert each, one a millisecond from
// 1000 s: each completes a navigation frame of its own, the bag has no
// other message.
void writeAlertsBag(const std::string& path, uint32_t count);

// `messages` messages over `rosoutCallers` "/rosout" connections (callers
// "/node_0000000", ..., each line a rosgraph_msgs/Log of its caller) and
// then `alertsCallers` "/alerts" connections (callers "/alerts_0000000",
// ..., one alert each): a message on every connection at each instant, in
// connection order, instants a millisecond apart. As many nodes logging at
// once do; rosbag makes a connection per topic and caller. No
// "/tracked_pose" follows: the bag has those connections and no other.
void writeCallersBag(const std::string& path, uint32_t rosoutCallers, uint32_t alertsCallers,
                     uint32_t messages);

}  // namespace telvor_test

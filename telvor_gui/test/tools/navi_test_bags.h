#pragma once
// Bags of navigation topics for the frame builder's tests: records written
// in order (receive times 1 s, 2 s, ... unless a record names its own),
// read back through a view and fed to a NaviFrameBuilder, and the bodies of
// the messages the tests use.

#include <cstdint>
#include <string>
#include <vector>

#include <ros/serialization.h>
#include <ros/time.h>

#include "support/raw_message.h"
#include "support/test_bag.h"
#include "tools/navi_frame.h"
#include "tools/navi_frame_builder.h"

namespace telvor_test {

struct NaviRecord {
  std::string topic;
  LayoutId layout;
  std::vector<uint8_t> body;
  // The receive time; zero takes the next whole second.
  ros::Time time{};
};

// What one pass over a bag gave.
struct NaviPass {
  std::vector<int> results;  // per record, in order
  std::vector<quor::NaviFrame> frames;
  std::string keyTopic;
  quor::MapSourceMode mapMode = quor::MapSourceMode::None;
  int64_t undecodableRecords = 0;
};

// Writes the records into a bag in the test's working folder, then runs one
// builder pass over it: reset, beginBag, applyMessage per record, finishBag.
NaviPass runNaviPass(const std::vector<NaviRecord>& records,
                     BagCompression compression = BagCompression::None);

// The ROS wire form of a public message.
template <class T>
std::vector<uint8_t> rosBody(const T& message) {
  std::vector<uint8_t> body(ros::serialization::serializationLength(message));
  ros::serialization::OStream stream(body.data(), uint32_t(body.size()));
  ros::serialization::serialize(stream, message);
  return body;
}

// A public message as a record of its own type.
template <class T>
NaviRecord publicRecord(const std::string& topic, const T& message) {
  return {topic, layoutIdOf<T>(), rosBody(message)};
}

// A layout no reader knows.
LayoutId unknownLayout();
NaviRecord unknownRecord(const std::string& topic);

// geometry_msgs/PoseStamped at (x, 0) on "/tracked_pose" (or `topic`).
NaviRecord poseRecord(double x, const std::string& topic = "/tracked_pose");

// quor_msgs/UInt8Array carrying `bytes`.
NaviRecord byteArrayRecord(const std::string& topic, const std::vector<uint8_t>& bytes);

// The encoded robot-trend payload of robot `uid` at (x, y), active or
// withdrawing; `withPoints` false gives a trend without trend points.
std::vector<uint8_t> robotTrendBytes(const std::string& uid, bool active, bool withPoints = true);

// quor_msgs/MapMsg of width × height cells of `value`.
NaviRecord mapMsgRecord(const std::string& topic, int32_t width, int32_t height, uint8_t value);

// quor_msgs/Path2D with `points` points.
NaviRecord path2dRecord(const std::string& topic, int points);

}  // namespace telvor_test

#pragma once
// Record bodies for the lidar, transform and pose tests and benchmarks: the
// robot's compact scan built field by field, and public ROS messages
// serialized by their own generated writers.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <geometry_msgs/TransformStamped.h>
#include <ros/serialization.h>
#include <tf2_msgs/TFMessage.h>

#include "support/raw_message.h"
#include "support/robot_records.h"
#include "support/wire_writer.h"

namespace telvor_test {

// Four parallel lists of one scan; lists of different lengths are allowed.
struct ScanLists {
  std::vector<uint16_t> ranges;
  std::vector<int16_t> angles;
  std::vector<uint16_t> times;
  std::vector<uint8_t> intensities;
};

inline std::vector<uint8_t> scanBody(uint32_t seq, uint32_t sec, uint32_t nsec,
                                     const std::string& frameId, const ScanLists& lists) {
  WireWriter body;
  body.header(seq, sec, nsec, frameId);
  body.count(uint32_t(lists.ranges.size()));
  for (uint16_t value : lists.ranges)
    body.u16(value);
  body.count(uint32_t(lists.angles.size()));
  for (int16_t value : lists.angles)
    body.i16(value);
  body.count(uint32_t(lists.times.size()));
  for (uint16_t value : lists.times)
    body.u16(value);
  body.count(uint32_t(lists.intensities.size()));
  for (uint8_t value : lists.intensities)
    body.u8(value);
  body.u32(0);
  return body.data();
}

// A tf2_msgs/TFMessage with one transform of `child` in `parent`: a
// translation and a rotation of `yaw` radians about z.
inline tf2_msgs::TFMessage planarTransform(const std::string& parent, const std::string& child,
                                           double x, double y, double yaw, uint32_t sec = 0) {
  geometry_msgs::TransformStamped transform;
  transform.header.frame_id = parent;
  transform.header.stamp = ros::Time(sec, 0);
  transform.child_frame_id = child;
  transform.transform.translation.x = x;
  transform.transform.translation.y = y;
  transform.transform.rotation.z = std::sin(yaw / 2);
  transform.transform.rotation.w = std::cos(yaw / 2);
  tf2_msgs::TFMessage message;
  message.transforms.push_back(transform);
  return message;
}

}  // namespace telvor_test

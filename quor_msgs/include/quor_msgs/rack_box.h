#pragma once
// RackBox: a rack's rectangle in the rack messages. `pose` is its centre and
// heading (metres, radians), `height` its extent along the heading and
// `width` its extent across it (metres); the four corners, centre ± half
// `height` along the heading ± half `width` across it, are the rack's legs.
// Wire form: pose (x, y, yaw), width, height, 20 bytes.

#include "quor_msgs/planar_pose.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct RackBox {
  static constexpr uint64_t kLeastWireSize = 20;

  PlanarPose pose;
  float width = 0.0f;
  float height = 0.0f;
};

}  // namespace quor_msgs

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::RackBox> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::RackBox& box) {
    quor_msgs::wire::readFields(stream, box.pose, box.width, box.height);
  }
};
}  // namespace serialization
}  // namespace ros

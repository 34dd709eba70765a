#pragma once
// PlanarPose: a 2-D pose of three float32, x and y in metres and yaw in
// radians; the point of a path and the pose inside rack and pallet messages.
// Wire form: x, y, yaw, 12 bytes.

#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct PlanarPose {
  static constexpr uint64_t kLeastWireSize = 12;

  float x = 0.0f;
  float y = 0.0f;
  float yaw = 0.0f;
};

}  // namespace quor_msgs

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::PlanarPose> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::PlanarPose& pose) {
    quor_msgs::wire::readFields(stream, pose.x, pose.y, pose.yaw);
  }
};
}  // namespace serialization
}  // namespace ros

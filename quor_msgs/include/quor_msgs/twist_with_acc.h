#pragma once
// Commanded velocity with accelerations, topic "/wheel_control/twist":
// current layout and the stored form of its family, 157 bytes on the wire.
// Velocities in m/s and rad/s, accelerations in m/s² and rad/s². The
// carried_ fields are copied through and never interpreted.

#include <cstdint>

#include <geometry_msgs/Vector3.h>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct TwistWithAcc {
  geometry_msgs::Vector3 linear;
  geometry_msgs::Vector3 angular;
  geometry_msgs::Vector3 carried_vector_1;
  geometry_msgs::Vector3 carried_vector_2;
  float linear_acc = 0;
  float angular_acc = 0;
  bool release_control = false;
  geometry_msgs::Vector3 carried_vector_3;
  geometry_msgs::Vector3 carried_vector_4;
  uint32_t carried_word_1 = 0;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::TwistWithAcc, "quor_msgs/TwistWithAcc",
                        quor_msgs::layout_md5::kTwistWithAcc)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::TwistWithAcc> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::TwistWithAcc& message) {
    quor_msgs::wire::readFields(stream, message.linear, message.angular, message.carried_vector_1,
                                message.carried_vector_2, message.linear_acc, message.angular_acc,
                                message.release_control, message.carried_vector_3,
                                message.carried_vector_4, message.carried_word_1);
  }
};
}  // namespace serialization
}  // namespace ros

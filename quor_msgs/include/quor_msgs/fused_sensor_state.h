#pragma once
// Fused sensor state, topic "/fused_sensor_state": the family's single layout,
// 31 bytes on the wire. Its four named fields mean what the odometry state's
// fields of the same names mean; the carried_ fields are copied through.

#include <cstdint>

#include <ros/time.h>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct FusedSensorState {
  ros::Time stamp;
  bool slipping = false;
  bool major_slipping = false;
  uint8_t carried_byte_1 = 0;
  uint32_t carried_word_1 = 0;
  int32_t collide_dir = 0;  // CollideDirection: 0 NONE, 1 FRONT, 2 BACK
  bool pushed = false;
  uint32_t carried_word_2 = 0;
  uint32_t carried_word_3 = 0;
  uint8_t carried_byte_2 = 0;
  uint8_t carried_byte_3 = 0;
  uint8_t carried_byte_4 = 0;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::FusedSensorState, "quor_msgs/FusedSensorState",
                        quor_msgs::layout_md5::kFusedSensorState)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::FusedSensorState> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::FusedSensorState& message) {
    quor_msgs::wire::readFields(stream, message.stamp, message.slipping, message.major_slipping,
                                message.carried_byte_1, message.carried_word_1, message.collide_dir,
                                message.pushed, message.carried_word_2, message.carried_word_3,
                                message.carried_byte_2, message.carried_byte_3,
                                message.carried_byte_4);
  }
};
}  // namespace serialization
}  // namespace ros

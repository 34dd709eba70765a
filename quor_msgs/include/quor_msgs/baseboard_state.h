#pragma once
// quor_msgs::BaseboardState: state of the robot's base electronics on
// "/baseboard_state", current layout and stored form of its family.
// Currents in amperes; `lidar_power_state` is a PowerSwitchState value
// (0 UNKNOWN, 1 ON, 2 OFF); `jack_current` exists only in this layout.
//
// `count_only_list` is on the wire a list of field-less messages, which is
// only its uint32 element count; it is kept as that count, so a huge count
// costs nothing. `carried_word_1` and `carried_word_2` are carried unread.

#include <cstdint>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct BaseboardState {
  float motor_current = 0.0f;
  float jack_current = 0.0f;
  int32_t lidar_power_state = 0;
  bool power_button_down = false;
  uint32_t count_only_list = 0;
  uint32_t carried_word_1 = 0;
  uint32_t carried_word_2 = 0;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::BaseboardState, "quor_msgs/BaseboardState",
                        quor_msgs::layout_md5::kBaseboardState)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::BaseboardState> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::BaseboardState& message) {
    quor_msgs::wire::readFields(stream, message.motor_current, message.jack_current,
                                message.lidar_power_state, message.power_button_down,
                                message.count_only_list, message.carried_word_1,
                                message.carried_word_2);
  }
};
}  // namespace serialization
}  // namespace ros

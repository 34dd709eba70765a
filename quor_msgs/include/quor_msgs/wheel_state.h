#pragma once
// Wheel controller state, topic "/wheel_control/wheel_state": current layout
// and the stored form of its family. Its size varies with the two strings.
// The carried_ fields are copied through and never interpreted.

#include <cstdint>
#include <string>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct WheelState {
  uint32_t carried_word_1 = 0;
  uint32_t carried_word_2 = 0;
  uint32_t carried_word_3 = 0;
  uint32_t carried_word_4 = 0;
  uint32_t carried_word_5 = 0;
  uint32_t carried_word_6 = 0;
  uint32_t carried_word_7 = 0;
  uint32_t carried_word_8 = 0;
  uint8_t carried_byte_1 = 0;
  uint8_t carried_byte_2 = 0;
  uint32_t carried_word_9 = 0;
  uint32_t carried_word_10 = 0;
  uint32_t carried_word_11 = 0;
  uint32_t carried_word_12 = 0;
  uint32_t carried_word_13 = 0;
  uint32_t carried_word_14 = 0;
  uint8_t control_enabled = 0;  // shown as its number
  bool self_controlled = false;
  std::string control_mode;  // "auto" is the normal mode
  uint32_t carried_word_15 = 0;
  bool emergency_stop_pressed = false;
  bool wheels_released = false;
  std::string carried_text;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::WheelState, "quor_msgs/WheelState",
                        quor_msgs::layout_md5::kWheelState)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::WheelState> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::WheelState& message) {
    quor_msgs::wire::readFields(
        stream, message.carried_word_1, message.carried_word_2, message.carried_word_3,
        message.carried_word_4, message.carried_word_5, message.carried_word_6,
        message.carried_word_7, message.carried_word_8, message.carried_byte_1,
        message.carried_byte_2, message.carried_word_9, message.carried_word_10,
        message.carried_word_11, message.carried_word_12, message.carried_word_13,
        message.carried_word_14, message.control_enabled, message.self_controlled,
        message.control_mode, message.carried_word_15, message.emergency_stop_pressed,
        message.wheels_released, message.carried_text);
  }
};
}  // namespace serialization
}  // namespace ros

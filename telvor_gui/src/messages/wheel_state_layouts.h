/*
 * Holds two older wheel state layouts as plain structs, each paired with an MD5 and a ROS
 * serializer that fills it from the stream. The MD5 selects the struct for a record, and the
 * serializer then reads the fields in wire order, so the struct, its MD5 and its read list must
 * stay in step.
 */
#pragma once
// The older layouts of the wheel controller state family on
// "/wheel_control/wheel_state": V1 has neither `self_controlled` nor
// `wheels_released`, V2 lacks `wheels_released`. Each is converted into
// quor_msgs::WheelState when read (wheel_state_family.h).

#include <cstdint>
#include <string>

#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/wire_reader.h>

namespace telvor_gui {

// With both strings empty the wire form is 72 bytes: 59 up to and including `control_enabled`, 4
// for each string length, 4 for `carried_word_15` and 1 for the stop flag.
struct WheelStateV1 {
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
  // A whole byte rather than a bool, so values above 1 stay distinct in this struct.
  uint8_t control_enabled = 0;
  std::string control_mode;
  uint32_t carried_word_15 = 0;
  bool emergency_stop_pressed = false;
  std::string carried_text;
};

// Repeats V1 instead of deriving from it, because the new flag sits in the middle of the record
// and not at its end.
struct WheelStateV2 {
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
  uint8_t control_enabled = 0;
  // At wire offset 59, directly before the length of `control_mode`; everything after it lies one
  // byte later than in V1.
  bool self_controlled = false;
  std::string control_mode;
  uint32_t carried_word_15 = 0;
  bool emergency_stop_pressed = false;
  std::string carried_text;
};

}  // namespace telvor_gui

// The MD5 text is what tells V1 and V2 apart, since neither record carries a version field of its
// own.
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::WheelStateV1, "telvor_gui/WheelStateV1",
                        quor_msgs::layout_md5::kWheelStateV1)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::WheelStateV2, "telvor_gui/WheelStateV2",
                        quor_msgs::layout_md5::kWheelStateV2)

namespace ros {
namespace serialization {
// Defines reading alone: these layouts are decoded and converted, and code that tried to serialize
// one would not compile.
template <>
struct Serializer<telvor_gui::WheelStateV1> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::WheelStateV1& message) {
    // The argument order is the wire order. Swapping two words would still compile and decode, but
    // put values in the wrong fields.
    quor_msgs::wire::readFields(
        stream, message.carried_word_1, message.carried_word_2, message.carried_word_3,
        message.carried_word_4, message.carried_word_5, message.carried_word_6,
        message.carried_word_7, message.carried_word_8, message.carried_byte_1,
        message.carried_byte_2, message.carried_word_9, message.carried_word_10,
        message.carried_word_11, message.carried_word_12, message.carried_word_13,
        message.carried_word_14, message.control_enabled, message.control_mode,
        message.carried_word_15, message.emergency_stop_pressed, message.carried_text);
  }
};
template <>
struct Serializer<telvor_gui::WheelStateV2> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::WheelStateV2& message) {
    // `self_controlled` must come before `control_mode`. Were it left out, a flag of 1 followed by
    // a string length of 4 (bytes 1, 4, 0, 0, 0) would be read as a length of 1025.
    quor_msgs::wire::readFields(
        stream, message.carried_word_1, message.carried_word_2, message.carried_word_3,
        message.carried_word_4, message.carried_word_5, message.carried_word_6,
        message.carried_word_7, message.carried_word_8, message.carried_byte_1,
        message.carried_byte_2, message.carried_word_9, message.carried_word_10,
        message.carried_word_11, message.carried_word_12, message.carried_word_13,
        message.carried_word_14, message.control_enabled, message.self_controlled,
        message.control_mode, message.carried_word_15, message.emergency_stop_pressed,
        message.carried_text);
  }
};
}  // namespace serialization
}  // namespace ros

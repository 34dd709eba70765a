#pragma once
// The older layout of the localisation state family on "/slam/state": V1
// (61 bytes) is the current layout without the final `wheel_slipping`. It is
// converted into quor_msgs::SlamState when read (slam_state_family.h).

#include <cstdint>

#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/wire_reader.h>

namespace telvor_gui {

struct SlamStateV1 {
  int32_t state = 0;
  bool reliable = false;
  int32_t position_quality = 0;
  bool relocating = false;
  uint32_t carried_word_1 = 0;
  uint32_t carried_word_2 = 0;
  uint32_t carried_word_3 = 0;
  uint32_t carried_word_4 = 0;
  uint8_t carried_byte_1 = 0;
  uint32_t carried_word_5 = 0;
  uint32_t carried_word_6 = 0;
  uint8_t carried_byte_2 = 0;
  uint32_t carried_word_7 = 0;
  uint32_t carried_word_8 = 0;
  uint32_t carried_word_9 = 0;
  uint32_t carried_word_10 = 0;
  uint32_t carried_word_11 = 0;
  uint8_t carried_byte_3 = 0;
  uint32_t carried_word_12 = 0;
};

}  // namespace telvor_gui

QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::SlamStateV1, "telvor_gui/SlamStateV1",
                        quor_msgs::layout_md5::kSlamStateV1)

namespace ros {
namespace serialization {
template <>
struct Serializer<telvor_gui::SlamStateV1> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::SlamStateV1& message) {
    quor_msgs::wire::readFields(
        stream, message.state, message.reliable, message.position_quality, message.relocating,
        message.carried_word_1, message.carried_word_2, message.carried_word_3,
        message.carried_word_4, message.carried_byte_1, message.carried_word_5,
        message.carried_word_6, message.carried_byte_2, message.carried_word_7,
        message.carried_word_8, message.carried_word_9, message.carried_word_10,
        message.carried_word_11, message.carried_byte_3, message.carried_word_12);
  }
};
}  // namespace serialization
}  // namespace ros

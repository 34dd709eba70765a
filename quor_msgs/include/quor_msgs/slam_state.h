#pragma once
// Localisation (SLAM) state, topic "/slam/state": current layout and the
// stored form of its family. 62 bytes on the wire. The carried_ fields are
// copied through and never interpreted.

#include <cstdint>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct SlamState {
  int32_t state = 0;  // SlamMode: 0 INACTIVE, 1 SLAM, 2 POSITIONING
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
  bool wheel_slipping = false;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::SlamState, "quor_msgs/SlamState",
                        quor_msgs::layout_md5::kSlamState)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::SlamState> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::SlamState& message) {
    quor_msgs::wire::readFields(
        stream, message.state, message.reliable, message.position_quality, message.relocating,
        message.carried_word_1, message.carried_word_2, message.carried_word_3,
        message.carried_word_4, message.carried_byte_1, message.carried_word_5,
        message.carried_word_6, message.carried_byte_2, message.carried_word_7,
        message.carried_word_8, message.carried_word_9, message.carried_word_10,
        message.carried_word_11, message.carried_byte_3, message.carried_word_12,
        message.wheel_slipping);
  }
};
}  // namespace serialization
}  // namespace ros

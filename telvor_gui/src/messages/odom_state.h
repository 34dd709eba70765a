#pragma once
// telvor_gui::OdomState: the odometry state on "/odom_state", both the
// current layout (52 bytes on the wire) and the stored form of its family.
// `collide_dir` is a CollideDirection value (0 NONE, 1 FRONT, 2 BACK). The
// carried_ fields are copied through and never interpreted. The older
// layouts are in odom_state_layouts.h.

#include <cstdint>

#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/wire_reader.h>
#include <ros/time.h>

namespace telvor_gui {

struct OdomState {
  ros::Time stamp;
  bool slipping = false;
  bool major_slipping = false;
  uint32_t carried_word_1 = 0;
  uint32_t carried_word_2 = 0;
  uint32_t carried_word_3 = 0;
  int32_t collide_dir = 0;
  bool pushed = false;
  uint8_t carried_byte_1 = 0;
  uint32_t carried_word_4 = 0;
  uint32_t carried_word_5 = 0;
  uint32_t carried_word_6 = 0;
  uint32_t carried_word_7 = 0;
  uint32_t carried_word_8 = 0;
  uint32_t carried_word_9 = 0;
};

}  // namespace telvor_gui

QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::OdomState, "telvor_gui/OdomState",
                        quor_msgs::layout_md5::kOdomState)

namespace ros {
namespace serialization {
template <>
struct Serializer<telvor_gui::OdomState> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::OdomState& message) {
    quor_msgs::wire::readFields(
        stream, message.stamp, message.slipping, message.major_slipping, message.carried_word_1,
        message.carried_word_2, message.carried_word_3, message.collide_dir, message.pushed,
        message.carried_byte_1, message.carried_word_4, message.carried_word_5,
        message.carried_word_6, message.carried_word_7, message.carried_word_8,
        message.carried_word_9);
  }
};
}  // namespace serialization
}  // namespace ros

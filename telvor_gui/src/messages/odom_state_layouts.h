#pragma once
// The older layouts of the odometry state family on "/odom_state": V1
// (39 bytes) has neither `collide_dir` nor `pushed`, so the byte after its
// third carried word is carried_byte_1; V2 (44 bytes) has both. Neither has
// the current layout's last two carried words. Each is converted into
// telvor_gui::OdomState when read (odom_state_family.h).

#include <cstdint>

#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/wire_reader.h>
#include <ros/time.h>

namespace telvor_gui {

struct OdomStateV1 {
  ros::Time stamp;
  bool slipping = false;
  bool major_slipping = false;
  uint32_t carried_word_1 = 0;
  uint32_t carried_word_2 = 0;
  uint32_t carried_word_3 = 0;
  uint8_t carried_byte_1 = 0;
  uint32_t carried_word_4 = 0;
  uint32_t carried_word_5 = 0;
  uint32_t carried_word_6 = 0;
  uint32_t carried_word_7 = 0;
};

struct OdomStateV2 {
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
};

}  // namespace telvor_gui

QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::OdomStateV1, "telvor_gui/OdomStateV1",
                        quor_msgs::layout_md5::kOdomStateV1)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::OdomStateV2, "telvor_gui/OdomStateV2",
                        quor_msgs::layout_md5::kOdomStateV2)

namespace ros {
namespace serialization {
template <>
struct Serializer<telvor_gui::OdomStateV1> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::OdomStateV1& message) {
    quor_msgs::wire::readFields(stream, message.stamp, message.slipping, message.major_slipping,
                                message.carried_word_1, message.carried_word_2,
                                message.carried_word_3, message.carried_byte_1,
                                message.carried_word_4, message.carried_word_5,
                                message.carried_word_6, message.carried_word_7);
  }
};
template <>
struct Serializer<telvor_gui::OdomStateV2> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::OdomStateV2& message) {
    quor_msgs::wire::readFields(
        stream, message.stamp, message.slipping, message.major_slipping, message.carried_word_1,
        message.carried_word_2, message.carried_word_3, message.collide_dir, message.pushed,
        message.carried_byte_1, message.carried_word_4, message.carried_word_5,
        message.carried_word_6, message.carried_word_7);
  }
};
}  // namespace serialization
}  // namespace ros

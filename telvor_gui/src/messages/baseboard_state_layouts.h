#pragma once
// The older layouts of the baseboard state family on "/baseboard_state".
// Neither has `jack_current`; V1 also lacks the two carried words. Each is
// converted into quor_msgs::BaseboardState when read (baseboard_state_family.h).
// `count_only_list` is kept as its element count, as in the current layout.

#include <cstdint>

#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/wire_reader.h>

namespace telvor_gui {

struct BaseboardStateV1 {
  float motor_current = 0.0f;
  int32_t lidar_power_state = 0;
  bool power_button_down = false;
  uint32_t count_only_list = 0;
};

struct BaseboardStateV2 {
  float motor_current = 0.0f;
  int32_t lidar_power_state = 0;
  bool power_button_down = false;
  uint32_t count_only_list = 0;
  uint32_t carried_word_1 = 0;
  uint32_t carried_word_2 = 0;
};

}  // namespace telvor_gui

QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::BaseboardStateV1, "telvor_gui/BaseboardStateV1",
                        quor_msgs::layout_md5::kBaseboardStateV1)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::BaseboardStateV2, "telvor_gui/BaseboardStateV2",
                        quor_msgs::layout_md5::kBaseboardStateV2)

namespace ros {
namespace serialization {
template <>
struct Serializer<telvor_gui::BaseboardStateV1> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::BaseboardStateV1& message) {
    quor_msgs::wire::readFields(stream, message.motor_current, message.lidar_power_state,
                                message.power_button_down, message.count_only_list);
  }
};
template <>
struct Serializer<telvor_gui::BaseboardStateV2> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::BaseboardStateV2& message) {
    quor_msgs::wire::readFields(stream, message.motor_current, message.lidar_power_state,
                                message.power_button_down, message.count_only_list,
                                message.carried_word_1, message.carried_word_2);
  }
};
}  // namespace serialization
}  // namespace ros

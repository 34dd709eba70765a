/*
 * Widens the two older baseboard state layouts field by field into the stored message, and labels
 * the family's format values.
 */
#include "messages/baseboard_state_family.h"

#include <quor_msgs/baseboard_state.h>

#include "messages/baseboard_state_layouts.h"

namespace telvor_gui {

// Nothing is reset here: jack_current and both carried words keep what `out` held, so they are 0
// only when the caller passes a new message.
void convertBaseboardStateV1(quor_msgs::BaseboardState& out, const BaseboardStateV1& in) {
  out.motor_current = in.motor_current;
  out.lidar_power_state = in.lidar_power_state;
  out.power_button_down = in.power_button_down;
  out.count_only_list = in.count_only_list;
}

void convertBaseboardStateV2(quor_msgs::BaseboardState& out, const BaseboardStateV2& in) {
  out.motor_current = in.motor_current;
  out.lidar_power_state = in.lidar_power_state;
  out.power_button_down = in.power_button_down;
  out.count_only_list = in.count_only_list;
  out.carried_word_1 = in.carried_word_1;
  out.carried_word_2 = in.carried_word_2;
}

StringSlice baseboardStateFormatText(MessageFormat format) {
  return messageFormatText(format, kBaseboardStateFormatLatest);
}

}  // namespace telvor_gui

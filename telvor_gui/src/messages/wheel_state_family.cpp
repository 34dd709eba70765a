/*
 * Lifts both older wheel state layouts into the stored form: a shared template copies what they
 * have in common, then the V2 converter adds its one extra flag. Flags a layout lacks are not
 * written, so `out` must arrive default-constructed.
 */
#include "messages/wheel_state_family.h"

#include <quor_msgs/wheel_state.h>

#include "messages/wheel_state_layouts.h"

namespace telvor_gui {
namespace {

// The fields every layout of the family carries.
template <class Layout>
void copyCommonFields(quor_msgs::WheelState& out, const Layout& in) {
  // Matches fields by name, so V1 and V2 need no common base; a field missing from either stops
  // the build, but one forgotten here is silently lost.
  out.carried_word_1 = in.carried_word_1;
  out.carried_word_2 = in.carried_word_2;
  out.carried_word_3 = in.carried_word_3;
  out.carried_word_4 = in.carried_word_4;
  out.carried_word_5 = in.carried_word_5;
  out.carried_word_6 = in.carried_word_6;
  out.carried_word_7 = in.carried_word_7;
  out.carried_word_8 = in.carried_word_8;
  out.carried_byte_1 = in.carried_byte_1;
  out.carried_byte_2 = in.carried_byte_2;
  out.carried_word_9 = in.carried_word_9;
  out.carried_word_10 = in.carried_word_10;
  out.carried_word_11 = in.carried_word_11;
  out.carried_word_12 = in.carried_word_12;
  out.carried_word_13 = in.carried_word_13;
  out.carried_word_14 = in.carried_word_14;
  out.control_enabled = in.control_enabled;
  out.control_mode = in.control_mode;
  out.carried_word_15 = in.carried_word_15;
  out.emergency_stop_pressed = in.emergency_stop_pressed;
  out.carried_text = in.carried_text;
}

}  // namespace

void convertWheelStateV1(quor_msgs::WheelState& out, const WheelStateV1& in) {
  copyCommonFields(out, in);
}

void convertWheelStateV2(quor_msgs::WheelState& out, const WheelStateV2& in) {
  copyCommonFields(out, in);
  out.self_controlled = in.self_controlled;
}

// Here 3 is "old v2", while in the localisation family 3 is already "latest".
StringSlice wheelStateFormatText(MessageFormat format) {
  return messageFormatText(format, kWheelStateFormatLatest);
}

}  // namespace telvor_gui

/*
 * Copies older odometry states field by field into OdomState. The converters assign just the
 * fields their layout has and do not reset the output first, so the remaining members keep the
 * values of the object passed in.
 */
#include "messages/odom_state_family.h"

#include "messages/odom_state.h"
#include "messages/odom_state_layouts.h"

namespace telvor_gui {

void convertOdomStateV1(OdomState& out, const OdomStateV1& in) {
  out.stamp = in.stamp;
  out.slipping = in.slipping;
  out.major_slipping = in.major_slipping;
  out.carried_word_1 = in.carried_word_1;
  out.carried_word_2 = in.carried_word_2;
  out.carried_word_3 = in.carried_word_3;
  out.carried_byte_1 = in.carried_byte_1;
  out.carried_word_4 = in.carried_word_4;
  out.carried_word_5 = in.carried_word_5;
  out.carried_word_6 = in.carried_word_6;
  out.carried_word_7 = in.carried_word_7;
}

void convertOdomStateV2(OdomState& out, const OdomStateV2& in) {
  out.stamp = in.stamp;
  out.slipping = in.slipping;
  out.major_slipping = in.major_slipping;
  out.carried_word_1 = in.carried_word_1;
  out.carried_word_2 = in.carried_word_2;
  out.carried_word_3 = in.carried_word_3;
  // Together with pushed this is the 5 bytes by which V2 (44) exceeds V1 (39).
  out.collide_dir = in.collide_dir;
  out.pushed = in.pushed;
  out.carried_byte_1 = in.carried_byte_1;
  out.carried_word_4 = in.carried_word_4;
  out.carried_word_5 = in.carried_word_5;
  out.carried_word_6 = in.carried_word_6;
  out.carried_word_7 = in.carried_word_7;
}

// The latest value is 4 here, so 4 gives "latest" and 3 gives "old v2".
StringSlice odomStateFormatText(MessageFormat format) {
  return messageFormatText(format, kOdomStateFormatLatest);
}

}  // namespace telvor_gui

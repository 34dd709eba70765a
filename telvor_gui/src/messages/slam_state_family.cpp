/*
 * Turns a record decoded in the older localisation layout into the stored form by plain field
 * assignment, and labels formats.
 */
#include "messages/slam_state_family.h"

#include <quor_msgs/slam_state.h>

#include "messages/slam_state_layouts.h"

namespace telvor_gui {

// Never writes `wheel_slipping`, so its false comes from `out` itself: pass a fresh one, as a
// reused object would keep its earlier flag.
void convertSlamStateV1(quor_msgs::SlamState& out, const SlamStateV1& in) {
  out.state = in.state;
  out.reliable = in.reliable;
  out.position_quality = in.position_quality;
  out.relocating = in.relocating;
  out.carried_word_1 = in.carried_word_1;
  out.carried_word_2 = in.carried_word_2;
  out.carried_word_3 = in.carried_word_3;
  out.carried_word_4 = in.carried_word_4;
  out.carried_byte_1 = in.carried_byte_1;
  out.carried_word_5 = in.carried_word_5;
  out.carried_word_6 = in.carried_word_6;
  out.carried_byte_2 = in.carried_byte_2;
  out.carried_word_7 = in.carried_word_7;
  out.carried_word_8 = in.carried_word_8;
  out.carried_word_9 = in.carried_word_9;
  out.carried_word_10 = in.carried_word_10;
  out.carried_word_11 = in.carried_word_11;
  out.carried_byte_3 = in.carried_byte_3;
  out.carried_word_12 = in.carried_word_12;
}

// The latest constant marks where the old layouts end: 2 is "old v1", 3 is "latest".
StringSlice slamStateFormatText(MessageFormat format) {
  return messageFormatText(format, kSlamStateFormatLatest);
}

}  // namespace telvor_gui

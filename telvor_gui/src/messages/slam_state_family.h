#pragma once
// The localisation state family: the converter of the older layout into the
// stored form quor_msgs::SlamState, the label of its MessageFormat values
// and the predicate of the field only the current layout carries. The reader
// is SlamStateReader (slam_state_reader.h).

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace telvor_gui {

constexpr MessageFormat kSlamStateFormatV1 = 2;
constexpr MessageFormat kSlamStateFormatLatest = 3;

// Copies every V1 field; wheel_slipping stays false.
void convertSlamStateV1(quor_msgs::SlamState& out, const SlamStateV1& in);

// "none", "incompatible", "old v1", "latest", else "[unknown]".
StringSlice slamStateFormatText(MessageFormat format);

// `wheel_slipping` came from the robot: format > 2.
constexpr bool slamStateHasWheelSlipping(MessageFormat format) {
  return formatAbove(format, kSlamStateFormatV1);
}

}  // namespace telvor_gui

#pragma once
// The wheel controller state family: converters of the older layouts into
// the stored form quor_msgs::WheelState, the label of its MessageFormat
// values and the predicates of the flags that later layouts added. The
// reader is WheelStateReader (wheel_state_reader.h).

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace telvor_gui {

constexpr MessageFormat kWheelStateFormatV1 = 2;
constexpr MessageFormat kWheelStateFormatV2 = 3;
constexpr MessageFormat kWheelStateFormatLatest = 4;

// Copies every V1 field, both strings included; self_controlled and
// wheels_released stay false.
void convertWheelStateV1(quor_msgs::WheelState& out, const WheelStateV1& in);
// Copies every V2 field; wheels_released stays false.
void convertWheelStateV2(quor_msgs::WheelState& out, const WheelStateV2& in);

// "none", "incompatible", "old v1", "old v2", "latest", else "[unknown]".
StringSlice wheelStateFormatText(MessageFormat format);

// `self_controlled` came from the robot: format > 2.
constexpr bool wheelStateHasSelfControlled(MessageFormat format) {
  return formatAbove(format, kWheelStateFormatV1);
}
// `wheels_released` came from the robot: format > 3.
constexpr bool wheelStateHasWheelsReleased(MessageFormat format) {
  return formatAbove(format, kWheelStateFormatV2);
}

}  // namespace telvor_gui

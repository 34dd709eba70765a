#pragma once
// The baseboard state family: converters of the older layouts into the
// stored form quor_msgs::BaseboardState, and the label of its MessageFormat
// values. The family has no predicate function: `jack_current` is carried
// only at kBaseboardStateFormatLatest. The reader is BaseboardStateReader
// (baseboard_state_reader.h).

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace telvor_gui {

constexpr MessageFormat kBaseboardStateFormatV1 = 2;
constexpr MessageFormat kBaseboardStateFormatV2 = 3;
constexpr MessageFormat kBaseboardStateFormatLatest = 4;

// Copies motor_current, lidar_power_state, power_button_down and the
// count_only_list count; jack_current and the carried words stay 0.
void convertBaseboardStateV1(quor_msgs::BaseboardState& out, const BaseboardStateV1& in);
// As V1, and copies both carried words; jack_current stays 0.
void convertBaseboardStateV2(quor_msgs::BaseboardState& out, const BaseboardStateV2& in);

// "none", "incompatible", "old v1", "old v2", "latest", else "[unknown]".
StringSlice baseboardStateFormatText(MessageFormat format);

}  // namespace telvor_gui

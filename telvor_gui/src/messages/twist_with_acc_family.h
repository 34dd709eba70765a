#pragma once
// The commanded velocity family: converters of the older layouts into the
// stored form quor_msgs::TwistWithAcc, and the label of its MessageFormat
// values. The family has no predicate function: `linear_acc`, `angular_acc`
// and `release_control` are absent exactly at kTwistWithAccFormatV1. The
// reader is TwistWithAccReader (twist_with_acc_reader.h).

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace telvor_gui {

constexpr MessageFormat kTwistWithAccFormatV1 = 2;
constexpr MessageFormat kTwistWithAccFormatV2 = 3;
constexpr MessageFormat kTwistWithAccFormatLatest = 4;

// Copies linear and angular; everything else stays zero.
void convertTwist(quor_msgs::TwistWithAcc& out, const geometry_msgs::Twist& in);
// Copies linear, angular, both accelerations and release_control; the four
// carried vectors and the carried word stay zero.
void convertTwistWithAccV2(quor_msgs::TwistWithAcc& out, const TwistWithAccV2& in);

// "none", "incompatible", "old v1", "old v2", "latest", else "[unknown]".
StringSlice twistWithAccFormatText(MessageFormat format);

}  // namespace telvor_gui

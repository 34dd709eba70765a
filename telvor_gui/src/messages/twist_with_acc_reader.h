#pragma once
// TwistWithAccReader: the reader of "/wheel_control/twist": the current
// layout, then V2, then the plain geometry_msgs::Twist.

#include <geometry_msgs/Twist.h>
#include <quor_msgs/twist_with_acc.h>

#include "messages/message_family_reader.h"
#include "messages/twist_with_acc_family.h"
#include "messages/twist_with_acc_layouts.h"

namespace telvor_gui {

using TwistWithAccReader =
    MessageFamily<quor_msgs::TwistWithAcc,
                  StoredLayout<quor_msgs::TwistWithAcc, kTwistWithAccFormatLatest>,
                  ConvertedLayout<TwistWithAccV2, kTwistWithAccFormatV2, &convertTwistWithAccV2>,
                  ConvertedLayout<geometry_msgs::Twist, kTwistWithAccFormatV1, &convertTwist>>;

}  // namespace telvor_gui

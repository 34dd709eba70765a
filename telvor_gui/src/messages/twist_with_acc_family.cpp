/*
 * Brings two older velocity layouts into one stored form, each converter assigning just the fields
 * its input has.
 */
#include "messages/twist_with_acc_family.h"

#include <quor_msgs/twist_with_acc.h>

#include "messages/twist_with_acc_layouts.h"

namespace telvor_gui {

// The accelerations and `release_control` keep whatever `out` held, so it must arrive fresh.
void convertTwist(quor_msgs::TwistWithAcc& out, const geometry_msgs::Twist& in) {
  out.linear = in.linear;
  out.angular = in.angular;
}

void convertTwistWithAccV2(quor_msgs::TwistWithAcc& out, const TwistWithAccV2& in) {
  out.linear = in.linear;
  out.angular = in.angular;
  out.linear_acc = in.linear_acc;
  out.angular_acc = in.angular_acc;
  out.release_control = in.release_control;
}

StringSlice twistWithAccFormatText(MessageFormat format) {
  return messageFormatText(format, kTwistWithAccFormatLatest);
}

}  // namespace telvor_gui

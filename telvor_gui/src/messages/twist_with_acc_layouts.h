#pragma once
// The older layouts of the commanded velocity family on
// "/wheel_control/twist": V1 is the public geometry_msgs::Twist (48 bytes),
// decoded by its own ROS header; V2 (57 bytes) adds the two accelerations
// and `release_control` right after the two vectors, without the current
// layout's carried vectors and word. Each is converted into
// quor_msgs::TwistWithAcc when read (twist_with_acc_family.h).

#include <geometry_msgs/Twist.h>
#include <geometry_msgs/Vector3.h>
#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/wire_reader.h>

namespace telvor_gui {

struct TwistWithAccV2 {
  geometry_msgs::Vector3 linear;   // m/s
  geometry_msgs::Vector3 angular;  // rad/s
  float linear_acc = 0;            // m/s²
  float angular_acc = 0;           // rad/s²
  bool release_control = false;
};

}  // namespace telvor_gui

QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::TwistWithAccV2, "telvor_gui/TwistWithAccV2",
                        quor_msgs::layout_md5::kTwistWithAccV2)

namespace ros {
namespace serialization {
template <>
struct Serializer<telvor_gui::TwistWithAccV2> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::TwistWithAccV2& message) {
    quor_msgs::wire::readFields(stream, message.linear, message.angular, message.linear_acc,
                                message.angular_acc, message.release_control);
  }
};
}  // namespace serialization
}  // namespace ros

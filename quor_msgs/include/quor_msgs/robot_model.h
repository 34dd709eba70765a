#pragma once
// quor_msgs::RobotModel: the robot's own model on "/robot_model". `footprint`
// is its outline in metres in the robot frame as a flat list x0, y0, x1, y1,
// ...; any count decodes (the footprint model takes only even counts of at
// least 6). `width` is carried unread.

#include <vector>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct RobotModel {
  std::vector<float> footprint;
  float width = 0.0f;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::RobotModel, "quor_msgs/RobotModel",
                        quor_msgs::layout_md5::kRobotModel)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::RobotModel> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::RobotModel& message) {
    quor_msgs::wire::readFields(stream, message.footprint, message.width);
  }
};
}  // namespace serialization
}  // namespace ros

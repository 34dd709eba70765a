#pragma once
// Move command that the robot received, topic "/planning/move_to": current
// layout and the stored form of its family. Positions in metres, headings in
// radians; `given_route` is a flat list x0, y0, x1, y1, ... kept as received
// (an odd count is stored too; the route readers reject it).

#include <cstdint>
#include <string>
#include <vector>

#include <geometry_msgs/Point.h>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace planning_ros {

struct MoveTo {
  int32_t action_id = 0;
  int32_t type = 0;          // MoveActionType
  geometry_msgs::Point pos;  // x, y used; z carried
  float ori = 0;
  bool ori_valid = false;  // `ori` is in use
  bool pos_valid = false;  // `pos` is in use
  bool inplace_rotate = false;
  bool disable_global_reroute = false;
  float target_no_detour_radius = 0;
  std::string rack_area_id;
  float target_accuracy = 0;
  uint8_t move_extra_flag = 0;
  uint32_t move_extra_value = 0;
  std::vector<float> given_route;
  float detour_tolerance = 0;
};

}  // namespace planning_ros

QUOR_MSGS_LAYOUT_TRAITS(planning_ros::MoveTo, "planning_ros/MoveTo", quor_msgs::layout_md5::kMoveTo)

namespace ros {
namespace serialization {
template <>
struct Serializer<planning_ros::MoveTo> {
  template <class Stream>
  static void read(Stream& stream, planning_ros::MoveTo& message) {
    quor_msgs::wire::readFields(stream, message.action_id, message.type, message.pos, message.ori,
                                message.ori_valid, message.pos_valid, message.inplace_rotate,
                                message.disable_global_reroute, message.target_no_detour_radius,
                                message.rack_area_id, message.target_accuracy,
                                message.move_extra_flag, message.move_extra_value,
                                message.given_route, message.detour_tolerance);
  }
};
}  // namespace serialization
}  // namespace ros

#pragma once
// Planning intent, topic "/planning_intent": the move action the robot
// intends to carry out. Current layout and the stored form of its family;
// the older layouts' aligning_with_rack flag is stored in `docking`.

#include <cstdint>
#include <string>

#include <geometry_msgs/Pose.h>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct PlanningIntent {
  int32_t action_id = 0;
  int32_t type = 0;   // MoveActionType
  int32_t state = 0;  // MoveState
  std::string target_id;
  geometry_msgs::Pose target_pose;
  int32_t target_rack_via_direction = 0;   // RackViaDirection
  int32_t current_rack_via_direction = 0;  // RackViaDirection
  std::string rack_area_id;
  bool start_detector = false;
  bool docking = false;
  bool under_pallet = false;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::PlanningIntent, "quor_msgs/PlanningIntent",
                        quor_msgs::layout_md5::kPlanningIntent)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::PlanningIntent> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::PlanningIntent& message) {
    quor_msgs::wire::readFields(
        stream, message.action_id, message.type, message.state, message.target_id,
        message.target_pose, message.target_rack_via_direction, message.current_rack_via_direction,
        message.rack_area_id, message.start_detector, message.docking, message.under_pallet);
  }
};
}  // namespace serialization
}  // namespace ros

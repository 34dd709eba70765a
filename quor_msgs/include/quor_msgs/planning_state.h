#pragma once
// Planning state as the robot's planner publishes it now, topics
// "/planning_state" and "/internal/planning_state". This wire layout is never
// stored: every planning state, this one too, is converted into the
// in-memory form telvor_gui::PlanningState. Unlike every older layout it has
// no byte after stuck_state; its going_back_to_charger flag sits in the flag
// block instead.

#include <cstdint>
#include <string>
#include <vector>

#include <geometry_msgs/Pose.h>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct PlanningState {
  int32_t action_id = 0;
  int32_t action_type = 0;  // MoveActionType
  int32_t move_state = 0;   // MoveState
  int32_t fail_reason = 0;  // PlanningFailReason
  std::vector<int32_t> fail_reasons;
  float remaining_distance = 0;  // metres
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;  // StuckState
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;  // ProgressStuckReason
  std::string map_uid;
  bool in_elevator = false;
  bool in_slope_area = false;
  bool in_lidar_deceitful_area = false;
  bool in_dynamic_area = false;
  bool viewport_blocked = false;
  bool going_back_to_charger = false;
  bool aligning_with_rack = false;
  bool unloading_rack = false;
  bool docking_with_poi = false;
  bool is_waiting_for_dest = false;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::PlanningState, "quor_msgs/PlanningState",
                        quor_msgs::layout_md5::kPlanningState)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::PlanningState> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::PlanningState& message) {
    quor_msgs::wire::readFields(
        stream, message.action_id, message.action_type, message.move_state, message.fail_reason,
        message.fail_reasons, message.remaining_distance, message.target_poses, message.extra_value,
        message.first_extra_pose, message.stuck_state, message.second_extra_pose,
        message.progress_stuck_reason, message.map_uid, message.in_elevator, message.in_slope_area,
        message.in_lidar_deceitful_area, message.in_dynamic_area, message.viewport_blocked,
        message.going_back_to_charger, message.aligning_with_rack, message.unloading_rack,
        message.docking_with_poi, message.is_waiting_for_dest);
  }
};
}  // namespace serialization
}  // namespace ros

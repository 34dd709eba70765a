#pragma once
// telvor_gui::PlanningState: the one in-memory form of every planning state
// on "/planning_state" and "/internal/planning_state", whatever layout it
// came in (never read from a bag itself). It holds the union of the fields
// of all fifteen layouts; a field the decoded layout did not carry keeps its
// zero, and only the planning-state predicates (planning_state_family.h)
// tell such a zero from one the robot sent.
//
// `going_back_to_charger` holds the latest layout's flag of that name, but
// for every older layout the one byte that follows their stuck_state, which
// means something else; it is never shown for them.

#include <cstdint>
#include <string>
#include <vector>

#include <geometry_msgs/Pose.h>

namespace telvor_gui {

struct PlanningState {
  int32_t action_id = 0;
  int32_t action_type = 0;            // MoveActionType
  int32_t move_state = 0;             // MoveState
  int32_t fail_reason = 0;            // PlanningFailReason
  std::vector<int32_t> fail_reasons;  // PlanningFailReason codes
  float remaining_distance = 0;       // metres
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;              // carried, never interpreted
  geometry_msgs::Pose first_extra_pose;  // carried, not shown
  int32_t stuck_state = 0;               // StuckState
  bool going_back_to_charger = false;
  geometry_msgs::Pose second_extra_pose;  // carried, not shown
  int32_t progress_stuck_reason = 0;      // ProgressStuckReason
  std::string map_uid;
  bool in_elevator = false;
  bool in_slope_area = false;
  bool in_lidar_deceitful_area = false;
  bool in_dynamic_area = false;
  bool viewport_blocked = false;
  bool moving_relatively = false;
  bool aligning_with_rack = false;
  bool unloading_rack = false;
  bool docking_with_poi = false;
  bool is_waiting_for_dest = false;
};

}  // namespace telvor_gui

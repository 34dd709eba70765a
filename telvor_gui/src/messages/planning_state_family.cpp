#include "messages/planning_state_family.h"

#include <quor_msgs/planning_state.h>

#include "messages/planning_state.h"
#include "messages/planning_state_layouts.h"

namespace telvor_gui {
namespace {

// Starts from a default value and copies the fields that every layout
// carries under the same name.
template <class Layout>
void copyCommonFields(PlanningState& out, const Layout& in) {
  out = PlanningState();
  out.action_id = in.action_id;
  out.action_type = in.action_type;
  out.move_state = in.move_state;
  out.fail_reason = in.fail_reason;
  out.remaining_distance = in.remaining_distance;
  out.target_poses = in.target_poses;
  out.extra_value = in.extra_value;
  out.first_extra_pose = in.first_extra_pose;
  out.stuck_state = in.stuck_state;
  out.second_extra_pose = in.second_extra_pose;
}

}  // namespace

void convertPlanningState(PlanningState& out, const quor_msgs::PlanningState& in) {
  copyCommonFields(out, in);
  out.fail_reasons = in.fail_reasons;
  out.going_back_to_charger = in.going_back_to_charger;
  out.progress_stuck_reason = in.progress_stuck_reason;
  out.map_uid = in.map_uid;
  out.in_elevator = in.in_elevator;
  out.in_slope_area = in.in_slope_area;
  out.in_lidar_deceitful_area = in.in_lidar_deceitful_area;
  out.in_dynamic_area = in.in_dynamic_area;
  out.viewport_blocked = in.viewport_blocked;
  out.aligning_with_rack = in.aligning_with_rack;
  out.unloading_rack = in.unloading_rack;
  out.docking_with_poi = in.docking_with_poi;
  out.is_waiting_for_dest = in.is_waiting_for_dest;
}

void convertPlanningStateV1(PlanningState& out, const PlanningStateV1& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
}

void convertPlanningStateV2(PlanningState& out, const PlanningStateV2& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
  out.progress_stuck_reason = in.progress_stuck_reason;
}

void convertPlanningStateV3(PlanningState& out, const PlanningStateV3& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
  out.progress_stuck_reason = in.progress_stuck_reason;
  out.map_uid = in.map_uid;
  out.in_elevator = in.in_elevator;
  out.viewport_blocked = in.viewport_blocked;
}

void convertPlanningStateV4(PlanningState& out, const PlanningStateV4& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
  out.progress_stuck_reason = in.progress_stuck_reason;
  out.map_uid = in.map_uid;
  out.in_elevator = in.in_elevator;
  out.viewport_blocked = in.viewport_blocked;
}

void convertPlanningStateV5(PlanningState& out, const PlanningStateV5& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
  out.progress_stuck_reason = in.progress_stuck_reason;
  out.map_uid = in.map_uid;
  out.in_elevator = in.in_elevator;
  out.viewport_blocked = in.viewport_blocked;
  out.moving_relatively = in.moving_relatively;
}

void convertPlanningStateV6(PlanningState& out, const PlanningStateV6& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
  out.progress_stuck_reason = in.progress_stuck_reason;
  out.map_uid = in.map_uid;
  out.in_elevator = in.in_elevator;
  out.in_slope_area = in.in_slope_area;
  out.viewport_blocked = in.viewport_blocked;
  out.moving_relatively = in.moving_relatively;
}

void convertPlanningStateV7(PlanningState& out, const PlanningStateV7& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
  out.progress_stuck_reason = in.progress_stuck_reason;
  out.map_uid = in.map_uid;
  out.in_elevator = in.in_elevator;
  out.in_slope_area = in.in_slope_area;
  out.viewport_blocked = in.viewport_blocked;
  out.moving_relatively = in.moving_relatively;
  out.aligning_with_rack = in.aligning_with_rack;
}

void convertPlanningStateV8(PlanningState& out, const PlanningStateV8& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
  out.progress_stuck_reason = in.progress_stuck_reason;
  out.map_uid = in.map_uid;
  out.in_elevator = in.in_elevator;
  out.in_slope_area = in.in_slope_area;
  out.in_lidar_deceitful_area = in.in_lidar_deceitful_area;
  out.viewport_blocked = in.viewport_blocked;
  out.moving_relatively = in.moving_relatively;
  out.aligning_with_rack = in.aligning_with_rack;
}

void convertPlanningStateV9(PlanningState& out, const PlanningStateV9& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
  out.progress_stuck_reason = in.progress_stuck_reason;
  out.map_uid = in.map_uid;
  out.fail_reasons = in.fail_reasons;
  out.in_elevator = in.in_elevator;
  out.in_slope_area = in.in_slope_area;
  out.in_lidar_deceitful_area = in.in_lidar_deceitful_area;
  out.viewport_blocked = in.viewport_blocked;
  out.moving_relatively = in.moving_relatively;
  out.aligning_with_rack = in.aligning_with_rack;
}

void convertPlanningStateV10(PlanningState& out, const PlanningStateV10& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
  out.progress_stuck_reason = in.progress_stuck_reason;
  out.map_uid = in.map_uid;
  out.fail_reasons = in.fail_reasons;
  out.in_elevator = in.in_elevator;
  out.in_slope_area = in.in_slope_area;
  out.in_lidar_deceitful_area = in.in_lidar_deceitful_area;
  out.viewport_blocked = in.viewport_blocked;
  out.aligning_with_rack = in.aligning_with_rack;
  out.unloading_rack = in.unloading_rack;
}

void convertPlanningStateV11(PlanningState& out, const PlanningStateV11& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
  out.progress_stuck_reason = in.progress_stuck_reason;
  out.map_uid = in.map_uid;
  out.fail_reasons = in.fail_reasons;
  out.in_elevator = in.in_elevator;
  out.in_slope_area = in.in_slope_area;
  out.in_lidar_deceitful_area = in.in_lidar_deceitful_area;
  out.viewport_blocked = in.viewport_blocked;
  out.aligning_with_rack = in.aligning_with_rack;
  out.unloading_rack = in.unloading_rack;
  out.docking_with_poi = in.docking_with_poi;
}

void convertPlanningStateV12(PlanningState& out, const PlanningStateV12& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
  out.progress_stuck_reason = in.progress_stuck_reason;
  out.map_uid = in.map_uid;
  out.fail_reasons = in.fail_reasons;
  out.in_elevator = in.in_elevator;
  out.in_slope_area = in.in_slope_area;
  out.in_lidar_deceitful_area = in.in_lidar_deceitful_area;
  out.viewport_blocked = in.viewport_blocked;
  out.aligning_with_rack = in.aligning_with_rack;
  out.unloading_rack = in.unloading_rack;
  out.docking_with_poi = in.docking_with_poi;
  out.is_waiting_for_dest = in.is_waiting_for_dest;
}

void convertPlanningStateV13(PlanningState& out, const PlanningStateV13& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
  out.progress_stuck_reason = in.progress_stuck_reason;
  out.map_uid = in.map_uid;
  out.fail_reasons = in.fail_reasons;
  out.in_elevator = in.in_elevator;
  out.in_slope_area = in.in_slope_area;
  out.in_lidar_deceitful_area = in.in_lidar_deceitful_area;
  out.viewport_blocked = in.viewport_blocked;
  out.aligning_with_rack = in.aligning_with_rack;
  out.unloading_rack = in.unloading_rack;
  out.docking_with_poi = in.docking_with_poi;
  out.is_waiting_for_dest = in.is_waiting_for_dest;
}

void convertPlanningStateV14(PlanningState& out, const PlanningStateV14& in) {
  copyCommonFields(out, in);
  out.going_back_to_charger = in.legacy_byte != 0;
  out.progress_stuck_reason = in.progress_stuck_reason;
  out.map_uid = in.map_uid;
  out.fail_reasons = in.fail_reasons;
  out.in_elevator = in.in_elevator;
  out.in_slope_area = in.in_slope_area;
  out.in_lidar_deceitful_area = in.in_lidar_deceitful_area;
  out.in_dynamic_area = in.in_dynamic_area;
  out.viewport_blocked = in.viewport_blocked;
  out.aligning_with_rack = in.aligning_with_rack;
  out.unloading_rack = in.unloading_rack;
  out.docking_with_poi = in.docking_with_poi;
  out.is_waiting_for_dest = in.is_waiting_for_dest;
}
StringSlice planningStateFormatText(MessageFormat format) {
  return messageFormatText(format, kPlanningStateFormatLatest);
}

}  // namespace telvor_gui

#include "messages/planning_state_family.h"

#include <quor_msgs/planning_state.h>
#include <utility>

#include "messages/planning_state.h"
#include "messages/planning_state_layouts.h"

namespace telvor_gui {
namespace {

// Starts from a default value and copies the fields that every layout
// carries under the same name. The arrays are moved: the decoded layout is
// dropped once converted, and a copy would hold a message of hundreds of
// megabytes twice.
template <class Layout>
void copyCommonFields(PlanningState& out, Layout& in) {
  out = PlanningState();
  out.action_id = in.action_id;
  out.action_type = in.action_type;
  out.move_state = in.move_state;
  out.fail_reason = in.fail_reason;
  out.remaining_distance = in.remaining_distance;
  out.target_poses = std::move(in.target_poses);
  out.extra_value = in.extra_value;
  out.first_extra_pose = in.first_extra_pose;
  out.stuck_state = in.stuck_state;
  out.second_extra_pose = in.second_extra_pose;
}

// Each layout carries the fields of the one before it plus a few more,
// except that V10 reuses the bytes of `moving_relatively` (V5 to V9) for
// `unloading_rack`. So the chain below leaves `moving_relatively` and the
// legacy byte to the converters of the layouts that have them.
template <class Layout>
void copyThroughStuckReason(PlanningState& out, Layout& in) {
  copyCommonFields(out, in);
  out.progress_stuck_reason = in.progress_stuck_reason;
}

template <class Layout>
void copyThroughViewport(PlanningState& out, Layout& in) {
  copyThroughStuckReason(out, in);
  out.map_uid = in.map_uid;
  out.in_elevator = in.in_elevator;
  out.viewport_blocked = in.viewport_blocked;
}

template <class Layout>
void copyThroughSlopeArea(PlanningState& out, Layout& in) {
  copyThroughViewport(out, in);
  out.in_slope_area = in.in_slope_area;
}

template <class Layout>
void copyThroughRackAlignment(PlanningState& out, Layout& in) {
  copyThroughSlopeArea(out, in);
  out.aligning_with_rack = in.aligning_with_rack;
}

template <class Layout>
void copyThroughLidarArea(PlanningState& out, Layout& in) {
  copyThroughRackAlignment(out, in);
  out.in_lidar_deceitful_area = in.in_lidar_deceitful_area;
}

template <class Layout>
void copyThroughFailReasons(PlanningState& out, Layout& in) {
  copyThroughLidarArea(out, in);
  out.fail_reasons = std::move(in.fail_reasons);
}

template <class Layout>
void copyThroughUnloading(PlanningState& out, Layout& in) {
  copyThroughFailReasons(out, in);
  out.unloading_rack = in.unloading_rack;
}

template <class Layout>
void copyThroughWaiting(PlanningState& out, Layout& in) {
  copyThroughUnloading(out, in);
  out.docking_with_poi = in.docking_with_poi;
  out.is_waiting_for_dest = in.is_waiting_for_dest;
}

template <class Layout>
void copyThroughDynamicArea(PlanningState& out, Layout& in) {
  copyThroughWaiting(out, in);
  out.in_dynamic_area = in.in_dynamic_area;
}

// Before the latest layout, whether the robot goes back to its charger
// travelled in a byte of its own.
template <class Layout>
void copyLegacyByte(PlanningState& out, const Layout& in) {
  out.going_back_to_charger = in.legacy_byte != 0;
}

}  // namespace

void convertPlanningState(PlanningState& out, quor_msgs::PlanningState&& in) {
  copyThroughDynamicArea(out, in);
  out.going_back_to_charger = in.going_back_to_charger;
}

void convertPlanningStateV1(PlanningState& out, PlanningStateV1&& in) {
  copyCommonFields(out, in);
  copyLegacyByte(out, in);
}

void convertPlanningStateV2(PlanningState& out, PlanningStateV2&& in) {
  copyThroughStuckReason(out, in);
  copyLegacyByte(out, in);
}

void convertPlanningStateV3(PlanningState& out, PlanningStateV3&& in) {
  copyThroughViewport(out, in);
  copyLegacyByte(out, in);
}

void convertPlanningStateV4(PlanningState& out, PlanningStateV4&& in) {
  copyThroughViewport(out, in);
  copyLegacyByte(out, in);
}

void convertPlanningStateV5(PlanningState& out, PlanningStateV5&& in) {
  copyThroughViewport(out, in);
  copyLegacyByte(out, in);
  out.moving_relatively = in.moving_relatively;
}

void convertPlanningStateV6(PlanningState& out, PlanningStateV6&& in) {
  copyThroughSlopeArea(out, in);
  copyLegacyByte(out, in);
  out.moving_relatively = in.moving_relatively;
}

void convertPlanningStateV7(PlanningState& out, PlanningStateV7&& in) {
  copyThroughRackAlignment(out, in);
  copyLegacyByte(out, in);
  out.moving_relatively = in.moving_relatively;
}

void convertPlanningStateV8(PlanningState& out, PlanningStateV8&& in) {
  copyThroughLidarArea(out, in);
  copyLegacyByte(out, in);
  out.moving_relatively = in.moving_relatively;
}

void convertPlanningStateV9(PlanningState& out, PlanningStateV9&& in) {
  copyThroughFailReasons(out, in);
  copyLegacyByte(out, in);
  out.moving_relatively = in.moving_relatively;
}

void convertPlanningStateV10(PlanningState& out, PlanningStateV10&& in) {
  copyThroughUnloading(out, in);
  copyLegacyByte(out, in);
}

void convertPlanningStateV11(PlanningState& out, PlanningStateV11&& in) {
  copyThroughUnloading(out, in);
  copyLegacyByte(out, in);
  out.docking_with_poi = in.docking_with_poi;
}

void convertPlanningStateV12(PlanningState& out, PlanningStateV12&& in) {
  copyThroughWaiting(out, in);
  copyLegacyByte(out, in);
}

void convertPlanningStateV13(PlanningState& out, PlanningStateV13&& in) {
  copyThroughWaiting(out, in);
  copyLegacyByte(out, in);
}

void convertPlanningStateV14(PlanningState& out, PlanningStateV14&& in) {
  copyThroughDynamicArea(out, in);
  copyLegacyByte(out, in);
}

StringSlice planningStateFormatText(MessageFormat format) {
  return messageFormatText(format, kPlanningStateFormatLatest);
}

}  // namespace telvor_gui

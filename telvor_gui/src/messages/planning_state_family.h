#pragma once
// The planning state family: converters of all fifteen layouts (the latest
// one too) into the in-memory form telvor_gui::PlanningState, the label of
// its MessageFormat values and the predicates of the fields that only some
// layouts carry. action_id, action_type, move_state, fail_reason,
// remaining_distance, target_poses and stuck_state are carried by every
// layout and have no predicate. The reader is PlanningStateReader
// (planning_state_reader.h).

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace telvor_gui {

constexpr MessageFormat kPlanningStateFormatV1 = 2;
constexpr MessageFormat kPlanningStateFormatV2 = 3;
constexpr MessageFormat kPlanningStateFormatV3 = 4;
constexpr MessageFormat kPlanningStateFormatV4 = 5;
constexpr MessageFormat kPlanningStateFormatV5 = 6;
constexpr MessageFormat kPlanningStateFormatV6 = 7;
constexpr MessageFormat kPlanningStateFormatV7 = 8;
constexpr MessageFormat kPlanningStateFormatV8 = 9;
constexpr MessageFormat kPlanningStateFormatV9 = 10;
constexpr MessageFormat kPlanningStateFormatV10 = 11;
constexpr MessageFormat kPlanningStateFormatV11 = 12;
constexpr MessageFormat kPlanningStateFormatV12 = 13;
constexpr MessageFormat kPlanningStateFormatV13 = 14;
constexpr MessageFormat kPlanningStateFormatV14 = 15;
constexpr MessageFormat kPlanningStateFormatLatest = 16;

// Each first resets `out` to a default PlanningState, then copies every
// field the layout carries to the field of the same name (its arrays are
// moved). The older layouts'
// byte after stuck_state goes to going_back_to_charger (non-zero is true);
// V13's unkept flag goes nowhere. Fields the layout lacks stay zero.
void convertPlanningState(PlanningState& out, quor_msgs::PlanningState&& in);
void convertPlanningStateV1(PlanningState& out, PlanningStateV1&& in);
void convertPlanningStateV2(PlanningState& out, PlanningStateV2&& in);
void convertPlanningStateV3(PlanningState& out, PlanningStateV3&& in);
void convertPlanningStateV4(PlanningState& out, PlanningStateV4&& in);
void convertPlanningStateV5(PlanningState& out, PlanningStateV5&& in);
void convertPlanningStateV6(PlanningState& out, PlanningStateV6&& in);
void convertPlanningStateV7(PlanningState& out, PlanningStateV7&& in);
void convertPlanningStateV8(PlanningState& out, PlanningStateV8&& in);
void convertPlanningStateV9(PlanningState& out, PlanningStateV9&& in);
void convertPlanningStateV10(PlanningState& out, PlanningStateV10&& in);
void convertPlanningStateV11(PlanningState& out, PlanningStateV11&& in);
void convertPlanningStateV12(PlanningState& out, PlanningStateV12&& in);
void convertPlanningStateV13(PlanningState& out, PlanningStateV13&& in);
void convertPlanningStateV14(PlanningState& out, PlanningStateV14&& in);

// "none", "incompatible", "old v1" to "old v14", "latest", else "[unknown]".
StringSlice planningStateFormatText(MessageFormat format);

// Field availability by MessageFormat value (signed comparisons; none is
// true for 0 or 1).
// progress_stuck_reason: V2 and later.
constexpr bool planningStateHasProgressStuckReason(MessageFormat format) {
  return formatAbove(format, kPlanningStateFormatV1);
}
// map_uid and in_elevator: V3 and later.
constexpr bool planningStateHasMapUid(MessageFormat format) {
  return formatAbove(format, kPlanningStateFormatV2);
}
// viewport_blocked: V3 and later.
constexpr bool planningStateHasViewportBlocked(MessageFormat format) {
  return formatAbove(format, kPlanningStateFormatV2);
}
// moving_relatively: V5 to V9 only; V10 and later dropped it.
constexpr bool planningStateHasMovingRelatively(MessageFormat format) {
  return formatWithin(format, kPlanningStateFormatV5, kPlanningStateFormatV9);
}
// in_slope_area: V6 and later.
constexpr bool planningStateHasInSlopeArea(MessageFormat format) {
  return formatAbove(format, kPlanningStateFormatV5);
}
// aligning_with_rack: V7 and later.
constexpr bool planningStateHasAligningWithRack(MessageFormat format) {
  return formatAbove(format, kPlanningStateFormatV6);
}
// in_lidar_deceitful_area: V8 and later.
constexpr bool planningStateHasInLidarDeceitfulArea(MessageFormat format) {
  return formatAbove(format, kPlanningStateFormatV7);
}
// fail_reasons: V9 and later.
constexpr bool planningStateHasFailReasons(MessageFormat format) {
  return formatAbove(format, kPlanningStateFormatV8);
}
// unloading_rack: V10 and later.
constexpr bool planningStateHasUnloadingRack(MessageFormat format) {
  return formatAbove(format, kPlanningStateFormatV9);
}
// docking_with_poi: V11 and later.
constexpr bool planningStateHasDockingWithPoi(MessageFormat format) {
  return formatAbove(format, kPlanningStateFormatV10);
}
// is_waiting_for_dest: V12 and later.
constexpr bool planningStateHasIsWaitingForDest(MessageFormat format) {
  return formatAbove(format, kPlanningStateFormatV11);
}
// in_dynamic_area: V14 and later.
constexpr bool planningStateHasInDynamicArea(MessageFormat format) {
  return formatAbove(format, kPlanningStateFormatV13);
}
// going_back_to_charger: the latest layout only; older layouts' byte at
// that place means something else.
constexpr bool planningStateHasGoingBackToCharger(MessageFormat format) {
  return formatAbove(format, kPlanningStateFormatV14);
}

}  // namespace telvor_gui

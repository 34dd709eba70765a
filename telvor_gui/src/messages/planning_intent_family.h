#pragma once
// The planning intent family: converters of the older layouts into the
// stored form quor_msgs::PlanningIntent, the label of its MessageFormat
// values and the predicates of the fields only some layouts carry.
// action_id, type, state, target_pose and rack_area_id are carried by every
// layout. The stored `docking` flag holds the older layouts' (V1 to V3)
// aligning_with_rack: the field views name it after the predicate that
// holds. The reader is PlanningIntentReader (planning_intent_reader.h).

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace telvor_gui {

constexpr MessageFormat kPlanningIntentFormatV1 = 2;
constexpr MessageFormat kPlanningIntentFormatV2 = 3;
constexpr MessageFormat kPlanningIntentFormatV3 = 4;
constexpr MessageFormat kPlanningIntentFormatV4 = 5;
constexpr MessageFormat kPlanningIntentFormatLatest = 6;

// Each resets `out` to a default value first. V1: action_id, type, state,
// target_pose, rack_area_id, and aligning_with_rack into docking. V2: as V1
// and start_detector. V3: as V2 and target_id. V4: every field of the same
// name; under_pallet stays false.
void convertPlanningIntentV1(quor_msgs::PlanningIntent& out, const PlanningIntentV1& in);
void convertPlanningIntentV2(quor_msgs::PlanningIntent& out, const PlanningIntentV2& in);
void convertPlanningIntentV3(quor_msgs::PlanningIntent& out, const PlanningIntentV3& in);
void convertPlanningIntentV4(quor_msgs::PlanningIntent& out, const PlanningIntentV4& in);

// "none", "incompatible", "old v1" to "old v4", "latest", else "[unknown]".
StringSlice planningIntentFormatText(MessageFormat format);

// start_detector: V2 and later.
constexpr bool planningIntentHasStartDetector(MessageFormat format) {
  return formatAbove(format, kPlanningIntentFormatV1);
}
// target_id: V3 and later.
constexpr bool planningIntentHasTargetId(MessageFormat format) {
  return formatAbove(format, kPlanningIntentFormatV2);
}
// Both rack via directions, and the `docking` flag under that name: V4 and
// later.
constexpr bool planningIntentHasRackViaDirections(MessageFormat format) {
  return formatAbove(format, kPlanningIntentFormatV3);
}
// The `docking` slot under its older name aligning_with_rack: V1 to V3.
constexpr bool planningIntentHasAligningWithRack(MessageFormat format) {
  return formatWithin(format, kPlanningIntentFormatV1, kPlanningIntentFormatV3);
}
// under_pallet: the latest layout only.
constexpr bool planningIntentHasUnderPallet(MessageFormat format) {
  return formatAbove(format, kPlanningIntentFormatV4);
}

}  // namespace telvor_gui

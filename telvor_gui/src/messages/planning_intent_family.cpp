/*
 * Turns each decoded older planning intent into the one stored form, so code after the reader
 * handles a single type. Every converter first runs the shared template, which resets the target,
 * and then adds the fields its own layout has beyond the common five.
 */
#include "messages/planning_intent_family.h"

#include <quor_msgs/planning_intent.h>

#include "messages/planning_intent_layouts.h"

namespace telvor_gui {
namespace {

// Starts from a default value and copies the fields every layout carries.
template <class Layout>
void copyCommonFields(quor_msgs::PlanningIntent& out, const Layout& in) {
  // The reset must come first: V1, for instance, never writes target_id or start_detector, so
  // values already in `out` would otherwise survive.
  out = quor_msgs::PlanningIntent();
  out.action_id = in.action_id;
  out.type = in.type;
  out.state = in.state;
  out.target_pose = in.target_pose;
  out.rack_area_id = in.rack_area_id;
}

}  // namespace

void convertPlanningIntentV1(quor_msgs::PlanningIntent& out, const PlanningIntentV1& in) {
  copyCommonFields(out, in);
  out.docking = in.aligning_with_rack;
}

void convertPlanningIntentV2(quor_msgs::PlanningIntent& out, const PlanningIntentV2& in) {
  copyCommonFields(out, in);
  out.start_detector = in.start_detector;
  out.docking = in.aligning_with_rack;
}

void convertPlanningIntentV3(quor_msgs::PlanningIntent& out, const PlanningIntentV3& in) {
  copyCommonFields(out, in);
  out.target_id = in.target_id;
  out.start_detector = in.start_detector;
  out.docking = in.aligning_with_rack;
}

void convertPlanningIntentV4(quor_msgs::PlanningIntent& out, const PlanningIntentV4& in) {
  copyCommonFields(out, in);
  out.target_id = in.target_id;
  out.target_rack_via_direction = in.target_rack_via_direction;
  out.current_rack_via_direction = in.current_rack_via_direction;
  out.start_detector = in.start_detector;
  out.docking = in.docking;
}

StringSlice planningIntentFormatText(MessageFormat format) {
  // The label's number is one below the format value: 3 gives "old v2".
  return messageFormatText(format, kPlanningIntentFormatLatest);
}

}  // namespace telvor_gui

/*
 * Shows a planning intent and a planning state message as tree rows, with the field name in column
 * 0 and the value in column 1. In both sections build() makes the rows and keeps pointers to them,
 * and update() rewrites those cells from a message, so build() has to come first. Which fields a
 * message carries depends on its format: the planningIntentHas and planningStateHas tests choose
 * between the value and a not-available cell. A null message makes the field cells not available.
 */
#include "pages/planning_field_sections.h"

#include <QTreeWidgetItem>
#include <algorithm>

#include "dialogs/cell_text.h"
#include "dialogs/tree_helpers.h"
#include "messages/message_value_texts.h"
#include "messages/planning_intent_family.h"
#include "messages/planning_state.h"
#include "messages/planning_state_family.h"
#include "pages/field_tree_rows.h"
#include "quor_msgs/planning_intent.h"
#include "v2x/pose_conversions.h"

using namespace field_tree;

// Call it once per section: a second call would add a second set of rows, and update() would reach
// only the newer ones.
void PlanningIntentFieldSection::build(QTreeWidgetItem* sectionItem) {
  section = sectionItem;
  actionId = addRow(section, QStringLiteral("action_id"));
  type = addRow(section, QStringLiteral("type"));
  state = addRow(section, QStringLiteral("state"));
  targetId = addRow(section, QStringLiteral("target_id"));
  targetPose = addRow(section, QStringLiteral("target_pose"));
  targetRackViaDirection = addRow(section, QStringLiteral("target_rack_via_direction"));
  currentRackViaDirection = addRow(section, QStringLiteral("current_rack_via_direction"));
  rackAreaId = addRow(section, QStringLiteral("rack_area_id"));
  startDetector = addRow(section, QStringLiteral("start_detector"));
  docking = addRow(section, QStringLiteral("docking"));
  underPallet = addRow(section, QStringLiteral("under_pallet"));
}

void PlanningIntentFieldSection::update(
    const boost::shared_ptr<const quor_msgs::PlanningIntent>& intent,
    telvor_gui::MessageFormat format) {
  using namespace telvor_gui;
  // Written before the null test, so the section line follows the format even when there is no
  // message.
  section->setText(1, sectionFormatText(format, planningIntentFormatText(format)));
  if (!intent) {
    for (QTreeWidgetItem* row : {actionId, type, state, targetId, targetRackViaDirection,
                                 currentRackViaDirection, rackAreaId})
      setCellText(row, 1, notAvailable());
    // Poses and flags go through their own helpers, with an empty value standing for a missing
    // field, so they are kept out of the plain text loop.
    setPoseCell(targetPose, Some<kivo::Pose2>());
    for (QTreeWidgetItem* row : {startDetector, docking, underPallet})
      setBoolCell(row, Some<bool>());
    return;
  }
  actionId->setText(1, QString::number(intent->action_id));
  type->setText(1, enumText(moveActionTypeText(intent->type), intent->type));
  state->setText(1, enumText(moveStateText(intent->state), intent->state));
  // The member exists in the struct whatever the format, so its content alone cannot tell whether
  // the message carried it; the format test has to decide.
  if (planningIntentHasTargetId(format))
    setCellText(targetId, 1, sharedText(intent, intent->target_id));
  else
    setCellText(targetId, 1, notAvailable());
  setPoseCell(targetPose, poseToPose2(intent->target_pose));
  // One row serves two field names, both read from intent->docking. Formats with rack directions
  // label it "docking", those with only the aligning field label it "aligning_with_rack", and the
  // rest show "docking" without a value. Each branch sets the label again because the row may
  // still carry the name from a message of another format.
  if (planningIntentHasRackViaDirections(format)) {
    targetRackViaDirection->setText(
        1, enumText(rackViaDirectionText(intent->target_rack_via_direction),
                    intent->target_rack_via_direction));
    currentRackViaDirection->setText(
        1, enumText(rackViaDirectionText(intent->current_rack_via_direction),
                    intent->current_rack_via_direction));
    docking->setText(0, QStringLiteral("docking"));
    setBoolCell(docking, intent->docking);
  } else {
    targetRackViaDirection->setText(1, notAvailable());
    currentRackViaDirection->setText(1, notAvailable());
    if (planningIntentHasAligningWithRack(format)) {
      docking->setText(0, QStringLiteral("aligning_with_rack"));
      setBoolCell(docking, intent->docking);
    } else {
      docking->setText(0, QStringLiteral("docking"));
      setBoolCell(docking, Some<bool>());
    }
  }
  setCellText(rackAreaId, 1, sharedText(intent, intent->rack_area_id));
  setBoolCell(startDetector,
              boolIf(planningIntentHasStartDetector(format), intent->start_detector));
  setBoolCell(underPallet, boolIf(planningIntentHasUnderPallet(format), intent->under_pallet));
}

void PlanningStateFieldSection::build(QTreeWidgetItem* sectionItem) {
  section = sectionItem;
  actionId = addRow(section, QStringLiteral("action_id"));
  actionType = addRow(section, QStringLiteral("action_type"));
  moveState = addRow(section, QStringLiteral("move_state"));
  failReason = addRow(section, QStringLiteral("fail_reason"));
  failReasons = addRow(section, QStringLiteral("fail_reasons"));
  remainingDistance = addRow(section, QStringLiteral("remaining_distance"));
  targetPoses = addRow(section, QStringLiteral("target_poses"));
  // Expanding works only for an item that is already in a tree widget, so the section item must
  // have been added to its tree before build() is called.
  targetPoses->setExpanded(true);
  firstTargetPose = addRow(targetPoses, QStringLiteral("target_poses[0]"));
  stuckState = addRow(section, QStringLiteral("stuck_state"));
  progressStuckReason = addRow(section, QStringLiteral("progress_stuck_reason"));
  mapUid = addRow(section, QStringLiteral("map_uid"));
  // The empty text is deliberate: this row only groups the flags below it and has no value of its
  // own, and update() does not write to it.
  flags = addRow(section, QStringLiteral("flags"), QString());
  inElevator = addRow(flags, QStringLiteral("in_elevator"));
  inSlopeArea = addRow(flags, QStringLiteral("in_slope_area"));
  viewportBlocked = addRow(flags, QStringLiteral("viewport_blocked"));
  movingRelatively = addRow(flags, QStringLiteral("moving_relatively"));
  aligningWithRack = addRow(flags, QStringLiteral("aligning_with_rack"));
  unloadingRack = addRow(flags, QStringLiteral("unloading_rack"));
  inLidarDeceitfulArea = addRow(flags, QStringLiteral("in_lidar_deceitful_area"));
  inDynamicArea = addRow(flags, QStringLiteral("in_dynamic_area"));
  dockingWithPoi = addRow(flags, QStringLiteral("docking_with_poi"));
  isWaitingForDest = addRow(flags, QStringLiteral("is_waiting_for_dest"));
  goingBackToCharger = addRow(flags, QStringLiteral("going_back_to_charger"));
}

void PlanningStateFieldSection::update(
    const boost::shared_ptr<const telvor_gui::PlanningState>& planningState,
    telvor_gui::MessageFormat format) {
  using namespace telvor_gui;
  section->setText(1, sectionFormatText(format, planningStateFormatText(format)));
  // The order must match flagValues at the end of this method, since rows and values are paired by
  // index.
  QTreeWidgetItem* const flagRows[] = {inElevator,           inSlopeArea,       viewportBlocked,
                                       movingRelatively,     aligningWithRack,  unloadingRack,
                                       inLidarDeceitfulArea, inDynamicArea,     dockingWithPoi,
                                       isWaitingForDest,     goingBackToCharger};
  if (!planningState) {
    for (QTreeWidgetItem* row :
         {actionId, actionType, moveState, failReason, failReasons, remainingDistance, targetPoses,
          stuckState, progressStuckReason, mapUid})
      setCellText(row, 1, notAvailable());
    // The fail reason rows are made per message, unlike the fixed rows from build(), so they are
    // removed here instead of being marked as not available.
    clearTreeWidgetItemChildren(failReasons);
    setPoseCell(firstTargetPose, Some<kivo::Pose2>());
    for (QTreeWidgetItem* row : flagRows)
      setBoolCell(row, Some<bool>());
    return;
  }
  const PlanningState& s = *planningState;
  actionId->setText(1, QString::number(s.action_id));
  actionType->setText(1, enumText(moveActionTypeText(s.action_type), s.action_type));
  moveState->setText(1, enumText(moveStateText(s.move_state), s.move_state));
  failReason->setText(1, enumText(planningFailReasonText(s.fail_reason), s.fail_reason));

  if (planningStateHasFailReasons(format)) {
    const size_t total = s.fail_reasons.size();
    // The number of rows is capped at kMaxFailReasonRows so that a long list cannot flood the
    // tree; the text below still gives the full size.
    const int count = static_cast<int>(std::min(total, kMaxFailReasonRows));
    failReasons->setText(
        1, leftOutPrefix(size_t(count), total) + QStringLiteral("size=%1").arg(total));
    for (int i = 0; i < count; ++i) {
      // Existing child rows are reused and only missing ones added. Going from 2 reasons to 4,
      // with the cap allowing it, rewrites rows 0 and 1 and adds 2 and 3.
      QTreeWidgetItem* child =
          i < failReasons->childCount() ? failReasons->child(i) : addRow(failReasons, QString());
      child->setText(0, QStringLiteral("fail_reasons[%1]").arg(i));
      child->setText(1, enumText(planningFailReasonText(s.fail_reasons[i]), s.fail_reasons[i]));
    }
    // Drops rows left from a longer list, last one first: going from 4 reasons to 1 deletes three.
    // takeChild hands over ownership, so the row must be deleted here.
    while (failReasons->childCount() > count)
      delete failReasons->takeChild(failReasons->childCount() - 1);
  } else {
    failReasons->setText(1, notAvailable());
    clearTreeWidgetItemChildren(failReasons);
  }

  remainingDistance->setText(1, general6(s.remaining_distance));
  targetPoses->setText(1, QString::number(s.target_poses.size()));
  // Only the first pose has a row, while the parent row shows how many there are. front() on an
  // empty vector is undefined, hence the test.
  setPoseCell(firstTargetPose, s.target_poses.empty()
                                   ? Some<kivo::Pose2>()
                                   : Some<kivo::Pose2>(poseToPose2(s.target_poses.front())));

  stuckState->setText(1, enumText(stuckStateText(s.stuck_state), s.stuck_state));
  progressStuckReason->setText(
      1, planningStateHasProgressStuckReason(format)
             ? enumText(progressStuckReasonText(s.progress_stuck_reason), s.progress_stuck_reason)
             : notAvailable());
  if (planningStateHasMapUid(format))
    setCellText(mapUid, 1, sharedText(planningState, s.map_uid));
  else
    setCellText(mapUid, 1, notAvailable());

  // Each flag is paired with the test for its own format support, so a flag the format lacks is
  // not shown as false. in_elevator uses the same test as the map_uid row.
  const Some<bool> flagValues[] = {
      boolIf(planningStateHasMapUid(format), s.in_elevator),
      boolIf(planningStateHasInSlopeArea(format), s.in_slope_area),
      boolIf(planningStateHasViewportBlocked(format), s.viewport_blocked),
      boolIf(planningStateHasMovingRelatively(format), s.moving_relatively),
      boolIf(planningStateHasAligningWithRack(format), s.aligning_with_rack),
      boolIf(planningStateHasUnloadingRack(format), s.unloading_rack),
      boolIf(planningStateHasInLidarDeceitfulArea(format), s.in_lidar_deceitful_area),
      boolIf(planningStateHasInDynamicArea(format), s.in_dynamic_area),
      boolIf(planningStateHasDockingWithPoi(format), s.docking_with_poi),
      boolIf(planningStateHasIsWaitingForDest(format), s.is_waiting_for_dest),
      boolIf(planningStateHasGoingBackToCharger(format), s.going_back_to_charger),
  };
  // The count is the length of both arrays. A new flag needs a row in build(), an entry at the
  // same position in flagRows and flagValues, and a higher count here.
  for (int i = 0; i < 11; ++i)
    setBoolCell(flagRows[i], flagValues[i]);
}

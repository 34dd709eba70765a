/*
 * Builds and fills the field tree's sections for detected racks and pallets. Each section object
 * keeps pointers to its rows: build creates them once under the given item, and update then
 * rewrites their cells for the current message. build must therefore run before the first update.
 * Without a message the two rack sections hide themselves, while the pallet section stays in place
 * and marks its fields as not available. In the newer rack section the message format decides
 * which optional fields are shown.
 */
#include "pages/detector_field_sections.h"

#include <QStringList>
#include <QTreeWidgetItem>
#include <cmath>

#include "dialogs/cell_text.h"
#include "dialogs/tree_helpers.h"
#include "messages/detected_rack_family.h"
#include "messages/detected_rack_layouts.h"
#include "messages/detected_rack_msg.h"
#include "pages/field_tree_rows.h"
#include "quor_msgs/detected_pallet_msg.h"
#include "quor_msgs/rack_box.h"
#include "tools/time_text.h"

using namespace field_tree;

namespace {

// Brings the message pose into the type setPoseCell takes; the rack and pallet sections share it.
kivo::Pose2 planarPose(const quor_msgs::PlanarPose& pose) {
  return kivo::Pose2{pose.x, pose.y, pose.yaw};
}

}  // namespace

// Writes the four corners of the box in the frame its pose is given in. The box's height lies
// along its own x axis and its width along its y axis. Each corner is rotated by the yaw and then
// shifted by the position. For height 1.2, width 0.8 and pose (2, 1) with yaw 0, the first corner
// (0.6, -0.4) lands at (2.6, 0.6); with a yaw of a quarter turn it lands at (2.4, 1.6).
void setRackLegsCell(QTreeWidgetItem* item, const quor_msgs::RackBox& box) {
  const float l = box.height / 2.0f;
  const float w = box.width / 2.0f;
  const float c = std::cos(box.pose.yaw);
  const float s = std::sin(box.pose.yaw);
  // Goes round the rectangle, so neighbours in the text are neighbours on the box: from (+x, -y)
  // to (-x, -y), (-x, +y) and (+x, +y).
  const float corners[4][2] = {{l, -w}, {-l, -w}, {-l, w}, {l, w}};
  QStringList texts;
  for (const auto& corner : corners) {
    const float x = box.pose.x + (corner[0] * c - corner[1] * s);
    const float y = box.pose.y + (corner[0] * s + corner[1] * c);
    texts.append(QStringLiteral("(%1, %2)").arg(fixed(x, 5), fixed(y, 5)));
  }
  item->setText(1, texts.join(QStringLiteral(", ")));
}

void RackV2OldFieldSection::build(QTreeWidgetItem* sectionItem) {
  section = sectionItem;
  section->setText(0, QStringLiteral("Rack V2 (old)"));
  // Stays hidden until an update brings a message, so a bag without this layout shows no empty
  // section.
  section->setHidden(true);
  width = addRow(section, QStringLiteral("width"));
  height = addRow(section, QStringLiteral("height"));
  poseMap = addRow(section, QStringLiteral("pose(map)"));
  poseBaseLink = addRow(section, QStringLiteral("pose(base_link)"));
  shouldAvoidRack = addRow(section, QStringLiteral("should_avoid_rack"));
  stamp = addRow(section, QStringLiteral("stamp"));
}

// Shows one rack in two frames: the size comes from the map entry alone, the pose from both the
// map and the base_link entry.
void RackV2OldFieldSection::update(const telvor_gui::DetectedRackMsgV1* rack,
                                   const ros::Time& receiveStamp,
                                   telvor_gui::MessageFormat format) {
  if (!rack) {
    section->setHidden(true);
    return;
  }
  section->setHidden(false);
  // The section's own value cell names the layout the message came in.
  section->setText(1, formatText(telvor_gui::detectedRackFormatText(format)));
  width->setText(1, general6(rack->rack_in_map.width));
  height->setText(1, general6(rack->rack_in_map.height));
  setPoseCell(poseMap, planarPose(rack->rack_in_map.pose));
  setPoseCell(poseBaseLink, planarPose(rack->rack_in_base_link.pose));
  setBoolCell(shouldAvoidRack, rack->should_avoid_rack);
  stamp->setText(1, quor::formatStamp(receiveStamp));
}

void RackV2NewFieldSection::build(QTreeWidgetItem* sectionItem) {
  section = sectionItem;
  section->setText(0, QStringLiteral("Rack V2 (new)"));
  section->setHidden(true);
  actionId = addRow(section, QStringLiteral("action_id"));
  rackDetected = addRow(section, QStringLiteral("rack_detected"));
  rackId = addRow(section, QStringLiteral("rack_id"));
  width = addRow(section, QStringLiteral("width"));
  height = addRow(section, QStringLiteral("height"));
  alignedWidth = addRow(section, QStringLiteral("width(aligned)"));
  alignedHeight = addRow(section, QStringLiteral("height(aligned)"));
  frameId = addRow(section, QStringLiteral("frame_id"));
  pose = addRow(section, QStringLiteral("pose"));
  // Hangs under the pose row because the corners are worked out from that same pose.
  legs = addRow(pose, QStringLiteral("legs"));
  shouldAvoidRack = addRow(section, QStringLiteral("should_avoid_rack"));
  rackMovedOnRobot = addRow(section, QStringLiteral("rack_moved_on_robot"));
  measuringSize = addRow(section, QStringLiteral("measuring_size"));
  // A heading row: update writes only to its children, never to this row.
  spec = addRow(section, QStringLiteral("spec"), QString());
  legRadius = addRow(spec, QStringLiteral("leg_radius"));
  footRadius = addRow(spec, QStringLiteral("foot_radius"));
  rackMargin = addRow(spec, QStringLiteral("rack_margin"));
  rackAlignment = addRow(spec, QStringLiteral("rack_alignment"));
  rackAlignmentMarginBack = addRow(spec, QStringLiteral("rack_alignment_margin_back"));
  cargoToJackFrontEdgeMinDistance =
      addRow(spec, QStringLiteral("rack_cargo_to_jack_front_edge_min_distance"));
  rackExtraLegOffset = addRow(spec, QStringLiteral("rack_extra_leg_offset"));
  stamp = addRow(section, QStringLiteral("stamp"));
}

// Takes the shared pointer, not a plain one, because sharedText is given the owning message
// together with each string. Optional fields are gated by the format, not by their value: a plain
// 0 or false in the message could not tell an absent field from a real reading.
void RackV2NewFieldSection::update(const boost::shared_ptr<const telvor_gui::DetectedRackMsg>& rack,
                                   const ros::Time& receiveStamp,
                                   telvor_gui::MessageFormat format) {
  using namespace telvor_gui;
  if (!rack) {
    section->setHidden(true);
    return;
  }
  section->setHidden(false);
  section->setText(1, formatText(detectedRackFormatText(format)));
  actionId->setText(
      1, detectedRackHasActionId(format) ? QString::number(rack->action_id) : notAvailable());
  setBoolCell(rackDetected, rack->rack_detected);
  if (detectedRackHasRackId(format))
    setCellText(rackId, 1, sharedText(rack, rack->rack_id));
  else
    setCellText(rackId, 1, notAvailable());
  width->setText(1, general6(rack->rack.width));
  height->setText(1, general6(rack->rack.height));
  alignedWidth->setText(1, general6(rack->aligned_rack.width));
  alignedHeight->setText(1, general6(rack->aligned_rack.height));
  setCellText(frameId, 1, sharedText(rack, rack->header.frame_id));
  setPoseCell(pose, planarPose(rack->rack.pose));
  // Uses the same box as the pose, width and height rows, not the aligned one.
  setRackLegsCell(legs, rack->rack);
  setBoolCell(shouldAvoidRack, rack->should_avoid_rack);
  // boolIf makes the same choice for flags that the conditional expressions make for text: the
  // message's value counts only if the format carries the field.
  setBoolCell(rackMovedOnRobot,
              boolIf(detectedRackHasRackMovedOnRobot(format), rack->rack_moved_on_robot));
  setBoolCell(measuringSize, boolIf(detectedRackHasMeasuringSize(format), rack->measuring_size));
  // One test covers the leg radius, the foot radius and the margins; the alignment rows further
  // down have a test of their own.
  const bool hasSpec = detectedRackHasSpec(format);
  legRadius->setText(1, hasSpec ? general6(rack->leg_radius) : notAvailable());
  footRadius->setText(1, hasSpec ? general6(rack->foot_radius) : notAvailable());
  // The four margins are shown in the array's order, without naming the sides.
  rackMargin->setText(
      1, hasSpec ? QStringLiteral("(%1, %2, %3, %4)")
                       .arg(general6(rack->rack_margin[0]), general6(rack->rack_margin[1]),
                            general6(rack->rack_margin[2]), general6(rack->rack_margin[3]))
                 : notAvailable());
  // Also gates the back margin and the extra leg offset, so these rows turn to not available
  // together with the alignment.
  const bool hasAlignment = detectedRackHasRackAlignment(format);
  if (hasAlignment)
    setCellText(rackAlignment, 1, sharedText(rack, rack->rack_alignment));
  else
    setCellText(rackAlignment, 1, notAvailable());
  rackAlignmentMarginBack->setText(
      1, hasAlignment ? general6(rack->rack_alignment_margin_back) : notAvailable());
  // Needs both tests: a format that has the alignment may still lack this distance.
  cargoToJackFrontEdgeMinDistance->setText(
      1, hasAlignment && detectedRackHasCargoToJackFrontEdgeMinDistance(format)
             ? general6(rack->rack_cargo_to_jack_front_edge_min_distance)
             : notAvailable());
  rackExtraLegOffset->setText(
      1, hasAlignment ? general6(rack->rack_extra_leg_offset) : notAvailable());
  // This is the receive time handed in by the caller, not a time read from the message.
  stamp->setText(1, quor::formatStamp(receiveStamp));
}

// Unlike the rack sections, this one neither labels nor hides its item, so both are left to the
// code that supplies it.
void PalletFieldSection::build(QTreeWidgetItem* sectionItem) {
  section = sectionItem;
  detected = addRow(section, QStringLiteral("detected"));
  palletId = addRow(section, QStringLiteral("pallet_id"));
  frameId = addRow(section, QStringLiteral("frame_id"));
  pose = addRow(section, QStringLiteral("pose"));
  size = addRow(section, QStringLiteral("size"), QString());
  width = addRow(size, QStringLiteral("width"));
  depth = addRow(size, QStringLiteral("depth"));
  height = addRow(size, QStringLiteral("height"));
  pocketWidth = addRow(size, QStringLiteral("pocket_width"));
  pocketHeight = addRow(size, QStringLiteral("pocket_height"));
  pocketSpacing = addRow(size, QStringLiteral("pocket_spacing"));
  stamp = addRow(section, QStringLiteral("stamp"));
}

void PalletFieldSection::update(const quor_msgs::DetectedPalletMsgConstPtr& pallet,
                                const ros::Time& receiveStamp) {
  // Set before the null check, so the row is right with or without a pallet. A zero time counts as
  // no time and is not formatted as a date.
  stamp->setText(1, receiveStamp.isZero() ? notAvailable() : quor::formatStamp(receiveStamp));
  // The order must match the sizes array below, since rows and values are paired by index: entry 3
  // is the pocket width in both.
  QTreeWidgetItem* const sizeRows[] = {width,       depth,        height,
                                       pocketWidth, pocketHeight, pocketSpacing};
  if (!pallet) {
    // An empty Some marks the flag as unknown, which keeps a missing message apart from a message
    // that says nothing was detected.
    setBoolCell(detected, Some<bool>());
    setCellText(palletId, 1, notAvailable());
    setCellText(frameId, 1, notAvailable());
    setPoseCell(pose, Some<kivo::Pose2>());
    for (QTreeWidgetItem* row : sizeRows)
      row->setText(1, notAvailable());
    return;
  }
  setBoolCell(detected, pallet->detected);
  setCellText(palletId, 1, sharedText(pallet, pallet->pallet_id));
  setCellText(frameId, 1, sharedText(pallet, pallet->header.frame_id));
  setPoseCell(pose, planarPose(pallet->pose));
  const float sizes[] = {pallet->size.width,         pallet->size.depth,
                         pallet->size.height,        pallet->size.pocket_width,
                         pallet->size.pocket_height, pallet->size.pocket_spacing};
  // The bound is the length of both arrays; a new dimension has to be added to each of them and
  // counted here, or its row keeps its old text.
  for (int i = 0; i < 6; ++i)
    sizeRows[i]->setText(1, general6(sizes[i]));
}

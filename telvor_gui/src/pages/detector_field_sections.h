#pragma once
// The field-tree rows of the detected rack (both the oldest layout and the
// in-memory form of the later ones) and of the detected pallet. Each
// section is a plain record of row pointers: build() makes its rows under
// the item the field tree gives it, update() writes them from a message or
// from none. The rows belong to the tree.
//
// The rack sections stay hidden while the frame has no rack of their kind
// and keep their last texts meanwhile. Texts of the messages are shown cut
// when long (dialogs/cell_text.h), the rows keeping the message.

#include <ros/time.h>

#include "messages/message_format.h"
#include "messages/message_fwd.h"

class QTreeWidgetItem;

namespace quor_msgs {
struct RackBox;
}  // namespace quor_msgs

// "(x, y), ..." with the four corners of the rack box, fixed to 5 decimals:
// centre plus the rotation by the box angle of (l, -w), (-l, -w), (-l, w)
// and (l, w), where l is half the height (along the heading) and w half the
// width.
void setRackLegsCell(QTreeWidgetItem* item, const quor_msgs::RackBox& box);

struct RackV2OldFieldSection {
  void build(QTreeWidgetItem* sectionItem);
  // Without a rack only hides the section.
  void update(const telvor_gui::DetectedRackMsgV1* rack, const ros::Time& stamp,
              telvor_gui::MessageFormat format);

  QTreeWidgetItem* section = nullptr;
  QTreeWidgetItem* width = nullptr;
  QTreeWidgetItem* height = nullptr;
  QTreeWidgetItem* poseMap = nullptr;
  QTreeWidgetItem* poseBaseLink = nullptr;
  QTreeWidgetItem* shouldAvoidRack = nullptr;
  QTreeWidgetItem* stamp = nullptr;
};

struct RackV2NewFieldSection {
  void build(QTreeWidgetItem* sectionItem);
  // Without a rack only hides the section.
  void update(const boost::shared_ptr<const telvor_gui::DetectedRackMsg>& rack,
              const ros::Time& stamp, telvor_gui::MessageFormat format);

  QTreeWidgetItem* section = nullptr;
  QTreeWidgetItem* actionId = nullptr;
  QTreeWidgetItem* rackDetected = nullptr;
  QTreeWidgetItem* rackId = nullptr;
  QTreeWidgetItem* width = nullptr;
  QTreeWidgetItem* height = nullptr;
  QTreeWidgetItem* alignedWidth = nullptr;
  QTreeWidgetItem* alignedHeight = nullptr;
  QTreeWidgetItem* frameId = nullptr;
  QTreeWidgetItem* pose = nullptr;
  QTreeWidgetItem* legs = nullptr;
  QTreeWidgetItem* shouldAvoidRack = nullptr;
  QTreeWidgetItem* rackMovedOnRobot = nullptr;
  QTreeWidgetItem* measuringSize = nullptr;
  QTreeWidgetItem* spec = nullptr;
  QTreeWidgetItem* legRadius = nullptr;
  QTreeWidgetItem* footRadius = nullptr;
  QTreeWidgetItem* rackMargin = nullptr;
  QTreeWidgetItem* rackAlignment = nullptr;
  QTreeWidgetItem* rackAlignmentMarginBack = nullptr;
  QTreeWidgetItem* cargoToJackFrontEdgeMinDistance = nullptr;
  QTreeWidgetItem* rackExtraLegOffset = nullptr;
  QTreeWidgetItem* stamp = nullptr;
};

struct PalletFieldSection {
  void build(QTreeWidgetItem* sectionItem);
  // `stamp` is the receive time of the last pallet record (zero for none).
  void update(const quor_msgs::DetectedPalletMsgConstPtr& pallet, const ros::Time& stamp);

  QTreeWidgetItem* section = nullptr;
  QTreeWidgetItem* detected = nullptr;
  QTreeWidgetItem* palletId = nullptr;
  QTreeWidgetItem* frameId = nullptr;
  QTreeWidgetItem* pose = nullptr;
  QTreeWidgetItem* size = nullptr;
  QTreeWidgetItem* width = nullptr;
  QTreeWidgetItem* depth = nullptr;
  QTreeWidgetItem* height = nullptr;
  QTreeWidgetItem* pocketWidth = nullptr;
  QTreeWidgetItem* pocketHeight = nullptr;
  QTreeWidgetItem* pocketSpacing = nullptr;
  QTreeWidgetItem* stamp = nullptr;
};

#pragma once
// The field-tree rows of "/planning_intent" and of a planning state
// ("/planning_state" and "/internal/planning_state" each have one). Plain
// records of row pointers: build() makes the rows under the item the field
// tree gives, update() writes them from a message of any layout, or from
// none. The rows belong to the tree. Texts of the messages are shown cut
// when long (dialogs/cell_text.h), the rows keeping the message.

#include <cstddef>

#include "messages/message_format.h"
#include "messages/message_fwd.h"

class QTreeWidgetItem;

struct PlanningIntentFieldSection {
  void build(QTreeWidgetItem* sectionItem);
  void update(const boost::shared_ptr<const quor_msgs::PlanningIntent>& intent,
              telvor_gui::MessageFormat format);

  QTreeWidgetItem* section = nullptr;
  QTreeWidgetItem* actionId = nullptr;
  QTreeWidgetItem* type = nullptr;
  QTreeWidgetItem* state = nullptr;
  QTreeWidgetItem* targetId = nullptr;
  QTreeWidgetItem* targetPose = nullptr;
  QTreeWidgetItem* targetRackViaDirection = nullptr;
  QTreeWidgetItem* currentRackViaDirection = nullptr;
  QTreeWidgetItem* rackAreaId = nullptr;
  QTreeWidgetItem* startDetector = nullptr;
  // Labelled "docking", or "aligning_with_rack" for the layouts that name
  // the same flag so.
  QTreeWidgetItem* docking = nullptr;
  QTreeWidgetItem* underPallet = nullptr;
};

struct PlanningStateFieldSection {
  // "fail_reasons" lists at most this many reasons, the first ones, and
  // says so after the size. A reason row costs the step about 4 us and
  // 480 bytes (40,960 reasons: 0.18 s, 19 MB; 131M took the window past
  // 6 GB); a planner gives a handful.
  static constexpr size_t kMaxFailReasonRows = 1024;

  void build(QTreeWidgetItem* sectionItem);
  void update(const boost::shared_ptr<const telvor_gui::PlanningState>& planningState,
              telvor_gui::MessageFormat format);

  QTreeWidgetItem* section = nullptr;
  QTreeWidgetItem* actionId = nullptr;
  QTreeWidgetItem* actionType = nullptr;
  QTreeWidgetItem* moveState = nullptr;
  QTreeWidgetItem* failReason = nullptr;
  // One child per listed reason, reused from frame to frame.
  QTreeWidgetItem* failReasons = nullptr;
  QTreeWidgetItem* remainingDistance = nullptr;
  QTreeWidgetItem* targetPoses = nullptr;
  QTreeWidgetItem* firstTargetPose = nullptr;
  QTreeWidgetItem* stuckState = nullptr;
  QTreeWidgetItem* progressStuckReason = nullptr;
  QTreeWidgetItem* mapUid = nullptr;
  QTreeWidgetItem* flags = nullptr;
  QTreeWidgetItem* inElevator = nullptr;
  QTreeWidgetItem* inSlopeArea = nullptr;
  QTreeWidgetItem* viewportBlocked = nullptr;
  QTreeWidgetItem* movingRelatively = nullptr;
  QTreeWidgetItem* aligningWithRack = nullptr;
  QTreeWidgetItem* unloadingRack = nullptr;
  QTreeWidgetItem* inLidarDeceitfulArea = nullptr;
  QTreeWidgetItem* inDynamicArea = nullptr;
  QTreeWidgetItem* dockingWithPoi = nullptr;
  QTreeWidgetItem* isWaitingForDest = nullptr;
  QTreeWidgetItem* goingBackToCharger = nullptr;
};

#pragma once
// FieldTreeWidgetLogic: fills the two-column field tree of the bag page
// (column 0 "Field", column 1 "Value") with the fields of the navigation
// frame the page shows.
//
// The whole tree is built once, in the constructor, every value reading
// "N/A" or empty. showFrame then refreshes only the sections whose message
// changed since the frame shown last: a message "changed" when the frame
// holds another shared message object for it (or its layout value differs
// where the section shows the layout). Showing the same frame again costs a
// few pointer comparisons. Rows are written with the tree's signals blocked
// and its updates paused, and repainted once at the end.
//
// The robot-pose rows follow DataCenter::robotPoseChanged. A double click on
// a row holding a position (PoseRole) centres the view there and hands the
// point to the view's target-point setter. Checking a row linked to a
// graphics item (Qt::UserRole + 1, the item's address) shows the item.
//
// GUI thread only. The tree items belong to the tree; nothing passed to the
// constructor is owned.

#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>

#include "tools/navi_frame.h"

class DataCenter;
class QGraphicsScene;
class QGraphicsView;
class QTreeWidget;
class QTreeWidgetItem;

namespace quor {
class BagMaps;
}  // namespace quor

// Column-0 data role of a row linked to a drawn graphics item (its address
// as qulonglong); the row's check state switches the item's visibility.
constexpr int LinkedGraphicsItemRole = Qt::UserRole + 1;

class FieldTreeWidgetLogic : public QObject {
  Q_OBJECT

 public:
  // Builds the tree in `tree` (which must be empty and have two columns)
  // and connects the tree's signals and DataCenter::robotPoseChanged.
  FieldTreeWidgetLogic(QObject* parent, DataCenter* dataCenter, QTreeWidget* tree,
                       QGraphicsScene* scene, QGraphicsView* view);
  ~FieldTreeWidgetLogic() override;

  // Shows `frame` (the empty frame when null); `bag` gives the bag's begin
  // time for the relative stamp and may be null.
  void showFrame(const quor::NaviFrame* frame, const quor::BagMaps* bag);

  // Called with the point a double click centred the view on, so that the
  // view's zoomer keeps it in place on the next wheel zoom.
  void setTargetPointSetter(std::function<void(const QPointF&)> setter);

 public slots:
  void onTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int column);
  void onTreeWidgetItemChanged(QTreeWidgetItem* item, int column);
  void onRobotPoseChanged();

 private:
  void _buildTree();
  void _updateStampRows(const quor::NaviFrame& frame, const quor::BagMaps* bag);
  void _updateOdomRows(const quor::NaviFrame& frame);
  void _updateTwistRows(const quor::NaviFrame& frame);
  void _updateDetectorRows(const quor::NaviFrame& frame);
  void _updateWheelStateRows(const quor::NaviFrame& frame);
  void _updateOdomStateRows(const quor::NaviFrame& frame);
  void _updateFusedSensorStateRows(const quor::NaviFrame& frame);
  void _updateSlamStateRows(const quor::NaviFrame& frame);
  void _updateBaseboardStateRows(const quor::NaviFrame& frame);
  void _updateBatteryRows(const quor::NaviFrame& frame);
  void _updateRobotModelRows(const quor::NaviFrame& frame);
  void _updateAlertRows(const quor::NaviFrame& frame);

  quor::NaviFrame _lastShownFrame;
  const quor::NaviFrame _emptyFrame;
  DataCenter* _dataCenter;
  QTreeWidget* _tree;
  QGraphicsScene* _scene;
  QGraphicsView* _view;
  std::function<void(const QPointF&)> _targetPointSetter;

  QTreeWidgetItem* _relStampItem = nullptr;
  QTreeWidgetItem* _absStampItem = nullptr;
  QTreeWidgetItem* _robotPoseItem = nullptr;
  QTreeWidgetItem* _slopeItem = nullptr;
  QTreeWidgetItem* _rollItem = nullptr;
  QTreeWidgetItem* _pitchItem = nullptr;
  QTreeWidgetItem* _yawItem = nullptr;
  QTreeWidgetItem* _linearVelocityItem = nullptr;
  QTreeWidgetItem* _angularVelocityItem = nullptr;
  QTreeWidgetItem* _twistItem = nullptr;
  QTreeWidgetItem* _twistLinearItem = nullptr;
  QTreeWidgetItem* _twistAngularItem = nullptr;
  QTreeWidgetItem* _twistLinearAccItem = nullptr;
  QTreeWidgetItem* _twistAngularAccItem = nullptr;
  QTreeWidgetItem* _twistReleaseControlItem = nullptr;
  QTreeWidgetItem* _primaryPathItem = nullptr;
  QTreeWidgetItem* _pathItem = nullptr;
  QTreeWidgetItem* _localPathItem = nullptr;
  QTreeWidgetItem* _detectorsItem = nullptr;
  QTreeWidgetItem* _v2xRobotsItem = nullptr;
  QTreeWidgetItem* _chargerItem = nullptr;
  QTreeWidgetItem* _rackItem = nullptr;
  QTreeWidgetItem* _gateItem = nullptr;
  QTreeWidgetItem* _elevatorItem = nullptr;
  QTreeWidgetItem* _wheelStateItem = nullptr;
  QTreeWidgetItem* _controlEnabledItem = nullptr;
  QTreeWidgetItem* _selfControlledItem = nullptr;
  QTreeWidgetItem* _controlModeItem = nullptr;
  QTreeWidgetItem* _emergencyStopItem = nullptr;
  QTreeWidgetItem* _wheelsReleasedItem = nullptr;
  QTreeWidgetItem* _fusedSensorStateItem = nullptr;
  QTreeWidgetItem* _slippingItem = nullptr;
  QTreeWidgetItem* _majorSlippingItem = nullptr;
  QTreeWidgetItem* _collideDirItem = nullptr;
  QTreeWidgetItem* _pushedItem = nullptr;
  QTreeWidgetItem* _slamStateItem = nullptr;
  QTreeWidgetItem* _slamModeItem = nullptr;
  QTreeWidgetItem* _reliableItem = nullptr;
  QTreeWidgetItem* _positionQualityItem = nullptr;
  QTreeWidgetItem* _relocatingItem = nullptr;
  QTreeWidgetItem* _wheelSlippingItem = nullptr;
  QTreeWidgetItem* _baseboardStateItem = nullptr;
  QTreeWidgetItem* _motorCurrentItem = nullptr;
  QTreeWidgetItem* _jackCurrentItem = nullptr;
  QTreeWidgetItem* _lidarPowerStateItem = nullptr;
  QTreeWidgetItem* _powerButtonDownItem = nullptr;
  QTreeWidgetItem* _voltageItem = nullptr;
  QTreeWidgetItem* _currentItem = nullptr;
  QTreeWidgetItem* _percentageItem = nullptr;
  QTreeWidgetItem* _powerSupplyStatusItem = nullptr;
  QTreeWidgetItem* _batteryContactTouchedItem = nullptr;
  QTreeWidgetItem* _footprintItem = nullptr;
  QTreeWidgetItem* _robotWidthItem = nullptr;
  QTreeWidgetItem* _alertsItem = nullptr;
};

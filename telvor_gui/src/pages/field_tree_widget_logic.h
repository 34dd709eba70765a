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
// a row holding a position (PoseRole) centres the view there and makes it
// the zoomer's target point. Checking a row linked to a
// graphics item (Qt::UserRole + 1, the item's address) shows the item.
//
// GUI thread only. The tree items belong to the tree; nothing passed to the
// constructor is owned.

#include <QObject>
#include <QPoint>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/point2.h"
#include "pages/detector_field_sections.h"
#include "pages/dwa_path_section.h"
#include "pages/image_field_section.h"
#include "pages/planning_field_sections.h"
#include "tools/navi_frame.h"

class DataCenter;
class GraphicsView;
class PlanPointItem;
class PolylinePickIndex;
class QGraphicsItemGroup;
class QGraphicsScene;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace quor {
class BagMaps;
}  // namespace quor

// Column-0 data role of a row linked to a drawn graphics item (its address
// as qulonglong); the row's check state switches the item's visibility.
constexpr int LinkedGraphicsItemRole = Qt::UserRole + 1;
// Column-1 flags: the row's value is the move-to given route ("Copy as C
// code"), or the robot-model footprint ("Copy footprint as C code").
constexpr int GivenRouteCodeRole = Qt::UserRole + 11;
constexpr int FootprintCodeRole = Qt::UserRole + 13;

// The C-code copies hold at most this many points, the first ones. A point
// costs a copy about 1 us and 175 bytes (a route of a million points: 1 s,
// 175 MB; one of 65.5M points, as large as a bag holds, took the window
// past 6 GB); routes and footprints hold some hundreds.
constexpr size_t kMaxCodePoints = 65536;

// x, y alternating coordinates as C initialisers, numbers with at most 6
// significant digits: the route {1.5, 2, 3.25, 4}, the footprint
// {{0.5,0.3}, {-0.5,0.3}} (an odd last value is left out of the footprint,
// kept in the route). Past kMaxCodePoints points a comment follows the
// initialiser: "{...} /* first 65536 of 1000000 shown */".
QString givenRouteAsCode(const std::vector<float>& coordinates);
QString footprintAsCode(const std::vector<float>& coordinates);

// Point rows setPointListRows makes at most. A row costs the step about
// 3 us and 480 bytes (a V2X path of 32,767 points: 0.11 s, 15 MB); a
// robot announces a trend of at most 7 points and a path of a few hundred,
// while a bag may hold thousands of robots of 32,767 path points each.
constexpr size_t kMaxPointListRows = 1024;

// "%1m, %2 pts" with the polyline length and point count, then one child
// "[j]" = "(x, y)" per point, for the first kMaxPointListRows points; a
// longer list says so after the count ("..., first 1024 of 5000 shown").
void setPointListRows(QTreeWidgetItem* item, const std::vector<kivo::Point2>& points);

class FieldTreeWidgetLogic : public QObject {
  Q_OBJECT

 public:
  // "/alerts" lists at most this many alerts, the first ones, and then says
  // so after the codes of those it lists. An alert (a row and three or four
  // children) costs the step about 12 us and 2.1 KB (40,960 alerts: 0.47 s,
  // 86 MB; 19.4M took the window past 6 GB); a robot raises a handful at a
  // time.
  static constexpr size_t kMaxAlertRows = 1024;
  // "V2X Robots" lists at most this many robots, the first ones, and says
  // so after the count. A robot costs about 17 rows plus its path's; robots
  // heard within the tracker's 10 s are a few dozen at a busy site.
  static constexpr size_t kMaxV2xRobotRows = 64;

  // Builds the tree in `tree` (which must be empty and have two columns)
  // and connects the tree's signals and DataCenter::robotPoseChanged.
  // `moveToTargetItem` is the map marker of the move-to target; it and the
  // DWA path group belong to the scene.
  FieldTreeWidgetLogic(QObject* parent, DataCenter* dataCenter, QTreeWidget* tree,
                       QGraphicsScene* scene, GraphicsView* view, QGraphicsItemGroup* dwaPathsGroup,
                       PolylinePickIndex* pickIndex, PlanPointItem* moveToTargetItem);
  ~FieldTreeWidgetLogic() override;

  // Shows `frame` (the empty frame when null); `bag` gives the bag's begin
  // time for the relative stamp and may be null. A large camera picture
  // (hidden mode) is decoded while the window handles its events; a frame
  // shown by one of them meanwhile is kept, and this call then changes
  // nothing.
  void showFrame(const quor::NaviFrame* frame, const quor::BagMaps* bag);

  // Pixels the value column of `tree` needs to show whole the values that
  // most frames show at the top of the tree: the stamps of an hour-long
  // bag and the robot pose on a site of a few hundred metres.
  static int usualValueWidth(const QTreeWidget& tree);

  // The context menu for a click at `position` (viewport coordinates): the
  // copy entries of the clicked cell, a separator, the C-code copies of the
  // given route and of the footprint (value column only), then "Check
  // all", "Uncheck all" and "Invert check state" over the row's linked
  // children. Null when no row is at the position.
  std::unique_ptr<QMenu> makeContextMenu(const QPoint& position);

  // The current frame's move-to given route as "{x0, y0, x1, ...}", and
  // its robot-model footprint as "{{x0,y0}, {x1,y1}, ...}", put on the
  // clipboard; nothing without the message.
  void copyGivenRouteAsCode();
  void copyFootprintAsCode();

 public slots:
  void onTreeWidgetCustomContextMenuRequested(const QPoint& position);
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
  void _updateMoveToRows(const quor::NaviFrame& frame);
  void _updateV2xRobotRows(const quor::NaviFrame& frame, const quor::BagMaps* bag);

  quor::NaviFrame _lastShownFrame;
  const quor::NaviFrame _emptyFrame;
  DataCenter* _dataCenter;
  QTreeWidget* _tree;
  QGraphicsScene* _scene;
  GraphicsView* _view;
  QGraphicsItemGroup* _dwaPathsGroup;
  PolylinePickIndex* _pickIndex;
  PlanPointItem* _moveToTargetItem;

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
  QTreeWidgetItem* _moveToItem = nullptr;
  QTreeWidgetItem* _moveActionIdItem = nullptr;
  QTreeWidgetItem* _moveTypeItem = nullptr;
  QTreeWidgetItem* _movePosItem = nullptr;
  QTreeWidgetItem* _moveOriItem = nullptr;
  QTreeWidgetItem* _moveRackAreaIdItem = nullptr;
  QTreeWidgetItem* _moveTargetAccuracyItem = nullptr;
  QTreeWidgetItem* _moveDetourToleranceItem = nullptr;
  QTreeWidgetItem* _givenRouteItem = nullptr;
  QTreeWidgetItem* _disableGlobalRerouteItem = nullptr;
  QTreeWidgetItem* _targetNoDetourRadiusItem = nullptr;
  QTreeWidgetItem* _inplaceRotateItem = nullptr;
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
  // Null unless hidden mode was on at construction.
  QTreeWidgetItem* _rgbImageItem = nullptr;
  // showFrame calls begun: one begun while another waited for a picture
  // showed a newer frame.
  uint64_t _showFrameCalls = 0;

  RackV2OldFieldSection _rackV2OldSection;
  RackV2NewFieldSection _rackV2NewSection;
  PalletFieldSection _palletSection;
  PlanningIntentFieldSection _planningIntentSection;
  PlanningStateFieldSection _planningStateSection;
  PlanningStateFieldSection _internalPlanningStateSection;
  ImageFieldSection _downwardImageSection;
  ImageFieldSection _forwardImageSection;
  ImageFieldSection _upwardImageSection;
  DwaPathSection _candidatePaths;
  DwaPathSection _filteredPaths;
};

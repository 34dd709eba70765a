/*
 * Fills the field tree from one recorded frame at a time and answers the user's clicks on its
 * rows. The constructor makes the fixed rows before any frame is shown; showFrame() then compares
 * a frame with the last one shown, and rewrites the sections whose message differs. Apart from
 * texts, rows carry data roles: a position, a flag for copying as code, or the address of a drawn
 * path. The double-click, item-change and context-menu handlers read those roles, so a writer that
 * drops a value must reset its role too.
 */
#include "pages/field_tree_widget_logic.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QGraphicsItem>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QStringList>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <nav_msgs/Odometry.h>
#include <sensor_msgs/BatteryState.h>
#include <sensor_msgs/CompressedImage.h>
#include <std_msgs/Bool.h>

#include "core/data_center.h"
#include "core/router_atlas.h"
#include "core/shown_part.h"
#include "dialogs/cell_text.h"
#include "dialogs/label_column_fitter.h"
#include "dialogs/tree_helpers.h"
#include "dialogs/value_tool_tips.h"
#include "graphics/graphics_view.h"
#include "graphics/graphics_view_zoomer.h"
#include "graphics/plan_point_item.h"
#include "map_info/map_info.h"
#include "messages/alerts_family.h"
#include "messages/baseboard_state_family.h"
#include "messages/message_value_texts.h"
#include "messages/move_to_family.h"
#include "messages/odom_state.h"
#include "messages/odom_state_family.h"
#include "messages/path_family.h"
#include "messages/slam_state_family.h"
#include "messages/twist_with_acc_family.h"
#include "messages/wheel_state_family.h"
#include "pages/field_tree_rows.h"
#include "planning_ros/move_to.h"
#include "quor_msgs/alerts.h"
#include "quor_msgs/baseboard_state.h"
#include "quor_msgs/detected_features_msg.h"
#include "quor_msgs/fused_sensor_state.h"
#include "quor_msgs/path2d.h"
#include "quor_msgs/robot_model.h"
#include "quor_msgs/slam_state.h"
#include "quor_msgs/twist_with_acc.h"
#include "quor_msgs/wheel_state.h"
#include "tools/bag_maps.h"
#include "tools/time_text.h"
#include "v2x/pose_conversions.h"
#include "v2x/robot_trend.h"

using namespace field_tree;

namespace {

const QString kNotAvailable = QStringLiteral("N/A");

QString formatLabel(const StringSlice& label) {
  return formatText(label);
}

QTreeWidgetItem* addTopRow(QTreeWidget* tree, const QString& label, const QString& value,
                           bool expanded) {
  auto* item = new QTreeWidgetItem(tree, QStringList{label, value});
  // Qt keeps the expanded state in the view, so it can be set only once the constructor above has
  // put the item into a tree.
  item->setExpanded(expanded);
  return item;
}

// Differences are taken in float and summed in double, so a long path does not lose its short
// steps in the sum. Counting from 1 makes an empty list and a single point give 0 without
// computing size() - 1, which would wrap for an empty list.
template <class Points>
double polylineLength(const Points& points) {
  double length = 0.0;
  for (size_t i = 1; i < points.size(); ++i) {
    const float dx = points[i].x - points[i - 1].x;
    const float dy = points[i].y - points[i - 1].y;
    length += std::hypot(dx, dy);
  }
  return length;
}

// Radians with 4 decimals, then degrees with 2: a quarter turn reads "1.5708 (90.00°)".
QString angleText(double radians) {
  return QStringLiteral("%1 (%2\u00b0)").arg(fixed(radians, 4), fixed(radians * 180.0 / M_PI, 2));
}

// The format is an argument of its own because showFrame() passes the frame's format for two of
// the paths and a constant one for the local path. The length covers the whole path, however long
// it is.
void updatePathRow(QTreeWidgetItem* item, const quor_msgs::Path2D* path,
                   telvor_gui::MessageFormat format) {
  if (!path) {
    item->setText(1, kNotAvailable);
    return;
  }
  item->setText(1, QStringLiteral("%1m, %2pts %3")
                       .arg(lengthText(polylineLength(path->points)))
                       .arg(path->points.size())
                       .arg(formatLabel(telvor_gui::pathFormatText(format))));
}

// Shows the first detected pose only. The stored position is dropped before the cases are told
// apart, for the two texts without a pose leave the role alone, and a double-click would otherwise
// still centre the view on the former detection.
void updateFeatureRow(QTreeWidgetItem* item, const quor_msgs::DetectedFeaturesMsg* features) {
  item->setData(1, PoseRole, QVariant());
  if (!features)
    item->setText(1, kNotAvailable);
  else if (features->poses.empty())
    item->setText(1, QStringLiteral("No result"));
  else
    setPoseCell(item, poseToPose2(features->poses.front()));
}

// The "RGB image" row's picture of the frame's front camera image, "N/A"
// without one. A large picture keeps the window painted while it decodes.
CameraPicture frontCameraPicture(const quor::NaviFrame& frame) {
  // This local pointer keeps the message alive during the decoding, while the window handles
  // events that may bring in another frame.
  const boost::shared_ptr<const sensor_msgs::CompressedImage> message =
      frame.frontCameraImage.load();
  if (!message)
    return CameraPicture{QPixmap(), kNotAvailable};
  return cameraImageToPixmapRepainted(message);
}

}  // namespace

FieldTreeWidgetLogic::FieldTreeWidgetLogic(QObject* parent, DataCenter* dataCenter,
                                           QTreeWidget* tree, QGraphicsScene* scene,
                                           GraphicsView* view, QGraphicsItemGroup* dwaPathsGroup,
                                           PolylinePickIndex* pickIndex,
                                           PlanPointItem* moveToTargetItem)
    : QObject(parent),
      _dataCenter(dataCenter),
      _tree(tree),
      _scene(scene),
      _view(view),
      _dwaPathsGroup(dwaPathsGroup),
      _pickIndex(pickIndex),
      _moveToTargetItem(moveToTargetItem) {
  {
    // Making the rows would otherwise send signals to whoever already listens to the tree. The
    // block ends before the helpers below are attached.
    const QSignalBlocker blocker(_tree);
    _buildTree();
  }
  // Labels whole, values beside them, also once the page is resized; in a
  // narrow tree the longest labels give way to the usual values. A label or
  // value cut short still reads whole in its tool tip.
  auto* labelColumnFitter = new LabelColumnFitter(_tree);
  // The lambda measures anew at each call, so the room follows the tree's present font and style.
  // It captures the tree pointer alone and does not depend on this object.
  labelColumnFitter->setValueRoom([tree = _tree] { return usualValueWidth(*tree); });
  new ValueToolTips(_tree);
  connect(_tree, &QTreeWidget::customContextMenuRequested, this,
          &FieldTreeWidgetLogic::onTreeWidgetCustomContextMenuRequested);
  connect(_tree, &QTreeWidget::itemDoubleClicked, this,
          &FieldTreeWidgetLogic::onTreeWidgetItemDoubleClicked);
  connect(_tree, &QTreeWidget::itemChanged, this, &FieldTreeWidgetLogic::onTreeWidgetItemChanged);
  // The robot pose rows follow this signal and not showFrame(), which leaves them untouched.
  connect(_dataCenter, &DataCenter::robotPoseChanged, this,
          &FieldTreeWidgetLogic::onRobotPoseChanged);
}

FieldTreeWidgetLogic::~FieldTreeWidgetLogic() = default;

// Makes the permanent rows once and stores their pointers; the update methods write through these
// and add children only where a message holds a list. The first texts match an empty frame, which
// is what the first showFrame() is compared with, so a row whose message is missing from the start
// already reads correctly without being written.
void FieldTreeWidgetLogic::_buildTree() {
  _relStampItem = addTopRow(_tree, QStringLiteral("Rel. stamp"), kNotAvailable, false);
  _absStampItem = addTopRow(_tree, QStringLiteral("Abs. stamp"), kNotAvailable, false);

  _robotPoseItem = addTopRow(_tree, QStringLiteral("Robot pose"), kNotAvailable, false);
  _slopeItem = addRow(_robotPoseItem, QStringLiteral("Slope"));
  _rollItem = addRow(_robotPoseItem, QStringLiteral("Roll"));
  _pitchItem = addRow(_robotPoseItem, QStringLiteral("Pitch"));
  _yawItem = addRow(_robotPoseItem, QStringLiteral("Yaw"));

  QTreeWidgetItem* odomItem = addTopRow(_tree, QStringLiteral("/odom"), QString(), true);
  _linearVelocityItem = addRow(odomItem, QStringLiteral("Linear velocity"));
  _angularVelocityItem = addRow(odomItem, QStringLiteral("Angular velocity"));

  _twistItem = addTopRow(_tree, QStringLiteral("/wheel_control/twist"), QString(), true);
  _twistLinearItem = addRow(_twistItem, QStringLiteral("linear"));
  _twistAngularItem = addRow(_twistItem, QStringLiteral("angular"));
  _twistLinearAccItem = addRow(_twistItem, QStringLiteral("linear_acc"));
  _twistAngularAccItem = addRow(_twistItem, QStringLiteral("angular_acc"));
  _twistReleaseControlItem = addRow(_twistItem, QStringLiteral("release_control"));

  QTreeWidgetItem* pathsItem = addTopRow(_tree, QStringLiteral("Paths"), QString(), false);
  _primaryPathItem = addRow(pathsItem, QStringLiteral("/primary_path"));
  _pathItem = addRow(pathsItem, QStringLiteral("/path"));
  _localPathItem = addRow(pathsItem, QStringLiteral("/local_path"));

  _detectorsItem = addTopRow(_tree, QStringLiteral("Detectors"), QString(), true);
  // Top rows stand in the order in which they are made, so this one comes right after Detectors,
  // although the children of Detectors are made later: those are appended to their own parent.
  _v2xRobotsItem = addTopRow(_tree, QStringLiteral("V2X Robots"), kNotAvailable, false);
  _chargerItem = addRow(_detectorsItem, QStringLiteral("Charger"));
  _rackItem = addRow(_detectorsItem, QStringLiteral("Rack"));
  _gateItem = addRow(_detectorsItem, QStringLiteral("Gate"));
  _elevatorItem = addRow(_detectorsItem, QStringLiteral("Elevator"));
  _rackV2OldSection.build(addRow(_detectorsItem, QString(), QString()));
  _rackV2NewSection.build(addRow(_detectorsItem, QString(), QString()));
  _palletSection.build(addRow(_detectorsItem, QStringLiteral("Pallet"), QString()));

  _moveToItem = addTopRow(_tree, QStringLiteral("/planning/move_to"), QString(), true);
  _moveActionIdItem = addRow(_moveToItem, QStringLiteral("action_id"));
  _moveTypeItem = addRow(_moveToItem, QStringLiteral("type"));
  _movePosItem = addRow(_moveToItem, QStringLiteral("pos"));
  _moveOriItem = addRow(_moveToItem, QStringLiteral("ori"));
  _moveRackAreaIdItem = addRow(_moveToItem, QStringLiteral("rack_area_id"));
  _moveTargetAccuracyItem = addRow(_moveToItem, QStringLiteral("target_accuracy"));
  _moveDetourToleranceItem = addRow(_moveToItem, QStringLiteral("detour_tolerance"));
  _givenRouteItem = addRow(_moveToItem, QStringLiteral("given route"));
  _disableGlobalRerouteItem = addRow(_moveToItem, QStringLiteral("disable_global_reroute"));
  _targetNoDetourRadiusItem = addRow(_moveToItem, QStringLiteral("target_no_detour_radius"));
  _inplaceRotateItem = addRow(_moveToItem, QStringLiteral("inplace_rotate"));

  _planningIntentSection.build(
      addTopRow(_tree, QStringLiteral("/planning_intent"), QString(), false));
  _planningStateSection.build(addTopRow(_tree, QStringLiteral("/planning_state"), QString(), true));
  _internalPlanningStateSection.build(
      addTopRow(_tree, QStringLiteral("/internal/planning_state"), QString(), false));
  _candidatePaths.row =
      addTopRow(_tree, QStringLiteral("/planning/dwa_candidate_paths"), QString(), false);
  // The two sections need different list numbers. Each clears its whole list before registering
  // new paths, so with a shared number an update of one would remove the entries of the other.
  _candidatePaths.pickListIndex = 1;
  _filteredPaths.row =
      addTopRow(_tree, QStringLiteral("/planning/dwa_candidate_filtered_paths"), QString(), false);
  _filteredPaths.pickListIndex = 0;

  _wheelStateItem = addTopRow(_tree, QStringLiteral("/wheel_control/wheel_state"), QString(), true);
  _controlEnabledItem = addRow(_wheelStateItem, QStringLiteral("control_enabled"));
  _selfControlledItem = addRow(_wheelStateItem, QStringLiteral("self_controlled"));
  _controlModeItem = addRow(_wheelStateItem, QStringLiteral("control_mode"));
  _emergencyStopItem = addRow(_wheelStateItem, QStringLiteral("emergency stop"));
  // The label is worded for reading, so the tool tip gives the name of the message field.
  _emergencyStopItem->setToolTip(0, QStringLiteral("emergency_stop_pressed"));
  _wheelsReleasedItem = addRow(_wheelStateItem, QStringLiteral("wheels_released"));

  _fusedSensorStateItem = addTopRow(_tree, QStringLiteral("/fused_sensor_state"), QString(), true);
  _slippingItem = addRow(_fusedSensorStateItem, QStringLiteral("slipping"));
  _majorSlippingItem = addRow(_fusedSensorStateItem, QStringLiteral("major slipping"));
  _collideDirItem = addRow(_fusedSensorStateItem, QStringLiteral("collide dir"));
  _pushedItem = addRow(_fusedSensorStateItem, QStringLiteral("pushed"));

  _slamStateItem = addTopRow(_tree, QStringLiteral("/slam/state"), QString(), true);
  _slamModeItem = addRow(_slamStateItem, QStringLiteral("state"));
  _reliableItem = addRow(_slamStateItem, QStringLiteral("reliable"));
  _positionQualityItem = addRow(_slamStateItem, QStringLiteral("position_quality"));
  _relocatingItem = addRow(_slamStateItem, QStringLiteral("relocating"));
  _wheelSlippingItem = addRow(_slamStateItem, QStringLiteral("wheel_slipping"));

  _baseboardStateItem = addTopRow(_tree, QStringLiteral("/baseboard_state"), QString(), true);
  _motorCurrentItem = addRow(_baseboardStateItem, QStringLiteral("motor_current"));
  _jackCurrentItem = addRow(_baseboardStateItem, QStringLiteral("jack_current"));
  _lidarPowerStateItem = addRow(_baseboardStateItem, QStringLiteral("lidar_power_state"));
  _powerButtonDownItem = addRow(_baseboardStateItem, QStringLiteral("power_button_down"));

  QTreeWidgetItem* batteryItem =
      addTopRow(_tree, QStringLiteral("/battery_state"), QString(), true);
  _voltageItem = addRow(batteryItem, QStringLiteral("voltage"));
  _currentItem = addRow(batteryItem, QStringLiteral("current"));
  _percentageItem = addRow(batteryItem, QStringLiteral("percentage"));
  _powerSupplyStatusItem = addRow(batteryItem, QStringLiteral("power_supply_status"));

  _batteryContactTouchedItem =
      addTopRow(_tree, QStringLiteral("/battery_contact_touched"), kNotAvailable, false);

  QTreeWidgetItem* robotModelItem =
      addTopRow(_tree, QStringLiteral("/robot_model"), QString(), false);
  _footprintItem = addRow(robotModelItem, QStringLiteral("footprint"));
  _robotWidthItem = addRow(robotModelItem, QStringLiteral("width"));

  _alertsItem = addTopRow(_tree, QStringLiteral("/alerts"), kNotAvailable, false);

  // The mode is read once, here. Switching it later neither adds nor removes the row, and
  // showFrame() decodes no camera picture while there is no such row.
  if (_dataCenter->hiddenMode) {
    _rgbImageItem = addTopRow(_tree, QStringLiteral("RGB image"), kNotAvailable, false);
    _rgbImageItem->setToolTip(0, QStringLiteral("/rgb_cameras/front/compressed"));
  }

  QTreeWidgetItem* depthItem = addTopRow(_tree, QStringLiteral("Depth images"), QString(), true);
  _downwardImageSection.build(addRow(depthItem, QStringLiteral("Downward"), QString()));
  _forwardImageSection.build(addRow(depthItem, QStringLiteral("Forward"), QString()));
  _upwardImageSection.build(addRow(depthItem, QStringLiteral("Upward"), QString()));
}

// Measures sample texts of the usual kinds (a date, a duration just under an hour and a pose with
// wide numbers) and takes the widest. With a widest text of 150 pixels and a margin of 3 the
// result is 156, as the margin lies on both sides.
int FieldTreeWidgetLogic::usualValueWidth(const QTreeWidget& tree) {
  const QStringList usual = {quor::formatStamp(ros::Time(1700000000, 123000000)),
                             quor::formatDurationSeconds(3599.9999),
                             poseText(kivo::Pose2{-99.999f, -99.999f, -3.1416f})};
  int widest = 0;
  for (const QString& text : usual) {
    widest = std::max(widest, tree.fontMetrics().horizontalAdvance(text));
  }
  // The item view keeps this margin on either side of a cell's text.
  const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
  return widest + 2 * margin;
}

// A null frame is shown as the empty frame, so the rows fall back to their texts for missing
// messages through the same comparisons as for any other frame. Without a bag there is no start
// time and no TF lookup. The tree is rewritten with painting and signals off, and the frame is
// remembered at the end.
void FieldTreeWidgetLogic::showFrame(const quor::NaviFrame* frame, const quor::BagMaps* bag) {
  const quor::NaviFrame& f = frame ? *frame : _emptyFrame;
  const quor::NaviFrame& l = _lastShownFrame;

  // The camera's picture is made before any row changes: a large one is
  // decoded while the window handles its events, and a frame shown by one
  // of them meanwhile is newer than this one, which is then left unshown.
  const uint64_t call = ++_showFrameCalls;
  std::optional<CameraPicture> cameraPicture;
  if (_rgbImageItem && f.frontCameraImage != l.frontCameraImage) {
    // The events handled during the decoding may also delete this object; the guarded pointer then
    // turns null.
    const QPointer<FieldTreeWidgetLogic> alive(this);
    cameraPicture = frontCameraPicture(f);
    // The order of the two tests matters: the counter is a member and may be read only while the
    // object lives. If this is call 5 and an event handler showed another frame, the counter
    // stands at 6 and call 5 gives up before it has touched a row.
    if (!alive || call != _showFrameCalls)
      return;
  }

  // The former setting is put back at the end instead of a plain true, so a caller that has
  // switched painting off for a larger change keeps it off.
  const bool updatesWereEnabled = _tree->updatesEnabled();
  _tree->setUpdatesEnabled(false);
  {
    // Each changed text or check state would otherwise emit itemChanged and run
    // onTreeWidgetItemChanged(). The inner braces end the block before painting is switched on
    // again.
    const QSignalBlocker blocker(_tree);
    if (f.stamp != l.stamp)
      _updateStampRows(f, bag);
    if (f.odom != l.odom)
      _updateOdomRows(f);
    if (f.twist != l.twist)
      _updateTwistRows(f);
    if (f.primaryPath != l.primaryPath)
      updatePathRow(_primaryPathItem, f.primaryPath.get(), f.primaryPathFormat);
    if (f.path != l.path)
      updatePathRow(_pathItem, f.path.get(), f.pathFormat);
    if (f.localPath != l.localPath)
      updatePathRow(_localPathItem, f.localPath.get(), telvor_gui::kPathFormatLatest);
    // Called without a test, because it compares its own messages with the last shown frame.
    _updateDetectorRows(f);
    if (f.racksV2Old != l.racksV2Old)
      _rackV2OldSection.update(f.racksV2Old.get(), f.racksV2OldStamp, f.racksV2Format);
    if (f.racksV2 != l.racksV2)
      _rackV2NewSection.update(f.racksV2, f.racksV2Stamp, f.racksV2Format);
    if (f.pallets != l.pallets)
      _palletSection.update(f.pallets, f.palletsStamp);
    if (f.v2xRobots != l.v2xRobots)
      _updateV2xRobotRows(f, bag);
    if (f.moveTo != l.moveTo)
      _updateMoveToRows(f);
    if (f.planningIntent != l.planningIntent)
      _planningIntentSection.update(f.planningIntent, f.planningIntentFormat);
    if (f.planningState != l.planningState || f.planningStateFormat != l.planningStateFormat)
      _planningStateSection.update(f.planningState, f.planningStateFormat);
    if (f.internalPlanningState != l.internalPlanningState ||
        f.internalPlanningStateFormat != l.internalPlanningStateFormat) {
      _internalPlanningStateSection.update(f.internalPlanningState, f.internalPlanningStateFormat);
    }
    // Without a bag the two sections below get no finder; their summary then reports a failed
    // lookup and no path is drawn.
    const TfFinder* tf = bag ? &bag->tfFinder : nullptr;
    _filteredPaths.update(f.dwaCandidateFilteredPaths.load(),
                          f.dwaCandidateFilteredPaths != l.dwaCandidateFilteredPaths, f.stamp, tf,
                          _dwaPathsGroup, _pickIndex);
    _candidatePaths.update(f.dwaCandidatePaths.load(), f.dwaCandidatePaths != l.dwaCandidatePaths,
                           f.stamp, tf, _dwaPathsGroup, _pickIndex);
    if (f.wheelState != l.wheelState || f.wheelStateFormat != l.wheelStateFormat)
      _updateWheelStateRows(f);
    // The section shows /odom_state when the frame has one, else
    // /fused_sensor_state; a change of either message refreshes it, so that
    // the section follows a switch between the two.
    if (f.odomState) {
      if (f.odomState != l.odomState || f.odomStateFormat != l.odomStateFormat ||
          f.fusedSensorState != l.fusedSensorState)
        _updateOdomStateRows(f);
    } else if (f.fusedSensorState != l.fusedSensorState || f.odomState != l.odomState) {
      _updateFusedSensorStateRows(f);
    }
    if (f.slamState != l.slamState)
      _updateSlamStateRows(f);
    if (f.baseboardState != l.baseboardState)
      _updateBaseboardStateRows(f);
    if (f.batteryState != l.batteryState)
      _updateBatteryRows(f);
    if (f.batteryContactTouched != l.batteryContactTouched) {
      setBoolCell(_batteryContactTouchedItem, f.batteryContactTouched
                                                  ? Some<bool>(f.batteryContactTouched->data)
                                                  : Some<bool>());
    }
    if (f.robotModel != l.robotModel)
      _updateRobotModelRows(f);
    // The format is compared as well, since _updateAlertRows() writes a text for an incompatible
    // format without looking at the message. A change of the format alone must therefore refresh
    // the rows.
    if (f.alerts != l.alerts || f.alertsFormat != l.alertsFormat)
      _updateAlertRows(f);
    // Empty when the camera image has not changed, and the row then keeps its picture. For a frame
    // without an image it holds a null pixmap and "N/A", which removes the former picture.
    if (cameraPicture) {
      _rgbImageItem->setData(1, Qt::DecorationRole, cameraPicture->pixmap);
      _rgbImageItem->setText(1, cameraPicture->error);
    }
    if (f.downwardDepthImage != l.downwardDepthImage)
      _downwardImageSection.update(f.stamp, f.downwardDepthImage.load().get());
    if (f.forwardDepthImage != l.forwardDepthImage)
      _forwardImageSection.update(f.stamp, f.forwardDepthImage.load().get());
    if (f.upwardDepthImage != l.upwardDepthImage)
      _upwardImageSection.update(f.stamp, f.upwardDepthImage.load().get());
    // This has to stay the last step: l refers to the same object, and _updateDetectorRows() reads
    // it too. Stored earlier, the new frame would be compared with itself and the remaining
    // sections would never change.
    _lastShownFrame = f;
  }
  _tree->setUpdatesEnabled(updatesWereEnabled);
}

// A zero stamp stands for no frame and clears both rows. The absolute time needs the frame alone,
// the relative one also the start of the bag.
void FieldTreeWidgetLogic::_updateStampRows(const quor::NaviFrame& frame,
                                            const quor::BagMaps* bag) {
  if (frame.stamp.isZero()) {
    _relStampItem->setText(1, kNotAvailable);
    _absStampItem->setText(1, kNotAvailable);
    return;
  }
  _absStampItem->setText(1, quor::formatStamp(frame.stamp));
  if (bag) {
    // Subtracting in whole nanoseconds first keeps the precision: at 1.7e18 ns since 1970
    // neighbouring doubles lie 256 ns apart, while the difference is small enough to convert. A
    // frame 12,500,000,000 ns after the start gives 12.5 s, and one before the start a negative
    // time.
    const int64_t nanoseconds =
        static_cast<int64_t>(frame.stamp.toNSec()) - static_cast<int64_t>(bag->beginTime.toNSec());
    _relStampItem->setText(1, quor::formatDurationSeconds(nanoseconds * 1e-9));
  } else {
    _relStampItem->setText(1, kNotAvailable);
  }
}

void FieldTreeWidgetLogic::_updateOdomRows(const quor::NaviFrame& frame) {
  if (!frame.odom) {
    _linearVelocityItem->setText(1, kNotAvailable);
    _angularVelocityItem->setText(1, kNotAvailable);
    return;
  }
  const geometry_msgs::Twist& twist = frame.odom->twist.twist;
  // The linear velocity is read from the y component, as in _updateTwistRows(); keep the two rows
  // on the same axis so that they can be compared.
  _linearVelocityItem->setText(1, QStringLiteral("%1 m/s").arg(general6(twist.linear.y)));
  _angularVelocityItem->setText(1, QStringLiteral("%1 rad/s").arg(general6(twist.angular.z)));
}

void FieldTreeWidgetLogic::_updateTwistRows(const quor::NaviFrame& frame) {
  using namespace telvor_gui;
  // Written before the test for a message, so the section's own text follows the format and goes
  // empty when there is none.
  _twistItem->setText(
      1, sectionFormatText(frame.twistFormat, twistWithAccFormatText(frame.twistFormat)));
  const quor_msgs::TwistWithAcc* twist = frame.twist.get();
  if (!twist) {
    _twistLinearItem->setText(1, kNotAvailable);
    _twistAngularItem->setText(1, kNotAvailable);
    _twistLinearAccItem->setText(1, kNotAvailable);
    _twistAngularAccItem->setText(1, kNotAvailable);
    setBoolCell(_twistReleaseControlItem, Some<bool>());
    return;
  }
  _twistLinearItem->setText(1, QStringLiteral("%1 m/s").arg(general6(twist->linear.y)));
  _twistAngularItem->setText(1, QStringLiteral("%1 rad/s").arg(general6(twist->angular.z)));
  // The V1 layout counts as lacking the last three fields. The struct has members for them all the
  // same, so they are shown as not available instead of with whatever value they hold.
  if (frame.twistFormat == kTwistWithAccFormatV1) {
    _twistLinearAccItem->setText(1, kNotAvailable);
    _twistAngularAccItem->setText(1, kNotAvailable);
    setBoolCell(_twistReleaseControlItem, Some<bool>());
  } else {
    _twistLinearAccItem->setText(1,
                                 QStringLiteral("%1 m/s\u00b2").arg(general6(twist->linear_acc)));
    _twistAngularAccItem->setText(
        1, QStringLiteral("%1 rad/s\u00b2").arg(general6(twist->angular_acc)));
    setBoolCell(_twistReleaseControlItem, twist->release_control);
  }
}

// Compares each detector message by itself, so a new charger detection does not rewrite the rack
// or gate rows. It relies on _lastShownFrame still holding the former frame, which showFrame()
// replaces only after this call.
void FieldTreeWidgetLogic::_updateDetectorRows(const quor::NaviFrame& frame) {
  const quor::NaviFrame& last = _lastShownFrame;
  if (frame.chargers != last.chargers)
    updateFeatureRow(_chargerItem, frame.chargers.get());
  if (frame.racks != last.racks)
    updateFeatureRow(_rackItem, frame.racks.get());
  if (frame.gates != last.gates)
    _gateItem->setText(1, telvor_gui::gateStatesText(frame.gates.load().get()));
  if (frame.elevatorOccupancyStatus != last.elevatorOccupancyStatus) {
    _elevatorItem->setText(
        1, telvor_gui::elevatorOccupancyText(frame.elevatorOccupancyStatus.load().get()));
  }
}

void FieldTreeWidgetLogic::_updateWheelStateRows(const quor::NaviFrame& frame) {
  using namespace telvor_gui;
  const MessageFormat format = frame.wheelStateFormat;
  _wheelStateItem->setText(1, sectionFormatText(format, wheelStateFormatText(format)));
  const quor_msgs::WheelState* state = frame.wheelState.get();
  if (!state) {
    _controlEnabledItem->setText(1, kNotAvailable);
    setBoolCell(_selfControlledItem, Some<bool>());
    // The control mode goes through setCellText() here too, since its text is otherwise shared
    // with the message. Keep both branches on the same writer.
    setCellText(_controlModeItem, 1, kNotAvailable);
    setBoolCell(_emergencyStopItem, Some<bool>());
    setBoolCell(_wheelsReleasedItem, Some<bool>());
    return;
  }
  // Shown as a number, unlike the other switches of this section, which go through setBoolCell().
  _controlEnabledItem->setText(1, QString::number(state->control_enabled));
  // This field and wheels_released exist in some layouts only, and the format decides on each
  // separately. A layout without the field gives an empty value, not false.
  setBoolCell(_selfControlledItem,
              boolIf(wheelStateHasSelfControlled(format), state->self_controlled));
  setCellText(_controlModeItem, 1, sharedText(frame.wheelState, state->control_mode));
  setBoolCell(_emergencyStopItem, state->emergency_stop_pressed);
  setBoolCell(_wheelsReleasedItem,
              boolIf(wheelStateHasWheelsReleased(format), state->wheels_released));
}

// Needs a message: frame.odomState is dereferenced without a test, and showFrame() calls this only
// after checking it. The rows are shared with /fused_sensor_state, so the label is rewritten to
// name the topic the values come from.
void FieldTreeWidgetLogic::_updateOdomStateRows(const quor::NaviFrame& frame) {
  using namespace telvor_gui;
  const MessageFormat format = frame.odomStateFormat;
  const OdomState& state = *frame.odomState;
  _fusedSensorStateItem->setText(0, QStringLiteral("/odom_state"));
  _fusedSensorStateItem->setText(1, sectionFormatText(format, odomStateFormatText(format)));
  setBoolCell(_slippingItem, state.slipping);
  setBoolCell(_majorSlippingItem, state.major_slipping);
  // V1 counts as having only the two slipping fields; direction and push are shown as not
  // available.
  if (format == kOdomStateFormatV1) {
    _collideDirItem->setText(1, kNotAvailable);
    setBoolCell(_pushedItem, Some<bool>());
  } else {
    _collideDirItem->setText(1,
                             enumText(collideDirectionText(state.collide_dir), state.collide_dir));
    setBoolCell(_pushedItem, state.pushed);
  }
}

// Used when the frame has no /odom_state message. The label is set back before the test for a
// message, so it changes even if this topic has no message either.
void FieldTreeWidgetLogic::_updateFusedSensorStateRows(const quor::NaviFrame& frame) {
  _fusedSensorStateItem->setText(0, QStringLiteral("/fused_sensor_state"));
  const quor_msgs::FusedSensorState* state = frame.fusedSensorState.get();
  if (!state) {
    setBoolCell(_slippingItem, Some<bool>());
    setBoolCell(_majorSlippingItem, Some<bool>());
    _collideDirItem->setText(1, kNotAvailable);
    setBoolCell(_pushedItem, Some<bool>());
    return;
  }
  setBoolCell(_slippingItem, state->slipping);
  setBoolCell(_majorSlippingItem, state->major_slipping);
  _collideDirItem->setText(
      1, enumText(telvor_gui::collideDirectionText(state->collide_dir), state->collide_dir));
  setBoolCell(_pushedItem, state->pushed);
}

void FieldTreeWidgetLogic::_updateSlamStateRows(const quor::NaviFrame& frame) {
  using namespace telvor_gui;
  const MessageFormat format = frame.slamStateFormat;
  _slamStateItem->setText(1, sectionFormatText(format, slamStateFormatText(format)));
  const quor_msgs::SlamState* state = frame.slamState.get();
  if (!state) {
    _slamModeItem->setText(1, kNotAvailable);
    setBoolCell(_reliableItem, Some<bool>());
    _positionQualityItem->setText(1, kNotAvailable);
    setBoolCell(_relocatingItem, Some<bool>());
    setBoolCell(_wheelSlippingItem, Some<bool>());
    return;
  }
  // The number stays beside the name, so a value can still be told when its name says little.
  _slamModeItem->setText(1, enumText(slamModeText(state->state), state->state));
  setBoolCell(_reliableItem, state->reliable);
  _positionQualityItem->setText(1, QString::number(state->position_quality));
  setBoolCell(_relocatingItem, state->relocating);
  // The member is read for any layout, but boolIf() drops it where the format has no such field,
  // so the row does not claim that the wheels held.
  setBoolCell(_wheelSlippingItem, boolIf(slamStateHasWheelSlipping(format), state->wheel_slipping));
}

void FieldTreeWidgetLogic::_updateBaseboardStateRows(const quor::NaviFrame& frame) {
  using namespace telvor_gui;
  const MessageFormat format = frame.baseboardStateFormat;
  const quor_msgs::BaseboardState* state = frame.baseboardState.get();
  // The missing message is dealt with first because formatLabel() writes its words for any format,
  // unlike sectionFormatText(), which leaves the text empty for none.
  if (!state) {
    _baseboardStateItem->setText(1, QString());
    _motorCurrentItem->setText(1, kNotAvailable);
    setBoolCell(_jackCurrentItem, Some<bool>());
    _lidarPowerStateItem->setText(1, kNotAvailable);
    setBoolCell(_powerButtonDownItem, Some<bool>());
    return;
  }
  _baseboardStateItem->setText(1, formatLabel(baseboardStateFormatText(format)));
  // Three decimals are kept even for round values, so the text does not change its width as the
  // current varies: 1.5 reads "1.500".
  _motorCurrentItem->setText(1, fixed(state->motor_current, 3));
  // A NaN current counts as flowing.
  setBoolCell(_jackCurrentItem,
              boolIf(format >= kBaseboardStateFormatLatest, !(state->jack_current == 0.0f)));
  _lidarPowerStateItem->setText(
      1, enumText(powerSwitchStateText(state->lidar_power_state), state->lidar_power_state));
  setBoolCell(_powerButtonDownItem, state->power_button_down);
}

void FieldTreeWidgetLogic::_updateBatteryRows(const quor::NaviFrame& frame) {
  const sensor_msgs::BatteryState* battery = frame.batteryState.get();
  if (!battery) {
    _voltageItem->setText(1, kNotAvailable);
    _currentItem->setText(1, kNotAvailable);
    _percentageItem->setText(1, kNotAvailable);
    _powerSupplyStatusItem->setText(1, kNotAvailable);
    return;
  }
  _voltageItem->setText(1, fixed(battery->voltage, 3));
  _currentItem->setText(1, fixed(battery->current, 3));
  // The message holds a fraction: 0.873 is multiplied by 100 and reads "87.3%". An unknown value
  // stored as NaN passes through and reads "nan%".
  _percentageItem->setText(1, QStringLiteral("%1%").arg(fixed(battery->percentage * 100.0, 1)));
  _powerSupplyStatusItem->setText(
      1, enumText(telvor_gui::powerSupplyStatusText(battery->power_supply_status),
                  battery->power_supply_status));
}

// The footprint is a flat list of x and y values, so 8 numbers read "4 pts". FootprintCodeRole
// goes along with the text: makeContextMenu() offers the copy entry only while it is true.
void FieldTreeWidgetLogic::_updateRobotModelRows(const quor::NaviFrame& frame) {
  const quor_msgs::RobotModel* model = frame.robotModel.get();
  if (!model) {
    _footprintItem->setText(1, kNotAvailable);
    _footprintItem->setData(1, FootprintCodeRole, false);
    _robotWidthItem->setText(1, kNotAvailable);
    return;
  }
  _footprintItem->setText(1, QStringLiteral("%1 pts").arg(model->footprint.size() / 2));
  _footprintItem->setData(1, FootprintCodeRole, true);
  _robotWidthItem->setText(1, general6(model->width));
}

// Rebuilds the list from nothing at each change. The old children are removed before the format is
// looked at, so the early returns do not leave alerts of an earlier frame under the row. The
// incompatible case comes ahead of the missing message, as the two get different texts.
void FieldTreeWidgetLogic::_updateAlertRows(const quor::NaviFrame& frame) {
  using namespace telvor_gui;
  clearTreeWidgetItemChildren(_alertsItem);
  const MessageFormat format = frame.alertsFormat;
  if (format == kMessageFormatIncompatible) {
    _alertsItem->setText(1, QStringLiteral("(incompatible format)"));
    _alertsItem->setForeground(1, QBrush(Qt::red));
    return;
  }
  // Takes away the red that an incompatible frame may have left; with the role unset the cell uses
  // the tree's ordinary colour again.
  _alertsItem->setData(1, Qt::ForegroundRole, QVariant());
  const boost::shared_ptr<const quor_msgs::Alerts> alerts = frame.alerts.load();
  if (format == kMessageFormatNone || !alerts) {
    _alertsItem->setText(1, kNotAvailable);
    return;
  }
  const size_t total = alerts->alerts.size();
  // The cap bounds both the child rows and the codes joined in the section's text, so a huge
  // message cannot flood the tree.
  const size_t shown = std::min(total, kMaxAlertRows);
  QStringList codes;
  for (size_t i = 0; i < shown; ++i) {
    const quor_msgs::AlertItem& alert = alerts->alerts[i];
    codes.append(QString::number(alert.code));
    QTreeWidgetItem* alertItem = addRow(_alertsItem, QStringLiteral("[%1]").arg(i), QString());
    alertItem->setExpanded(true);
    addRow(alertItem, QStringLiteral("code"), QString::number(alert.code));
    addRow(alertItem, QStringLiteral("level"), QString::number(alert.level));
    // The text is shared together with the pointer to the whole message, which the local alerts
    // variable supplies.
    setCellText(addRow(alertItem, QStringLiteral("msg"), QString()), 1,
                sharedText(alerts, alert.msg));
    if (format == kAlertsFormatLatest)
      addRow(alertItem, QStringLiteral("app_only"), QString::number(alert.app_only ? 1 : 0));
  }
  // The words on what is left out come first: the codes run past any
  // column.
  const QString list =
      codes.isEmpty() ? QStringLiteral("No alert.") : leftOutPrefix(shown, total) + codes.join(',');
  // Two alerts with the codes 12 and 40 give "12,40" followed by the format; a message with an
  // empty list says "No alert." instead, which differs from having no message.
  _alertsItem->setText(1,
                       QStringLiteral("%1 (%2 format)").arg(list, utf8(alertsFormatText(format))));
}

// Any cell that stores a position under PoseRole reacts, so no row has to be named here. The role
// is read for the clicked column: the positions stored in this code belong to column 1, and a
// double-click on such a row's label finds none.
void FieldTreeWidgetLogic::onTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int column) {
  if (!item)
    return;
  const QVariant position = item->data(column, PoseRole);
  if (!position.isValid())
    return;
  const QPointF point = position.toPointF();
  if (!_view)
    return;
  // The view is centred even when it has no zoomer; the zoomer, if there is one, gets the same
  // point as its target.
  _view->centerOn(point);
  if (_view->zoomer())
    _view->zoomer()->setTargetPoint(point);
}

// Ties a path's check box to its visibility on the map. The signal also comes for changes that
// have nothing to do with check boxes, and cells without a link are passed over because an unset
// role converts to 0.
void FieldTreeWidgetLogic::onTreeWidgetItemChanged(QTreeWidgetItem* item, int column) {
  if (!item)
    return;
  const qulonglong link = item->data(column, LinkedGraphicsItemRole).toULongLong();
  if (link == 0)
    return;
  // The address is good only as long as the path item lives. DwaPathSection therefore removes the
  // linked rows before it deletes the items; anything else that stores this role must keep the
  // same order.
  auto* graphicsItem = reinterpret_cast<QGraphicsItem*>(static_cast<quintptr>(link));
  graphicsItem->setVisible(item->checkState(column) == Qt::Checked);
}

// Runs on the data center's signal, outside showFrame(), and so blocks the tree's signals itself.
void FieldTreeWidgetLogic::onRobotPoseChanged() {
  const QSignalBlocker blocker(_tree);
  const Some<Pose3d>& pose = _dataCenter->robotPose;
  if (!pose.hasValue) {
    setPoseCell(_robotPoseItem, Some<kivo::Pose2>());
    for (QTreeWidgetItem* item : {_slopeItem, _rollItem, _pitchItem, _yawItem})
      item->setText(1, kNotAvailable);
    return;
  }
  const kivo::Quaterniond& q = pose.value.orientation;
  // The robot's own up axis, turned into the outer frame, tells how far the robot leans whatever
  // its heading.
  const kivo::Vec3d up = q.rotate(kivo::Vec3d{0.0, 0.0, 1.0});
  // The angle between that axis and the vertical. Level gives (0, 0, 1) and so 0; an axis of (0.1,
  // 0, 0.995) gives atan2(0.1, 0.995), shown as "0.1002 (5.74°)". The first argument is never
  // negative, so the slope has no sign: its direction shows in roll and pitch.
  const double slope = std::atan2(std::hypot(up.x, up.y), up.z);
  const kivo::Vec3d rpy = q.toRPY();
  setPoseCell(_robotPoseItem,
              kivo::Pose2{static_cast<float>(pose.value.position.x),
                          static_cast<float>(pose.value.position.y), static_cast<float>(rpy.z)});
  _slopeItem->setText(1, angleText(slope));
  _rollItem->setText(1, angleText(rpy.x));
  _pitchItem->setText(1, angleText(rpy.y));
  _yawItem->setText(1, angleText(rpy.z));
}

// Writes the rows and also moves the target marker on the map, so both show the same command.
// Fields that came with later layouts are shown by comparing the format; these tests need the
// format constants to grow with the age of the layouts.
void FieldTreeWidgetLogic::_updateMoveToRows(const quor::NaviFrame& frame) {
  using namespace telvor_gui;
  const planning_ros::MoveTo* moveTo = frame.moveTo.get();
  if (!moveTo) {
    _moveToItem->setText(1, QString());
    for (QTreeWidgetItem* row :
         {_moveActionIdItem, _moveTypeItem, _movePosItem, _moveOriItem, _moveRackAreaIdItem,
          _moveTargetAccuracyItem, _moveDetourToleranceItem, _givenRouteItem,
          _targetNoDetourRadiusItem})
      setCellText(row, 1, kNotAvailable);
    // The roles have to go with the texts, or a double-click would still jump to the old target
    // and the menu would still offer to copy a route.
    _movePosItem->setData(1, PoseRole, QVariant());
    _givenRouteItem->setData(1, GivenRouteCodeRole, false);
    setBoolCell(_disableGlobalRerouteItem, Some<bool>());
    setBoolCell(_inplaceRotateItem, Some<bool>());
    if (_moveToTargetItem) {
      // The pose is changed first and the item told afterwards; notifyPoseChanged() belongs after
      // each write to the pose.
      _moveToTargetItem->pose = Some<kivo::Pose2>();
      _moveToTargetItem->notifyPoseChanged();
    }
    return;
  }
  const MessageFormat format = frame.moveToFormat;
  _moveToItem->setText(1, formatLabel(moveToFormatText(format)));
  _moveActionIdItem->setText(1, QString::number(moveTo->action_id));
  _moveTypeItem->setText(1, enumText(moveActionTypeText(moveTo->type), moveTo->type));
  // Only a position in use is stored for the double-click, so "Not in use." cannot send the view
  // to the leftover numbers of an unused field.
  if (moveTo->pos_valid) {
    _movePosItem->setText(
        1, QStringLiteral("(%1,%2)").arg(general6(moveTo->pos.x), general6(moveTo->pos.y)));
    _movePosItem->setData(1, PoseRole, QPointF(moveTo->pos.x, moveTo->pos.y));
  } else {
    _movePosItem->setText(1, QStringLiteral("Not in use."));
    _movePosItem->setData(1, PoseRole, QVariant());
  }
  _moveOriItem->setText(1,
                        moveTo->ori_valid ? general6(moveTo->ori) : QStringLiteral("Not in use."));
  if (format >= kMoveToFormatV6)
    setCellText(_moveRackAreaIdItem, 1, sharedText(frame.moveTo, moveTo->rack_area_id));
  else
    setCellText(_moveRackAreaIdItem, 1, kNotAvailable);
  _moveTargetAccuracyItem->setText(1, general6(moveTo->target_accuracy));
  _moveDetourToleranceItem->setText(1, general6(moveTo->detour_tolerance));

  const std::vector<float>& route = moveTo->given_route;
  // The route is a flat list x0, y0, x1, y1 and so on. An odd count means that the pairs cannot be
  // trusted to line up, so no length is computed and the count is shown instead.
  if (route.size() % 2 != 0) {
    _givenRouteItem->setText(
        1, QStringLiteral("Error: coordinate count (%1) not even.").arg(route.size()));
  } else {
    // Counts from the second point in steps of two. For {0, 0, 3, 4, 3, 10} the steps are 5 and 6,
    // which reads "11m, 3pts". An empty route skips the loop and reads "0m, 0pts".
    double length = 0.0;
    for (size_t i = 2; i + 1 < route.size(); i += 2)
      length += std::hypot(route[i] - route[i - 2], route[i + 1] - route[i - 1]);
    _givenRouteItem->setText(
        1, QStringLiteral("%1m, %2pts").arg(lengthText(length)).arg(route.size() / 2));
  }
  // Set for any route, also an odd or empty one: the copy writes the raw numbers, which helps in
  // looking at a malformed route.
  _givenRouteItem->setData(1, GivenRouteCodeRole, true);
  setBoolCell(_disableGlobalRerouteItem,
              boolIf(format >= kMoveToFormatV7, moveTo->disable_global_reroute));
  _targetNoDetourRadiusItem->setText(
      1, format >= kMoveToFormatV7 ? general6(moveTo->target_no_detour_radius) : kNotAvailable);
  // The test is for equality, unlike the ones above. Moving kMoveToFormatLatest on to a newer
  // layout would hide the field for the present one.
  setBoolCell(_inplaceRotateItem, boolIf(format == kMoveToFormatLatest, moveTo->inplace_rotate));

  if (!_moveToTargetItem)
    return;
  float x = 0.0f;
  float y = 0.0f;
  if (moveTo->pos_valid) {
    x = static_cast<float>(moveTo->pos.x);
    y = static_cast<float>(moveTo->pos.y);
  }
  // The end of the route takes precedence over the position: {1, 2, 5, 6} puts the marker at (5,
  // 6) whatever pos holds. A route of odd length is left out here, as its last two numbers need
  // not be a pair.
  if (route.size() % 2 == 0 && route.size() >= 2) {
    x = route[route.size() - 2];
    y = route[route.size() - 1];
  }
  // NaN stands for a target without a heading, so the marker can tell it from a heading of 0.
  const float heading = moveTo->ori_valid ? moveTo->ori : std::nanf("");
  // Comparisons with NaN are false, so a NaN coordinate fails this test like one that is too
  // large, and the marker gets no pose.
  const bool inRange = x >= -1e6f && x < 1e6f && y >= -1e6f && y < 1e6f;
  _moveToTargetItem->pose =
      inRange ? Some<kivo::Pose2>(kivo::Pose2{x, y, heading}) : Some<kivo::Pose2>();
  _moveToTargetItem->notifyPoseChanged();
}

// Starts from the general tree menu and adds what the clicked cell's roles and the row's children
// allow. The result is null without a clicked item; otherwise the caller owns the menu, which may
// have no entries.
std::unique_ptr<QMenu> FieldTreeWidgetLogic::makeContextMenu(const QPoint& position) {
  QTreeWidgetItem* item = nullptr;
  int column = 0;
  std::unique_ptr<QMenu> menu = makeTreeContextMenu(_tree, position, &item, &column);
  if (!menu || !item)
    return nullptr;
  if (!menu->actions().isEmpty())
    menu->addSeparator();

  // The roles are read for the clicked column. Both flags are stored in column 1, so the copy
  // entries appear on the value and not on the label.
  if (item->data(column, GivenRouteCodeRole).toBool()) {
    menu->addAction(QStringLiteral("Copy as C code"), this,
                    &FieldTreeWidgetLogic::copyGivenRouteAsCode);
  }
  if (item->data(column, FootprintCodeRole).toBool()) {
    menu->addAction(QStringLiteral("Copy footprint as C code"), this,
                    &FieldTreeWidgetLogic::copyFootprintAsCode);
  }

  // Collects the children that have a drawn path. The entries below keep their own copies of this
  // list, whose row pointers hold only until the section rebuilds its rows.
  QList<QTreeWidgetItem*> linked;
  int checked = 0;
  for (int i = 0; i < item->childCount(); ++i) {
    QTreeWidgetItem* child = item->child(i);
    if (child->data(0, LinkedGraphicsItemRole).toULongLong() == 0)
      continue;
    linked.append(child);
    if (child->checkState(0) == Qt::Checked)
      ++checked;
  }
  const int count = linked.size();
  // Entries that would change nothing are left out. With 3 linked rows and 1 checked all three
  // entries appear; with 3 checked there is only "Uncheck all", since inverting would then do the
  // same.
  if (count > 0 && checked < count) {
    menu->addAction(QStringLiteral("Check all"), this, [linked] {
      // Signals must stay on here: each changed box emits itemChanged, and
      // onTreeWidgetItemChanged() is what shows the path.
      for (QTreeWidgetItem* child : linked)
        child->setCheckState(0, Qt::Checked);
    });
  }
  if (count > 0 && checked > 0) {
    menu->addAction(QStringLiteral("Uncheck all"), this, [linked] {
      for (QTreeWidgetItem* child : linked)
        child->setCheckState(0, Qt::Unchecked);
    });
    if (checked < count) {
      menu->addAction(QStringLiteral("Invert check state"), this, [linked] {
        for (QTreeWidgetItem* child : linked)
          child->setCheckState(0,
                               child->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
      });
    }
  }
  return menu;
}

void FieldTreeWidgetLogic::onTreeWidgetCustomContextMenuRequested(const QPoint& position) {
  // The requested position is in the coordinates of the tree's viewport, which lies below the
  // header, hence the mapping through the viewport and not the tree.
  std::unique_ptr<QMenu> menu = makeContextMenu(position);
  if (menu)
    popUpMenuIfAny(menu.get(), _tree->viewport()->mapToGlobal(position));
}

// Takes the numbers from the data center's current frame, not from the row, whose text holds only
// a length and a count. The frame may have changed since the menu was made, so the message is
// tested again.
void FieldTreeWidgetLogic::copyGivenRouteAsCode() {
  const quor::NaviFrame* frame = _dataCenter->currentNaviFrame();
  if (!frame || !frame->moveTo)
    return;
  QApplication::clipboard()->setText(givenRouteAsCode(frame->moveTo->given_route));
}

// Works like copyGivenRouteAsCode(), but for the robot model of the current frame.
void FieldTreeWidgetLogic::copyFootprintAsCode() {
  const quor::NaviFrame* frame = _dataCenter->currentNaviFrame();
  if (!frame || !frame->robotModel)
    return;
  QApplication::clipboard()->setText(footprintAsCode(frame->robotModel->footprint));
}

namespace {

// " /* first 65536 of 1000000 shown */" after the code of a copy that
// holds only the first `shown` of `total` points; empty for a whole copy.
QString leftOutComment(size_t shown, size_t total) {
  return shown < total ? QStringLiteral(" /* %1 */").arg(firstShownText(shown, total)) : QString();
}

}  // namespace

// Writes the numbers as one flat list, as the message holds them: {1, 2, 5, 6} becomes "{1, 2, 5,
// 6}". They are rounded to 6 significant digits, so the copy is not exact to the last bit.
QString givenRouteAsCode(const std::vector<float>& coordinates) {
  const size_t points = coordinates.size() / 2;
  const size_t shown = std::min(points, kMaxCodePoints);
  // The cap counts points, so a cut copy takes two numbers for each. An uncut one takes the list
  // as it is: {1, 2, 3} is one point by the division, yet all three numbers are written.
  const size_t values = shown < points ? 2 * shown : coordinates.size();
  QStringList numbers;
  for (size_t i = 0; i < values; ++i)
    numbers.append(general6(coordinates[i]));
  return QStringLiteral("{%1}").arg(numbers.join(QStringLiteral(", "))) +
         leftOutComment(shown, points);
}

// Groups the numbers in pairs, unlike givenRouteAsCode(): {1, 2, 3, 4} becomes "{{1,2}, {3,4}}".
QString footprintAsCode(const std::vector<float>& coordinates) {
  const size_t total = coordinates.size() / 2;
  const size_t shown = std::min(total, kMaxCodePoints);
  QStringList points;
  // The index stands on the y value and i - 1 on its x. An odd last number falls outside the
  // bound, so {1, 2, 3} gives "{{1,2}}", and an empty list gives "{}".
  for (size_t i = 1; i < 2 * shown; i += 2) {
    points.append(
        QStringLiteral("{%1,%2}").arg(general6(coordinates[i - 1]), general6(coordinates[i])));
  }
  return QStringLiteral("{%1}").arg(points.join(QStringLiteral(", "))) +
         leftOutComment(shown, total);
}

// The length and the count cover the whole list, while child rows are made for the first points
// only. Rows are appended without removing earlier ones, so the item must come without children,
// as the new rows of _updateV2xRobotRows() do.
void setPointListRows(QTreeWidgetItem* item, const std::vector<kivo::Point2>& points) {
  double length = 0.0;
  for (size_t i = 1; i < points.size(); ++i)
    length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
  const size_t shown = std::min(points.size(), kMaxPointListRows);
  item->setText(1, leftOutPrefix(shown, points.size()) +
                       QStringLiteral("%1m, %2 pts").arg(lengthText(length)).arg(points.size()));
  for (size_t j = 0; j < shown; ++j) {
    addRow(item, QStringLiteral("[%1]").arg(j),
           QStringLiteral("(%1, %2)").arg(fixed(points[j].x, 3), fixed(points[j].y, 3)));
  }
}

// Rebuilds the rows of the nearby robots whenever the frame brings another list. An empty list
// reads "count=0", which differs from the "N/A" of a frame without one.
void FieldTreeWidgetLogic::_updateV2xRobotRows(const quor::NaviFrame& frame,
                                               const quor::BagMaps* bag) {
  clearTreeWidgetItemChildren(_v2xRobotsItem);
  if (!frame.v2xRobots) {
    _v2xRobotsItem->setText(1, kNotAvailable);
    return;
  }
  const std::vector<quor::V2xNearbyRobotRecord>& records = *frame.v2xRobots;
  const size_t shown = std::min(records.size(), kMaxV2xRobotRows);
  _v2xRobotsItem->setText(
      1, leftOutPrefix(shown, records.size()) + QStringLiteral("count=%1").arg(records.size()));
  // Without a bag the start counts as 0, and the stamps below then show the whole time since 1970
  // instead of the time into the recording.
  const int64_t begin = bag ? static_cast<int64_t>(bag->beginTime.toNSec()) : 0;
  // Fetched once and held for the loop, so the robots are all compared with the same map. It stays
  // null while there is no router atlas.
  sp<quor::MapInfo> mapInfo =
      _dataCenter->routerAtlas ? _dataCenter->routerAtlas->mapInfo() : sp<quor::MapInfo>();
  for (size_t i = 0; i < shown; ++i) {
    const quor::V2xNearbyRobotRecord& record = records[i];
    QTreeWidgetItem* robotItem = addRow(_v2xRobotsItem, QStringLiteral("[%1]").arg(i), QString());
    robotItem->setExpanded(true);
    addRow(
        robotItem, QStringLiteral("stamp"),
        quor::formatDurationSeconds((static_cast<int64_t>(record.stamp.toNSec()) - begin) * 1e-9));
    // A record without a decoded trend keeps its place and number in the list, with the stamp as
    // its only child.
    if (!record.trend)
      continue;
    const quor::RobotTrend& trend = *record.trend;
    setBoolCell(addRow(robotItem, QStringLiteral("idle")), trend.idle);
    setCellText(addRow(robotItem, QStringLiteral("uid"), QString()), 1,
                sharedText(record.trend, trend.uid));
    QTreeWidgetItem* mapUid = addRow(robotItem, QStringLiteral("map uid"), QString());
    setCellText(mapUid, 1, sharedText(record.trend, trend.map_uid));
    // A grey map id marks a robot that is not on the map in use, so its coordinates should not be
    // read against the shown one.
    if (!trend.isOnMap(mapInfo.get()))
      mapUid->setForeground(1, QBrush(Qt::lightGray));
    addRow(robotItem, QStringLiteral("radius"), general6(trend.radius));
    // The position is the first point of the trend and the heading a field of its own. An empty
    // trend has no first point to read, so the cell gets no pose.
    setPoseCell(addRow(robotItem, QStringLiteral("pose")),
                trend.trend.empty()
                    ? Some<kivo::Pose2>()
                    : Some<kivo::Pose2>(kivo::Pose2{trend.trend.front().x, trend.trend.front().y,
                                                    trend.heading}));
    setPointListRows(addRow(robotItem, QStringLiteral("trend")), trend.trend);
    setPointListRows(addRow(robotItem, QStringLiteral("path")), trend.pathPoints());
    setCellText(addRow(robotItem, QStringLiteral("footprint digest"), QString()), 1,
                sharedText(record.trend, trend.footprint_digest));
  }
}

#include "pages/field_tree_widget_logic.h"

#include <QBrush>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QSignalBlocker>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <cmath>
#include <utility>

#include <nav_msgs/Odometry.h>
#include <sensor_msgs/BatteryState.h>
#include <std_msgs/Bool.h>

#include "core/data_center.h"
#include "dialogs/tree_helpers.h"
#include "messages/alerts_family.h"
#include "messages/baseboard_state_family.h"
#include "messages/message_value_texts.h"
#include "messages/odom_state.h"
#include "messages/odom_state_family.h"
#include "messages/path_family.h"
#include "messages/slam_state_family.h"
#include "messages/twist_with_acc_family.h"
#include "messages/wheel_state_family.h"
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

namespace {

const QString kNotAvailable = QStringLiteral("N/A");

QString utf8(const StringSlice& text) {
  return QString::fromUtf8(text.data(), text.length());
}

QString general6(double value) {
  return QString::number(value, 'g', 6);
}

QString fixed(double value, int decimals) {
  return QString::number(value, 'f', decimals);
}

QString formatLabel(const StringSlice& label) {
  return QStringLiteral("(%1 format)").arg(utf8(label));
}

// "(label format)" for a present layout value, empty for none.
QString sectionFormatText(telvor_gui::MessageFormat format, const StringSlice& label) {
  return format == telvor_gui::kMessageFormatNone ? QString() : formatLabel(label);
}

QString enumText(const QString& text, int32_t value) {
  return QStringLiteral("%1 (%2)").arg(text).arg(value);
}

QTreeWidgetItem* addRow(QTreeWidgetItem* parent, const QString& label,
                        const QString& value = kNotAvailable) {
  auto* item = new QTreeWidgetItem(parent, QStringList{label, value});
  return item;
}

QTreeWidgetItem* addTopRow(QTreeWidget* tree, const QString& label, const QString& value,
                           bool expanded) {
  auto* item = new QTreeWidgetItem(tree, QStringList{label, value});
  item->setExpanded(expanded);
  return item;
}

Some<bool> boolIf(bool present, bool value) {
  return present ? Some<bool>(value) : Some<bool>();
}

// Length of the polyline through the points: x-y distances in single
// precision, summed in double.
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

QString angleText(double radians) {
  return QStringLiteral("%1 (%2\u00b0)").arg(fixed(radians, 4), fixed(radians * 180.0 / M_PI, 2));
}

void updatePathRow(QTreeWidgetItem* item, const quor_msgs::Path2D* path,
                   telvor_gui::MessageFormat format) {
  if (!path) {
    item->setText(1, kNotAvailable);
    return;
  }
  item->setText(1, QStringLiteral("%1m, %2pts %3")
                       .arg(general6(polylineLength(path->points)))
                       .arg(path->points.size())
                       .arg(formatLabel(telvor_gui::pathFormatText(format))));
}

void updateFeatureRow(QTreeWidgetItem* item, const quor_msgs::DetectedFeaturesMsg* features) {
  item->setData(1, PoseRole, QVariant());
  if (!features)
    item->setText(1, kNotAvailable);
  else if (features->poses.empty())
    item->setText(1, QStringLiteral("No result"));
  else
    setPoseCell(item, poseToPose2(features->poses.front()));
}

}  // namespace

FieldTreeWidgetLogic::FieldTreeWidgetLogic(QObject* parent, DataCenter* dataCenter,
                                           QTreeWidget* tree, QGraphicsScene* scene,
                                           QGraphicsView* view)
    : QObject(parent), _dataCenter(dataCenter), _tree(tree), _scene(scene), _view(view) {
  {
    const QSignalBlocker blocker(_tree);
    _buildTree();
  }
  _tree->resizeColumnToContents(0);
  connect(_tree, &QTreeWidget::itemDoubleClicked, this,
          &FieldTreeWidgetLogic::onTreeWidgetItemDoubleClicked);
  connect(_tree, &QTreeWidget::itemChanged, this, &FieldTreeWidgetLogic::onTreeWidgetItemChanged);
  connect(_dataCenter, &DataCenter::robotPoseChanged, this,
          &FieldTreeWidgetLogic::onRobotPoseChanged);
}

FieldTreeWidgetLogic::~FieldTreeWidgetLogic() = default;

void FieldTreeWidgetLogic::setTargetPointSetter(std::function<void(const QPointF&)> setter) {
  _targetPointSetter = std::move(setter);
}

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
  _v2xRobotsItem = addTopRow(_tree, QStringLiteral("V2X Robots"), kNotAvailable, false);
  _chargerItem = addRow(_detectorsItem, QStringLiteral("Charger"));
  _rackItem = addRow(_detectorsItem, QStringLiteral("Rack"));
  _gateItem = addRow(_detectorsItem, QStringLiteral("Gate"));
  _elevatorItem = addRow(_detectorsItem, QStringLiteral("Elevator"));

  addTopRow(_tree, QStringLiteral("/planning/move_to"), QString(), true);
  addTopRow(_tree, QStringLiteral("/planning_intent"), QString(), false);
  addTopRow(_tree, QStringLiteral("/planning_state"), QString(), true);
  addTopRow(_tree, QStringLiteral("/internal/planning_state"), QString(), false);
  addTopRow(_tree, QStringLiteral("/planning/dwa_candidate_paths"), QString(), false);
  addTopRow(_tree, QStringLiteral("/planning/dwa_candidate_filtered_paths"), QString(), false);

  _wheelStateItem = addTopRow(_tree, QStringLiteral("/wheel_control/wheel_state"), QString(), true);
  _controlEnabledItem = addRow(_wheelStateItem, QStringLiteral("control_enabled"));
  _selfControlledItem = addRow(_wheelStateItem, QStringLiteral("self_controlled"));
  _controlModeItem = addRow(_wheelStateItem, QStringLiteral("control_mode"));
  _emergencyStopItem = addRow(_wheelStateItem, QStringLiteral("emergency stop"));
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

  addTopRow(_tree, QStringLiteral("Depth images"), QString(), true);
}

void FieldTreeWidgetLogic::showFrame(const quor::NaviFrame* frame, const quor::BagMaps* bag) {
  const quor::NaviFrame& f = frame ? *frame : _emptyFrame;
  const quor::NaviFrame& l = _lastShownFrame;

  const bool updatesWereEnabled = _tree->updatesEnabled();
  _tree->setUpdatesEnabled(false);
  {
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
    _updateDetectorRows(f);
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
    if (f.alerts != l.alerts || f.alertsFormat != l.alertsFormat)
      _updateAlertRows(f);
    _lastShownFrame = f;
  }
  _tree->setUpdatesEnabled(updatesWereEnabled);
}

void FieldTreeWidgetLogic::_updateStampRows(const quor::NaviFrame& frame,
                                            const quor::BagMaps* bag) {
  if (frame.stamp.isZero()) {
    _relStampItem->setText(1, kNotAvailable);
    _absStampItem->setText(1, kNotAvailable);
    return;
  }
  _absStampItem->setText(1, quor::formatStamp(frame.stamp));
  if (bag) {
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
  _linearVelocityItem->setText(1, QStringLiteral("%1 m/s").arg(general6(twist.linear.y)));
  _angularVelocityItem->setText(1, QStringLiteral("%1 rad/s").arg(general6(twist.angular.z)));
}

void FieldTreeWidgetLogic::_updateTwistRows(const quor::NaviFrame& frame) {
  using namespace telvor_gui;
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

void FieldTreeWidgetLogic::_updateDetectorRows(const quor::NaviFrame& frame) {
  const quor::NaviFrame& last = _lastShownFrame;
  if (frame.chargers != last.chargers)
    updateFeatureRow(_chargerItem, frame.chargers.get());
  if (frame.racks != last.racks)
    updateFeatureRow(_rackItem, frame.racks.get());
  if (frame.gates != last.gates)
    _gateItem->setText(1, telvor_gui::gateStatesText(frame.gates.get()));
  if (frame.elevatorOccupancyStatus != last.elevatorOccupancyStatus) {
    _elevatorItem->setText(1,
                           telvor_gui::elevatorOccupancyText(frame.elevatorOccupancyStatus.get()));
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
    _controlModeItem->setText(1, kNotAvailable);
    setBoolCell(_emergencyStopItem, Some<bool>());
    setBoolCell(_wheelsReleasedItem, Some<bool>());
    return;
  }
  _controlEnabledItem->setText(1, QString::number(state->control_enabled));
  setBoolCell(_selfControlledItem,
              boolIf(wheelStateHasSelfControlled(format), state->self_controlled));
  _controlModeItem->setText(1, QString::fromStdString(state->control_mode));
  setBoolCell(_emergencyStopItem, state->emergency_stop_pressed);
  setBoolCell(_wheelsReleasedItem,
              boolIf(wheelStateHasWheelsReleased(format), state->wheels_released));
}

void FieldTreeWidgetLogic::_updateOdomStateRows(const quor::NaviFrame& frame) {
  using namespace telvor_gui;
  const MessageFormat format = frame.odomStateFormat;
  const OdomState& state = *frame.odomState;
  _fusedSensorStateItem->setText(0, QStringLiteral("/odom_state"));
  _fusedSensorStateItem->setText(1, sectionFormatText(format, odomStateFormatText(format)));
  setBoolCell(_slippingItem, state.slipping);
  setBoolCell(_majorSlippingItem, state.major_slipping);
  if (format == kOdomStateFormatV1) {
    _collideDirItem->setText(1, kNotAvailable);
    setBoolCell(_pushedItem, Some<bool>());
  } else {
    _collideDirItem->setText(1,
                             enumText(collideDirectionText(state.collide_dir), state.collide_dir));
    setBoolCell(_pushedItem, state.pushed);
  }
}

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
  _slamModeItem->setText(1, enumText(slamModeText(state->state), state->state));
  setBoolCell(_reliableItem, state->reliable);
  _positionQualityItem->setText(1, QString::number(state->position_quality));
  setBoolCell(_relocatingItem, state->relocating);
  setBoolCell(_wheelSlippingItem, boolIf(slamStateHasWheelSlipping(format), state->wheel_slipping));
}

void FieldTreeWidgetLogic::_updateBaseboardStateRows(const quor::NaviFrame& frame) {
  using namespace telvor_gui;
  const MessageFormat format = frame.baseboardStateFormat;
  const quor_msgs::BaseboardState* state = frame.baseboardState.get();
  if (!state) {
    _baseboardStateItem->setText(1, QString());
    _motorCurrentItem->setText(1, kNotAvailable);
    setBoolCell(_jackCurrentItem, Some<bool>());
    _lidarPowerStateItem->setText(1, kNotAvailable);
    setBoolCell(_powerButtonDownItem, Some<bool>());
    return;
  }
  _baseboardStateItem->setText(1, formatLabel(baseboardStateFormatText(format)));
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
  _percentageItem->setText(1, QStringLiteral("%1%").arg(fixed(battery->percentage * 100.0, 1)));
  _powerSupplyStatusItem->setText(
      1, enumText(telvor_gui::powerSupplyStatusText(battery->power_supply_status),
                  battery->power_supply_status));
}

void FieldTreeWidgetLogic::_updateRobotModelRows(const quor::NaviFrame& frame) {
  const quor_msgs::RobotModel* model = frame.robotModel.get();
  if (!model) {
    _footprintItem->setText(1, kNotAvailable);
    _footprintItem->setData(1, Qt::UserRole + 13, false);
    _robotWidthItem->setText(1, kNotAvailable);
    return;
  }
  _footprintItem->setText(1, QStringLiteral("%1 pts").arg(model->footprint.size() / 2));
  _footprintItem->setData(1, Qt::UserRole + 13, true);
  _robotWidthItem->setText(1, general6(model->width));
}

void FieldTreeWidgetLogic::_updateAlertRows(const quor::NaviFrame& frame) {
  using namespace telvor_gui;
  clearTreeWidgetItemChildren(_alertsItem);
  const MessageFormat format = frame.alertsFormat;
  if (format == kMessageFormatIncompatible) {
    _alertsItem->setText(1, QStringLiteral("(incompatible format)"));
    _alertsItem->setForeground(1, QBrush(Qt::red));
    return;
  }
  _alertsItem->setData(1, Qt::ForegroundRole, QVariant());
  const quor_msgs::Alerts* alerts = frame.alerts.get();
  if (format == kMessageFormatNone || !alerts) {
    _alertsItem->setText(1, kNotAvailable);
    return;
  }
  QStringList codes;
  for (size_t i = 0; i < alerts->alerts.size(); ++i) {
    const quor_msgs::AlertItem& alert = alerts->alerts[i];
    codes.append(QString::number(alert.code));
    QTreeWidgetItem* alertItem = addRow(_alertsItem, QStringLiteral("[%1]").arg(i), QString());
    alertItem->setExpanded(true);
    addRow(alertItem, QStringLiteral("code"), QString::number(alert.code));
    addRow(alertItem, QStringLiteral("level"), QString::number(alert.level));
    addRow(alertItem, QStringLiteral("msg"), QString::fromStdString(alert.msg));
    if (format == kAlertsFormatLatest)
      addRow(alertItem, QStringLiteral("app_only"), QString::number(alert.app_only ? 1 : 0));
  }
  const QString list = codes.isEmpty() ? QStringLiteral("No alert.") : codes.join(',');
  _alertsItem->setText(1,
                       QStringLiteral("%1 (%2 format)").arg(list, utf8(alertsFormatText(format))));
}

void FieldTreeWidgetLogic::onTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int column) {
  if (!item)
    return;
  const QVariant position = item->data(column, PoseRole);
  if (!position.isValid())
    return;
  const QPointF point = position.toPointF();
  if (_view)
    _view->centerOn(point);
  if (_targetPointSetter)
    _targetPointSetter(point);
}

void FieldTreeWidgetLogic::onTreeWidgetItemChanged(QTreeWidgetItem* item, int column) {
  if (!item)
    return;
  const qulonglong link = item->data(column, LinkedGraphicsItemRole).toULongLong();
  if (link == 0)
    return;
  auto* graphicsItem = reinterpret_cast<QGraphicsItem*>(static_cast<quintptr>(link));
  graphicsItem->setVisible(item->checkState(column) == Qt::Checked);
}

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
  const kivo::Vec3d up = q.rotate(kivo::Vec3d{0.0, 0.0, 1.0});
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

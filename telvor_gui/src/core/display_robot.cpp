/*
 * Keeps a displayed robot's values and tells its center when one changes. Footprints chosen by
 * serial or by kind are worked out in a temporary RobotDimension and copied out, while a polygon
 * given directly is measured here. Each setter stores everything it derives before it notifies, so
 * a listener never sees a new polygon with old dimensions.
 */
#include "core/display_robot.h"

#include "core/nearby_robot_center.h"
#include "core/robot_dimension.h"
#include "string/string_slice.h"

namespace {

// Points are compared by position, so the same outline started at another corner counts as
// different; two empty polygons are equal.
bool samePolygon(const std::vector<kivo::Point2>& a, const std::vector<kivo::Point2>& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(a[i].x == b[i].x && a[i].y == b[i].y))
      return false;
  }
  return true;
}

}  // namespace

DisplayRobot::DisplayRobot() {
  const RobotDimension start;
  _dimensions = start.dimensions();
  _footprint = start.footprint();
  _footprintKind = start.kind();
}

DisplayRobot::~DisplayRobot() = default;

void DisplayRobot::setKind(DisplayRobotKind kind) {
  if (kind == _kind)
    return;
  _kind = kind;
  _notifyChanged();
}

void DisplayRobot::setPose(const kivo::Pose2& pose) {
  if (pose.x == _pose.x && pose.y == _pose.y && pose.theta == _pose.theta)
    return;
  _pose = pose;
  _notifyChanged();
}

void DisplayRobot::setName(const QString& name) {
  if (name == _name)
    return;
  _name = name;
  _notifyChanged();
}

void DisplayRobot::setColor(const QColor& color) {
  if (color == _color)
    return;
  _color = color;
  _notifyChanged();
}

void DisplayRobot::setUid(const QString& uid) {
  if (uid == _uid)
    return;
  _uid = uid;
  RobotDimension bySerial;
  bySerial.applyFootprintSource(FootprintSource::explicitSn, StringSlice(), uid,
                                FootprintKind::fremo);
  _dimensions = bySerial.dimensions();
  _footprint = bySerial.footprint();
  _notifyChanged();
}

void DisplayRobot::setFootprint(const std::vector<kivo::Point2>& points) {
  // This returns before the kind is touched: passing the polygon already held leaves a built-in
  // kind in place.
  if (samePolygon(points, _footprint))
    return;
  _footprintKind = FootprintKind::none;
  // Works on the dimensions already held, which therefore stay when the polygon cannot be
  // measured.
  quor::calcFootprintDimensions(points, &_dimensions);
  _footprint = points;
  _notifyChanged();
}

void DisplayRobot::setFootprintKind(FootprintKind kind) {
  if (kind == _footprintKind)
    return;
  _footprintKind = kind;
  RobotDimension byKind;
  byKind.applyFootprintSource(FootprintSource::explicitKind, StringSlice(), QString(), kind);
  _dimensions = byKind.dimensions();
  _footprint = byKind.footprint();
  _notifyChanged();
}

void DisplayRobot::_notifyChanged() {
  if (_owner)
    _owner->notifyRobotChanged(this);
}

/*
 * Holds the polygon in robot coordinates and lets the item's transform place it, so pose updates
 * rebuild nothing unless the pose appears or vanishes.
 */
#include "graphics/robot_fov_item.h"

#include "graphics/pose_item_support.h"

RobotFovItem::RobotFovItem(QGraphicsItem* parent) : QGraphicsPolygonItem(parent) {
  setPen(outlinePen(QColor(255, 115, 4)));
}

RobotFovItem::~RobotFovItem() = default;

void RobotFovItem::setFovPolygon(const std::vector<kivo::Point2>& polygon) {
  _fov = polygon;
  _updatePolygon();
}

void RobotFovItem::setPose(const Some<kivo::Pose2>& pose) {
  const bool presenceChanged = pose.hasValue != _pose.hasValue;
  _pose = pose;
  if (_pose.hasValue)
    placeAtPose(this, _pose.value);
  if (presenceChanged)
    _updatePolygon();
}

// A polygon set while no pose is present is kept and shown once one arrives.
void RobotFovItem::_updatePolygon() {
  setPolygon(_pose.hasValue ? toPolygonF(_fov) : QPolygonF());
}

/*
 * Keeps a circle centred on the item's origin in step with radius, margin and pose. The setters
 * call _updateCircle only when their input changes the rectangle's terms, so a moving robot costs
 * just a reposition.
 */
#include "graphics/robot_anti_fog_margin_item.h"

#include <QBrush>

#include "graphics/pose_item_support.h"

RobotAntiFogMarginItem::RobotAntiFogMarginItem(QGraphicsItem* parent)
    : QGraphicsEllipseItem(parent) {
  setPen(outlinePen(Qt::darkGray));
  setBrush(QBrush(QColor(128, 128, 128, 64), Qt::SolidPattern));
  setRect(0.0, 0.0, 0.0, 0.0);
}

RobotAntiFogMarginItem::~RobotAntiFogMarginItem() = default;

void RobotAntiFogMarginItem::setMargin(float margin) {
  if (margin == _margin)
    return;
  _margin = margin;
  _updateCircle();
}

void RobotAntiFogMarginItem::setRobotDimensions(const quor::FootprintDimensions& dimensions) {
  if (dimensions.circumscribedRadius == _baseRadius)
    return;
  _baseRadius = dimensions.circumscribedRadius;
  _updateCircle();
}

void RobotAntiFogMarginItem::setPose(const Some<kivo::Pose2>& pose) {
  const bool presenceChanged = pose.hasValue != _pose.hasValue;
  _pose = pose;
  if (_pose.hasValue)
    placeAtPose(this, _pose.value);
  if (presenceChanged)
    _updateCircle();
}

void RobotAntiFogMarginItem::_updateCircle() {
  // NaN fails these comparisons too and gives the empty circle. Radius 0.4 and margin 0.5 give r =
  // 0.9, a rectangle 1.8 wide from -0.9.
  if (_pose.hasValue && _baseRadius > 0.0f && _margin > 0.0f) {
    const qreal r = qreal(_baseRadius + _margin);
    setRect(-r, -r, 2.0 * r, 2.0 * r);
  } else {
    setRect(0.0, 0.0, 0.0, 0.0);
  }
}

#include "graphics/plan_point_item.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "graphics/pose_item_support.h"

PlanPointItem::PlanPointItem(QGraphicsItem* parent) : QGraphicsItem(parent) {}

PlanPointItem::~PlanPointItem() = default;

void PlanPointItem::notifyPoseChanged() {
  // The owners change `pose` before they call here, so the bounds Qt must be
  // told about are the ones kept from the last call: the scene then repaints
  // the old square as well as the new one.
  prepareGeometryChange();
  _bounds = QRectF();
  if (pose.hasValue)
    _bounds = QRectF(qreal(pose.value.x) - 0.6, qreal(pose.value.y) - 0.6, 1.2, 1.2);
  update();
}

QRectF PlanPointItem::boundingRect() const {
  return _bounds;
}

void PlanPointItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                          QWidget* widget) {
  Q_UNUSED(option);
  Q_UNUSED(widget);
  if (!pose.hasValue)
    return;
  const qreal lod = levelOfDetail(painter);
  if (!(lod > 0.0))
    return;
  QPen pen = painter->pen();
  pen.setCosmetic(true);
  pen.setColor(color);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  // The view may not protect the painter state between items.
  painter->save();
  painter->translate(qreal(pose.value.x), qreal(pose.value.y));
  const bool hasYaw = !std::isnan(pose.value.theta);
  if (hasYaw)
    painter->rotate(qreal(pose.value.theta * 57.295776f));
  // markerSize pixels on screen, but never more than 0.5 m.
  const qreal r = std::min(markerSize / lod, 0.5);
  painter->drawEllipse(QPointF(0.0, 0.0), r, r);
  if (hasYaw) {
    const qreal a120 = qreal(2.0943952f);
    const qreal a240 = qreal(4.1887903f);
    const QPointF arrow[6] = {
        {-r, 0.0},
        {r, 0.0},
        {r * std::cos(a120), r * std::sin(a120)},
        {0.0, 0.0},
        {r * std::cos(a240), r * std::sin(a240)},
        {r, 0.0},
    };
    painter->drawPolyline(arrow, 6);
  } else {
    painter->drawEllipse(QPointF(0.0, 0.0), r / 2.0, r / 2.0);
    painter->drawLine(QPointF(-r, 0.0), QPointF(r, 0.0));
    painter->drawLine(QPointF(0.0, -r), QPointF(0.0, r));
  }
  painter->restore();
}

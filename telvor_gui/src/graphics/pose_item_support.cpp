/*
 * Places items at world poses and draws them in their own turned frame. placeAtPose sets the
 * transform; levelOfDetail later reads the scale back from the painter, and paintPoseOutline
 * passes it to drawHeadingArrow to limit the arrow's size.
 */
#include "graphics/pose_item_support.h"

#include <QBrush>
#include <QColor>
#include <QGraphicsItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>

QPen outlinePen(const QColor& color) {
  return QPen(QBrush(color, Qt::SolidPattern), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

float poseItemRotation(float yaw) {
  // Yaw 0 points along world +x but the item faces +y, so yaw 0 gives -90 degrees and a yaw of
  // pi/2 about 0.
  return yaw * 57.295776f - 90.0f;
}

void placeAtPose(QGraphicsItem* item, const kivo::Pose2& pose) {
  item->setPos(qreal(pose.x), qreal(pose.y));
  item->setRotation(qreal(poseItemRotation(pose.theta)));
}

qreal levelOfDetail(const QPainter* painter) {
  return QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
}

void drawHeadingArrow(QPainter* painter, qreal levelOfDetail) {
  // Half the arrow is 50 screen pixels long, but never more than 0.2 m, so
  // it stays inside a robot's outline when zoomed out.
  const qreal m = std::min(50.0 / levelOfDetail, 0.2);
  // The angles are 120 and 240 degrees counted from +y, hence sine for x and cosine for y: with m
  // = 0.2 the head's corners lie near (0.173, -0.1) and (-0.173, -0.1).
  const qreal a120 = qreal(2.0943952f);
  const qreal a240 = qreal(4.1887903f);
  const QPointF points[6] = {
      {0.0, -m},
      {0.0, m},
      {m * std::sin(a120), m * std::cos(a120)},
      {0.0, 0.0},
      {m * std::sin(a240), m * std::cos(a240)},
      {0.0, m},
  };
  painter->drawPolyline(points, 6);
}

void paintPoseOutline(QPainter* painter, const QGraphicsPolygonItem& item, bool withArrow) {
  painter->setPen(item.pen());
  painter->setBrush(item.brush());
  painter->drawPolygon(item.polygon());
  if (withArrow)
    drawHeadingArrow(painter, levelOfDetail(painter));
}

QPolygonF toPolygonF(const std::vector<kivo::Point2>& points) {
  QPolygonF polygon;
  polygon.reserve(int(points.size()));
  for (const kivo::Point2& p : points)
    polygon.append(QPointF(qreal(p.x), qreal(p.y)));
  return polygon;
}

void moveCompanionToScene(QGraphicsItem* companion, QGraphicsScene* scene) {
  if (!companion)
    return;
  if (QGraphicsScene* current = companion->scene()) {
    if (current == scene)
      return;
    // Removal hands ownership back to the caller, so with a null scene the companion lives on
    // until its owner deletes it.
    current->removeItem(companion);
  }
  if (scene)
    scene->addItem(companion);
}

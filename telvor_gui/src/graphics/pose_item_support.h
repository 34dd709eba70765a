#pragma once
// Drawing helpers shared by the items that stand for a robot, a pallet or a
// pose on the map view. Scene units are metres and the view shows world y
// upwards; a pose item lives in a robot frame whose +y axis points forward,
// so placing it at a pose turns it by yaw - 90 degrees. The level of detail
// of an item is the number of screen pixels per metre. GUI thread only.

#include <QPen>
#include <QPolygonF>
#include <vector>

#include "geometry/point2.h"
#include "geometry/pose2.h"

class QColor;
class QGraphicsItem;
class QGraphicsPolygonItem;
class QGraphicsScene;
class QPainter;

// The outline pen of every item: a solid brush of the colour, width 0
// (cosmetic, one pixel whatever the zoom), solid line, square caps and
// bevel joins.
QPen outlinePen(const QColor& color);

// Item rotation in degrees for a yaw in radians: yaw * 57.295776 - 90, in
// single precision.
float poseItemRotation(float yaw);

// Moves the item to (pose.x, pose.y) and turns it by poseItemRotation.
void placeAtPose(QGraphicsItem* item, const kivo::Pose2& pose);

// Screen pixels per scene unit of the painter's world transform.
qreal levelOfDetail(const QPainter* painter);

// The heading arrow of a pose item in its robot frame, with the painter's
// current pen: a shaft of 2m along +y and a head at +y, m = min(50 pixels,
// 0.2 m).
void drawHeadingArrow(QPainter* painter, qreal levelOfDetail);

// Paints a pose item's polygon with its pen and brush and, when asked, the
// heading arrow.
void paintPoseOutline(QPainter* painter, const QGraphicsPolygonItem& item, bool withArrow);

QPolygonF toPolygonF(const std::vector<kivo::Point2>& points);

// Keeps a companion item (a top-level item made and owned by another item,
// not rotated with it) in the scene of its owner: removes it from the scene
// it is in and adds it to scene when that is not null. Owners call it when
// their own scene changes, so a companion is always added after its owner
// and the scene, deleting its items in insertion order when it goes,
// deletes the owner (which deletes the companion) first.
void moveCompanionToScene(QGraphicsItem* companion, QGraphicsScene* scene);

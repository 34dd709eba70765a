/*
 * Setters store their value and then refresh just the parts that depend on it: the polygon, the
 * jack and radius children, or the two route items. The children are made on first need and
 * deleted when their condition fails, so their pointers double as presence flags. The routes stay
 * in map coordinates, outside the item's own transform, and itemChange carries them along when the
 * item changes scene.
 */
#include "graphics/robot_footprint_item.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <cmath>
#include <limits>

#include "graphics/pose_item_support.h"
#include "graphics/route_result_item.h"

namespace {

// A component pen of the item colour at half opacity, for the jack and the
// radius circle.
QPen halfOpaquePen(const QColor& color) {
  QColor faded = color;
  faded.setAlphaF(0.5);
  return outlinePen(faded);
}

}  // namespace

const std::vector<kivo::Point2>& RobotFootprintItem::defaultFootprint() {
  // The two halves differ by a millimetre in some points, as measured.
  static const std::vector<kivo::Point2> footprint = {
      {0.248f, 0.108f},   {0.240f, 0.174f},   {0.231f, 0.207f},   {0.211f, 0.236f},
      {0.185f, 0.256f},   {0.157f, 0.266f},   {0.092f, 0.273f},   {-0.092f, 0.273f},
      {-0.158f, 0.266f},  {-0.186f, 0.256f},  {-0.212f, 0.236f},  {-0.232f, 0.207f},
      {-0.241f, 0.174f},  {-0.248f, 0.108f},  {-0.248f, -0.108f}, {-0.241f, -0.174f},
      {-0.232f, -0.207f}, {-0.212f, -0.236f}, {-0.186f, -0.256f}, {-0.158f, -0.266f},
      {-0.092f, -0.273f}, {0.092f, -0.273f},  {0.157f, -0.266f},  {0.185f, -0.256f},
      {0.211f, -0.236f},  {0.231f, -0.207f},  {0.240f, -0.174f},  {0.248f, -0.108f},
  };
  return footprint;
}

RobotFootprintItem::RobotFootprintItem(QGraphicsItem* parent)
    : QGraphicsPolygonItem(parent), _footprint(defaultFootprint()) {
  setPen(outlinePen(_color));
}

// Qt deletes the jack and radius items as children; the two routes have no parent item, so they
// are deleted here.
RobotFootprintItem::~RobotFootprintItem() {
  delete _trendItem;
  delete _pathItem;
}

void RobotFootprintItem::setPose(const Some<kivo::Pose2>& pose) {
  // Compared before _pose is overwritten. The polygon is in robot coordinates, so a pose that only
  // moves needs no rebuild.
  const bool presenceChanged = pose.hasValue != _pose.hasValue;
  _pose = pose;
  if (_pose.hasValue)
    placeAtPose(this, _pose.value);
  if (presenceChanged || !_pose.hasValue)
    _updatePolygon();
  updateRadiusItem();
  updateJackItem();
}

void RobotFootprintItem::setFootprint(const std::vector<kivo::Point2>& footprint) {
  if (footprint == _footprint)
    return;
  _footprint = footprint;
  _updatePolygon();
}

void RobotFootprintItem::setColor(const QColor& color) {
  _color = color;
  setPen(outlinePen(color));
  // Only the trend is recoloured; an existing path keeps the shade derived from the colour at its
  // last setPathPoints.
  if (_trendItem)
    _trendItem->setColor(color);
  updateRadiusItem();
  updateJackItem();
}

void RobotFootprintItem::setJackParams(float width, float length, float offset) {
  _jackWidth = width;
  _jackLength = length;
  _jackOffset = offset;
  updateJackItem();
}

void RobotFootprintItem::setShowJack(bool show) {
  if (show == _showJack)
    return;
  _showJack = show;
  updateJackItem();
}

void RobotFootprintItem::setRadius(float radius) {
  _radius = radius;
  updateRadiusItem();
}

void RobotFootprintItem::setTrendPoints(const std::vector<kivo::Point2>& points) {
  // The replacement is made even for an empty list, so trendItem() is not null afterwards; with
  // fewer than two points it draws nothing.
  delete _trendItem;
  _trendItem = _makeRoute(points, _color);
}

void RobotFootprintItem::setPathPoints(const std::vector<kivo::Point2>& points) {
  delete _pathItem;
  _pathItem = _makeRoute(points, _color.lighter(150));
}

RouteResultItem* RobotFootprintItem::_makeRoute(const std::vector<kivo::Point2>& points,
                                                const QColor& color) {
  // The points carry no heading, and a NaN yaw makes RouteResultItem mark them with circles
  // instead of chevrons.
  std::vector<kivo::Pose2> poses;
  poses.reserve(points.size());
  for (const kivo::Point2& p : points)
    poses.push_back({p.x, p.y, std::numeric_limits<float>::quiet_NaN()});
  auto* item = new RouteResultItem(poses, QString(), color);
  // scene() is null until this item is added to one; itemChange hands the routes over once that
  // happens.
  moveCompanionToScene(item, scene());
  return item;
}

void RobotFootprintItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                               QWidget* widget) {
  Q_UNUSED(option);
  Q_UNUSED(widget);
  paintPoseOutline(painter, *this, _pose.hasValue);
}

QVariant RobotFootprintItem::itemChange(GraphicsItemChange change, const QVariant& value) {
  // Sent after the move, with the new scene as value, or null on removal. Child items follow their
  // parent by themselves, so only the routes are handled.
  if (change == ItemSceneHasChanged) {
    QGraphicsScene* newScene = value.value<QGraphicsScene*>();
    moveCompanionToScene(_trendItem, newScene);
    moveCompanionToScene(_pathItem, newScene);
  }
  return QGraphicsPolygonItem::itemChange(change, value);
}

void RobotFootprintItem::_updatePolygon() {
  setPolygon(_pose.hasValue ? toPolygonF(_footprint) : QPolygonF());
}

void RobotFootprintItem::updateJackItem() {
  if (!_pose.hasValue || !_showJack) {
    delete _jackItem;
    _jackItem = nullptr;
    return;
  }
  if (!_jackItem)
    _jackItem = new QGraphicsRectItem(this);
  // The jack's centre lies the offset behind the robot centre.
  _jackItem->setPos(0.0, -qreal(_jackOffset));
  // Centred on the position set above: the default 0.36 by 0.64 plate with offset 0.019 spans x
  // from -0.18 to 0.18 and y from -0.339 to 0.301 in the robot frame.
  _jackItem->setRect(-qreal(_jackWidth) / 2.0, -qreal(_jackLength) / 2.0, qreal(_jackWidth),
                     qreal(_jackLength));
  _jackItem->setPen(halfOpaquePen(_color));
}

void RobotFootprintItem::updateRadiusItem() {
  // Written as a negation so that a NaN radius removes the circle as well.
  if (!_pose.hasValue || !(_radius > 0.0f)) {
    delete _radiusItem;
    _radiusItem = nullptr;
    return;
  }
  if (!_radiusItem)
    _radiusItem = new QGraphicsEllipseItem(this);
  const qreal r = qreal(_radius);
  // The position is the corner of the bounding square, not the centre: r = 0.4 puts it at (-0.4,
  // -0.4) with a 0.8 wide rectangle, which centres the circle on the robot.
  _radiusItem->setPos(-r, -r);
  _radiusItem->setRect(0.0, 0.0, 2.0 * r, 2.0 * r);
  _radiusItem->setPen(halfOpaquePen(_color));
}

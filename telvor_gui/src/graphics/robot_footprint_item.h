#pragma once
// RobotFootprintItem: the outline of a robot at its pose, with a heading
// arrow, and optionally the jack plate, a circle of the robot's radius and,
// for a nearby robot, its announced trend and path.
//
// The item is placed at the pose and turned by yaw - 90 degrees; the
// footprint is given in the robot frame (metres, +y forward). Without a pose
// the item draws nothing and has no jack or radius circle. The jack
// rectangle and the radius circle are Qt children (they turn with the
// robot); the trend and the path are top-level route items of the same
// scene, owned by this item and deleted with it.
//
// The main window uses one for the robot and one for the detected rack, the
// V2X page one per nearby robot. GUI thread only.

#include <QColor>
#include <QGraphicsPolygonItem>
#include <vector>

#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "object/some.h"

class QGraphicsEllipseItem;
class QGraphicsRectItem;
class RouteResultItem;

class RobotFootprintItem : public QGraphicsPolygonItem {
 public:
  // The default 28-point footprint, blue, no pose, no jack.
  explicit RobotFootprintItem(QGraphicsItem* parent = nullptr);
  ~RobotFootprintItem() override;
  RobotFootprintItem(const RobotFootprintItem&) = delete;
  RobotFootprintItem& operator=(const RobotFootprintItem&) = delete;

  // The footprint every item starts with, 28 points, front at +y.
  static const std::vector<kivo::Point2>& defaultFootprint();

  // A present pose places and turns the item; the polygon is rebuilt when
  // the pose comes or goes. The jack and the radius circle follow.
  void setPose(const Some<kivo::Pose2>& pose);
  // Nothing when equal point by point to the current footprint.
  void setFootprint(const std::vector<kivo::Point2>& footprint);
  // Outline, jack, radius circle and trend take the colour; the path keeps
  // its own.
  void setColor(const QColor& color);
  // Jack width across the robot, length along it, and how far its centre
  // lies behind the robot centre (metres).
  void setJackParams(float width, float length, float offset);
  void setShowJack(bool show);
  // A radius above 0 shows a circle of that radius (metres) around the
  // robot centre while the pose is present.
  void setRadius(float radius);
  // Replace the trend (in the item colour) or the path (in the colour made
  // lighter by 150 %) by a route through the points (map frame, metres).
  void setTrendPoints(const std::vector<kivo::Point2>& points);
  void setPathPoints(const std::vector<kivo::Point2>& points);

  const Some<kivo::Pose2>& pose() const { return _pose; }
  const std::vector<kivo::Point2>& footprint() const { return _footprint; }
  const QColor& color() const { return _color; }
  float radius() const { return _radius; }
  bool showJack() const { return _showJack; }
  // Null while absent.
  RouteResultItem* trendItem() const { return _trendItem; }
  RouteResultItem* pathItem() const { return _pathItem; }
  QGraphicsEllipseItem* radiusItem() const { return _radiusItem; }
  QGraphicsRectItem* jackItem() const { return _jackItem; }

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
             QWidget* widget = nullptr) override;

 protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

 private:
  void _updatePolygon();
  void updateJackItem();
  void updateRadiusItem();
  RouteResultItem* _makeRoute(const std::vector<kivo::Point2>& points, const QColor& color);

  Some<kivo::Pose2> _pose;
  float _radius = 0.0f;
  std::vector<kivo::Point2> _footprint;
  QColor _color = Qt::blue;
  bool _showJack = false;
  float _jackWidth = 0.36f;
  float _jackLength = 0.64f;
  float _jackOffset = 0.019f;
  RouteResultItem* _trendItem = nullptr;
  RouteResultItem* _pathItem = nullptr;
  QGraphicsEllipseItem* _radiusItem = nullptr;
  QGraphicsRectItem* _jackItem = nullptr;
};

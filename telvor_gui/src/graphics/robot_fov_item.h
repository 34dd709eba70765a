#pragma once
// RobotFovItem: the outline of the robot's field of view (the area the
// planner sees around the robot) at the robot's pose, in orange. The
// polygon is given in the robot frame (metres, +y forward); the item is
// placed at the pose and turned by yaw - 90 degrees, and draws nothing
// without a pose. GUI thread only.

#include <QGraphicsPolygonItem>
#include <vector>

#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "object/some.h"

class RobotFovItem : public QGraphicsPolygonItem {
 public:
  explicit RobotFovItem(QGraphicsItem* parent = nullptr);
  ~RobotFovItem() override;

  void setFovPolygon(const std::vector<kivo::Point2>& polygon);
  // A present pose places and turns the item; the polygon is rebuilt when
  // the pose comes or goes.
  void setPose(const Some<kivo::Pose2>& pose);

  const Some<kivo::Pose2>& pose() const { return _pose; }
  const std::vector<kivo::Point2>& fovPolygon() const { return _fov; }

 private:
  void _updatePolygon();

  Some<kivo::Pose2> _pose;
  std::vector<kivo::Point2> _fov;
};

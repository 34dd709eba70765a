#pragma once
// RobotAntiFogMarginItem: a grey disc around the robot whose radius is the
// robot's circumscribed radius plus a margin (metres): lidar points inside
// it are too close to the robot to be taken for fog. Placed at the robot's
// pose; an empty ellipse without a pose, or while the radius or the margin
// is not above 0. GUI thread only.

#include <QGraphicsEllipseItem>

#include "builders/footprint_geometry.h"
#include "geometry/pose2.h"
#include "object/some.h"

class RobotAntiFogMarginItem : public QGraphicsEllipseItem {
 public:
  explicit RobotAntiFogMarginItem(QGraphicsItem* parent = nullptr);
  ~RobotAntiFogMarginItem() override;

  // Metres added to the robot's circumscribed radius (the main window uses
  // 0.5).
  void setMargin(float margin);
  // Takes the circumscribed radius as the base radius.
  void setRobotDimensions(const quor::FootprintDimensions& dimensions);
  // A present pose always places and turns the item; the circle is rebuilt
  // when the pose comes or goes.
  void setPose(const Some<kivo::Pose2>& pose);

  float baseRadius() const { return _baseRadius; }
  float margin() const { return _margin; }
  const Some<kivo::Pose2>& pose() const { return _pose; }

 private:
  void _updateCircle();

  float _baseRadius = 0.0f;
  float _margin = 0.0f;
  Some<kivo::Pose2> _pose;
};

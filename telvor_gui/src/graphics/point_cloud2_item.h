#pragma once
// PointCloud2Item: the points of a sensor_msgs PointCloud2 (semantic points
// or scan-matched lidar points of the current frame, map frame, metres) as
// small green squares, optionally each joined to the robot by a line.
//
// A square is 0.05 m wide, but never more than 8 screen pixels. The item
// stays at the scene origin. Clouds can hold tens of thousands of points:
// only the points in the exposed rectangle are drawn, in batches. A cloud
// of more than kMaxShownPoints points (a message can hold tens of
// millions) gives only its first kMaxShownPoints; cloudPointCount() tells
// the owner how many there were, for it to say so.
//
// Malformed clouds show nothing wrong: a cloud without a field "x", with a
// point step below 8 bytes, or whose data is shorter than width x height
// points gives no points, and points whose x or y is not a finite number
// are left out. GUI thread only.

#include <QGraphicsItem>
#include <QRect>
#include <QRectF>
#include <vector>

#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "graphics/square_batch.h"
#include "messages/message_fwd.h"
#include "object/some.h"

class PointCloud2Item : public QGraphicsItem {
 public:
  // Measured on the main window stepping to a cloud of 1.3M points: each
  // point costs the step and its paint about 0.15 us and 8 bytes; 131072
  // points take about 20 ms, and ordinary scan-matched or semantic clouds
  // (tens of thousands of points) stay whole.
  static constexpr size_t kMaxShownPoints = 131072;

  explicit PointCloud2Item(QGraphicsItem* parent = nullptr);
  ~PointCloud2Item() override;

  // Replaces the points by the x and y (the float after x) of every point
  // of the cloud, the first kMaxShownPoints of a larger one; null clears
  // them. The bounds include the robot position.
  void setCloud(const boost::shared_ptr<const sensor_msgs::PointCloud2>& cloud);
  // The robot the lines start from; a pose that differs from the stored
  // one moves the bounds with it and repaints.
  void setRobotPose(const Some<kivo::Pose2>& pose);
  // Lines from the robot to every point; repaints when changed.
  void setShowConnectingLines(bool show);

  bool showConnectingLines() const { return _showConnectingLines; }
  const std::vector<kivo::Point2>& points() const { return _points; }
  // The points of the last cloud, those left out included (0 for none or
  // a malformed cloud); points() is shorter above kMaxShownPoints and by
  // the points that are not finite.
  size_t cloudPointCount() const { return _cloudPointCount; }
  // The rectangle from the smallest to the largest x and y of the points
  // and the robot position; null when there is neither.
  const QRectF& pointsRect() const { return _pointsRect; }
  const Some<kivo::Pose2>& robotPose() const { return _robotPose; }

  // pointsRect grown by half the largest square, so that squares on the
  // border repaint cleanly; null when there is nothing.
  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
             QWidget* widget = nullptr) override;

 private:
  // The smallest and largest x and y of a set of points.
  struct CloudRect {
    void include(float x, float y);
    bool empty = true;
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
  };

  // pointsRect from the points' rectangle and the robot position.
  void _updateBounds();

  bool _showConnectingLines = false;
  std::vector<kivo::Point2> _points;
  size_t _cloudPointCount = 0;
  CloudRect _cloudRect;
  QRectF _pointsRect;
  bool _hasBounds = false;
  Some<kivo::Pose2> _robotPose;
  // Paint scratch, kept so that repaints allocate nothing.
  SquareBatch _squares;
  std::vector<QLineF> _lines;
};

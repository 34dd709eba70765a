#pragma once
// RouteResultItem: a route or path on the map view, the polyline through its
// poses (scene metres, map frame) in one colour with a label for lists, and
// at high zoom a small mark on every pose: a chevron along the heading, or
// a circle for a pose without heading (yaw NaN).
//
// The item stays at the scene origin. Routes can be long (a recorded path
// of tens of thousands of poses), so the item keeps the bounds of runs of
// 64 poses and paints only the runs that meet the exposed rectangle; points
// less than a pixel apart are merged while drawing. Its shape is
// the path itself, not a stroked outline: stroking every segment on each
// hit test would stall the view, and nothing picks routes by a thick hit
// area.
//
// The planning page, the route page, the field tree, the main window and
// the robot footprint item (trend and path of a nearby robot) make them.
// GUI thread only.

#include <QColor>
#include <QGraphicsPathItem>
#include <QString>
#include <cstddef>
#include <vector>

#include "geometry/pose2.h"

class RouteResultItem : public QGraphicsPathItem {
 public:
  // Whoever makes an item from a message or a route of the user's hands it
  // at most this many poses, the first ones, and says what it left out: a
  // message can hold tens of millions. Measured on the window stepping to,
  // or adding as a route, a "/path" of 2.6M poses: each pose costs about
  // 0.4 to 0.5 us and 68 bytes (the item's poses and painter path, the
  // drawing, the route's copies); 262144 poses take 0.1 to 0.2 s and about
  // 18 MB, far above the tens of thousands of an ordinary path or route.
  static constexpr size_t kMaxShownPoses = 262144;

  // Fewer than two poses give an empty path and keep no pose; the label
  // still counts them. No parent item.
  RouteResultItem(const std::vector<kivo::Pose2>& poses, const QString& title, const QColor& color);
  ~RouteResultItem() override;

  // Stores the colour and sets the outline pen; the label stays.
  void setColor(const QColor& color);
  const QColor& color() const { return _color; }
  // Renames the route; the label keeps the title it was made with.
  void setTitle(const QString& title) { _title = title; }
  const QString& title() const { return _title; }
  // "<title>, <length>m, <count>pts": the length in metres with 2 decimals
  // (straight distances between consecutive poses), the number of poses
  // given.
  const QString& label() const { return _label; }
  // The poses drawn (empty for fewer than two given).
  const std::vector<kivo::Pose2>& poses() const { return _poses; }

  // The path's bounds grown by 0.01 m on every side.
  QRectF boundingRect() const override;
  QPainterPath shape() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
             QWidget* widget = nullptr) override;

 private:
  // Poses first..last (inclusive) of one run and their bounds.
  struct Run {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    int first = 0;
    int last = 0;
  };

  void _paintPath(QPainter* painter, const QRectF& area, qreal levelOfDetail);
  void _paintPoseMarks(QPainter* painter, const QRectF& area, qreal levelOfDetail);

  QColor _color;
  QString _title;
  QString _label;
  std::vector<kivo::Pose2> _poses;
  std::vector<Run> _runs;
  QRectF _bounds;
  // Paint scratch, kept so that repaints allocate nothing.
  std::vector<QPointF> _points;
  std::vector<QLineF> _lines;
};

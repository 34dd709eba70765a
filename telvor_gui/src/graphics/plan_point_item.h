#pragma once
// PlanPointItem: the marker of a pose on the map view (the planning start,
// end and secondary start, a map feature's pose): a circle of markerSize
// screen pixels (never more than 0.5 m) with an arrow along the heading, or,
// for a pose without heading (yaw NaN), a second smaller circle and a cross.
//
// The item itself stays at the scene origin and draws at the pose's scene
// coordinates (metres). Its owners set the public members directly and call
// notifyPoseChanged after changing the pose. type() tells pose markers
// apart from other items under the cursor. GUI thread only.

#include <QColor>
#include <QGraphicsItem>

#include "geometry/pose2.h"
#include "object/some.h"

class PlanPointItem : public QGraphicsItem {
 public:
  enum { Type = QGraphicsItem::UserType + 1 };

  explicit PlanPointItem(QGraphicsItem* parent = nullptr);
  ~PlanPointItem() override;

  // Announces a change of the bounds (call after changing pose) and
  // repaints.
  void notifyPoseChanged();

  // Empty without a pose, else the 1.2 m square around the pose, as of the
  // last notifyPoseChanged.
  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
             QWidget* widget = nullptr) override;
  int type() const override { return Type; }

  // The yaw may be NaN: a position without heading.
  Some<kivo::Pose2> pose;
  QColor color = Qt::black;
  // Radius of the marker in screen pixels.
  double markerSize = 20.0;

 private:
  QRectF _bounds;
};

#pragma once
// LidarPointSquare: the square of one lidar point shown on the "Lidar"
// page, a child of its message's LidarMessageGroup, which paints it. It
// carries what the map view needs of a point under the cursor or in a
// rubber band: the point's row in the page's tree and, on points that take
// fog marks, their key (lidar frame, point index). They are members rather
// than item data: a message shows up to a hundred thousand squares, and
// item data costs each square a map of its own in Qt's shared store (a
// tenth of a second and tens of megabytes a step). The row is not owned
// and may be gone once its message leaves the page: the view uses it only
// while the square is shown. GUI thread only.

#include <QGraphicsRectItem>
#include <QPoint>

#include "graphics/group_painted_child.h"

class QTreeWidgetItem;

class LidarPointSquare : public GroupPaintedChild<QGraphicsRectItem> {
 public:
  enum { Type = QGraphicsItem::UserType + 2 };

  explicit LidarPointSquare(const QRectF& rect) : GroupPaintedChild<QGraphicsRectItem>(rect) {}
  int type() const override { return Type; }

  QTreeWidgetItem* row() const { return _row; }
  void setRow(QTreeWidgetItem* row) { _row = row; }

  // Whether the point takes fog marks, and its key when it does.
  bool takesFogMarks() const { return _takesFogMarks; }
  QPoint fogMarkKey() const { return _fogMarkKey; }
  void setFogMarkKey(int frame, int pointIndex) {
    _fogMarkKey = QPoint(frame, pointIndex);
    _takesFogMarks = true;
  }
  void clearFogMarkKey() {
    _fogMarkKey = QPoint();
    _takesFogMarks = false;
  }

 private:
  QTreeWidgetItem* _row = nullptr;
  QPoint _fogMarkKey;
  bool _takesFogMarks = false;
};

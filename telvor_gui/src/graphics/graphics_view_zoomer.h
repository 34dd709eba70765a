#pragma once
// GraphicsViewZoomer: wheel zoom of a QGraphicsView about the scene point
// under the cursor, or about a fixed target point while one is set. Each
// eighth of a degree of vertical wheel turn scales by 1.0015 in both axes
// (a usual notch of 120 by about 1.197); the zoom point stays where it was
// on the screen. The main window sets the target point when it zooms to the
// robot; the view clears it when the user drags with the left button.
//
// A Qt child of the view; filters the view's viewport events and turns the
// view's mouse tracking on. GUI thread only.

#include <QObject>
#include <QPointF>

#include "object/some.h"

class QGraphicsView;

class GraphicsViewZoomer : public QObject {
 public:
  explicit GraphicsViewZoomer(QGraphicsView* view);

  // Consumes vertical wheel events of the viewport (zooming); every other
  // event passes.
  bool eventFilter(QObject* watched, QEvent* event) override;

  // Scene point (metres) kept in place by the wheel zoom while set.
  void setTargetPoint(const QPointF& point);
  void clearTargetPoint();
  const Some<QPointF>& targetPoint() const { return _targetPoint; }

 private:
  QGraphicsView* _view;
  Some<QPointF> _targetPoint;
};

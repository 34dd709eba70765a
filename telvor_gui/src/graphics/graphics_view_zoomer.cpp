#include "graphics/graphics_view_zoomer.h"

#include <cmath>

#include <QGraphicsView>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Scale per eighth of a degree of wheel turn.
constexpr double kZoomBase = 1.0015;

}  // namespace

GraphicsViewZoomer::GraphicsViewZoomer(QGraphicsView* view) : QObject(view), _view(view) {
  _view->viewport()->installEventFilter(this);
  _view->setMouseTracking(true);
}

bool GraphicsViewZoomer::eventFilter(QObject* watched, QEvent* event) {
  Q_UNUSED(watched);
  if (event->type() != QEvent::Wheel) {
    return false;
  }
  auto* wheel = static_cast<QWheelEvent*>(event);
  const QPoint angle = wheel->angleDelta();
  // A mostly horizontal turn (tilted wheel) is left to the view.
  if (std::abs(angle.x()) > std::abs(angle.y())) {
    return false;
  }
  QPointF cursor = wheel->position();
  QPointF scenePoint = _view->mapToScene(cursor.toPoint());
  if (_targetPoint) {
    scenePoint = _targetPoint.value;
    cursor = _view->mapFromScene(scenePoint);
  }
  const double factor = std::pow(kZoomBase, angle.y());
  _view->scale(factor, factor);
  // Centre on the zoom point, then move the view so that the point lands
  // back under the cursor position it had before the scaling.
  _view->centerOn(scenePoint);
  const QPointF centred = _view->mapFromScene(scenePoint);
  const QPointF offset(cursor.x() - _view->viewport()->width() * 0.5,
                       cursor.y() - _view->viewport()->height() * 0.5);
  const QPointF newCentre = centred - offset;
  _view->centerOn(_view->mapToScene(newCentre.toPoint()));
  return true;
}

void GraphicsViewZoomer::setTargetPoint(const QPointF& point) {
  _targetPoint = point;
}

void GraphicsViewZoomer::clearTargetPoint() {
  _targetPoint = Some<QPointF>();
}

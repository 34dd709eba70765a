/*
 * Turns a stored pose, size and colour into the item's position, polygon and pen as each is set.
 * The polygon is empty while there is no pose, so the bounds Qt takes from it are empty too.
 * Painting uses that polygon but works out the pockets afresh from the size.
 */
#include "graphics/pallet_item.h"

#include <QPainter>

#include "graphics/pose_item_support.h"

PalletItem::PalletItem(QGraphicsItem* parent) : QGraphicsPolygonItem(parent) {
  setPen(outlinePen(_color));
}

PalletItem::~PalletItem() = default;

void PalletItem::setPose(const Some<kivo::Pose2>& pose) {
  const bool presenceChanged = pose.hasValue != _pose.hasValue;
  _pose = pose;
  if (_pose.hasValue)
    placeAtPose(this, _pose.value);
  // A pose that merely moves needs no new polygon, which is in item coordinates.
  if (presenceChanged)
    _updateOutline();
}

void PalletItem::setSize(const PalletSize& size) {
  _size = size;
  _updateOutline();
}

void PalletItem::setColor(const QColor& color) {
  _color = color;
  setPen(outlinePen(color));
}

void PalletItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
  Q_UNUSED(option);
  Q_UNUSED(widget);
  if (!_pose.hasValue)
    return;
  painter->setPen(pen());
  painter->setBrush(Qt::NoBrush);
  painter->drawPolygon(polygon());
  // Half the gap lies on each side of x = 0: a spacing of 0.2 and a pocket width of 0.16 give
  // pockets from 0.1 to 0.26 and from -0.26 to -0.1.
  const qreal spacing = qreal(_size.pocketSpacing) / 2.0;
  const qreal pocket = qreal(_size.pocketWidth);
  const qreal depth = qreal(_size.depth);
  painter->drawRect(QRectF(spacing, -depth / 2.0, pocket, depth));
  painter->drawRect(QRectF(-spacing - pocket, -depth / 2.0, pocket, depth));
  drawHeadingArrow(painter, levelOfDetail(painter));
}

void PalletItem::_updateOutline() {
  if (!_pose.hasValue) {
    setPolygon(QPolygonF());
    return;
  }
  const qreal w = qreal(_size.width) / 2.0;
  const qreal d = qreal(_size.depth) / 2.0;
  setPolygon(QPolygonF({QPointF(w, d), QPointF(-w, d), QPointF(-w, -d), QPointF(w, -d)}));
}

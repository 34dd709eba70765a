#pragma once
// Rendering one graphics item into an image the way the map view draws it:
// the painter's world transform is the item's scene transform followed by
// a view transform that maps metres to pixels with world y pointing up.

#include <QColor>
#include <QGraphicsItem>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTransform>

namespace telvor_test {

// `pixelsPerMetre` pixels per metre; the world point `topLeft` lands on
// pixel (0, 0), world x grows to the right and world y upwards.
inline QTransform yUpView(double pixelsPerMetre, QPointF topLeft) {
  return QTransform(pixelsPerMetre, 0, 0, -pixelsPerMetre, -pixelsPerMetre * topLeft.x(),
                    pixelsPerMetre * topLeft.y());
}

inline QImage renderItem(QGraphicsItem* item, const QTransform& view, QSize size = QSize(200, 200),
                         const QColor& background = Qt::white) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(background);
  QPainter painter(&image);
  painter.setWorldTransform(item->sceneTransform() * view);
  QStyleOptionGraphicsItem option;
  option.exposedRect = item->boundingRect();
  item->paint(&painter, &option, nullptr);
  painter.end();
  return image;
}

}  // namespace telvor_test

#pragma once
// Pixel checks of graphics items: renders a rectangle of the scene (world
// metres) into an image at a chosen number of pixels per metre, with world
// y pointing up as in the map view, on a white background.

#include <QColor>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QTransform>
#include <cmath>

namespace graphics_test {

struct WorldImage {
  QImage image;
  QRectF world;
  qreal pixelsPerMetre = 1.0;

  // The colour of the pixel holding the world point.
  QColor at(qreal x, qreal y) const {
    const int px = int(std::floor((x - world.left()) * pixelsPerMetre));
    const int py = int(std::floor((world.bottom() - y) * pixelsPerMetre));
    return image.pixelColor(px, py);
  }
  bool isBlank(qreal x, qreal y) const { return at(x, y) == QColor(Qt::white); }
  // Pixels whose centre lies in the world rectangle and whose colour
  // passes the test.
  template <class Test>
  int count(const QRectF& area, Test test) const {
    int found = 0;
    for (int py = 0; py < image.height(); ++py) {
      for (int px = 0; px < image.width(); ++px) {
        const QPointF centre(world.left() + (px + 0.5) / pixelsPerMetre,
                             world.bottom() - (py + 0.5) / pixelsPerMetre);
        if (area.contains(centre) && test(image.pixelColor(px, py)))
          ++found;
      }
    }
    return found;
  }
  // Pixels that are not white.
  int inkIn(const QRectF& area) const {
    return count(area, [](const QColor& c) { return c != QColor(Qt::white); });
  }
};

inline WorldImage renderWorld(QGraphicsScene* scene, const QRectF& world, qreal pixelsPerMetre) {
  WorldImage out;
  out.world = world;
  out.pixelsPerMetre = pixelsPerMetre;
  const int width = int(std::lround(world.width() * pixelsPerMetre));
  const int height = int(std::lround(world.height() * pixelsPerMetre));
  out.image = QImage(width, height, QImage::Format_ARGB32);
  out.image.fill(Qt::white);
  QPainter painter(&out.image);
  // Flip the image vertically so that world y points up.
  painter.setTransform(QTransform(1.0, 0.0, 0.0, -1.0, 0.0, qreal(height)));
  scene->render(&painter, QRectF(0.0, 0.0, width, height), world, Qt::IgnoreAspectRatio);
  painter.end();
  return out;
}

}  // namespace graphics_test

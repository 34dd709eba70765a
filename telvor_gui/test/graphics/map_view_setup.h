#pragma once
// The map view set up for tests: 400 x 300 pixels without frame or scroll
// bars over a scene of 20 x 15 m at 20 px per metre, world y up, so that
// viewport (x, y) shows world (x / 20, 15 - y / 20) until the view zooms or
// scrolls. Shown offscreen.

#include <QGraphicsScene>

#include "graphics/graphics_view.h"

namespace telvor_test {

inline void setUpMapView(GraphicsView& view, QGraphicsScene& scene) {
  view.setFrameShape(QFrame::NoFrame);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setScene(&scene);
  view.resize(400, 300);
  view.scale(20, 20);
  scene.setSceneRect(0, 0, 20, 15);
  view.show();
}

}  // namespace telvor_test

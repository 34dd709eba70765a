/*
 * Checks a PalletItem's outline, placement and drawing as its size, pose and colour are set. The
 * geometry test reads the item's own polygon, position and rotation, while the drawing test looks
 * for red pixels in a rendered scene. An outline needs a pose: it is empty before one is set and
 * again once it is taken away.
 */
#include "graphics/pallet_item.h"

#include <gtest/gtest.h>

#include <QGraphicsScene>

#include "scene_image.h"

namespace {

PalletSize euroPallet() {
  PalletSize size;
  size.width = 1.2f;
  size.depth = 0.8f;
  size.height = 0.144f;
  size.pocketWidth = 0.3f;
  size.pocketHeight = 0.1f;
  size.pocketSpacing = 0.3f;
  return size;
}

TEST(PalletItem, OutlineIsTheRectangleOfWidthAndDepthWhileThePoseIsPresent) {
  PalletItem item;
  EXPECT_EQ(item.pen().color(), QColor(Qt::darkYellow));
  item.setSize(euroPallet());
  EXPECT_TRUE(item.polygon().isEmpty());
  item.setPose(Some<kivo::Pose2>(kivo::Pose2{2.0f, 1.0f, 0.0f}));
  // Halving the same float values widened to qreal gives the item's corners exactly; 1.2 as a
  // double would differ slightly.
  const qreal w = qreal(1.2f) / 2;
  const qreal d = qreal(0.8f) / 2;
  EXPECT_EQ(item.polygon(),
            QPolygonF({QPointF(w, d), QPointF(-w, d), QPointF(-w, -d), QPointF(w, -d)}));
  EXPECT_EQ(item.pos(), QPointF(2.0, 1.0));
  // At yaw 0 the item is turned by -90 degrees, so its own +y axis points along the heading.
  EXPECT_EQ(item.rotation(), -90.0);
  item.setColor(Qt::cyan);
  EXPECT_EQ(item.pen().color(), QColor(Qt::cyan));
  item.setPose(Some<kivo::Pose2>());
  EXPECT_TRUE(item.polygon().isEmpty());
}

TEST(PalletItem, DrawsOutlinePocketsAndArrow) {
  QGraphicsScene scene;
  auto* item = new PalletItem;
  scene.addItem(item);
  item->setSize(euroPallet());
  item->setColor(Qt::red);
  // Heading +y: the item frame is the world frame.
  item->setPose(Some<kivo::Pose2>(kivo::Pose2{0.0f, 0.0f, 1.5707964f}));
  const auto image = graphics_test::renderWorld(&scene, QRectF(-0.8, -0.6, 1.6, 1.2), 100);
  auto redNear = [&](qreal x, qreal y) {
    return image.count(QRectF(x - 0.015, y - 0.015, 0.03, 0.03),
                       [](const QColor& c) { return c.red() == 255 && c.green() < 100; });
  };
  // Outline corners, the inner and outer edges of both pockets, the arrow.
  EXPECT_GT(redNear(0.6, 0.0), 0);
  EXPECT_GT(redNear(0.0, -0.4), 0);
  // The pockets' inner edges lie at half the spacing, 0.3 / 2 = 0.15, and the outer ones a pocket
  // width further, at 0.45.
  EXPECT_GT(redNear(0.15, -0.2), 0);
  EXPECT_GT(redNear(0.45, 0.2), 0);
  EXPECT_GT(redNear(-0.15, -0.2), 0);
  EXPECT_GT(redNear(-0.45, 0.2), 0);
  EXPECT_GT(redNear(0.0, 0.15), 0);
  // Mid-pocket, and between the pocket's edge at 0.45 and the outline at 0.6, nothing is drawn.
  EXPECT_EQ(redNear(0.3, 0.0), 0);
  EXPECT_EQ(redNear(0.53, 0.0), 0);

  item->setPose(Some<kivo::Pose2>());
  const auto empty = graphics_test::renderWorld(&scene, QRectF(-0.8, -0.6, 1.6, 1.2), 100);
  EXPECT_EQ(empty.inkIn(empty.world), 0);
}

}  // namespace

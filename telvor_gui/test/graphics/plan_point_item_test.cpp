/*
 * Checks a PlanPointItem's type, bounds, repainting and drawn shape. The pose is a public field,
 * so the tests write it directly and then call notifyPoseChanged(), after which bounds, scene
 * lookup and repainting follow it. Marker wraps an item at the origin in a scene of its own, and
 * the drawing tests probe its image for red ink at points computed from the marker's radius. A yaw
 * of NAN stands for a pose without heading and selects a different shape.
 */
#include "graphics/plan_point_item.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <algorithm>
#include <cmath>

#include "scene_image.h"

namespace {

TEST(PlanPointItem, TypeTellsPoseMarkersApart) {
  PlanPointItem item;
  EXPECT_EQ(item.type(), 65537);
  EXPECT_EQ(item.type(), int(QGraphicsItem::UserType) + 1);
  QGraphicsItem* base = &item;
  // The cast compares type() with the class's Type constant, so it yields the item only when the
  // two agree.
  EXPECT_EQ(qgraphicsitem_cast<PlanPointItem*>(base), &item);
}

TEST(PlanPointItem, BoundsAreTheSquareAroundThePoseInSceneCoordinates) {
  QGraphicsScene scene;
  auto* item = new PlanPointItem;
  scene.addItem(item);
  EXPECT_TRUE(item->boundingRect().isEmpty());
  item->pose = Some<kivo::Pose2>(kivo::Pose2{2.0f, 3.0f, NAN});
  item->notifyPoseChanged();
  // The square reaches 0.6 m to each side of the pose: 2.0 - 0.6 = 1.4 and 3.0 - 0.6 = 2.4. The
  // item's own position stays at the origin.
  EXPECT_EQ(item->boundingRect(), QRectF(1.4, 2.4, 1.2, 1.2));
  EXPECT_EQ(item->pos(), QPointF(0, 0));
  EXPECT_TRUE(scene.items(QPointF(2.0, 3.0)).contains(item));

  item->pose.value.x = -5.0f;
  item->notifyPoseChanged();
  EXPECT_FALSE(scene.items(QPointF(2.0, 3.0)).contains(item));
  EXPECT_TRUE(scene.items(QPointF(-5.0, 3.0)).contains(item));
}

TEST(PlanPointItem, MovingThePoseRepaintsTheOldSquareAndTheNewOne) {
  QGraphicsScene scene;
  scene.setSceneRect(-20, -20, 40, 40);
  auto* item = new PlanPointItem;
  scene.addItem(item);
  item->pose = Some<kivo::Pose2>(kivo::Pose2{2.0f, 3.0f, 0.0f});
  item->notifyPoseChanged();
  // The scene reports changes from the event loop, so those of the first placement are flushed
  // before the listener is connected; otherwise they could pass for a repaint of the old square.
  QCoreApplication::processEvents();

  QList<QRectF> repainted;
  QObject::connect(&scene, &QGraphicsScene::changed,
                   [&repainted](const QList<QRectF>& rects) { repainted += rects; });
  item->pose.value.x = -5.0f;
  item->notifyPoseChanged();
  QCoreApplication::processEvents();
  const auto covers = [&repainted](const QRectF& square) {
    // One reported rectangle has to contain the whole square; several partial ones do not count.
    return std::any_of(repainted.begin(), repainted.end(),
                       [&square](const QRectF& r) { return r.contains(square); });
  };
  EXPECT_TRUE(covers(QRectF(1.4, 2.4, 1.2, 1.2))) << "the old marker would stay on screen";
  EXPECT_TRUE(covers(QRectF(-5.6, 2.4, 1.2, 1.2)));
}

struct Marker {
  QGraphicsScene scene;
  PlanPointItem* item = new PlanPointItem;
  explicit Marker(float yaw) {
    scene.addItem(item);
    item->pose = Some<kivo::Pose2>(kivo::Pose2{0.0f, 0.0f, yaw});
    item->color = Qt::red;
    item->notifyPoseChanged();
  }
  graphics_test::WorldImage render(qreal pixelsPerMetre) {
    return graphics_test::renderWorld(&scene, QRectF(-0.6, -0.6, 1.2, 1.2), pixelsPerMetre);
  }
};

bool red(const QColor& c) {
  return c.red() == 255 && c.green() < 100;
}

// Ink near a world point, within a pixel.
int redNear(const graphics_test::WorldImage& image, qreal x, qreal y) {
  // At 100 pixels a metre this is 0.015 m, so a box of 3 x 3 pixels.
  const qreal d = 1.5 / image.pixelsPerMetre;
  return image.count(QRectF(x - d, y - d, 2 * d, 2 * d), red);
}

TEST(PlanPointItem, WithoutHeadingTwoCirclesAndACross) {
  Marker marker(NAN);
  const auto image = marker.render(100);
  // r = 20 px / 100 = 0.2 m: outer circle, inner circle at 0.1 m, cross.
  EXPECT_GT(redNear(image, 0.1414, 0.1414), 0);
  // Points on the diagonals: 0.2 / sqrt(2) = 0.1414 for the outer circle and 0.1 / sqrt(2) =
  // 0.0707 for the inner. The cross is probed at 0.15, between the two.
  EXPECT_GT(redNear(image, -0.0707, -0.0707), 0);
  EXPECT_GT(redNear(image, 0.0, -0.15), 0);
  // Not on the arrow of a marker with heading.
  EXPECT_EQ(redNear(image, -0.05, 0.144), 0);
}

TEST(PlanPointItem, WithHeadingOneCircleAndAnArrow) {
  Marker marker(0.0f);
  const auto image = marker.render(100);
  EXPECT_GT(redNear(image, 0.1414, 0.1414), 0);
  EXPECT_GT(redNear(image, -0.05, 0.144), 0);
  EXPECT_EQ(redNear(image, -0.0707, -0.0707), 0);
  EXPECT_EQ(redNear(image, 0.0, -0.15), 0);

  // Turned a quarter: the arrow's side points now lie to the left.
  Marker turned(1.5707964f);
  const auto turnedImage = turned.render(100);
  EXPECT_GT(redNear(image, -0.05, -0.144), 0);
  // A quarter turn takes (x, y) to (-y, x), so the side point (-0.05, 0.144) moves to (-0.144,
  // -0.05).
  EXPECT_GT(redNear(turnedImage, -0.144, -0.05), 0);
  EXPECT_EQ(redNear(turnedImage, -0.05, -0.144), 0);
}

TEST(PlanPointItem, RadiusIsTheMarkerSizeInPixelsButAtMostHalfAMetre) {
  struct Case {
    qreal pixelsPerMetre;
    qreal radius;
  };
  // 20 pixels would be 2 m at 10 pixels a metre, so the limit of 0.5 applies; at 100 and 400 they
  // give 0.2 and 0.05.
  const Case cases[] = {{10, 0.5}, {100, 0.2}, {400, 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixelsPerMetre);
    Marker marker(0.0f);
    const auto image = marker.render(c.pixelsPerMetre);
    // The circle and the arrow's shaft reach r to either side.
    int left = image.image.width();
    int right = -1;
    for (int y = 0; y < image.image.height(); ++y) {
      for (int x = 0; x < image.image.width(); ++x) {
        if (red(image.image.pixelColor(x, y))) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    const qreal pixel = 1.0 / c.pixelsPerMetre;
    // Adding 0.5 takes the middle of the outermost red pixel, and the tolerance of 1.5 pixels
    // covers line width and rounding.
    EXPECT_NEAR(image.world.left() + (left + 0.5) * pixel, -c.radius, 1.5 * pixel);
    EXPECT_NEAR(image.world.left() + (right + 0.5) * pixel, c.radius, 1.5 * pixel);
  }
}

TEST(PlanPointItem, WithoutPoseDrawsNothing) {
  QGraphicsScene scene;
  scene.addItem(new PlanPointItem);
  const auto image = graphics_test::renderWorld(&scene, QRectF(-1, -1, 2, 2), 50);
  EXPECT_EQ(image.inkIn(image.world), 0);
}

}  // namespace

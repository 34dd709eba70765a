/*
 * Checks the robot's footprint item with its optional parts: jack rectangle, radius circle, trend
 * and path. The pose governs the outline, jack and circle, which appear with it and vanish when it
 * is lost. Jack and circle are children and move with the footprint, whereas trend and path are
 * separate top-level items in world coordinates. The footprint therefore has to carry these two
 * along itself when it changes scene or is deleted.
 */
#include "graphics/robot_footprint_item.h"

#include <gtest/gtest.h>

#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <cmath>
#include <memory>

#include "graphics/route_result_item.h"
#include "scene_image.h"

namespace {

Some<kivo::Pose2> at(float x, float y, float yaw) {
  return Some<kivo::Pose2>(kivo::Pose2{x, y, yaw});
}

int routeItemCount(const QGraphicsScene& scene) {
  int count = 0;
  for (QGraphicsItem* item : scene.items())
    count += dynamic_cast<RouteResultItem*>(item) != nullptr;
  return count;
}

TEST(RobotFootprintItem, WithAPoseDrawsTheDefaultFootprintPlacedAndTurned) {
  RobotFootprintItem item;
  EXPECT_TRUE(item.polygon().isEmpty());
  EXPECT_EQ(item.pen().color(), QColor(Qt::blue));

  item.setPose(at(1.5f, -2.0f, 0.5f));
  const QPolygonF polygon = item.polygon();
  ASSERT_EQ(polygon.size(), 28);
  EXPECT_EQ(polygon[0], QPointF(qreal(0.248f), qreal(0.108f)));
  EXPECT_EQ(polygon[15], QPointF(qreal(-0.241f), qreal(-0.174f)));
  EXPECT_EQ(polygon[27], QPointF(qreal(0.248f), qreal(-0.108f)));
  EXPECT_EQ(item.pos(), QPointF(1.5, -2.0));
  // Yaw in radians becomes degrees, less 90 because the footprint's heading is +y in its own
  // frame. A yaw of 0 thus gives -90.
  EXPECT_EQ(item.rotation(), qreal(0.5f * 57.295776f - 90.0f));

  // A move keeps the polygon; losing the pose empties it.
  item.setPose(at(3.0f, 1.0f, 0.0f));
  EXPECT_EQ(item.pos(), QPointF(3.0, 1.0));
  EXPECT_EQ(item.rotation(), -90.0);
  EXPECT_EQ(item.polygon().size(), 28);
  item.setPose(Some<kivo::Pose2>());
  EXPECT_TRUE(item.polygon().isEmpty());
  // Losing the pose empties the outline but leaves the item where it last stood.
  EXPECT_EQ(item.pos(), QPointF(3.0, 1.0));
}

TEST(RobotFootprintItem, SetFootprintReplacesThePolygon) {
  RobotFootprintItem item;
  item.setFootprint({{0.3f, 0.4f}, {-0.3f, 0.4f}, {-0.3f, -0.4f}, {0.3f, -0.4f}});
  // The footprint is kept but not shown until there is a pose.
  EXPECT_TRUE(item.polygon().isEmpty());
  item.setPose(at(0, 0, 0));
  ASSERT_EQ(item.polygon().size(), 4);
  EXPECT_EQ(item.polygon()[1], QPointF(qreal(-0.3f), qreal(0.4f)));
  item.setFootprint(RobotFootprintItem::defaultFootprint());
  EXPECT_EQ(item.polygon().size(), 28);
}

TEST(RobotFootprintItem, JackRectangleLiesAcrossTheRobotBehindItsCentre) {
  RobotFootprintItem item;
  item.setShowJack(true);
  EXPECT_EQ(item.jackItem(), nullptr);
  item.setPose(at(2, 2, 1));
  QGraphicsRectItem* jack = item.jackItem();
  ASSERT_NE(jack, nullptr);
  EXPECT_EQ(jack->parentItem(), &item);
  EXPECT_EQ(jack->pos(), QPointF(0.0, -qreal(0.019f)));
  EXPECT_EQ(jack->rect(), QRectF(-qreal(0.36f) / 2, -qreal(0.64f) / 2, qreal(0.36f), qreal(0.64f)));
  EXPECT_EQ(jack->pen().color().rgb(), QColor(Qt::blue).rgb());
  EXPECT_NEAR(jack->pen().color().alphaF(), 0.5, 0.01);
  EXPECT_TRUE(jack->pen().isCosmetic());

  item.setJackParams(0.5f, 0.8f, -0.1f);
  EXPECT_EQ(item.jackItem(), jack);
  // The third parameter is negated on its way to y: -0.1 puts the rectangle at +0.1. The rectangle
  // is centred on its own origin, so only its position carries the offset.
  EXPECT_EQ(jack->pos(), QPointF(0.0, qreal(0.1f)));
  EXPECT_EQ(jack->rect(), QRectF(-0.25, -qreal(0.8f) / 2, 0.5, qreal(0.8f)));
  item.setColor(Qt::red);
  EXPECT_EQ(jack->pen().color().rgb(), QColor(Qt::red).rgb());

  item.setPose(Some<kivo::Pose2>());
  EXPECT_EQ(item.jackItem(), nullptr);
  // The rectangle has left the item's children, so the pointer taken above is not used after this
  // and jackItem() is asked again.
  EXPECT_TRUE(item.childItems().isEmpty());
  item.setPose(at(0, 0, 0));
  ASSERT_NE(item.jackItem(), nullptr);
  item.setShowJack(false);
  EXPECT_EQ(item.jackItem(), nullptr);
}

TEST(RobotFootprintItem, RadiusCircleOnlyForAPositiveRadiusWithAPose) {
  RobotFootprintItem item;
  item.setRadius(0.5f);
  EXPECT_EQ(item.radiusItem(), nullptr);
  item.setPose(at(1, 1, 0));
  QGraphicsEllipseItem* circle = item.radiusItem();
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->parentItem(), &item);
  // The ellipse's rectangle starts at (0, 0), so it is shifted by the radius, 0.5, to centre the
  // circle on the robot.
  EXPECT_EQ(circle->pos(), QPointF(-0.5, -0.5));
  EXPECT_EQ(circle->rect(), QRectF(0, 0, 1, 1));
  EXPECT_NEAR(circle->pen().color().alphaF(), 0.5, 0.01);

  // NaN compares false with everything, so a check such as radius <= 0 would let it through; a
  // circle needs radius > 0 to hold.
  const float noCircle[] = {0.0f, -1.0f, NAN};
  for (float radius : noCircle) {
    SCOPED_TRACE(radius);
    // A valid radius is set again in each round, so that there is a circle to remove.
    item.setRadius(0.5f);
    ASSERT_NE(item.radiusItem(), nullptr);
    item.setRadius(radius);
    EXPECT_EQ(item.radiusItem(), nullptr);
  }
}

TEST(RobotFootprintItem, TrendAndPathAreTopLevelRoutesOfTheSameScene) {
  QGraphicsScene scene;
  auto* item = new RobotFootprintItem;
  scene.addItem(item);
  item->setColor(Qt::darkGreen);
  item->setPose(at(1, 1, 2));
  item->setTrendPoints({{1, 1}, {2, 1}, {3, 2}});
  item->setPathPoints({{1, 1}, {1, 5}});

  RouteResultItem* trend = item->trendItem();
  RouteResultItem* path = item->pathItem();
  ASSERT_NE(trend, nullptr);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(trend->scene(), &scene);
  EXPECT_EQ(trend->parentItem(), nullptr);
  // The robot's yaw is 2, yet the route is not turned, since its points are already world
  // coordinates.
  EXPECT_EQ(trend->rotation(), 0.0);
  EXPECT_EQ(trend->title(), "");
  EXPECT_EQ(trend->color(), QColor(Qt::darkGreen));
  EXPECT_EQ(path->color(), QColor(Qt::darkGreen).lighter(150));
  ASSERT_EQ(trend->poses().size(), 3u);
  EXPECT_EQ(trend->poses()[2].x, 3.0f);
  // Trend points carry no heading, which their poses express as NaN.
  EXPECT_TRUE(std::isnan(trend->poses()[2].theta));
  // The path runs from (1, 1) to (1, 5), which is 4 m over 2 points.
  EXPECT_EQ(path->label(), ", 4.00m, 2pts");

  // The trend follows the colour, the path keeps its own.
  item->setColor(Qt::red);
  EXPECT_EQ(trend->color(), QColor(Qt::red));
  EXPECT_EQ(path->color(), QColor(Qt::darkGreen).lighter(150));

  // A new trend replaces the old one.
  item->setTrendPoints({{0, 0}, {1, 1}});
  // One trend and one path: the replaced trend must not stay behind in the scene.
  EXPECT_EQ(routeItemCount(scene), 2);
  EXPECT_EQ(item->trendItem()->color(), QColor(Qt::red));

  delete item;
  // The routes have no parent to delete them, so this depends on the footprint's destructor.
  EXPECT_EQ(routeItemCount(scene), 0);
  EXPECT_TRUE(scene.items().isEmpty());
}

TEST(RobotFootprintItem, TrendAndPathFollowTheItemIntoAnotherScene) {
  QGraphicsScene first;
  // Held by pointer so that the test can destroy this scene while the footprint and its routes are
  // still in it. Both the scene and the footprint know the routes then, and each may be deleted
  // only once.
  auto second = std::make_unique<QGraphicsScene>();
  auto* item = new RobotFootprintItem;
  item->setTrendPoints({{0, 0}, {1, 0}});
  // Routes may be set before the item is in a scene; they wait without one and join when the item
  // is added.
  EXPECT_EQ(item->trendItem()->scene(), nullptr);
  first.addItem(item);
  EXPECT_EQ(item->trendItem()->scene(), &first);
  item->setPathPoints({{0, 0}, {0, 1}});

  first.removeItem(item);
  EXPECT_TRUE(first.items().isEmpty());
  second->addItem(item);
  EXPECT_EQ(item->trendItem()->scene(), second.get());
  EXPECT_EQ(item->pathItem()->scene(), second.get());
  // The scene deletes the footprint, which deletes its routes.
  second.reset();
}

TEST(RobotFootprintItem, DrawsOutlineAndHeadingArrow) {
  QGraphicsScene scene;
  auto* item = new RobotFootprintItem;
  scene.addItem(item);
  // Heading +y: rotation 0, so the item's frame is the world frame.
  item->setPose(at(0, 0, 1.5707964f));
  const auto image = graphics_test::renderWorld(&scene, QRectF(-0.5, -0.5, 1, 1), 200);
  // Red may be somewhat above 0, so pixels in which a blue line is blended with the background
  // still count.
  auto blue = [](const QColor& c) { return c.blue() == 255 && c.red() < 128; };
  // Front edge, side edge and the arrow's shaft along the heading.
  EXPECT_GT(image.count(QRectF(-0.01, 0.265, 0.02, 0.015), blue), 0);
  EXPECT_GT(image.count(QRectF(-0.255, -0.01, 0.015, 0.02), blue), 0);
  EXPECT_GT(image.count(QRectF(-0.005, 0.09, 0.01, 0.02), blue), 0);
  // This patch lies inside the outline beside the arrow, so it shows that the footprint is not
  // filled.
  EXPECT_EQ(image.inkIn(QRectF(0.1, 0.13, 0.04, 0.04)), 0);
  EXPECT_EQ(image.inkIn(QRectF(0.3, 0.3, 0.2, 0.2)), 0);

  item->setPose(Some<kivo::Pose2>());
  const auto empty = graphics_test::renderWorld(&scene, QRectF(-0.5, -0.5, 1, 1), 200);
  EXPECT_EQ(empty.inkIn(empty.world), 0);
}

}  // namespace

/*
 * Checks how a point cloud item turns the raw bytes of a message into finite points, bounds,
 * squares and lines to the robot. makeCloud packs points into a well-formed message, and the
 * malformed cases then break single header fields or the data. Some tests read points(),
 * cloudPointCount() and the rectangles directly, while others render a scene and count the pixels
 * that carry ink. Cloud and robot pose are set independently and both feed the bounds, so several
 * tests change one while the other stays.
 */
#include "graphics/point_cloud2_item.h"

#include <gtest/gtest.h>

#include <sensor_msgs/PointCloud2.h>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "scene_image.h"

namespace {

// A cloud of 20-byte points x, y, z, time offset, intensity (the layout of
// converted lidar scans), with x at the given offset when asked otherwise.
sensor_msgs::PointCloud2Ptr makeCloud(const std::vector<kivo::Point2>& points, uint32_t step = 20,
                                      uint32_t xOffset = 0) {
  auto cloud = boost::make_shared<sensor_msgs::PointCloud2>();
  const char* names[] = {"x", "y", "z", "t", "intensity"};
  for (uint32_t i = 0; i < 5; ++i) {
    sensor_msgs::PointField field;
    field.name = names[i];
    // The five floats follow each other without gaps. With a step of 32 and xOffset 12 they start
    // at 12, 16, 20, 24 and 28, so the last one ends exactly at the point's end.
    field.offset = i == 0 ? xOffset : xOffset + 4 * i;
    field.datatype = sensor_msgs::PointField::FLOAT32;
    field.count = 1;
    cloud->fields.push_back(field);
  }
  cloud->height = 1;
  cloud->width = uint32_t(points.size());
  cloud->point_step = step;
  cloud->row_step = step * cloud->width;
  // Zero fill gives z, t and intensity a defined value of 0; the loop below writes x and y alone.
  cloud->data.assign(size_t(step) * points.size(), 0);
  for (size_t i = 0; i < points.size(); ++i) {
    // Both floats must fit inside the point, or the copy for the last point would run past the
    // data: 12 + 8 = 20 fits into 32. The copy takes 8 bytes at once, so Point2 has to start with
    // x and y as adjacent floats.
    if (xOffset + 8 <= step)
      std::memcpy(cloud->data.data() + i * step + xOffset, &points[i], 8);
  }
  return cloud;
}

TEST(PointCloud2Item, ReadsXAndTheFollowingFloatOfEveryPoint) {
  PointCloud2Item item;
  item.setCloud(makeCloud({{1, 2}, {-3, 0.5f}, {4, -1}}));
  ASSERT_EQ(item.points().size(), 3u);
  EXPECT_EQ(item.points()[1].x, -3.0f);
  EXPECT_EQ(item.points()[1].y, 0.5f);
  EXPECT_EQ(item.pointsRect(), QRectF(QPointF(-3, -1), QPointF(4, 2)));
  // The bounds reach half a square further than the points on each side: the squares are 0.05 m
  // wide, so -3 becomes -3.025 and 4 becomes 4.025.
  EXPECT_EQ(item.boundingRect(), QRectF(QPointF(-3.025, -1.025), QPointF(4.025, 2.025)));
  // The item stays at the origin, so its own coordinates are the world coordinates of the points.
  EXPECT_EQ(item.pos(), QPointF(0, 0));

  // x somewhere inside a wider point.
  item.setCloud(makeCloud({{5, 6}, {7, 8}}, 32, 12));
  ASSERT_EQ(item.points().size(), 2u);
  EXPECT_EQ(item.points()[1].y, 8.0f);

  // A null cloud must also drop the points of the cloud before it.
  item.setCloud(nullptr);
  EXPECT_TRUE(item.points().empty());
  EXPECT_TRUE(item.pointsRect().isNull());
  EXPECT_TRUE(item.boundingRect().isNull());
}

Some<kivo::Pose2> robotAt(float x, float y) {
  return Some<kivo::Pose2>(kivo::Pose2{x, y, 1.0f});
}

TEST(PointCloud2Item, BoundsHoldThePointsAndTheRobotWhereverItMoves) {
  PointCloud2Item item;
  // The pose is set before there is a cloud and must still count once the cloud comes: x then
  // spans -10 to 1 and y spans 2 to 20.
  item.setRobotPose(robotAt(-10.0f, 20.0f));
  item.setCloud(makeCloud({{1, 2}}));
  EXPECT_EQ(item.pointsRect(), QRectF(QPointF(-10, 2), QPointF(1, 20)));

  // The same cloud over several frames while the robot moves on.
  struct Case {
    const char* why;
    Some<kivo::Pose2> robot;
    QRectF bounds;
  };
  // The cases run in order on one item, so each pose replaces the one before. The rectangle has to
  // shrink as well as grow: after the move to (5, -3) nothing of (-10, 20) may remain. A pose that
  // is not a number counts like no robot.
  const Case cases[] = {
      {"robot moved", robotAt(5.0f, -3.0f), QRectF(QPointF(1, -3), QPointF(5, 2))},
      {"robot inside the points' rectangle", robotAt(1.0f, 2.0f), QRectF(1, 2, 0, 0)},
      {"robot gone", Some<kivo::Pose2>(), QRectF(1, 2, 0, 0)},
      {"not a number", robotAt(std::nanf(""), 0.0f), QRectF(1, 2, 0, 0)},
      {"robot back", robotAt(-1.0f, 4.0f), QRectF(QPointF(-1, 2), QPointF(1, 4))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    item.setRobotPose(c.robot);
    EXPECT_EQ(item.pointsRect(), c.bounds);
    // A lone point gives a rectangle of zero size, which Qt calls null. The margin for the square
    // keeps the bounding rectangle from being null, so the point can still be painted.
    EXPECT_FALSE(item.boundingRect().isNull());
  }

  // Without points the robot alone makes the bounds.
  item.setCloud(makeCloud({}));
  // The robot still stands at (-1, 4) from the last case above.
  EXPECT_TRUE(item.boundingRect().contains(QPointF(-1, 4)));
  item.setRobotPose(Some<kivo::Pose2>());
  EXPECT_TRUE(item.boundingRect().isNull());
}

TEST(PointCloud2Item, LinesToAMovedRobotAreDrawnWhileTheCloudStays) {
  QGraphicsScene scene;
  // The scene takes ownership with addItem, so the test does not delete the item.
  auto* item = new PointCloud2Item;
  scene.addItem(item);
  item->setShowConnectingLines(true);
  item->setRobotPose(robotAt(0.0f, 0.0f));
  item->setCloud(makeCloud({{1.0f, 1.0f}, {2.0f, 1.0f}}));

  // Next frame, same cloud: the robot is 5 m away; around it only the
  // lines to the points can leave ink.
  item->setRobotPose(robotAt(-5.0f, -5.0f));
  const QRectF aroundRobot(-5.5, -5.5, 1.0, 1.0);
  // The scene finds and paints items by their bounds. If these stayed at the old robot position,
  // the end of the lines near (-5, -5) could be left out or not repainted.
  EXPECT_TRUE(item->sceneBoundingRect().contains(QPointF(-5, -5)));
  EXPECT_TRUE(scene.items(QPointF(-5, -5)).contains(item));
  EXPECT_GT(graphics_test::renderWorld(&scene, aroundRobot, 40).inkIn(aroundRobot), 0);
}

TEST(PointCloud2Item, MalformedCloudsGiveNoPointsOrOnlyTheSoundOnes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The column points is the number of finite points kept, while cloudPoints is the number the
  // data holds, with the non-finite ones included.
  struct Case {
    const char* why;
    sensor_msgs::PointCloud2Ptr cloud;
    size_t points;
    size_t cloudPoints;
  };
  auto noX = makeCloud({{1, 1}});
  noX->fields[0].name = "u";
  auto stepBelow8 = makeCloud({{1, 1}, {2, 2}});
  // A point needs 8 bytes for x and y, so a step of 4 has no room for them.
  stepBelow8->point_step = 4;
  auto stepZero = makeCloud({{1, 1}, {2, 2}});
  stepZero->point_step = 0;
  auto shortData = makeCloud({{1, 1}, {2, 2}, {3, 3}});
  // Three points need 60 bytes. The 45 left would hold two whole points, yet the whole cloud is
  // refused because the header promises more than there is.
  shortData->data.resize(45);
  auto hugeHeader = makeCloud({{1, 1}});
  // Width times height still just fits into 64 bits, but multiplied by the step of 20 it does not.
  // A size check must not be fooled by a product that wraps around.
  hugeHeader->width = 0xffffffffu;
  hugeHeader->height = 0xffffffffu;
  auto xPastTheEnd = makeCloud({{1, 1}, {2, 2}});
  // The data has 40 bytes. Offset 36 lies within it, but x and y together would end at 44, so not
  // even the first point can be read.
  xPastTheEnd->fields[0].offset = 36;
  auto xAtTheLastFloats = makeCloud({{1, 1}, {2, 2}});
  // The first point reads bytes 16 to 23: its own intensity, 0, as x and the second point's x, 2,
  // as y. The second would need bytes 36 to 43 of 40 and is left out of both counts.
  xAtTheLastFloats->fields[0].offset = 16;
  auto extraData = makeCloud({{1, 1}, {2, 2}});
  // The header now promises one point, but the 40 bytes hold two steps of 20, and the expected
  // count follows the data.
  extraData->width = 1;
  const Case cases[] = {
      {"no field x", noX, 0, 0},
      {"step below 8", stepBelow8, 0, 0},
      {"step 0", stepZero, 0, 0},
      {"data shorter than width x height points", shortData, 0, 0},
      {"width x height beyond any data", hugeHeader, 0, 0},
      {"x beyond the data", xPastTheEnd, 0, 0},
      // The first point's "y" is the second point's x; the second point has
      // no room for y.
      {"x in the last bytes of a point", xAtTheLastFloats, 1, 1},
      {"not a number, infinite", makeCloud({{nan, 1}, {2, 2}, {3, inf}, {-inf, 0}}), 1, 4},
      {"more data than points", extraData, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PointCloud2Item item;
    item.setCloud(c.cloud);
    EXPECT_EQ(item.points().size(), c.points);
    EXPECT_EQ(item.cloudPointCount(), c.cloudPoints);
    for (const kivo::Point2& p : item.points())
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    if (c.points == 0) {
      EXPECT_TRUE(item.boundingRect().isNull());
    }
  }
}

// A cloud as large as a message can be is read only up to the bound: its
// first points, in order, and the bounds of those.
TEST(PointCloud2Item, OfACloudAboveTheBoundOnlyTheFirstPointsAreRead) {
  const size_t bound = PointCloud2Item::kMaxShownPoints;
  struct Case {
    const char* why;
    size_t points;
    size_t read;
  };
  const Case cases[] = {
      {"at the bound: every point", bound, bound},
      {"one past it: the first ones", bound + 1, bound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<kivo::Point2> points(c.points);
    // Each x carries the point's index, so the first and last x show which points were read and
    // whether their order was kept.
    for (size_t i = 0; i < c.points; ++i)
      points[i] = {float(i), 1.0f};
    PointCloud2Item item;
    item.setCloud(makeCloud(points));
    EXPECT_EQ(item.cloudPointCount(), c.points);
    // This has to stop the test on a mismatch, since front() and back() below are undefined on an
    // empty vector.
    ASSERT_EQ(item.points().size(), c.read);
    EXPECT_EQ(item.points().front().x, 0.0f);
    EXPECT_EQ(item.points().back().x, float(c.read - 1));
    // With one point too many, the unread last point has x equal to the bound. Had it entered the
    // rectangle, the right edge would be one larger.
    EXPECT_EQ(item.pointsRect().right(), double(c.read - 1));
  }
}

TEST(PointCloud2Item, MalformedCloudDrawsNothingAndNaNPointsAreSkipped) {
  QGraphicsScene scene;
  auto* item = new PointCloud2Item;
  scene.addItem(item);
  // Pose and lines are switched on first, so a wrongly read point would leave a line as well as a
  // square.
  item->setRobotPose(Some<kivo::Pose2>(kivo::Pose2{0.0f, 0.0f, 0.0f}));
  item->setShowConnectingLines(true);
  auto stepBelow8 = makeCloud({{0.5f, 0.5f}});
  stepBelow8->point_step = 6;
  item->setCloud(stepBelow8);
  const QRectF world(-1, -1, 2, 2);
  EXPECT_EQ(graphics_test::renderWorld(&scene, world, 50).inkIn(world), 0);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  item->setCloud(makeCloud({{nan, 0.5f}, {0.5f, nan}, {0.5f, 0.5f}}));
  const auto image = graphics_test::renderWorld(&scene, world, 50);
  EXPECT_GT(image.inkIn(QRectF(0.45, 0.45, 0.1, 0.1)), 0);
  // Only the one sound point and its line: nothing on the left half.
  EXPECT_EQ(image.inkIn(QRectF(-1, -1, 0.95, 2)), 0);
}

TEST(PointCloud2Item, SquaresAreFiveCentimetresButAtMostEightPixels) {
  QGraphicsScene scene;
  auto* item = new PointCloud2Item;
  scene.addItem(item);
  item->setCloud(makeCloud({{0.0f, 0.0f}}));
  auto green = [](const QColor& c) { return c == QColor(Qt::green); };
  auto dark = [](const QColor& c) { return c.red() < 64 && c.green() < 64 && c.blue() < 64; };
  struct Case {
    qreal pixelsPerMetre;
    qreal side;
  };
  // At 100 pixels per metre 0.05 m is 5 pixels, below the limit. At 1000 it would be 50, so the
  // side is cut to 8 pixels, which is 0.008 m.
  const Case cases[] = {{100, 0.05}, {1000, 0.008}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixelsPerMetre);
    const QRectF world(-0.1, -0.1, 0.2, 0.2);
    const auto image = graphics_test::renderWorld(&scene, world, c.pixelsPerMetre);
    const qreal half = c.side / 2;
    // The probes below keep a distance of whole pixels from the edge, because the border straddles
    // it. At 100 pixels per metre the inner probe is 0.05 - 4 * 0.01 = 0.01 m wide, a single
    // pixel.
    const qreal pixel = 1.0 / c.pixelsPerMetre;
    // Green inside, a dark border, nothing beyond it.
    EXPECT_GT(image.count(QRectF(-half + 2 * pixel, -half + 2 * pixel, c.side - 4 * pixel,
                                 c.side - 4 * pixel),
                          green),
              0);
    EXPECT_GT(
        image.count(QRectF(-half - pixel, -half - pixel, c.side + 2 * pixel, 2 * pixel), dark), 0);
    const qreal beyond = half + 2 * pixel;
    EXPECT_EQ(image.inkIn(QRectF(beyond, -0.1, 0.1 - beyond, 0.2)), 0);
    EXPECT_EQ(image.inkIn(QRectF(-0.1, beyond, 0.2, 0.1 - beyond)), 0);
  }
}

TEST(PointCloud2Item, SquaresOfAPixelOrTwoShowAsTheirOutline) {
  QGraphicsScene scene;
  auto* item = new PointCloud2Item;
  scene.addItem(item);
  item->setCloud(makeCloud({{0.0f, 0.0f}, {0.5f, 0.5f}}));
  auto dark = [](const QColor& c) { return c == QColor(32, 32, 32); };
  // 20 pixels per metre: squares of 0.05 m are one pixel wide.
  const QRectF world(-1, -1, 2, 2);
  const auto image = graphics_test::renderWorld(&scene, world, 20);
  EXPECT_GE(image.count(QRectF(-0.1, -0.1, 0.2, 0.2), dark), 1);
  EXPECT_LE(image.count(QRectF(-0.1, -0.1, 0.2, 0.2), dark), 4);
  EXPECT_GE(image.count(QRectF(0.4, 0.4, 0.2, 0.2), dark), 1);
  // All ink has the outline colour, so no green shows at this size.
  EXPECT_EQ(image.inkIn(world), image.count(world, dark));
  EXPECT_LE(image.inkIn(world), 8);
}

TEST(PointCloud2Item, SquaresAreDrawnInATurnedViewToo) {
  PointCloud2Item item;
  item.setCloud(makeCloud({{0.0f, 0.0f}}));
  QImage image(100, 100, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // 400 pixels per metre, world y up, turned by 30 degrees around the
  // image centre.
  QTransform view;
  // QTransform applies the last call first: a point is scaled and flipped, then turned, then moved
  // to the image centre.
  view.translate(50, 50);
  view.rotate(30);
  view.scale(400, -400);
  painter.setWorldTransform(view);
  QStyleOptionGraphicsItem option;
  // No scene calls paint here, so the exposed area has to be filled in by hand.
  option.exposedRect = QRectF(-1, -1, 2, 2);
  item.paint(&painter, &option);
  painter.end();
  int green = 0;
  int dark = 0;
  int far = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const QColor c = image.pixelColor(x, y);
      green += c == QColor(Qt::green);
      dark += c == QColor(32, 32, 32);
      // At this scale 0.05 m would be 20 pixels, so the limit of 8 applies. Half the diagonal of
      // such a square is about 5.7 pixels, which stays within 8 of the centre at any angle.
      far += c != QColor(Qt::white) && (std::abs(x - 50) > 8 || std::abs(y - 50) > 8);
    }
  }
  // An 8-pixel square: mostly green inside a dark outline.
  EXPECT_GT(green, 20);
  EXPECT_GT(dark, 10);
  EXPECT_EQ(far, 0);
}

TEST(PointCloud2Item, ConnectingLinesOnlyWhenSwitchedOnWithARobotPose) {
  QGraphicsScene scene;
  auto* item = new PointCloud2Item;
  scene.addItem(item);
  item->setRobotPose(Some<kivo::Pose2>(kivo::Pose2{-0.5f, 0.0f, 0.0f}));
  item->setCloud(makeCloud({{0.5f, 0.0f}}));
  const QRectF world(-1, -0.5, 2, 1);
  // The robot is at x = -0.5 and the point at 0.5, whose square starts at 0.475. In this strip
  // between them only the line can leave ink.
  const QRectF middle(-0.2, -0.05, 0.4, 0.1);
  EXPECT_EQ(graphics_test::renderWorld(&scene, world, 50).inkIn(middle), 0);
  item->setShowConnectingLines(true);
  EXPECT_GT(graphics_test::renderWorld(&scene, world, 50).inkIn(middle), 0);
  item->setRobotPose(Some<kivo::Pose2>());
  EXPECT_EQ(graphics_test::renderWorld(&scene, world, 50).inkIn(middle), 0);
}

}  // namespace

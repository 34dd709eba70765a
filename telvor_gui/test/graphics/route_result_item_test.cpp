/*
 * Pins down how a planned route is labelled, turned into a path and painted. Label, bounds, pen
 * and shape are read straight from an item, while drawing is judged by pixels, mostly through
 * renderWorld, which maps scene metres to an image with y up. The clipping test calls paint itself
 * so that it can choose the exposed rectangle. A NaN heading means a pose without direction,
 * whereas a NaN or infinite coordinate breaks the line.
 */
#include "graphics/route_result_item.h"

#include <gtest/gtest.h>

#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>
#include <vector>

#include "scene_image.h"

namespace {

constexpr float kNaN = NAN;

TEST(RouteResultItem, LabelCountsPosesAndSumsStraightDistances) {
  struct Case {
    const char* why;
    std::vector<kivo::Pose2> poses;
    QString title;
    QString label;
  };
  // Length is the sum of the straight legs: (0, 0) to (3, 4) is 5 and on to (3, 5) is 1, so 6.00m,
  // and the NaN heading does not disturb it. The title with %2 and %3 would be corrupted if values
  // were filled into text that already holds the title.
  const Case cases[] = {
      {"no pose", {}, "NavFn A*(1st)", "NavFn A*(1st), 0.00m, 0pts"},
      {"one pose", {{1.0f, 2.0f, 0.0f}}, "r", "r, 0.00m, 1pts"},
      {"three poses", {{0, 0, 0}, {3, 4, 0}, {3, 5, kNaN}}, "Theta*", "Theta*, 6.00m, 3pts"},
      {"rounded to centimetres", {{0, 0, 0}, {0.126f, 0, 0}}, "a", "a, 0.13m, 2pts"},
      {"placeholders in the title stay", {{0, 0, 0}, {1, 0, 0}}, "%2 %3", "%2 %3, 1.00m, 2pts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RouteResultItem item(c.poses, c.title, Qt::red);
    EXPECT_EQ(item.label(), c.label);
    EXPECT_EQ(item.title(), c.title);
  }
}

TEST(RouteResultItem, FewerThanTwoPosesGiveNoPathAndNoPoses) {
  RouteResultItem item({{1.0f, 2.0f, 0.5f}}, "one", Qt::red);
  EXPECT_TRUE(item.path().isEmpty());
  // The lone pose is not kept, although the label still counts it as 1pts.
  EXPECT_TRUE(item.poses().empty());
  EXPECT_EQ(item.parentItem(), nullptr);
}

TEST(RouteResultItem, PathRunsThroughThePosesAndBoundsGrowByOneCentimetre) {
  const std::vector<kivo::Pose2> poses = {{1, 1, 0}, {4, 1, 0}, {4, 3, 0}};
  RouteResultItem item(poses, "r", Qt::darkCyan);
  const QPainterPath& path = item.path();
  ASSERT_EQ(path.elementCount(), 3);
  EXPECT_TRUE(path.elementAt(0).isMoveTo());
  EXPECT_TRUE(path.elementAt(1).isLineTo());
  EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(4, 3));
  // The path spans x 1 to 4 and y 1 to 3; a margin of 0.01 on each side gives a left edge of 0.99,
  // a width of 3 + 0.02 and a height of 2 + 0.02.
  EXPECT_EQ(item.boundingRect(), QRectF(0.99, 0.99, 3.02, 2.02));
  EXPECT_EQ(item.pos(), QPointF(0, 0));

  const QPen pen = item.pen();
  EXPECT_EQ(pen.color(), QColor(Qt::darkCyan));
  // Qt draws a cosmetic pen of width 0 one pixel wide at any zoom, so the line does not thicken
  // with the map scale.
  EXPECT_EQ(pen.widthF(), 0.0);
  EXPECT_TRUE(pen.isCosmetic());
  EXPECT_EQ(pen.style(), Qt::SolidLine);
  EXPECT_EQ(pen.capStyle(), Qt::SquareCap);
  EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin);

  item.setColor(Qt::magenta);
  EXPECT_EQ(item.pen().color(), QColor(Qt::magenta));
  EXPECT_EQ(item.color(), QColor(Qt::magenta));
  EXPECT_EQ(item.label(), "r, 5.00m, 3pts");
}

TEST(RouteResultItem, ShapeOfALongRouteIsItsPathNotAStrokedOutline) {
  std::vector<kivo::Pose2> poses;
  for (int i = 0; i < 10000; ++i)
    poses.push_back({float(i) * 0.05f, std::sin(float(i) * 0.01f), 0.0f});
  RouteResultItem item(poses, "long", Qt::blue);
  // One element per pose; a stroked outline would be far heavier to hit-test.
  EXPECT_EQ(item.shape().elementCount(), 10000);
}

TEST(RouteResultItem, DrawsThePathInItsColour) {
  QGraphicsScene scene;
  // Through pixel centres at 50 pixels per metre.
  scene.addItem(
      new RouteResultItem({{0, 0.01f, 0}, {1.01f, 0.01f, 0}, {1.01f, 1, 0}}, "r", Qt::red));
  // The view starts at -0.5, so x = 0.01 falls at 0.51 * 50 = 25.5, the middle of pixel column 25,
  // and the line does not split its ink between two columns.
  const auto image = graphics_test::renderWorld(&scene, QRectF(-0.5, -0.5, 2, 2), 50);
  EXPECT_EQ(image.at(0.5, 0.01).red(), 255);
  EXPECT_LT(image.at(0.5, 0.01).green(), 160);
  EXPECT_EQ(image.at(1.01, 0.5).red(), 255);
  EXPECT_LT(image.at(1.01, 0.5).green(), 160);
  EXPECT_TRUE(image.isBlank(0.5, 0.5));
}

// Pose marks are the only thing that depends on the headings: two routes
// through the same points with opposite headings draw alike unless marks
// are drawn.
TEST(RouteResultItem, PoseMarksAppearOnlyFromTwoHundredPixelsPerMetre) {
  auto render = [](float yaw, qreal pixelsPerMetre) {
    QGraphicsScene scene;
    std::vector<kivo::Pose2> poses;
    for (int i = 0; i <= 4; ++i)
      poses.push_back({0.0f, float(i) * 0.05f, yaw});
    scene.addItem(new RouteResultItem(poses, "r", Qt::black));
    return graphics_test::renderWorld(&scene, QRectF(-0.05, -0.05, 0.1, 0.3), pixelsPerMetre).image;
  };
  EXPECT_EQ(render(0.0f, 150), render(3.1415927f, 150));
  EXPECT_EQ(render(0.0f, 199), render(3.1415927f, 199));
  EXPECT_NE(render(0.0f, 300), render(3.1415927f, 300));
  EXPECT_NE(render(0.0f, 1000), render(3.1415927f, 1000));
}

TEST(RouteResultItem, ChevronsPointAlongTheHeadingAndPosesWithoutHeadingGetCircles) {
  QGraphicsScene scene;
  // Heading +x: the chevron's arms reach back to the left of the route.
  scene.addItem(new RouteResultItem({{0, 0, 0}, {0, 0.1f, 0}}, "r", Qt::black));
  // Without heading: a circle of 7 mm around each pose.
  scene.addItem(new RouteResultItem({{0.1f, 0, kNaN}, {0.1f, 0.1f, kNaN}}, "c", Qt::black));
  const auto image = graphics_test::renderWorld(&scene, QRectF(-0.05, -0.05, 0.2, 0.2), 1000);
  EXPECT_GT(image.inkIn(QRectF(-0.006, 0.002, 0.004, 0.004)), 0);
  // The mirror image of the window above must stay empty; a mark symmetric about the route, such
  // as a circle, would put ink in both.
  EXPECT_EQ(image.inkIn(QRectF(0.002, 0.002, 0.004, 0.004)), 0);
  // The circle of the second route reaches 7 mm to either side.
  EXPECT_GT(image.inkIn(QRectF(0.092, -0.002, 0.002, 0.004)), 0);
  EXPECT_GT(image.inkIn(QRectF(0.106, -0.002, 0.002, 0.004)), 0);
  EXPECT_EQ(image.inkIn(QRectF(0.112, -0.002, 0.004, 0.004)), 0);
}

TEST(RouteResultItem, PaintDrawsOnlyWhatMeetsTheExposedRectangle) {
  // Two legs: x 0..1 m along y = 0 and, after a jump, x 1..2 m along y = 0.5.
  std::vector<kivo::Pose2> poses;
  for (int i = 0; i <= 200; ++i)
    poses.push_back({float(i) * 0.005f, 0.0f, 0.0f});
  for (int i = 0; i <= 200; ++i)
    poses.push_back({1.0f + float(i) * 0.005f, 0.5f, 0.0f});
  RouteResultItem item(poses, "r", Qt::black);

  auto paint = [&](const QRectF& exposed) {
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // 100 pixels per metre over x 0..2 m, y -0.25..0.75 m, y up.
    painter.setWorldTransform(QTransform(100, 0, 0, -100, 0, 75));
    QStyleOptionGraphicsItem option;
    option.exposedRect = exposed;
    item.paint(&painter, &option);
    painter.end();
    return image;
  };
  // Counts non-white pixels in columns x0 up to but not including x1. The ranges used below leave
  // out column 100, which is x = 1 m, where the jump between the legs lies.
  auto ink = [](const QImage& image, int x0, int x1) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = x0; x < x1; ++x)
        count += image.pixelColor(x, y) != QColor(Qt::white);
    return count;
  };
  const QImage all = paint(QRectF(-1, -1, 4, 3));
  EXPECT_GT(ink(all, 10, 90), 50);
  EXPECT_GT(ink(all, 110, 190), 50);
  // No clip is set on the painter, so the missing ink of the second leg shows that paint itself
  // skipped it: that leg starts at x = 1, beyond the exposed 0 to 0.8.
  const QImage left = paint(QRectF(0, -0.2, 0.8, 0.4));
  EXPECT_GT(ink(left, 10, 70), 50);
  EXPECT_EQ(ink(left, 110, 190), 0);
}

TEST(RouteResultItem, PointsThatAreNotNumbersBreakTheLine) {
  const float inf = INFINITY;
  QGraphicsScene scene;
  scene.addItem(new RouteResultItem({{0.01f, 0.01f, 0},
                                     {0.51f, 0.01f, 0},
                                     {kNaN, 0.5f, 0},
                                     {0.51f, 1.01f, 0},
                                     {1.01f, 1.01f, 0},
                                     {inf, -inf, 0},
                                     {1.01f, 0.01f, 0}},
                                    "r", Qt::black));
  const auto image = graphics_test::renderWorld(&scene, QRectF(-0.5, -0.5, 2, 2), 50);
  // Both finite legs are drawn, nothing joins them across the breaks.
  EXPECT_GT(image.inkIn(QRectF(0.1, -0.05, 0.3, 0.1)), 5);
  EXPECT_GT(image.inkIn(QRectF(0.6, 0.95, 0.3, 0.1)), 5);
  // A line bridging the NaN point would run from (0.51, 0.01) to (0.51, 1.01), straight through
  // this window.
  EXPECT_EQ(image.inkIn(QRectF(0.1, 0.2, 0.8, 0.6)), 0);
  EXPECT_EQ(image.inkIn(QRectF(1.1, -0.5, 0.4, 2.0)), 0);
}

}  // namespace

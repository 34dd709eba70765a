#include "graphics/robot_fov_costmap_item.h"

#include <gtest/gtest.h>

#include <cmath>

#include "graphics/item_render.h"

namespace {

using telvor_test::renderItem;
using telvor_test::yUpView;

// A 1 m square ahead of the robot (+y forward in the robot frame).
std::vector<kivo::Point2> squareAhead() {
  return {{-0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 1.0f}, {-0.5f, 1.0f}};
}

bool isClear(QRgb pixel) {
  return pixel == qRgb(255, 255, 255);
}
bool isFaintMagenta(QRgb pixel) {
  return qRed(pixel) == 255 && qBlue(pixel) == 255 && qGreen(pixel) < 215 && qGreen(pixel) > 195;
}

TEST(RobotFovCostmapItem, PlacesThePolygonAtThePoseOnEitherSideOfUnknown) {
  RobotFovCostmapItem item;
  item.setFovPolygon(squareAhead());
  EXPECT_TRUE(item.pixmap().isNull()) << "no pose yet";
  // Facing world +y from (1, 1): the square covers x 0.5..1.5, y 1..2.
  item.setPose(kivo::Pose2{1.0f, 1.0f, float(M_PI_2)});
  ASSERT_FALSE(item.pixmap().isNull());

  // The grid's lower-left corner lies just below and left of the square.
  EXPECT_LT(item.pos().x(), 0.5);
  EXPECT_LT(item.pos().y(), 1.0);
  EXPECT_GT(item.pos().x(), 0.3);
  EXPECT_GT(item.pos().y(), 0.8);

  // 100 px per metre, world (0, 3) at pixel (0, 0).
  const QTransform view = yUpView(100, QPointF(0, 3));
  const QPoint inside(100, 150);  // world (1, 1.5)
  // The grid's top-right cell, in the margin around the square.
  const QPointF corner =
      item.mapToScene(QPointF(item.pixmap().width() - 0.5, item.pixmap().height() - 0.5));
  const QPoint outside = view.map(corner).toPoint();
  QImage image = renderItem(&item, view, QSize(300, 300));
  EXPECT_TRUE(isClear(image.pixel(inside)));
  EXPECT_TRUE(isFaintMagenta(image.pixel(outside)));

  item.setFillUnknown(true);
  image = renderItem(&item, view, QSize(300, 300));
  EXPECT_TRUE(isFaintMagenta(image.pixel(inside)));
  EXPECT_TRUE(isClear(image.pixel(outside)));

  item.setPose(Some<kivo::Pose2>());
  EXPECT_TRUE(item.pixmap().isNull());
}

TEST(RobotFovCostmapItem, RebuildsOnlyWhenAnInputChanges) {
  RobotFovCostmapItem item;
  item.setFovPolygon(squareAhead());
  item.setPose(kivo::Pose2{1.0f, 1.0f, 0.0f});
  const int built = item.conversionCount();
  item.setPose(kivo::Pose2{1.0f, 1.0f, 0.0f});
  item.setFillUnknown(false);
  item.setInflationEnabled(false);
  EXPECT_EQ(item.conversionCount(), built);
  item.setInflationEnabled(true);
  EXPECT_EQ(item.conversionCount(), built + 1);
  item.setPose(kivo::Pose2{1.0f, 1.0f, 0.5f});
  EXPECT_EQ(item.conversionCount(), built + 2);
}

}  // namespace

/*
 * Checks that the field-of-view item shows its polygon only while a pose is set, keeping the
 * points in the robot frame and leaving placement to the item's position and rotation.
 */
#include "graphics/robot_fov_item.h"

#include <gtest/gtest.h>

#include <QPen>

namespace {

TEST(RobotFovItem, PolygonOnlyWhileThePoseIsPresent) {
  RobotFovItem item;
  EXPECT_EQ(item.pen().color(), QColor(255, 115, 4));
  EXPECT_TRUE(item.pen().isCosmetic());
  const std::vector<kivo::Point2> fov = {{0, 0}, {1.5f, 2.0f}, {-1.5f, 2.0f}};
  item.setFovPolygon(fov);
  EXPECT_TRUE(item.polygon().isEmpty());

  item.setPose(Some<kivo::Pose2>(kivo::Pose2{1.0f, 2.0f, 3.1415927f}));
  ASSERT_EQ(item.polygon().size(), 3);
  EXPECT_EQ(item.polygon()[1], QPointF(1.5, 2.0));
  EXPECT_EQ(item.pos(), QPointF(1.0, 2.0));
  // Yaw goes to degrees less 90 because the polygon's forward axis is +y: a yaw of pi gives 180 -
  // 90 = 90.
  EXPECT_EQ(item.rotation(), qreal(3.1415927f * 57.295776f - 90.0f));

  item.setFovPolygon({{0, 0}, {1, 1}, {-1, 1}, {0, 3}});
  EXPECT_EQ(item.polygon().size(), 4);
  item.setPose(Some<kivo::Pose2>(kivo::Pose2{-1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(item.pos(), QPointF(-1.0, 0.0));
  EXPECT_EQ(item.polygon().size(), 4);

  item.setPose(Some<kivo::Pose2>());
  EXPECT_TRUE(item.polygon().isEmpty());
  item.setFovPolygon(fov);
  EXPECT_TRUE(item.polygon().isEmpty());
}

}  // namespace

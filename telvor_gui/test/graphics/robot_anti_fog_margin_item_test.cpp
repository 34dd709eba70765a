/*
 * Checks the circle drawn around the robot, whose radius is the circumscribed radius plus a
 * margin. Pose, dimensions and margin can arrive in any order, and the circle collapses to an
 * empty rectangle unless there is a pose and both values are positive.
 */
#include "graphics/robot_anti_fog_margin_item.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QPen>

namespace {

quor::FootprintDimensions withRadius(float circumscribed) {
  quor::FootprintDimensions dimensions;
  // The two radii differ, so using the inscribed one by mistake would change the circle.
  dimensions.inscribedRadius = 0.2f;
  dimensions.circumscribedRadius = circumscribed;
  return dimensions;
}

TEST(RobotAntiFogMarginItem, CircleOfRadiusPlusMarginAroundThePose) {
  struct Case {
    const char* why;
    float radius;
    float margin;
    bool pose;
    QRectF rect;
  };
  // The sum is formed in float and then widened, giving a radius of about 0.8 and a rectangle 1.6
  // wide, centred on the item's origin.
  const qreal r = qreal(0.3f + 0.5f);
  const Case cases[] = {
      {"radius and margin", 0.3f, 0.5f, true, QRectF(-r, -r, 2 * r, 2 * r)},
      {"no margin", 0.3f, 0.0f, true, QRectF(0, 0, 0, 0)},
      {"negative margin", 0.3f, -0.5f, true, QRectF(0, 0, 0, 0)},
      {"no radius", 0.0f, 0.5f, true, QRectF(0, 0, 0, 0)},
      {"no pose", 0.3f, 0.5f, false, QRectF(0, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RobotAntiFogMarginItem item;
    if (c.pose)
      item.setPose(Some<kivo::Pose2>(kivo::Pose2{4.0f, 5.0f, 0.0f}));
    item.setRobotDimensions(withRadius(c.radius));
    item.setMargin(c.margin);
    EXPECT_EQ(item.rect(), c.rect);
  }
}

TEST(RobotAntiFogMarginItem, FollowsPoseAndValues) {
  RobotAntiFogMarginItem item;
  EXPECT_EQ(item.pen().color(), QColor(Qt::darkGray));
  EXPECT_EQ(item.brush().color(), QColor(128, 128, 128, 64));
  EXPECT_EQ(item.brush().style(), Qt::SolidPattern);

  item.setMargin(0.5f);
  item.setRobotDimensions(withRadius(0.3f));
  // Margin and dimensions are kept while there is no pose and take effect once one is set.
  EXPECT_EQ(item.rect(), QRectF(0, 0, 0, 0));
  item.setPose(Some<kivo::Pose2>(kivo::Pose2{1.0f, 2.0f, 0.0f}));
  EXPECT_NEAR(item.rect().width(), 1.6, 1e-6);
  EXPECT_EQ(item.pos(), QPointF(1.0, 2.0));
  EXPECT_EQ(item.rotation(), -90.0);
  item.setPose(Some<kivo::Pose2>(kivo::Pose2{3.0f, 2.0f, 0.0f}));
  EXPECT_EQ(item.pos(), QPointF(3.0, 2.0));
  item.setRobotDimensions(withRadius(0.5f));
  EXPECT_NEAR(item.rect().width(), 2.0, 1e-6);
  item.setMargin(0.0f);
  EXPECT_EQ(item.rect(), QRectF(0, 0, 0, 0));
  item.setMargin(1.0f);
  // The radius is now 0.5 + 1.0 = 1.5, so the left edge lies at -1.5.
  EXPECT_NEAR(item.rect().left(), -1.5, 1e-6);
  item.setPose(Some<kivo::Pose2>());
  EXPECT_EQ(item.rect(), QRectF(0, 0, 0, 0));
}

}  // namespace

#include "messages/given_route.h"

#include <gtest/gtest.h>

#include <cmath>

#include <planning_ros/move_to.h>

namespace telvor_gui {
namespace {

TEST(RouteCoordinatesToPoints, PairsTheFlatListAndRejectsOddOrEmptyLists) {
  std::vector<kivo::Pose2> points = {{9.0f, 9.0f, 9.0f}};
  EXPECT_FALSE(routeCoordinatesToPoints(nullptr, points));
  EXPECT_TRUE(points.empty());

  planning_ros::MoveTo moveTo;
  points = {{9.0f, 9.0f, 9.0f}};
  EXPECT_FALSE(routeCoordinatesToPoints(&moveTo, points));
  EXPECT_TRUE(points.empty());

  moveTo.given_route = {1.0f, 2.0f, 3.0f};
  points = {{9.0f, 9.0f, 9.0f}};
  EXPECT_FALSE(routeCoordinatesToPoints(&moveTo, points));
  EXPECT_TRUE(points.empty());

  moveTo.given_route = {1.0f, 2.0f, 3.0f, 4.0f};
  ASSERT_TRUE(routeCoordinatesToPoints(&moveTo, points));
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 1.0f);
  EXPECT_EQ(points[0].y, 2.0f);
  EXPECT_TRUE(std::isnan(points[0].theta));
  EXPECT_EQ(points[1].x, 3.0f);
  EXPECT_EQ(points[1].y, 4.0f);
  EXPECT_TRUE(std::isnan(points[1].theta));
}

}  // namespace
}  // namespace telvor_gui

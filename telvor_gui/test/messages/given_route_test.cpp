/*
 * Checks that routeCoordinatesToPoints turns a flat x, y list into poses, refuses a missing, empty
 * or odd list, and honours an optional limit counted in pairs.
 */
#include "messages/given_route.h"

#include <gtest/gtest.h>

#include <cmath>

#include <planning_ros/move_to.h>

namespace telvor_gui {
namespace {

TEST(RouteCoordinatesToPoints, PairsTheFlatListAndRejectsOddOrEmptyLists) {
  // A stale point is put in before each refused call, so an empty vector afterwards proves that
  // refusal also clears the output.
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
  // The list holds no headings, so theta is NaN. NaN never equals itself, hence isnan.
  EXPECT_TRUE(std::isnan(points[0].theta));
  EXPECT_EQ(points[1].x, 3.0f);
  EXPECT_EQ(points[1].y, 4.0f);
  EXPECT_TRUE(std::isnan(points[1].theta));
}

TEST(RouteCoordinatesToPoints, ALimitKeepsTheFirstPairs) {
  planning_ros::MoveTo moveTo;
  moveTo.given_route = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
  struct Case {
    const char* why;
    size_t limit;
    std::vector<float> xs;
  };
  const Case cases[] = {
      {"below the pairs", 2, {1.0f, 3.0f}},
      {"at the pairs", 3, {1.0f, 3.0f, 5.0f}},
      {"above them", 4, {1.0f, 3.0f, 5.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<kivo::Pose2> points;
    ASSERT_TRUE(routeCoordinatesToPoints(&moveTo, points, c.limit));
    std::vector<float> xs;
    for (const kivo::Pose2& p : points)
      xs.push_back(p.x);
    EXPECT_EQ(xs, c.xs);
    // In this list y is x + 1, so with limit 2 the last point is (3, 4).
    EXPECT_EQ(points.back().y, c.xs.back() + 1.0f);
  }
  // Seven values now. The first pair would satisfy the limit of 1, yet the whole list is refused.
  moveTo.given_route.push_back(7.0f);
  std::vector<kivo::Pose2> points;
  EXPECT_FALSE(routeCoordinatesToPoints(&moveTo, points, 1))
      << "an odd list, however short the limit";
}

}  // namespace
}  // namespace telvor_gui

/*
 * Checks which points RouteSimplifier keeps and which headings it gives them. Points before the
 * route first leaves a box around its start, 5 m to each side in these cases, stay as they are;
 * beyond it only the first outside point, corners and the end remain. The result is either the
 * input pointer itself or a separate array, with its length in count.
 */
#include "tools/route_simplifier.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(RouteSimplifier, RouteInsideTheStartBoxComesBackUnchanged) {
  const std::vector<kivo::Pose2> route = {
      {0.0f, 0.0f, 10.0f}, {1.0f, 0.0f, 20.0f}, {2.0f, 0.01f, 30.0f}, {4.9f, -4.9f, 40.0f}};
  RouteSimplifier simplifier;
  int count = -1;
  // Pointer equality shows that no new array is handed out when nothing leaves the box, and an
  // empty route takes the same way with count 0.
  EXPECT_EQ(simplifier.simplify(route.data(), int(route.size()), &count), route.data());
  EXPECT_EQ(count, 4);
  EXPECT_EQ(simplifier.simplify(route.data(), 0, &count), route.data());
  EXPECT_EQ(count, 0);
}

TEST(RouteSimplifier, StraightRouteKeepsLeadingPointsAndTheEnds) {
  // Along the diagonal: 0.5 m steps in x and y, 20 points up to (9.5, 9.5).
  std::vector<kivo::Pose2> route;
  // Theta 99 differs from the diagonal's 45 degrees, which tells copied headings from computed
  // ones.
  for (int i = 0; i < 20; ++i)
    route.push_back(kivo::Pose2{0.5f * float(i), 0.5f * float(i), 99.0f});
  RouteSimplifier simplifier;
  int count = 0;
  const kivo::Pose2* result = simplifier.simplify(route.data(), int(route.size()), &count);
  // Points 0..9 lie in the box (x < 5); point 10 is the first outside.
  ASSERT_EQ(count, 12);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(result[i], route[size_t(i)]);
  }
  // Ten box points, point 10 and point 19 make 12; points 11 to 18 lie on the straight line and
  // are dropped.
  EXPECT_FLOAT_EQ(result[10].x, 5.0f);
  EXPECT_FLOAT_EQ(result[10].theta, 45.0f);
  EXPECT_FLOAT_EQ(result[11].x, 9.5f);
  EXPECT_FLOAT_EQ(result[11].theta, 45.0f);
}

TEST(RouteSimplifier, CornerIsKeptAndHeadingsFollowTheSegments) {
  std::vector<kivo::Pose2> route;
  for (int i = 0; i <= 20; ++i)
    route.push_back(kivo::Pose2{float(i), 0.0f, 0.0f});
  for (int i = 1; i <= 10; ++i)
    route.push_back(kivo::Pose2{20.0f, float(i), 0.0f});
  RouteSimplifier simplifier;
  int count = 0;
  const kivo::Pose2* result = simplifier.simplify(route.data(), int(route.size()), &count);
  // 0..4 inside the box, then 5, the corner and the end.
  ASSERT_EQ(count, 8);
  EXPECT_FLOAT_EQ(result[5].x, 5.0f);
  EXPECT_FLOAT_EQ(result[5].theta, 0.0f);
  EXPECT_FLOAT_EQ(result[6].x, 20.0f);
  // The corner takes the heading of the segment leaving it, while the last point, having none,
  // repeats the heading of the segment that reaches it.
  EXPECT_FLOAT_EQ(result[6].theta, 90.0f);
  EXPECT_FLOAT_EQ(result[7].y, 10.0f);
  EXPECT_FLOAT_EQ(result[7].theta, 90.0f);
}

TEST(RouteSimplifier, NanPointCountsAsOutsideTheBox) {
  const std::vector<kivo::Pose2> route = {
      {0.0f, 0.0f, 7.0f}, {NAN, 1.0f, 7.0f}, {2.0f, 0.0f, 7.0f}};
  RouteSimplifier simplifier;
  int count = 0;
  const kivo::Pose2* result = simplifier.simplify(route.data(), int(route.size()), &count);
  EXPECT_NE(result, route.data());
  // Only a lower bound is set, since the test fixes no exact count for a route with a NaN.
  ASSERT_GE(count, 2);
  EXPECT_FLOAT_EQ(result[0].theta, 7.0f);
}

}  // namespace
}  // namespace quor

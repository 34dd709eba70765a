/*
 * Pins the distance functions for segments, infinite lines and boxes to hand-computed values,
 * along with the closest point each hands back through a pointer. Table rows run under
 * SCOPED_TRACE, so a failure names its row. Results are compared with EXPECT_FLOAT_EQ where
 * rounding is allowed and with EXPECT_EQ where the answer has to be exact, as at a segment's end
 * or on an axis-aligned segment.
 */
#include "geometry/distance.h"

#include <gtest/gtest.h>

namespace {

using kivo::Box2;
using kivo::Point2;

TEST(DistanceToSegment, ClampsToTheEnds) {
  struct Case {
    const char* why;
    Point2 p, a, b;
    float distance;
    Point2 closest;
  };
  const Case cases[] = {
      {"beside the middle", {2, 3}, {0, 0}, {4, 0}, 3, {2, 0}},
      {"beyond b", {7, 4}, {0, 0}, {4, 0}, 5, {4, 0}},
      {"before a", {-3, -4}, {0, 0}, {4, 0}, 5, {0, 0}},
      {"zero-length segment", {3, 4}, {0, 0}, {0, 0}, 5, {0, 0}},
      {"on the segment", {1, 1}, {0, 0}, {2, 2}, 0, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // No row expects -99, so a call that leaves the point unwritten fails below.
    Point2 closest{-99, -99};
    EXPECT_FLOAT_EQ(kivo::distanceToSegment(c.p, c.a, c.b, &closest), c.distance);
    EXPECT_FLOAT_EQ(closest.x, c.closest.x);
    EXPECT_FLOAT_EQ(closest.y, c.closest.y);
    // The output pointer may be left out, and the distance must not depend on it.
    EXPECT_FLOAT_EQ(kivo::distanceToSegment(c.p, c.a, c.b), c.distance);
  }
}

TEST(DistanceToSegment, BeyondAnEndTheClosestPointIsExactlyThatEnd) {
  // a + 1 * (b - a) does not round back to b for these values.
  const Point2 a{0.1f, 0.7f};
  const Point2 b{0.3f, 1.9f};
  Point2 closest;
  kivo::distanceToSegment({5, 5}, a, b, &closest);
  EXPECT_EQ(closest, b);
}

TEST(DistanceToSegment, PointsOnAnAxisAlignedSegmentMeasureExactlyZero) {
  // Projecting and measuring |p - closest| would keep the rounding of the
  // projection parameter for most of these.
  for (int i = 0; i <= 99; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kivo::distanceToSegment({float(i), 0}, {0, 0}, {99, 0}), 0.0f);
    EXPECT_EQ(kivo::distanceToSegment({-7, float(i) * 0.3f}, {-7, 0}, {-7, 29.7f}), 0.0f);
  }
}

TEST(DistanceToLine, MeasuresToTheInfiniteLine) {
  Point2 foot;
  EXPECT_FLOAT_EQ(kivo::distanceToLine({10, 3}, {0, 0}, {1, 0}, &foot), 3);
  EXPECT_EQ(foot, (Point2{10, 0}));
  // Two equal points give no direction, so the distance is to the point itself: sqrt(2 * 2 + 3 *
  // 3) = sqrt(13).
  EXPECT_FLOAT_EQ(kivo::distanceToLine({3, 4}, {1, 1}, {1, 1}, &foot), 3.6055513f);
  EXPECT_EQ(foot, (Point2{1, 1}));
}

TEST(DistanceToBox, InsideOnAndOutside) {
  const Box2 box{0, 0, 4, 2};
  struct Case {
    const char* why;
    Point2 p;
    float distance;
    Point2 closest;
  };
  // Clamping each coordinate to the box gives the closest point: (7, 6) clamps to (4, 2), and the
  // offset (3, 4) has length 5.
  const Case cases[] = {
      {"inside", {1, 1}, 0, {1, 1}},           {"on the max edge", {4, 1}, 0, {4, 1}},
      {"right of the box", {7, 1}, 3, {4, 1}}, {"beyond a corner", {7, 6}, 5, {4, 2}},
      {"below", {2, -2}, 2, {2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Point2 closest;
    EXPECT_FLOAT_EQ(kivo::distanceToBox(c.p, box, &closest), c.distance);
    EXPECT_EQ(closest, c.closest);
  }
}

}  // namespace

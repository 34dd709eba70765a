/*
 * Checks that a polyline keeps its own copy of the points and derives its box, containment and
 * centroid from them. Polylines come from makeObject or from make(), and unusable input gives an
 * empty polyline instead of a null one.
 */
#include "polyline/kivo_polyline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kivo::Point2;

TEST(KivoPolyline, CopiesThePointsItIsGiven) {
  std::vector<Point2> points = {{0, 0}, {4, 0}, {4, 2}};
  sp<KivoPolyline> line = kivo::makeObject<KivoPolyline>(points.data(), 3, false);
  // Changing the source after construction shows that the polyline does not read the caller's
  // array later.
  points[0] = {9, 9};
  ASSERT_EQ(line->count(), 3);
  EXPECT_FALSE(line->isClosed());
  EXPECT_TRUE(line->ownsPoints());
  EXPECT_NE(line->points(), points.data());
  EXPECT_EQ((*line)[0], (Point2{0, 0}));
  EXPECT_EQ((*line)[2], (Point2{4, 2}));
}

TEST(KivoPolyline, NoPointsGiveAnEmptyPolylineWithTheEmptyBox) {
  struct Case {
    const char* why;
    const Point2* points;
    int count;
  };
  const Point2 one{1, 1};
  // A count of zero or less wins over a valid pointer, and a null pointer wins over a positive
  // count.
  const Case cases[] = {
      {"zero count", &one, 0}, {"negative count", &one, -4}, {"null", nullptr, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    sp<KivoPolyline> line = KivoPolyline::make(c.points, c.count, true);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->count(), 0);
    EXPECT_TRUE(line->boundingBox().isEmpty());
    EXPECT_FALSE(line->contains({1, 1}));
    EXPECT_EQ(line->centroid(), (Point2{0, 0}));
  }
}

TEST(KivoPolyline, BoxContainsAndCentroid) {
  const std::vector<Point2> points = {{2, 1}, {6, 1}, {6, 3}, {2, 3}};
  sp<KivoPolyline> polygon = KivoPolyline::make(points.data(), 4, true);
  EXPECT_TRUE(polygon->isClosed());
  EXPECT_EQ(polygon->boundingBox(), (kivo::Box2{2, 1, 6, 3}));
  EXPECT_TRUE(polygon->contains({3, 2}));
  EXPECT_FALSE(polygon->contains({7, 2}));
  EXPECT_EQ(polygon->centroid(), (Point2{4, 2}));
}

TEST(KivoPolyline, CentroidIsAreaWeightedInEitherOrientation) {
  // An L of a 2x1 bar and a 1x1 block on its left end: the centroid leans
  // toward the heavier bar, not the vertex mean.
  std::vector<Point2> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  // The bar has area 2 and center (1, 0.5), the block area 1 and center (0.5, 1.5), so both
  // coordinates are 2.5 / 3 = 5/6. The vertex mean would be (1, 1).
  const Point2 c = KivoPolyline::make(l.data(), 6, true)->centroid();
  EXPECT_FLOAT_EQ(c.x, 5.0f / 6.0f);
  EXPECT_FLOAT_EQ(c.y, 5.0f / 6.0f);
  // Reversing the order flips the sign of the signed area and of the weighted sums alike, so the
  // quotient must stay the same.
  std::vector<Point2> reversed(l.rbegin(), l.rend());
  const Point2 r = KivoPolyline::make(reversed.data(), 6, true)->centroid();
  EXPECT_FLOAT_EQ(r.x, c.x);
  EXPECT_FLOAT_EQ(r.y, c.y);
}

TEST(KivoPolyline, ZeroAreaCentroidFallsBackToTheMeanPoint) {
  // Two points enclose no area, and dividing by it would be undefined, so the mean (2, 1) is
  // expected.
  const std::vector<Point2> segment = {{0, 0}, {4, 2}};
  EXPECT_EQ(KivoPolyline::make(segment.data(), 2, false)->centroid(), (Point2{2, 1}));
}

}  // namespace

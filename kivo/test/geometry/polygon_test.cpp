/*
 * Checks point containment, signed area, segment and polygon intersection and bounding boxes on
 * small shapes whose answers can be worked out by hand. Polygons are passed as a pointer and a
 * vertex count, with the closing edge from the last vertex to the first implied. The two
 * intersection tests differ on contact: segments that touch do meet, while polygons that share
 * just an edge or a corner do not.
 */
#include "geometry/polygon.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kivo::Point2;

// Counter-clockwise with y pointing up; the area test relies on this order for its expected +1.
const std::vector<Point2> kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(PointInPolygon, InsideOutsideEdgesAndVertices) {
  struct Case {
    const char* why;
    Point2 p;
    bool inside;
  };
  // Points on the boundary follow the half-open crossing rule: the bottom
  // edge and the vertices on it are outside, the other edges inside.
  const Case cases[] = {
      {"centre", {0.5f, 0.5f}, true},           {"outside left", {-0.5f, 0.5f}, false},
      {"outside right", {1.5f, 0.5f}, false},   {"outside above", {0.5f, 1.5f}, false},
      {"outside below", {0.5f, -0.5f}, false},  {"on the left edge", {0, 0.5f}, true},
      {"on the right edge", {1, 0.5f}, true},   {"on the top edge", {0.5f, 1}, true},
      {"on the bottom edge", {0.5f, 0}, false}, {"bottom-left vertex", {0, 0}, false},
      {"bottom-right vertex", {1, 0}, false},   {"top-right vertex", {1, 1}, true},
      {"top-left vertex", {0, 1}, true},        {"level with the top edge, outside", {2, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(kivo::pointInPolygon(kSquare.data(), kSquare.size(), c.p), c.inside);
  }
}

TEST(PointInPolygon, ConcaveShapeAndTooFewVertices) {
  // A U shape opening upwards: the notch between the arms is outside.
  const std::vector<Point2> u = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  EXPECT_TRUE(kivo::pointInPolygon(u.data(), u.size(), {0.5f, 2}));
  EXPECT_TRUE(kivo::pointInPolygon(u.data(), u.size(), {2.5f, 2}));
  EXPECT_FALSE(kivo::pointInPolygon(u.data(), u.size(), {1.5f, 2}));
  EXPECT_TRUE(kivo::pointInPolygon(u.data(), u.size(), {1.5f, 0.5f}));
  // A count of 2 passes just the bottom edge, which encloses nothing.
  EXPECT_FALSE(kivo::pointInPolygon(kSquare.data(), 2, {0.5f, 0}));
  EXPECT_FALSE(kivo::pointInPolygon(nullptr, 0, {0, 0}));
}

TEST(PolygonArea, SignFollowsOrientation) {
  EXPECT_FLOAT_EQ(kivo::polygonArea(kSquare.data(), kSquare.size()), 1);
  // The same outline walked backwards, so the area keeps its size and changes its sign.
  const std::vector<Point2> clockwise(kSquare.rbegin(), kSquare.rend());
  EXPECT_FLOAT_EQ(kivo::polygonArea(clockwise.data(), clockwise.size()), -1);
  // Legs of 4 and 3 give 4 * 3 / 2 = 6. No vertex lies at the origin, so a result that depended on
  // position would show.
  const std::vector<Point2> triangle = {{1, 1}, {5, 1}, {1, 4}};
  EXPECT_FLOAT_EQ(kivo::polygonArea(triangle.data(), triangle.size()), 6);
  EXPECT_FLOAT_EQ(kivo::polygonArea(nullptr, 0), 0);
}

TEST(SegmentsIntersect, CrossingTouchingAndApart) {
  struct Case {
    const char* why;
    Point2 a1, a2, b1, b2;
    bool meet;
  };
  // In the last row the x and y ranges overlap, yet both ends of b lie below the line y = x that
  // carries a, so comparing ranges alone would report a meeting.
  const Case cases[] = {
      {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
      {"touching at an end", {0, 0}, {1, 1}, {1, 1}, {2, 0}, true},
      {"end on the other's middle", {0, 0}, {2, 0}, {1, 0}, {1, 5}, true},
      {"parallel apart", {0, 0}, {2, 0}, {0, 1}, {2, 1}, false},
      {"collinear, ranges apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, false},
      {"collinear overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, true},
      {"ranges overlap but lines miss", {0, 0}, {2, 2}, {1.5f, 0}, {3, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(kivo::segmentsIntersect(c.a1, c.a2, c.b1, c.b2), c.meet);
    // The answer must not change when the two segments swap places.
    EXPECT_EQ(kivo::segmentsIntersect(c.b1, c.b2, c.a1, c.a2), c.meet);
  }
}

TEST(PolygonsIntersect, OverlapContainmentAndTouching) {
  auto square = [](float x, float y, float size) {
    return std::vector<Point2>{{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
  };
  // A thin cross: neither holds a vertex of the other, only edges cross.
  const std::vector<Point2> wide = {{-2, 0.4f}, {3, 0.4f}, {3, 0.6f}, {-2, 0.6f}};
  // The strips overlap only in the square from 0.4 to 0.6 on both axes, so testing vertices for
  // containment would miss it.
  const std::vector<Point2> tall = {{0.4f, -2}, {0.6f, -2}, {0.6f, 3}, {0.4f, 3}};
  struct Case {
    const char* why;
    std::vector<Point2> a, b;
    bool meet;
  };
  // The two-vertex row is a diagonal of the square beside it, so it is its vertex count, not a
  // lack of contact, that makes the answer false.
  const Case cases[] = {
      {"overlapping", square(0, 0, 2), square(1, 1, 2), true},
      {"b inside a", square(0, 0, 4), square(1, 1, 1), true},
      {"a inside b", square(1, 1, 1), square(0, 0, 4), true},
      {"crossing edges only", wide, tall, true},
      {"sharing an edge only", square(0, 0, 1), square(1, 0, 1), false},
      {"sharing a corner only", square(0, 0, 1), square(1, 1, 1), false},
      {"apart", square(0, 0, 1), square(3, 0, 1), false},
      {"too few vertices", {{0, 0}, {2, 2}}, square(0, 0, 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(kivo::polygonsIntersect(c.a.data(), c.a.size(), c.b.data(), c.b.size()), c.meet);
  }
}

TEST(BoundingBox, OfPointsAndOfNone) {
  // Starts with values that all differ from the expected ones, so a field the call leaves unset
  // shows up.
  kivo::Box2 box{1, 2, 3, 4};
  kivo::boundingBox(kSquare.data(), kSquare.size(), &box);
  EXPECT_EQ(box, (kivo::Box2{0, 0, 1, 1}));
  // The box still holds the square's bounds here, so a call without points has to reset it rather
  // than leave it alone.
  kivo::boundingBox(nullptr, 0, &box);
  EXPECT_TRUE(box.isEmpty());
  EXPECT_EQ(box, kivo::Box2::empty());
}

}  // namespace

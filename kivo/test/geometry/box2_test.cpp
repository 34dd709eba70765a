/*
 * Checks the float and integer boxes and the clipping of segments against them. The two differ at
 * the upper edge: a float box includes its maximum, while an integer box covers cells and ends one
 * before it. Clipping changes the end points in place through pointers, so the cases work on
 * copies and compare both the result and the points.
 */
#include "geometry/box2.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

using kivo::Box2;
using kivo::Box2i;
using kivo::Point2;
using kivo::Point2i;

TEST(Box2, DefaultIsTheEmptyBoxAndExpandsToWhatItIsGiven) {
  Box2 box;
  EXPECT_TRUE(box.isEmpty());
  // Minimum and maximum are inverted, so the first point expanded to becomes both corners without
  // a special case.
  EXPECT_EQ(box, (Box2{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX}));
  box.expand(Point2{2, -1});
  EXPECT_FALSE(box.isEmpty());
  EXPECT_EQ(box, (Box2{2, -1, 2, -1}));
  box.expand(Point2{-3, 4});
  EXPECT_EQ(box, (Box2{-3, -1, 2, 4}));
  EXPECT_TRUE(box.contains({2, 4}));  // max edges are inclusive
  EXPECT_FALSE(box.contains({2.001f, 4}));
}

TEST(Box2i, MaxEdgesAreExclusive) {
  const Box2i box{0, 0, 4, 3};
  EXPECT_TRUE(box.contains({3, 2}));
  EXPECT_FALSE(box.contains({4, 2}));
  EXPECT_FALSE(box.contains({3, 3}));
  // Equal minimum and maximum x leave no cell, whatever the height.
  EXPECT_TRUE((Box2i{2, 2, 2, 5}).isEmpty());
}

TEST(ClipSegmentToBox, FloatCases) {
  const Box2 box{0, 0, 10, 10};
  struct Case {
    const char* why;
    Point2 a, b;
    bool inside;
    Point2 clippedA, clippedB;
  };
  // In the row with b outside, x is cut at 10, halfway from 5 to 15, so y is halfway from 5 to 10:
  // 7.5.
  const Case cases[] = {
      {"wholly inside", {1, 1}, {9, 8}, true, {1, 1}, {9, 8}},
      {"wholly left: untouched", {-5, 1}, {-1, 9}, false, {-5, 1}, {-1, 9}},
      {"wholly above: untouched", {1, 11}, {9, 12}, false, {1, 11}, {9, 12}},
      {"crosses left to right", {-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},
      {"crosses bottom to top", {4, -10}, {4, 20}, true, {4, 0}, {4, 10}},
      {"diagonal through corners", {-2, -2}, {12, 12}, true, {0, 0}, {10, 10}},
      {"b outside right, a inside", {5, 5}, {15, 10}, true, {5, 5}, {10, 7.5f}},
      {"on the max edge counts as inside", {10, 0}, {10, 10}, true, {10, 0}, {10, 10}},
      {"passes beside the corner", {-2, 9}, {2, 13}, false, {0, 11}, {2, 13}},
      {"cuts across the corner", {-1, 11}, {1, 9}, true, {0, 10}, {1, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Point2 a = c.a;
    Point2 b = c.b;
    const bool inside = kivo::clipSegmentToBox(box, &a, &b);
    EXPECT_EQ(inside, c.inside);
    // A refused segment may come back with one end already moved, as (-2, 9) to (0, 11) beside the
    // corner. The ends are therefore compared only in refused rows that expect them untouched.
    if (!c.inside && c.a == c.clippedA && c.b == c.clippedB) {
      EXPECT_EQ(a, c.a);
      EXPECT_EQ(b, c.b);
    }
    if (c.inside) {
      EXPECT_FLOAT_EQ(a.x, c.clippedA.x);
      EXPECT_FLOAT_EQ(a.y, c.clippedA.y);
      EXPECT_FLOAT_EQ(b.x, c.clippedB.x);
      EXPECT_FLOAT_EQ(b.y, c.clippedB.y);
    }
  }
}

TEST(ClipSegmentToBox, MemberFormAndEmptyBox) {
  Point2 a{-1, 1};
  Point2 b{3, 1};
  EXPECT_TRUE((Box2{0, 0, 2, 2}).clipSegment(&a, &b));
  EXPECT_EQ(a, (Point2{0, 1}));
  EXPECT_EQ(b, (Point2{2, 1}));
  Point2 c{0, 0};
  Point2 d{1, 1};
  EXPECT_FALSE(Box2().clipSegment(&c, &d));
}

TEST(ClipSegmentToBoxI, CutsAtTheLastCellInside) {
  const Box2i box{0, 0, 10, 10};
  struct Case {
    const char* why;
    Point2i a, b;
    bool inside;
    Point2i clippedA, clippedB;
  };
  // With a maximum of 10 the last cell is 9, so cuts at the upper side land there and a segment
  // starting at x = 10 is outside.
  const Case cases[] = {
      {"wholly inside", {1, 1}, {9, 9}, true, {1, 1}, {9, 9}},
      {"wholly left", {-5, 1}, {-1, 9}, false, {-5, 1}, {-1, 9}},
      {"at maxX is outside", {10, 0}, {12, 9}, false, {10, 0}, {12, 9}},
      {"crosses left to right", {-5, 5}, {15, 5}, true, {0, 5}, {9, 5}},
      {"crosses bottom to top", {3, -4}, {3, 20}, true, {3, 0}, {3, 9}},
      // y = (9 - 0) * (7 - 0) / (20 - 0) + 0 = 63 / 20, truncated to 3.
      {"truncating interpolation", {0, 0}, {20, 7}, true, {0, 0}, {9, 3}},
      // x = (0 - 5) * (0 - 5) / (-15 - 5) + 5 = 25 / -20 + 5, truncated to 4.
      {"truncation toward zero", {5, 5}, {0, -15}, true, {5, 5}, {4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Point2i a = c.a;
    Point2i b = c.b;
    EXPECT_EQ(kivo::clipSegmentToBoxI(box, &a, &b), c.inside);
    EXPECT_EQ(a, c.clippedA);
    EXPECT_EQ(b, c.clippedB);
  }
}

TEST(ClipSegmentToBoxI, FarEndsDoNotOverflowAndEmptyBoxesHoldNothing) {
  // The ends are 4000000000 apart, more than a 32-bit int can hold, so the interpolation needs
  // wider arithmetic.
  Point2i a{-2000000000, 5};
  Point2i b{2000000000, 5};
  EXPECT_TRUE((Box2i{0, 0, 10, 10}).clipSegment(&a, &b));
  EXPECT_EQ(a, (Point2i{0, 5}));
  EXPECT_EQ(b, (Point2i{9, 5}));
  // The ends lie on opposite sides of the box, so no single side rules the segment out; it is
  // refused because the box has no cells.
  Point2i c{-1, 0};
  Point2i d{1, 0};
  EXPECT_FALSE((Box2i{0, 0, 0, 0}).clipSegment(&c, &d));
}

}  // namespace

/*
 * Checks the geometry helpers for a robot's outline, a polygon given in the robot's own frame with
 * the origin as its reference point. Most expectations come from one rectangle that is
 * deliberately off-centre along y, so that a mix-up of near and far sides changes the numbers. The
 * helpers that measure a footprint report unusable outlines by returning false, while the bounding
 * box answers with an inverted box.
 */
#include "builders/footprint_geometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace quor {
namespace {

const std::vector<kivo::Point2> kRectangle = {
    {-0.3f, -0.2f}, {0.3f, -0.2f}, {0.3f, 0.5f}, {-0.3f, 0.5f}};

// The nearest edge of the rectangle is y = -0.2, and the farthest vertices are the two at y = 0.5.
// Either output may be null when the caller wants just the other one, and two points are too few
// for an outline.
TEST(FootprintGeometry, RadiiAreNearestEdgeAndFarthestVertex) {
  float inscribed = 0.0f, circumscribed = 0.0f;
  ASSERT_TRUE(calcFootprintRadii(kRectangle, &inscribed, &circumscribed));
  EXPECT_FLOAT_EQ(inscribed, 0.2f);
  EXPECT_FLOAT_EQ(circumscribed, std::hypot(0.3f, 0.5f));
  EXPECT_TRUE(calcFootprintRadii(kRectangle, nullptr, &circumscribed));
  EXPECT_TRUE(calcFootprintRadii(kRectangle, &inscribed, nullptr));
  EXPECT_FALSE(calcFootprintRadii({{0.0f, 1.0f}, {1.0f, 0.0f}}, &inscribed, &circumscribed));

  // The edge distance counts, not only the vertices: a triangle whose
  // vertices are all far from the origin but one edge passes close by.
  const std::vector<kivo::Point2> triangle = {{-1.0f, -0.1f}, {1.0f, -0.1f}, {0.0f, 1.0f}};
  ASSERT_TRUE(calcFootprintRadii(triangle, &inscribed, &circumscribed));
  EXPECT_FLOAT_EQ(inscribed, 0.1f);
  // The lower vertices win narrowly over the top one: hypot(1, 0.1) is 1.005 against 1.
  EXPECT_FLOAT_EQ(circumscribed, std::hypot(1.0f, 0.1f));
}

TEST(FootprintGeometry, Dimensions) {
  FootprintDimensions d;
  ASSERT_TRUE(calcFootprintDimensions(kRectangle, &d));
  EXPECT_FLOAT_EQ(d.inscribedRadius, 0.2f);
  EXPECT_FLOAT_EQ(d.extentX, 0.6f);
  EXPECT_FLOAT_EQ(d.extentY, 0.7f);
  EXPECT_FLOAT_EQ(d.maxY, 0.5f);
  EXPECT_FLOAT_EQ(d.minusMinY, 0.2f);

  struct Case {
    const char* why;
    std::vector<kivo::Point2> footprint;
  };
  // The origin must satisfy min <= 0 < max along y: a maxY of exactly 0 is refused, while a minY
  // of 0 is accepted below. Along x a positive minimum is refused and 0 is accepted.
  const Case refused[] = {
      {"empty", {}},
      {"two points", {{-1.0f, -1.0f}, {1.0f, 1.0f}}},
      {"wholly ahead of the origin", {{-0.3f, 0.1f}, {0.3f, 0.1f}, {0.0f, 0.5f}}},
      {"origin on the upper edge", {{-0.3f, -0.5f}, {0.3f, -0.5f}, {0.0f, 0.0f}}},
      {"wholly to the right", {{0.1f, -0.5f}, {0.3f, -0.5f}, {0.2f, 0.5f}}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.why);
    FootprintDimensions untouched;
    // A marker value shows that a refusal leaves maxY as the caller had it.
    untouched.maxY = 42.0f;
    EXPECT_FALSE(calcFootprintDimensions(c.footprint, &untouched));
    EXPECT_EQ(untouched.maxY, 42.0f);
  }
  // Touching the lower edges is allowed.
  EXPECT_TRUE(calcFootprintDimensions({{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}}, &d));
}

TEST(FootprintGeometry, TransformTurnsThenMoves) {
  // The ten old points must go: the output is cut to the two points of the input, not appended to.
  std::vector<kivo::Point2> out(10, kivo::Point2{9.0f, 9.0f});
  // A quarter turn takes (1, 0) to (0, 1), and the move then gives (1, 3). Moving first would give
  // (-2, 2) instead, so the order shows in the result.
  transformFootprint(1.0f, 2.0f, 1.5707964f, {{1.0f, 0.0f}, {0.0f, 2.0f}}, &out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(out[0].x, 1.0f, 1e-6f);
  EXPECT_NEAR(out[0].y, 3.0f, 1e-6f);
  EXPECT_NEAR(out[1].x, -1.0f, 1e-6f);
  EXPECT_NEAR(out[1].y, 2.0f, 1e-6f);

  std::vector<kivo::Point2> inPlace = kRectangle;
  // Input and output may be the same vector.
  transformFootprint(0.5f, 0.0f, 0.0f, inPlace, &inPlace);
  EXPECT_FLOAT_EQ(inPlace[0].x, 0.2f);
  EXPECT_FLOAT_EQ(inPlace[2].y, 0.5f);
}

TEST(FootprintGeometry, BoundingBox) {
  const kivo::Box2 box = polygonBoundingBox(kRectangle.data(), int(kRectangle.size()));
  EXPECT_FLOAT_EQ(box.minX, -0.3f);
  EXPECT_FLOAT_EQ(box.minY, -0.2f);
  EXPECT_FLOAT_EQ(box.maxX, 0.3f);
  EXPECT_FLOAT_EQ(box.maxY, 0.5f);
  // With no points the minima stay at the largest float and the maxima at its negative, so the
  // first point or box merged in by min and max replaces them. A negative count behaves like zero,
  // even with a valid pointer.
  const kivo::Box2 empty = polygonBoundingBox(nullptr, 0);
  EXPECT_EQ(empty.minX, FLT_MAX);
  EXPECT_EQ(empty.minY, FLT_MAX);
  EXPECT_EQ(empty.maxX, -FLT_MAX);
  EXPECT_EQ(empty.maxY, -FLT_MAX);
  EXPECT_EQ(polygonBoundingBox(kRectangle.data(), -1).minX, FLT_MAX);
}

}  // namespace
}  // namespace quor

/*
 * Feeds the fremo footprint to the seven field-of-view builders and compares each polygon vertex
 * by vertex, along with the fill flag the builder reports. The comparison is exact, so the
 * expected values must come from the same single-precision expressions as the builders' own; a
 * rounded literal could differ in the last bit. A separate test pins those constants to decimal
 * values, and the last one covers a footprint without vertices.
 */
#include "core/fov_builders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/robot_dimension.h"

namespace {

using kivo::Point2;
using Polygon = std::vector<Point2>;
using Builder = bool (*)(const Point2*, int, Polygon*, bool*);

// The fremo footprint's extremes and the shared constants, in single
// precision as the builders compute them.
const float kXmax = 0.248f;
const float kXmin = -0.248f;
// The footprint's largest y plus a margin of 0.03, together 0.303.
const float kY = 0.273f + 0.03f;
// The extent in x, 0.496; the wrench shape uses a quarter (0.124) and a half (0.248) of it.
const float kW = kXmax - kXmin;
const Point2 kEar{1.2f * std::cos(0.8f), 1.2f * std::sin(0.8f)};
// The direction of (4, 8), about 1.107 rad, worked out in double and then narrowed. The point kFar
// lies 8 from the origin in that direction, at about (3.58, 7.16), not at (4, 8) itself.
const float kFarAngle = float(std::atan2(8.0, 4.0));
const Point2 kFar{8.0f * std::cos(kFarAngle), 8.0f * std::sin(kFarAngle)};

TEST(FovBuilders, ConstantsHaveTheirDocumentedValues) {
  EXPECT_NEAR(kEar.x, 0.83605f, 1e-5f);
  EXPECT_NEAR(kEar.y, 0.86083f, 1e-5f);
  EXPECT_NEAR(kEar.y / 2.0f, 0.43041f, 1e-5f);
  EXPECT_NEAR(kFar.x, 3.57771f, 1e-5f);
  EXPECT_NEAR(kFar.y, 7.15542f, 1e-5f);
  EXPECT_NEAR(kY, 0.303f, 1e-6f);
  EXPECT_NEAR(kY + kW / 4.0f, 0.427f, 1e-6f);
}

TEST(FovBuilders, BuildTheFremoPolygonsExactly) {
  const Point2 ear = kEar;
  // Only y is halved; x stays that of the full ear.
  const Point2 smallEar{kEar.x, kEar.y / 2.0f};
  struct Case {
    const char* why;
    Builder build;
    bool fill;
    Polygon polygon;
  };
  // Order and start vertex count, as the comparison goes by index. Only "normal" repeats its first
  // vertex to close the ring. The two expanded shapes run from y = -10 around a 20 x 20 square and
  // back, where the later ones join (0.1, -10) straight to (-0.1, -10). "earless" and "wrench" use
  // kY for x as well, so they start from 0.303 and not from kXmax, 0.248.
  const Case cases[] = {
      {"normal",
       buildNormalFov,
       false,
       {{kXmax, 0},
        {kXmax, kY},
        {kXmax + 0.4f, kY},
        kFar,
        {-kFar.x, kFar.y},
        {kXmin - 0.4f, kY},
        {kXmin, kY},
        {kXmin, 0},
        {kXmax, 0}}},
      {"expanded",
       buildExpandedFov,
       false,
       {{kXmax, 0},
        {kXmax, kY},
        {kXmax + 0.4f, kY},
        ear,
        {1, 0},
        {0.1f, -1},
        {0.1f, -10},
        {10, -10},
        {10, 10},
        {-10, 10},
        {-10, -10},
        {-0.1f, -10},
        {-0.1f, -1},
        {-1, 0},
        {-ear.x, ear.y},
        {kXmin - 0.4f, kY},
        {kXmin, kY},
        {kXmin, 0}}},
      {"newExpanded",
       buildNewExpandedFov,
       false,
       {{0, 0},
        {kXmax, kY},
        {kXmax + 0.4f, kY},
        ear,
        {1, 0},
        {0.1f, -1},
        {0.1f, -10},
        {10, -10},
        {10, 10},
        {-10, 10},
        {-10, -10},
        {-0.1f, -10},
        {-0.1f, -1},
        {-1, 0},
        {-ear.x, ear.y},
        {kXmin - 0.4f, kY},
        {kXmin, kY}}},
      {"simplified",
       buildSimplifiedFov,
       true,
       {{0, 0},
        {kXmax, kY},
        {kXmax + 0.4f, kY},
        ear,
        {1, 0},
        {0.1f, -1},
        {0.1f, -10},
        {-0.1f, -10},
        {-0.1f, -1},
        {-1, 0},
        {-ear.x, ear.y},
        {kXmin - 0.4f, kY},
        {kXmin, kY}}},
      {"smallEar",
       buildSmallEarFov,
       true,
       {{0, 0},
        {kXmax, kY},
        {kXmax + 0.4f, kY},
        smallEar,
        {1, 0},
        {0.1f, -1},
        {0.1f, -10},
        {-0.1f, -10},
        {-0.1f, -1},
        {-1, 0},
        {-smallEar.x, smallEar.y},
        {kXmin - 0.4f, kY},
        {kXmin, kY}}},
      {"earless",
       buildEarlessFov,
       true,
       {{0, 0},
        {kY, kY},
        {kY + 0.4f, kY},
        {1, 0},
        {0.1f, -1},
        {0.1f, -10},
        {-0.1f, -10},
        {-0.1f, -1},
        {-1, 0},
        {-kY - 0.4f, kY},
        {-kY, kY}}},
      {"wrench",
       buildWrenchFov,
       true,
       {{0, 0},
        {kY, 0},
        {kY + kW / 4.0f, kY},
        {kY + kW / 2.0f, 0},
        {0.1f, -1},
        {0.1f, -10},
        {-0.1f, -10},
        {-0.1f, -1},
        {-kY - kW / 2.0f, 0},
        {-kY - kW / 4.0f, kY},
        {-kY, 0}}},
  };
  const Polygon& fremo = builtInFootprint(FootprintKind::fremo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A stale vertex and the opposite flag go in, so a builder that appends to the output or
    // forgets to set the flag fails.
    Polygon fov = {{5, 5}};
    bool fill = !c.fill;
    EXPECT_TRUE(c.build(fremo.data(), int(fremo.size()), &fov, &fill));
    EXPECT_EQ(fill, c.fill);
    // Fatal on purpose: the loop indexes the expected polygon with the size of the built one.
    ASSERT_EQ(fov.size(), c.polygon.size());
    for (size_t i = 0; i < fov.size(); ++i) {
      EXPECT_EQ(fov[i].x, c.polygon[i].x) << "vertex " << i;
      EXPECT_EQ(fov[i].y, c.polygon[i].y) << "vertex " << i;
    }
  }
}

TEST(FovBuilders, WithoutVerticesEmptyTheOutputAndKeepTheFlag) {
  const Builder builders[] = {buildNormalFov,     buildExpandedFov, buildNewExpandedFov,
                              buildSimplifiedFov, buildSmallEarFov, buildEarlessFov,
                              buildWrenchFov};
  for (Builder build : builders) {
    Polygon fov = {{1, 2}};
    // Three of the builders report false on success, so a surviving true shows that they leave the
    // flag alone when they fail.
    bool fill = true;
    EXPECT_FALSE(build(nullptr, 0, &fov, &fill));
    EXPECT_TRUE(fov.empty());
    EXPECT_TRUE(fill);
  }
}

}  // namespace

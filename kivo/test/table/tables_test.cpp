/*
 * Checks lookups on a piecewise linear curve and on a table of samples taken from such a curve at
 * a fixed step. The curve holds its end values outside its range of x, and both read 0 when they
 * have nothing to interpolate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "table/piecewise_linear_table.h"
#include "table/resampled_table.h"

namespace {

using kivo::Point2;

// Two points share x = 2, which makes a jump from 20 to 30. At x = 5 the falling part gives 30 -
// 20 * 3 / 4 = 15.
const std::vector<Point2> kRamp = {{0, 10}, {2, 20}, {2, 30}, {6, 10}};

TEST(PiecewiseLinearTable, ValueAt) {
  const kivo::PiecewiseLinearTable table{kRamp};
  struct Case {
    const char* why;
    float x, y;
  };
  const Case cases[] = {
      {"below the first x", -5, 10},
      {"at the first x", 0, 10},
      {"between", 1, 15},
      {"at a step, the later point wins", 2, 30},
      {"falling part", 5, 15},
      {"at the last x", 6, 10},
      {"beyond the last x", 100, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FLOAT_EQ(table.valueAt(c.x), c.y);
  }
  EXPECT_EQ(kivo::PiecewiseLinearTable{}.valueAt(3), 0);
  // The outer parentheses are needed because the preprocessor would split the macro's arguments at
  // the comma inside the braces.
  EXPECT_EQ((kivo::PiecewiseLinearTable{{{1, 7}}}.valueAt(0)), 7);
}

TEST(ResampledTable, SamplesBeforeTheLastX) {
  const kivo::ResampledTable table({{0, 0}, {1, 10}, {2, 0}}, 0.5f);
  // Samples lie at x = 0, 0.5, 1 and 1.5. The point at x = 2 gets none, yet lookups past 1.5 must
  // still run down to it.
  EXPECT_EQ(table.values(), (std::vector<float>{0, 5, 10, 5}));
  EXPECT_FLOAT_EQ(table.inverseStep(), 2);
  EXPECT_FLOAT_EQ(table.valueAt(-1), 0);
  EXPECT_FLOAT_EQ(table.valueAt(0.25f), 2.5f);
  EXPECT_FLOAT_EQ(table.valueAt(1.75f), 2.5f);  // between the last sample and the last point
  EXPECT_FLOAT_EQ(table.valueAt(2), 0);
  // A step that does not divide the range: ceil(1 / 0.3) = 4 samples.
  EXPECT_EQ(kivo::ResampledTable({{0, 0}, {1, 1}}, 0.3f).values().size(), 4u);
}

TEST(ResampledTable, BadStepsAndRunawayCountsGiveAnEmptyTable) {
  const float steps[] = {0.0f, -1.0f, NAN, INFINITY, 1e-9f};
  for (float step : steps) {
    SCOPED_TRACE(step);
    // A step of 1e-9 over a range of 1000 would ask for about 1e12 samples.
    kivo::ResampledTable table({{0, 5}, {1000, 6}}, step);
    EXPECT_TRUE(table.values().empty());
    // The points have y from 5 to 6, so 0 shows that the lookup does not fall back to them.
    EXPECT_EQ(table.valueAt(10), 0);
  }
  kivo::ResampledTable moved(kivo::ResampledTable({{0, 0}, {1, 1}}, 0.5f));
  EXPECT_EQ(moved.values().size(), 2u);
}

}  // namespace

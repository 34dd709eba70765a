/*
 * Checks the mapping between a heading in degrees and the integer position of a round dial. A
 * heading is rounded to a whole degree in 0..359, and the dial value is 270 minus that degree,
 * wrapped into the same range: 90 gives 180, 271 gives -1 and so 359. The same subtraction leads
 * back.
 */
#include "dialogs/pose_dial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(PoseDial, MapsHeadingsAroundTheCircleOntoTheDial) {
  struct Case {
    double degrees;
    int whole;
    int dial;
  };
  // Halves round away from zero before the wrap: -0.5 becomes -1 and then 359, whereas wrapping
  // first would give 359.5 and end at 0. 1e12 exceeds a 32-bit int; its remainder by 360 is 280.
  const Case cases[] = {
      {0.0, 0, 270},     {90.0, 90, 180},   {180.0, 180, 90},  {270.0, 270, 0}, {271.0, 271, 359},
      {359.0, 359, 271}, {359.4, 359, 271}, {359.5, 0, 270},   {-0.1, 0, 270},  {-0.5, 359, 271},
      {-1.0, 359, 271},  {-45.0, 315, 315}, {-89.0, 271, 359}, {-90.0, 270, 0}, {90.5, 91, 179},
      {45.4, 45, 225},   {360.0, 0, 270},   {400.0, 40, 230},  {630.0, 270, 0}, {-359.6, 0, 270},
      {720.5, 1, 269},   {1e12, 280, 350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_EQ(pose_dial::wholeDegrees(c.degrees), c.whole);
    EXPECT_EQ(pose_dial::dialValueFromDegrees(c.degrees), c.dial);
    EXPECT_EQ(pose_dial::degreesFromDialValue(c.dial), c.whole) << "the needle reads back";
  }
}

TEST(PoseDial, EveryDialValueReadsBackToItsOwnHeading) {
  for (int value = 0; value < 360; ++value) {
    SCOPED_TRACE(value);
    const int degrees = pose_dial::degreesFromDialValue(value);
    EXPECT_GE(degrees, 0);
    EXPECT_LT(degrees, 360);
    EXPECT_EQ(pose_dial::dialValueFromDegrees(degrees), value);
  }
  EXPECT_EQ(pose_dial::degreesFromDialValue(360), 270) << "a full turn past 0";
  EXPECT_EQ(pose_dial::degreesFromDialValue(-1), 271);
}

TEST(PoseDial, HeadingsThatAreNoNumberPointLikeZero) {
  for (double degrees : {std::nan(""), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(degrees);
    EXPECT_EQ(pose_dial::wholeDegrees(degrees), 0);
    EXPECT_EQ(pose_dial::dialValueFromDegrees(degrees), 270);
  }
}

}  // namespace

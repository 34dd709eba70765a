/*
 * Checks the text form of poses, "(x,y,heading)", in both directions, alone and in pairs. Text
 * headings are degrees from +Y while a pose holds radians from +X, so reading adds 90 degrees and
 * writing takes them off. "()" stands for no pose, and a pose without a heading has NaN as its
 * angle.
 */
#include "tools/pose_text.h"

#include <cmath>

#include <gtest/gtest.h>

#include "geometry/angle.h"

namespace quor {
namespace {

TEST(PoseText, ParsesPosesPositionsAndAbsentPoses) {
  struct Case {
    const char* text;
    // The characters consumed from the start of the text, including what precedes the parenthesis:
    // "pose (1, 2, 0)" gives 5 + 9 = 14.
    int used;
    bool present;
    float x, y, yaw;  // yaw NaN: a position without heading
  };
  const float nan = NAN;
  const Case cases[] = {
      {"(1,2,90)", 8, true, 1.0f, 2.0f, kivo::kPiF},
      {"(1,2,0)", 7, true, 1.0f, 2.0f, kivo::kHalfPiF},
      {"(1,2,-90)", 9, true, 1.0f, 2.0f, 0.0f},
      {"pose (1, 2, 0)", 14, true, 1.0f, 2.0f, kivo::kHalfPiF},
      {"(1,2)", 5, true, 1.0f, 2.0f, nan},
      {"()", 2, false, 0.0f, 0.0f, 0.0f},
      {"(a,b)", 5, false, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts with a value, so that the absent cases prove it is cleared to zeros and not merely
    // flagged as missing.
    Some<kivo::Pose2> pose(kivo::Pose2{9.0f, 9.0f, 9.0f});
    EXPECT_EQ(parsePoseText(c.text, pose), c.used);
    ASSERT_EQ(pose.hasValue, c.present);
    EXPECT_FLOAT_EQ(pose.value.x, c.x);
    EXPECT_FLOAT_EQ(pose.value.y, c.y);
    // NaN equals nothing, not even itself, so it needs a test of its own.
    if (std::isnan(c.yaw))
      EXPECT_TRUE(std::isnan(pose.value.theta));
    else
      EXPECT_NEAR(pose.value.theta, c.yaw, 1e-6f);
  }
}

TEST(PoseText, TextWithoutParenthesesLeavesThePoseUntouched) {
  // Without a complete pair of parentheses nothing is consumed and the old pose stays, whereas
  // "()" replaces it with none.
  for (const char* text : {"", "1,2,3", "(1,2,3", "1,2,3)"}) {
    SCOPED_TRACE(text);
    Some<kivo::Pose2> pose(kivo::Pose2{9.0f, 8.0f, 7.0f});
    EXPECT_EQ(parsePoseText(text, pose), 0);
    EXPECT_TRUE(pose == Some<kivo::Pose2>(kivo::Pose2{9.0f, 8.0f, 7.0f}));
  }
}

TEST(PoseText, PairNeedsTwoPoseTexts) {
  Some<kivo::Pose2> first;
  Some<kivo::Pose2> second;
  EXPECT_TRUE(parsePosePairText("(1,2,0)(3,4)", first, second));
  EXPECT_TRUE(first.hasValue);
  EXPECT_FLOAT_EQ(second.value.x, 3.0f);
  EXPECT_TRUE(std::isnan(second.value.theta));
  EXPECT_TRUE(parsePosePairText("()()", first, second));
  EXPECT_FALSE(first.hasValue);
  EXPECT_FALSE(second.hasValue);
  EXPECT_FALSE(parsePosePairText("(1,2,0)", first, second));
  EXPECT_FALSE(parsePosePairText("no pose", first, second));
}

TEST(PoseText, FormatsHeadingsInDegreesFromPlusY) {
  const Some<kivo::Pose2> yawZero(kivo::Pose2{1.0f, -2.5f, 0.0f});
  const Some<kivo::Pose2> alongY(kivo::Pose2{3.0f, 4.0f, kivo::kHalfPiF});
  // Yaw 0 is -90 degrees from +Y and is written as 270, within a full turn.
  EXPECT_EQ(formatPoseText(yawZero, Some<kivo::Pose2>()).toStdString(),
            "(1.000000,-2.500000,270.000000)()");
  EXPECT_EQ(formatPoseText(Some<kivo::Pose2>(), alongY).toStdString(),
            "()(3.000000,4.000000,0.000000)");

  // What is written reads back as the same pair.
  Some<kivo::Pose2> first;
  Some<kivo::Pose2> second;
  const StringSlice text = formatPoseText(yawZero, alongY);
  StringSlice copy = text;
  ASSERT_TRUE(parsePosePairText(copy.c_str(), first, second));
  // 270 + 90 makes a full turn, which must come back as 0 and not as 2π; the tolerance allows for
  // the six decimals of the text.
  EXPECT_NEAR(first.value.theta, 0.0f, 1e-5f);
  EXPECT_NEAR(second.value.theta, kivo::kHalfPiF, 1e-5f);
}

}  // namespace
}  // namespace quor

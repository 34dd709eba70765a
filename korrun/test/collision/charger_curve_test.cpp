#include "collision/charger_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quor {
namespace {

constexpr float kHalfPi = 1.5707964f;

TEST(CubicBezierPoint, EndsMiddleAndHeading) {
  const kivo::Point2 p0{0.0f, 0.0f}, p1{1.0f, 0.0f}, p2{1.0f, 1.0f}, p3{2.0f, 1.0f};
  float heading = 9.0f;
  kivo::Point2 p = cubicBezierPoint(p0, p1, p2, p3, 0.0f, &heading);
  EXPECT_EQ(p, p0);
  EXPECT_FLOAT_EQ(heading, 0.0f);  // along p0 -> p1
  p = cubicBezierPoint(p0, p1, p2, p3, 1.0f, &heading);
  EXPECT_EQ(p, p3);
  EXPECT_FLOAT_EQ(heading, 0.0f);  // along p2 -> p3
  p = cubicBezierPoint(p0, p1, p2, p3, 0.5f, &heading);
  EXPECT_FLOAT_EQ(p.x, 1.0f);
  EXPECT_FLOAT_EQ(p.y, 0.5f);
  EXPECT_NEAR(heading, std::atan2(1.5f, 1.5f), 1e-6f);
  p = cubicBezierPoint(p0, p1, p2, p3, 0.25f, nullptr);
  EXPECT_FLOAT_EQ(p.x, 0.59375f);
  EXPECT_FLOAT_EQ(p.y, 0.15625f);
}

TEST(CurveToCharger, CurveThenStraightRunThenTarget) {
  const kivo::Pose2 start{0.0f, 0.0f, 0.0f};
  const kivo::Pose2 target{2.0f, 2.0f, kHalfPi};
  std::vector<kivo::Pose2> out = {{9.0f, 9.0f, 9.0f}};
  curveToCharger(start, target, {0.5f, 0.1f}, &out);
  ASSERT_GT(out.size(), 10u);
  EXPECT_EQ(out.back(), target);
  EXPECT_EQ(out.front(), start);

  // The straight run: E = (2, 1.5) and the five poses 0.1 m apart towards
  // the target, all with the target's heading, just before the target.
  const size_t straightBegin = out.size() - 6;
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(out[straightBegin + i].x, 2.0f);
    EXPECT_NEAR(out[straightBegin + i].y, 1.5f + 0.1f * float(i), 1e-5f);
    EXPECT_EQ(out[straightBegin + i].theta, kHalfPi);
  }
  // Along the curve: about 0.1 m apart, turning from 0 towards pi / 2.
  for (size_t i = 1; i < straightBegin; ++i) {
    SCOPED_TRACE(i);
    const float step = std::hypot(out[i].x - out[i - 1].x, out[i].y - out[i - 1].y);
    EXPECT_NEAR(step, 0.1f, 0.01f);
    EXPECT_GE(out[i].theta, out[i - 1].theta - 1e-5f);
  }
  EXPECT_LT(out[straightBegin - 1].theta, kHalfPi + 1e-5f);
  EXPECT_GT(out[straightBegin - 1].theta, 1.4f);
}

TEST(CurveToCharger, WithoutStraightRunEndsOnTheCurve) {
  const kivo::Pose2 start{0.0f, 0.0f, 0.0f};
  const kivo::Pose2 target{2.0f, 2.0f, kHalfPi};
  std::vector<kivo::Pose2> out;
  curveToCharger(start, target, {0.0f, 0.1f}, &out);
  ASSERT_GT(out.size(), 3u);
  EXPECT_EQ(out.back(), target);
  const kivo::Pose2& last = out[out.size() - 2];
  EXPECT_LT(std::hypot(last.x - 2.0f, last.y - 2.0f), 0.1f);
  EXPECT_GT(last.theta, 1.4f);
}

TEST(CurveToCharger, BendsWhereTheHeadingsMeetBeforeHalfTheChord) {
  // The start's heading ray meets the target's heading line (x = 1) after
  // 1 m, closer than half the chord (1.118 m): the curve bends there and
  // never passes x = 1.
  const kivo::Pose2 start{0.0f, 0.0f, 0.0f};
  const kivo::Pose2 target{1.0f, 2.0f, kHalfPi};
  std::vector<kivo::Pose2> out;
  curveToCharger(start, target, {0.0f, 0.05f}, &out);
  ASSERT_GT(out.size(), 10u);
  for (const kivo::Pose2& pose : out)
    EXPECT_LE(pose.x, 1.0f + 1e-5f);

  // Meeting behind the start: the control point stays half the chord ahead,
  // and the curve swings out beyond the target's line.
  const kivo::Pose2 behind{-1.0f, 2.0f, kHalfPi};
  curveToCharger({0.0f, 0.0f, 0.0f}, behind, {0.0f, 0.05f}, &out);
  float widest = 0.0f;
  for (const kivo::Pose2& pose : out)
    widest = std::fmax(widest, pose.x);
  EXPECT_GT(widest, 0.1f);
}

TEST(CurveToCharger, StartOnTheStraightRunHasNoCurvePoints) {
  const kivo::Pose2 target{1.0f, 1.0f, 0.0f};
  const kivo::Pose2 start{0.7f, 1.0f, 0.0f};  // E: 0.3 m behind the target
  std::vector<kivo::Pose2> out;
  curveToCharger(start, target, {0.3f, 0.1f}, &out);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_FLOAT_EQ(out[0].x, 0.7f);
  EXPECT_FLOAT_EQ(out[1].x, 0.8f);
  EXPECT_FLOAT_EQ(out[2].x, 0.9f);
  EXPECT_EQ(out[3], target);
}

TEST(CurveToCharger, IntervalNotAboveZeroGivesTheTargetAlone) {
  const kivo::Pose2 start{0.0f, 0.0f, 0.0f};
  const kivo::Pose2 target{2.0f, 2.0f, kHalfPi};
  for (float interval : {0.0f, -0.1f}) {
    SCOPED_TRACE(interval);
    std::vector<kivo::Pose2> out = {start, start};
    curveToCharger(start, target, {0.5f, interval}, &out);
    EXPECT_EQ(out, (std::vector<kivo::Pose2>{target}));
  }
}

TEST(CurveToCharger, HugeRequestsAreCutShort) {
  std::vector<kivo::Pose2> out;
  curveToCharger({0.0f, 0.0f, 0.0f}, {1e7f, 0.0f, 0.0f}, {1e7f, 1e-3f}, &out);
  EXPECT_EQ(out.size(), 1000001u);
}

}  // namespace
}  // namespace quor

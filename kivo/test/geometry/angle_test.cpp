/*
 * Checks the angle helpers where rounding or a sign change can push a result out of its range.
 * Tables hold the cases with a label for each, and exact comparisons follow where a tolerance
 * would hide a small error. Float and double are tested apart because they absorb different tiny
 * values.
 */
#include "geometry/angle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kDegF = kivo::kPiF / 180.0f;
constexpr double kDeg = kivo::kPi / 180.0;

TEST(NormalizeAnglePositive, FloatBoundaries) {
  struct Case {
    const char* why;
    float angle;
    float expected;
  };
  // Results must lie in [0, 2pi). Adding 2pi to -1e-8f rounds to 2pi itself, as floats there are
  // about 4.8e-7 apart, so that sum has to become 0.
  const Case cases[] = {
      {"tiny negative gives 0, never 2pi", -1e-8f, 0.0f},
      {"2pi as float gives 0", 6.2831855f, 0.0f},
      {"zero", 0.0f, 0.0f},
      {"negative zero", -0.0f, 0.0f},
      {"-pi/2 gives 3pi/2", -1.5707964f, 4.712389f},
      {"pi stays", 3.1415927f, 3.1415927f},
      {"above 2pi wraps", 7.0f, 7.0f - 6.2831855f},
      {"several turns negative", -4 * 6.2831855f - 1.0f, 6.2831855f - 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const float r = kivo::normalizeAnglePositive(c.angle);
    EXPECT_NEAR(r, c.expected, 1e-5f);
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 6.2831855f);
  }
  EXPECT_EQ(kivo::normalizeAnglePositive(-1e-8f), 0.0f);
  EXPECT_EQ(kivo::normalizeAnglePositive(6.2831855f), 0.0f);
}

TEST(NormalizeAnglePositive, DoubleBoundaries) {
  EXPECT_EQ(kivo::normalizeAnglePositive(-1e-17), 0.0);
  EXPECT_EQ(kivo::normalizeAnglePositive(6.283185307179586), 0.0);
  EXPECT_DOUBLE_EQ(kivo::normalizeAnglePositive(-kivo::kPi / 2), 3 * kivo::kPi / 2);
  // Double still resolves 1e-9 next to 2pi, so this value must not collapse to 0 as -1e-17 does.
  EXPECT_DOUBLE_EQ(kivo::normalizeAnglePositive(-1e-9), kivo::kTwoPi - 1e-9);
}

TEST(PositiveFmod, SignOfPeriodAndZeroPeriod) {
  struct Case {
    const char* why;
    float value, period, expected;
  };
  // The result takes the sign of the period: -1 with period 3 gives 2, and 1 with period -3 gives
  // -2. A zero period returns the value unchanged, where std::fmod would give NaN.
  const Case cases[] = {
      {"zero period returns the value", -3.5f, 0.0f, -3.5f},
      {"positive period", -1.0f, 3.0f, 2.0f},
      {"negative period maps into (period, 0]", 1.0f, -3.0f, -2.0f},
      {"negative period, exact multiple", -6.0f, -3.0f, 0.0f},
      {"negative period, tiny positive gives 0", 1e-9f, -3.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FLOAT_EQ(kivo::positiveFmod(c.value, c.period), c.expected);
  }
  EXPECT_DOUBLE_EQ(kivo::positiveFmod(-1.0, 3.0), 2.0);
  EXPECT_EQ(kivo::positiveFmod(2.5, 0.0), 2.5);
}

TEST(AngleDifference, CrossesZeroTheShortWay) {
  struct Case {
    const char* why;
    float fromDeg, toDeg, expectedDeg;
  };
  // The difference is to minus from, brought within half a turn: 10 - 350 = -340, plus 360 gives
  // 20.
  const Case cases[] = {
      {"350 to 10 turns +20", 350, 10, 20},
      {"10 to 350 turns -20", 10, 350, -20},
      {"same angle", 45, 45, 0},
      {"one turn apart", 30, 390, 0},
      {"negative inputs", -170, 170, -20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const float d = kivo::angleDifference(c.fromDeg * kDegF, c.toDeg * kDegF);
    EXPECT_NEAR(d, c.expectedDeg * kDegF, 1e-5f);
    EXPECT_LE(std::fabs(d), kivo::kPiF);
    const double dd = kivo::angleDifference(c.fromDeg * kDeg, c.toDeg * kDeg);
    EXPECT_NEAR(dd, c.expectedDeg * kDeg, 1e-12);
  }
  // At exactly half a turn both directions are equally short, and the sign of to minus from is
  // kept.
  EXPECT_EQ(kivo::angleDifference(0.0f, kivo::kPiF), kivo::kPiF);
  EXPECT_EQ(kivo::angleDifference(kivo::kPiF, 0.0f), -kivo::kPiF);
}

}  // namespace

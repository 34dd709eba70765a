#pragma once
// Angle arithmetic in radians. The float forms use the float values of the
// constants (2π = 6.2831855f, π = 3.1415927f), the double forms the double
// values; results stored in files and compared by peers depend on these
// exact constants, so the two forms are not interchangeable.

namespace kivo {

constexpr float kPiF = 3.1415927f;
constexpr float kTwoPiF = 6.2831855f;
constexpr float kHalfPiF = 1.5707964f;
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// value - floor(value / period) * period, brought into [0, period) for a
// positive period and into (period, 0] for a negative one: a result that
// rounding pushed onto the period itself becomes 0, so a tiny negative value
// gives 0 and never the period. A zero period returns value unchanged.
float positiveFmod(float value, float period);
double positiveFmod(double value, double period);

// The angle brought into [0, 2π).
float normalizeAnglePositive(float angle);
double normalizeAnglePositive(double angle);

// The signed turn from `from` to `to`, in [-π, π]: positive counter-clockwise.
float angleDifference(float from, float to);
double angleDifference(double from, double to);

}  // namespace kivo

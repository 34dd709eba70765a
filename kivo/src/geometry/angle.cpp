/*
 * Reduces values into one period and derives signed turns from the reduced angles, sharing
 * templates between float and double.
 */
#include "geometry/angle.h"

#include <cmath>

namespace kivo {

namespace {

template <class T>
T positiveFmodT(T value, T period) {
  if (period == 0)
    return value;
  T m = value - std::floor(value / period) * period;
  if (period > 0) {
    if (m >= period)
      return 0;
    // A quotient rounded up to a whole number leaves m slightly negative, and adding the period
    // may round to the period itself.
    if (m < 0) {
      m += period;
      if (m == period)
        return 0;
    }
  } else {
    if (m <= period)
      return 0;
    if (m > 0) {
      m += period;
      if (m == period)
        return 0;
    }
  }
  return m;
}

template <class T>
T angleDifferenceT(T from, T to, T pi, T twoPi) {
  // Both reduced angles lie within one turn, so a single correction is enough: from 6 to 0.5 gives
  // -5.5, then about 0.78.
  T d = positiveFmodT(to, twoPi) - positiveFmodT(from, twoPi);
  if (d > pi)
    d -= twoPi;
  else if (d < -pi)
    d += twoPi;
  return d;
}

}  // namespace

float positiveFmod(float value, float period) {
  return positiveFmodT(value, period);
}
double positiveFmod(double value, double period) {
  return positiveFmodT(value, period);
}

float normalizeAnglePositive(float angle) {
  return positiveFmodT(angle, kTwoPiF);
}
double normalizeAnglePositive(double angle) {
  return positiveFmodT(angle, kTwoPi);
}

float angleDifference(float from, float to) {
  return angleDifferenceT(from, to, kPiF, kTwoPiF);
}
double angleDifference(double from, double to) {
  return angleDifferenceT(from, to, kPi, kTwoPi);
}

}  // namespace kivo

#include "dialogs/pose_dial.h"

#include <cmath>

namespace pose_dial {
namespace {

int foldIntoCircle(long long value) {
  const long long folded = value % 360;
  return static_cast<int>(folded < 0 ? folded + 360 : folded);
}

}  // namespace

int wholeDegrees(double degrees) {
  if (!std::isfinite(degrees)) {
    return 0;
  }
  // Fold first so that huge headings stay inside the integer range; the
  // remainder is exact, and rounding keeps halves away from zero.
  const double rounded = std::round(std::fmod(degrees, 360.0));
  return foldIntoCircle(static_cast<long long>(rounded));
}

int dialValueFromDegrees(double degrees) {
  const int d = wholeDegrees(degrees);
  return d <= 270 ? 270 - d : 630 - d;
}

int degreesFromDialValue(int value) {
  const int v = foldIntoCircle(value);
  return v <= 270 ? 270 - v : 630 - v;
}

}  // namespace pose_dial

/*
 * Derives new points and poses from a given pose by stepping along headings, without any shared
 * state.
 */
#include "map_info/map_geometry.h"

#include <cmath>

#include "geometry/angle.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

}  // namespace

float movePoseAndReverse(const kivo::Pose2& pose, float distance, kivo::Pose2* out) {
  float heading = kivo::normalizeAnglePositive(pose.theta + kPi);
  *out = kivo::Pose2{pose.x + distance * std::cos(pose.theta),
                     pose.y + distance * std::sin(pose.theta), heading};
  return heading;
}

void makeDefaultChargerArea(const kivo::Pose2& pose, std::vector<kivo::Point2>* out) {
  // Walk the rectangle clockwise from the corner 2 m ahead of the charger,
  // turning right before each side.
  static const float kSides[] = {1.0f, 2.5f, 2.0f, 2.5f};
  kivo::Point2 p{pose.x + 2.0f * std::cos(pose.theta), pose.y + 2.0f * std::sin(pose.theta)};
  float heading = pose.theta;
  for (float side : kSides) {
    // Half a turn plus a quarter turn equals one right turn. For a charger at (0, 0) with heading
    // 0 the corners are (2, -1), (-0.5, -1), (-0.5, 1) and (2, 1).
    heading = kivo::normalizeAnglePositive(heading + kPi) + kHalfPi;
    p.x += side * std::cos(heading);
    p.y += side * std::sin(heading);
    out->push_back(p);
  }
}

/*
 * Turns typed pose text into optional poses and back. The pair reader calls the single reader
 * twice, the second time from where the first stopped, and the formatter undoes the reader's
 * quarter turn and degree conversion.
 */
#include "tools/pose_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "geometry/angle.h"

namespace quor {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.295776f;

}  // namespace

int parsePoseText(const char* text, Some<kivo::Pose2>& pose) {
  if (!text)
    return 0;
  const char* open = std::strchr(text, '(');
  if (!open)
    return 0;
  const char* close = std::strchr(open, ')');
  if (!close)
    return 0;

  float x = 0.0f;
  float y = 0.0f;
  float heading = 0.0f;
  // Three numbers are tried first: the two-number pattern also counts 2 on "(1,2,90)", which would
  // lose the heading.
  if (std::sscanf(open, "(%f,%f,%f)", &x, &y, &heading) == 3) {
    // Heading 0 points along +y: the yaw is a quarter turn further.
    const float yaw = heading * kDegreesToRadians + kivo::kHalfPiF;
    pose = Some<kivo::Pose2>(kivo::Pose2{x, y, kivo::normalizeAnglePositive(yaw)});
  } else if (std::sscanf(open, "(%f,%f)", &x, &y) == 2) {
    pose = Some<kivo::Pose2>(kivo::Pose2{x, y, std::numeric_limits<float>::quiet_NaN()});
  } else {
    pose = Some<kivo::Pose2>();
  }
  return int(close - text) + 1;
}

// When the second text is missing the result is false, yet `first` already holds what was read.
bool parsePosePairText(const char* text, Some<kivo::Pose2>& first, Some<kivo::Pose2>& second) {
  const int used = parsePoseText(text, first);
  if (used <= 0)
    return false;
  // For "(1,2)()" `used` is 5, so the second read starts at "()".
  return parsePoseText(text + used, second) > 0;
}

StringSlice formatPoseText(const Some<kivo::Pose2>& first, const Some<kivo::Pose2>& second) {
  char texts[2][192];  // three "%f" of the largest float fit
  const Some<kivo::Pose2>* poses[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    const Some<kivo::Pose2>& pose = *poses[i];
    if (!pose.hasValue) {
      std::snprintf(texts[i], sizeof(texts[i]), "()");
      continue;
    }
    // Yaw 0 becomes -π/2, wraps to 3π/2 and is written as about 270 degrees.
    const float heading =
        kivo::normalizeAnglePositive(pose.value.theta - kivo::kHalfPiF) * kRadiansToDegrees;
    std::snprintf(texts[i], sizeof(texts[i]), "(%f,%f,%f)", double(pose.value.x),
                  double(pose.value.y), double(heading));
  }
  return StringSlice::makeWithFormat("%s%s", texts[0], texts[1]);
}

}  // namespace quor

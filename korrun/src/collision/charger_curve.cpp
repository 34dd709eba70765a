#include "collision/charger_curve.h"

#include <cmath>
#include <cstdint>

#include "table/piecewise_linear_table.h"

namespace quor {

namespace {

// Arc length is tabulated at this many chords of equal parameter step.
constexpr int kArcSteps = 16;
// At most this many poses along the curve and along the straight run each:
// a kilometre at a millimetre apart. Larger requests are cut short rather
// than exhaust memory.
constexpr int64_t kMaxPosesPerPart = 1000000;

kivo::Point2 lerp(kivo::Point2 a, kivo::Point2 b, float t) {
  return a * (1.0f - t) + b * t;
}

}  // namespace

kivo::Point2 cubicBezierPoint(kivo::Point2 p0, kivo::Point2 p1, kivo::Point2 p2, kivo::Point2 p3,
                              float t, float* heading) {
  const kivo::Point2 a = lerp(p0, p1, t);
  const kivo::Point2 b = lerp(p1, p2, t);
  const kivo::Point2 c = lerp(p2, p3, t);
  const kivo::Point2 d = lerp(a, b, t);
  const kivo::Point2 e = lerp(b, c, t);
  if (heading)
    *heading = std::atan2(e.y - d.y, e.x - d.x);
  return lerp(d, e, t);
}

void curveToCharger(const kivo::Pose2& start, const kivo::Pose2& target,
                    const CurveOptions& options, std::vector<kivo::Pose2>* out) {
  out->clear();
  const kivo::Point2 startDirection{std::cos(start.theta), std::sin(start.theta)};
  const kivo::Point2 targetDirection{std::cos(target.theta), std::sin(target.theta)};
  const kivo::Point2 startPoint{start.x, start.y};
  const kivo::Point2 targetPoint{target.x, target.y};
  const float straight = options.endStraightDistance;
  const kivo::Point2 end = straight > 0.0f ? targetPoint - targetDirection * straight : targetPoint;
  const float half = (end - startPoint).length() / 2.0f;

  const kivo::Point2 p0 = startPoint;
  const kivo::Point2 p3 = end;
  const kivo::Point2 p2 = end - targetDirection * half;
  kivo::Point2 p1 = startPoint + startDirection * half;
  // Where the start's heading ray meets the target's heading line closer
  // than half the chord, the curve bends there instead of overshooting it.
  const float sine = kivo::cross(startDirection, targetDirection);
  if (std::fabs(sine) >= 1e-6f) {
    const float r = kivo::cross(targetPoint - startPoint, targetDirection) / sine;
    if (r >= 0.0f && r < half)
      p1 = startPoint + startDirection * r;
  }

  const float interval = options.pointInterval;
  // An interval not above 0 would never advance along the curve or the
  // straight run.
  if (interval > 0.0f) {
    kivo::PiecewiseLinearTable arc;
    arc.points.push_back({0.0f, 0.0f});
    float length = 0.0f;
    kivo::Point2 previous = p0;
    for (int i = 1; i <= kArcSteps; ++i) {
      const float t = float(i) / float(kArcSteps);
      const kivo::Point2 point = cubicBezierPoint(p0, p1, p2, p3, t, nullptr);
      length += (point - previous).length();
      arc.points.push_back({length, t});
      previous = point;
    }
    const float curveEnd = length - interval / 2.0f;
    // The distances are counted in whole intervals, so that a long run of
    // small intervals cannot stall on float rounding.
    for (int64_t k = 0; k < kMaxPosesPerPart; ++k) {
      const float d = float(k) * interval;
      if (!(d < curveEnd))
        break;
      float heading = 0.0f;
      const kivo::Point2 point = cubicBezierPoint(p0, p1, p2, p3, arc.valueAt(d), &heading);
      out->push_back({point.x, point.y, heading});
    }
    for (int64_t k = 0; k < kMaxPosesPerPart; ++k) {
      const float d = float(k) * interval;
      if (!(d < straight))
        break;
      const kivo::Point2 point = end + targetDirection * d;
      out->push_back({point.x, point.y, target.theta});
    }
  }
  out->push_back(target);
}

}  // namespace quor

#pragma once
// The connecting curve from a robot's pose to a charger: a cubic Bezier
// curve from the start pose to a point a straight distance in front of the
// target, then a straight run along the target's heading onto the target.
// The curve leaves the start along its heading and arrives along the
// target's heading, so the robot docks straight. Metres and radians in the
// map frame; both functions keep no state.

#include <vector>

#include "geometry/point2.h"
#include "geometry/pose2.h"

namespace quor {

struct CurveOptions {
  float endStraightDistance = 0.0f;  // metres driven straight onto the target
  float pointInterval = 0.0f;        // metres between output poses
};

// The point at t (0..1) of the cubic Bezier curve with control points p0 to
// p3, by de Casteljau's construction; when heading is not null it receives
// the direction of the curve there (radians).
kivo::Point2 cubicBezierPoint(kivo::Point2 p0, kivo::Point2 p1, kivo::Point2 p2, kivo::Point2 p3,
                              float t, float* heading);

// Replaces out by poses every pointInterval metres along the curve (each
// with the curve's heading), then every pointInterval metres along the
// straight run (with the target's heading), then the target pose itself.
// A point interval not above 0 gives no intermediate poses: out holds the
// target alone. Each of the two parts holds at most 1,000,000 poses.
void curveToCharger(const kivo::Pose2& start, const kivo::Pose2& target,
                    const CurveOptions& options, std::vector<kivo::Pose2>* out);

}  // namespace quor

#pragma once
// RouteLateralInput: what the route clearance collectors read. From the
// route's first point they walk the route up to maxLength metres and lay a
// lateral segment across it at every point, of half-width
// min(maxHalfWidth, halfWidthPerMetre * distance along the route): the
// clearance is looked for where the robot will be soon, and farther ahead
// the wider the band. World coordinates in metres; the points are borrowed
// for the call.

#include <cstdint>

#include "geometry/point2.h"

namespace quor {

class Costmap2D;

struct RouteLateralInput {
  float maxLength = 0.0f;          // metres along the route
  float maxHalfWidth = 0.0f;       // metres
  float halfWidthPerMetre = 0.0f;  // metres of half-width per metre of route
  const kivo::Point2* points = nullptr;
  int32_t count = 0;
  const Costmap2D* costmap = nullptr;  // the collectors' grid (a detector reads its own)
};

}  // namespace quor

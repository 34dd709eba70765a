#pragma once
// Pose helpers of the map overlays. Map frame, metres and radians.

#include <vector>

#include "geometry/point2.h"
#include "geometry/pose2.h"

// Moves the pose distance metres along its heading and turns it around:
// out = (x + distance cos θ, y + distance sin θ, θ + π brought into [0, 2π)).
// Returns the new heading.
float movePoseAndReverse(const kivo::Pose2& pose, float distance, kivo::Pose2* out);

// Appends the four corners of the default area of a charger at pose: a
// rectangle 2.5 m long and 2 m wide that reaches 2 m ahead of and 0.5 m
// behind the charger, 1 m to each side. The corners come in the order
// ahead-right, behind-right, behind-left, ahead-left.
void makeDefaultChargerArea(const kivo::Pose2& pose, std::vector<kivo::Point2>* out);

#pragma once
// The route that a move command ("/planning/move_to") asks the robot to
// follow, as route points: its `given_route` is one flat list x0, y0, x1,
// y1, ... in map metres.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/pose2.h"
#include "messages/message_fwd.h"

namespace telvor_gui {

// Clears `points`, then appends one pose per (x, y) pair of the message's
// `given_route`, in order, each with a NaN heading (the route carries none),
// the first `limit` pairs of a longer route. False, with `points` empty,
// for a null message, an empty route or an odd number of values.
bool routeCoordinatesToPoints(const planning_ros::MoveTo* message, std::vector<kivo::Pose2>& points,
                              size_t limit = SIZE_MAX);

// The (x, y) pairs of the message's `given_route`: the points
// routeCoordinatesToPoints gives without a limit, 0 where it gives none.
size_t givenRoutePointCount(const planning_ros::MoveTo* message);

}  // namespace telvor_gui

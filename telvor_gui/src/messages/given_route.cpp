/*
 * Splits the flat coordinate list of a move command into route points; both functions share one
 * validity check.
 */
#include "messages/given_route.h"

#include <algorithm>
#include <limits>

#include <planning_ros/move_to.h>

namespace telvor_gui {

size_t givenRoutePointCount(const planning_ros::MoveTo* message) {
  // An odd count leaves an x without its y, so the whole route is refused: 6 values give 3 points,
  // 7 give 0.
  if (!message || message->given_route.size() % 2 != 0) {
    return 0;
  }
  return message->given_route.size() / 2;
}

bool routeCoordinatesToPoints(const planning_ros::MoveTo* message, std::vector<kivo::Pose2>& points,
                              size_t limit) {
  points.clear();
  const size_t pairs = givenRoutePointCount(message);
  if (pairs == 0) {
    return false;
  }
  const std::vector<float>& route = message->given_route;
  // With a limit of 0 a valid route still returns true, and `points` stays empty.
  const size_t count = std::min(pairs, limit);
  points.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    points.push_back({route[2 * i], route[2 * i + 1], std::numeric_limits<float>::quiet_NaN()});
  }
  return true;
}

}  // namespace telvor_gui

#include "messages/given_route.h"

#include <limits>

#include <planning_ros/move_to.h>

namespace telvor_gui {

bool routeCoordinatesToPoints(const planning_ros::MoveTo* message,
                              std::vector<kivo::Pose2>& points) {
  points.clear();
  if (!message || message->given_route.empty() || message->given_route.size() % 2 != 0) {
    return false;
  }
  const std::vector<float>& route = message->given_route;
  points.reserve(route.size() / 2);
  for (size_t i = 0; i < route.size(); i += 2) {
    points.push_back({route[i], route[i + 1], std::numeric_limits<float>::quiet_NaN()});
  }
  return true;
}

}  // namespace telvor_gui

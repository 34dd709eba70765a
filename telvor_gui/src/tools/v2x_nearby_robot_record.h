#pragma once
// V2xNearbyRobotRecord: one robot heard on the robot-to-robot topic
// "/v2x/inbound": the bag receive time of its last robot-trend payload and
// that payload decoded. A navigation frame holds the robots current at its
// time as a shared, never-changed vector of these (V2xNearbyRobotSnapshot);
// frames built between two changes share the same vector object, so an
// unchanged pointer means an unchanged set.

#include <memory>
#include <vector>

#include <ros/time.h>

#include "object/sp.h"
#include "v2x/robot_trend.h"

namespace quor {

struct V2xNearbyRobotRecord {
  ros::Time stamp;       // bag receive time of the payload last stored
  sp<RobotTrend> trend;  // that payload; shared, never changed
};

// Null when no robot is known.
using V2xNearbyRobotSnapshot = std::shared_ptr<const std::vector<V2xNearbyRobotRecord>>;

}  // namespace quor

#pragma once
// Record bodies of the robot's own layouts in their current form, built with
// WireWriter, and of public ROS types, serialized by ROS itself. Values are
// deterministic functions of the arguments, so a recording written twice is
// the same bag.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <geometry_msgs/Pose.h>
#include <ros/serialization.h>

namespace telvor_test {

// A public ROS message's body exactly as a recorder writes it.
template <class T>
std::vector<uint8_t> serializedBody(const T& message) {
  std::vector<uint8_t> body(ros::serialization::serializationLength(message));
  ros::serialization::OStream stream(body.data(), uint32_t(body.size()));
  ros::serialization::serialize(stream, message);
  return body;
}

// quor_msgs/QuorLaserScan with `beams` beams spread over the full circle.
std::vector<uint8_t> quorLaserScanBody(int beams, uint32_t seq, uint32_t sec, uint32_t nsec);

// The fields of quor_msgs/PlanningState that tests vary; every other field
// gets a fixed value.
struct PlanningStateFields {
  int32_t actionId = 0;
  int32_t actionType = 0;
  int32_t moveState = 0;
  int32_t failReason = 0;
  bool viewportBlocked = false;
};
std::vector<uint8_t> planningStateBody(const PlanningStateFields& fields);

// quor_msgs/CostmapMsg of side × side cells at `resolution` metres.
std::vector<uint8_t> costmapBody(int side, float resolution, uint32_t seq, uint32_t sec,
                                 uint32_t nsec);

// quor_msgs/MapMsg of width × height grey cells at 0.05 m: free rooms with
// walls every 64 cells.
std::vector<uint8_t> mapMsgBody(int width, int height, uint32_t sec);

// quor_msgs/Path2D of `points` points along a gentle curve.
std::vector<uint8_t> path2dBody(int points, uint32_t seq, uint32_t sec, uint32_t nsec);

// quor_msgs/TwistWithAcc and quor_msgs/WheelState with plausible values.
// The two-argument twist moves along x; the other along (linearX, linearY).
std::vector<uint8_t> twistWithAccBody(double linear, double angular);
std::vector<uint8_t> twistWithAccBody(double linearX, double linearY, double angular);
std::vector<uint8_t> wheelStateBody(uint32_t tick);

// quor_msgs/MapInfo of a map of width × height 0.05 m cells.
std::vector<uint8_t> mapInfoBody(int width, int height, uint32_t sec);
// quor_msgs/SlamState, positioning and reliable.
std::vector<uint8_t> slamStateBody(uint32_t tick);
// quor_msgs/Alerts with `count` alerts.
std::vector<uint8_t> alertsBody(int count, uint32_t sec, uint32_t nsec);
// quor_msgs/PlanningIntent of a move action.
std::vector<uint8_t> planningIntentBody(int32_t actionId, int32_t type, int32_t state);
// quor_msgs/FusedSensorState, nothing slipping or colliding.
std::vector<uint8_t> fusedSensorStateBody(uint32_t sec, uint32_t nsec);

// A pose in the plane: position (x, y, 0), turned by `yaw` radians about z.
geometry_msgs::Pose planarPose(double x, double y, double yaw);

// sensor_msgs/PointCloud2 in the "map" frame: one float32 x, y, z point
// (z 0) per (x, y) pair, in order.
std::vector<uint8_t> planarCloudBody(const std::vector<std::pair<float, float>>& points,
                                     uint32_t seq, uint32_t sec, uint32_t nsec);

// planning_ros/MoveTo with the fields tests vary; action id 7, type 1,
// target accuracy 0.1, every other field zero or empty.
struct MoveToFields {
  double x = 0.0;
  double y = 0.0;
  float ori = 0.0f;
  bool oriValid = false;
  bool posValid = false;
  std::vector<float> givenRoute;  // x0, y0, x1, y1, ...
};
std::vector<uint8_t> moveToBody(const MoveToFields& fields);
// quor_msgs/RobotModel: the footprint as x0, y0, x1, y1, ... and the width.
std::vector<uint8_t> robotModelBody(const std::vector<float>& footprint, float width);

// tf2_msgs/TFMessage holding one transform per (parent, child) pair, each a
// translation (x, y) and a turn of `yaw` about z, stamped (sec, nsec).
struct PlanarTransform {
  std::string parent;
  std::string child;
  double x = 0;
  double y = 0;
  double yaw = 0;
};
std::vector<uint8_t> tfMessageBody(const std::vector<PlanarTransform>& transforms, uint32_t sec,
                                   uint32_t nsec);

}  // namespace telvor_test

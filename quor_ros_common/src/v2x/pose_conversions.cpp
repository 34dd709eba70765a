/*
 * Reduces a ROS pose to its planar part and builds a pose from one. The way to Pose2 drops height,
 * roll and pitch, so a round trip does not bring them back.
 */
#include "v2x/pose_conversions.h"

#include <geometry_msgs/Pose.h>

#include "geometry/quaternion.h"

kivo::Pose2 poseToPose2(const geometry_msgs::Pose& pose) {
  kivo::QuaternionT<float> q(float(pose.orientation.x), float(pose.orientation.y),
                             float(pose.orientation.z), float(pose.orientation.w));
  return kivo::Pose2{float(pose.position.x), float(pose.position.y), q.toRPY().z};
}

geometry_msgs::Pose pose2ToPose(const kivo::Pose2& pose) {
  kivo::QuaternionT<float> q;
  // A yaw of π/2 gives z and w of about 0.7071, with x and y 0.
  q.setRPY(0.0f, 0.0f, pose.theta);
  geometry_msgs::Pose result;
  result.position.x = pose.x;
  result.position.y = pose.y;
  result.position.z = 0.0;
  result.orientation.x = q.x;
  result.orientation.y = q.y;
  result.orientation.z = q.z;
  result.orientation.w = q.w;
  return result;
}

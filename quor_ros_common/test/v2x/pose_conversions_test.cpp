/*
 * Checks the conversion between a planar pose and a ROS pose, which holds the yaw in a quaternion.
 */
#include "v2x/pose_conversions.h"

#include <geometry_msgs/Pose.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(PoseConversions, YawSurvivesBothWays) {
  const float yaws[] = {0.0f, 0.5f, -1.0f, 3.0f, -3.1f};
  for (float yaw : yaws) {
    SCOPED_TRACE(yaw);
    // 1.25 and -2.5 are exact in float and double, so positions can be compared for equality. The
    // yaws lie between -π and π, so they come back without a wrap.
    geometry_msgs::Pose pose = pose2ToPose(kivo::Pose2{1.25f, -2.5f, yaw});
    EXPECT_EQ(pose.position.x, 1.25);
    EXPECT_EQ(pose.position.y, -2.5);
    EXPECT_EQ(pose.position.z, 0.0);
    EXPECT_NEAR(pose.orientation.z, std::sin(yaw / 2), 1e-6);
    EXPECT_NEAR(pose.orientation.w, std::cos(yaw / 2), 1e-6);
    EXPECT_EQ(pose.orientation.x, 0.0);
    kivo::Pose2 back = poseToPose2(pose);
    EXPECT_EQ(back.x, 1.25f);
    EXPECT_NEAR(back.theta, yaw, 1e-6);
  }
}

TEST(PoseConversions, TakesTheYawOfATiltedOrientation) {
  geometry_msgs::Pose pose;
  pose.position.x = 0.1;
  pose.position.y = 1e10;
  // Roll of π/2 followed by a yaw of π/2.
  pose.orientation.x = 0.5;
  pose.orientation.y = 0.5;
  pose.orientation.z = 0.5;
  pose.orientation.w = 0.5;
  kivo::Pose2 planar = poseToPose2(pose);
  EXPECT_EQ(planar.x, 0.1f);
  EXPECT_EQ(planar.y, 1e10f);
  // The yaw is atan2(2(wz + xy), 1 - 2(yy + zz)) = atan2(1, 0), which is π/2.
  EXPECT_NEAR(planar.theta, 1.5707964f, 1e-6);
}

}  // namespace

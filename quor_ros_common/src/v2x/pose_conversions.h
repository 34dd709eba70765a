#pragma once
// Conversions between ROS poses and the planar kivo::Pose2. Only the
// message's forward declaration is needed here; sources that call these
// include <geometry_msgs/Pose.h>.

#include <memory>

#include "geometry/pose2.h"

namespace geometry_msgs {
template <class ContainerAllocator>
struct Pose_;
typedef Pose_<std::allocator<void>> Pose;
}  // namespace geometry_msgs

// x and y narrowed to float; theta the yaw of the orientation, narrowed to
// float first.
kivo::Pose2 poseToPose2(const geometry_msgs::Pose& pose);
// Position (x, y, 0); the orientation of roll 0, pitch 0 and the yaw,
// widened to double.
geometry_msgs::Pose pose2ToPose(const kivo::Pose2& pose);

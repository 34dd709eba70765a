/*
 * Flattens a nav_msgs::Path into a Path2D: position z and the header of each pose are dropped, and
 * the orientation is reduced to a yaw.
 */
#include "messages/path_family.h"

#include <cmath>

#include <nav_msgs/Path.h>
#include <quor_msgs/path2d.h>

namespace telvor_gui {
namespace {

// The heading of a rotation about z, in float like every pose of the path.
float yawOf(const geometry_msgs::Quaternion& orientation) {
  // For z = w = 0.7071 this gives atan2(1, 0), about 1.571 rad; an all-zero quaternion gives 0.
  const float x = float(orientation.x);
  const float y = float(orientation.y);
  const float z = float(orientation.z);
  const float w = float(orientation.w);
  return std::atan2(2.0f * (w * z + x * y), 1.0f - 2.0f * (y * y + z * z));
}

}  // namespace

void convertPath(quor_msgs::Path2D& out, const nav_msgs::Path& in) {
  out.header = in.header;
  out.carried_word = 0;
  // nav_msgs::Path has no colour, so the path gets opaque magenta.
  out.color.r = 1.0f;
  out.color.g = 0.0f;
  out.color.b = 1.0f;
  out.color.a = 1.0f;
  out.points.reserve(in.poses.size());
  // Without this, a reused out would keep its old points before the new ones.
  out.points.clear();
  for (const geometry_msgs::PoseStamped& pose : in.poses) {
    quor_msgs::PlanarPose& point = out.points.emplace_back();
    point.x = float(pose.pose.position.x);
    point.y = float(pose.pose.position.y);
    point.yaw = yawOf(pose.pose.orientation);
  }
}

StringSlice pathFormatText(MessageFormat format) {
  return messageFormatText(format, kPathFormatLatest);
}

}  // namespace telvor_gui

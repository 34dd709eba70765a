#pragma once
// quor_msgs::MapGridInfo: the grid description shared by the map and costmap
// messages. `resolution` is metres per cell, `origin` the pose of the first
// cell; `width` (cells per row) and `height` (rows) are signed, and a
// negative value makes the grid empty. `is_dynamic` is carried (false for a
// map that came from an occupancy grid or a map file).
// Wire form: nav_msgs/MapMetaData with `is_dynamic` between height and origin.

#include <cstdint>

#include <geometry_msgs/Pose.h>
#include <ros/time.h>

#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct MapGridInfo {
  ros::Time map_load_time;
  float resolution = 0.0f;
  int32_t width = 0;
  int32_t height = 0;
  bool is_dynamic = false;
  geometry_msgs::Pose origin;
};

}  // namespace quor_msgs

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::MapGridInfo> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::MapGridInfo& info) {
    quor_msgs::wire::readFields(stream, info.map_load_time, info.resolution, info.width,
                                info.height, info.is_dynamic, info.origin);
  }
};
}  // namespace serialization
}  // namespace ros

#pragma once
// quor_msgs::MapInfo: the identity and semantic overlays of the loaded map,
// on "/map/info"; current layout and stored form of the map information
// family. `name` and `uid` identify the map, `map_version` and
// `overlays_version` count its revisions, `overlays` is the GeoJSON text of
// its overlays. The grid fields describe the map as nav_msgs/MapMetaData
// does (metres per cell, cells, pose of the first cell).

#include <cstdint>
#include <string>

#include <geometry_msgs/Pose.h>
#include <ros/time.h>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct MapInfo {
  ros::Time map_load_time;
  std::string name;
  std::string uid;
  int32_t map_version = 0;
  int32_t overlays_version = 0;
  float resolution = 0.0f;
  int32_t width = 0;
  int32_t height = 0;
  geometry_msgs::Pose origin;
  std::string overlays;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::MapInfo, "quor_msgs/MapInfo", quor_msgs::layout_md5::kMapInfo)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::MapInfo> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::MapInfo& message) {
    quor_msgs::wire::readFields(stream, message.map_load_time, message.name, message.uid,
                                message.map_version, message.overlays_version, message.resolution,
                                message.width, message.height, message.origin, message.overlays);
  }
};
}  // namespace serialization
}  // namespace ros

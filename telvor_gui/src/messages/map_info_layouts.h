#pragma once
// The older layouts of the map information on "/map/info": V1 without
// `uid` and the two versions, V2 without the versions. Each is converted
// into quor_msgs::MapInfo when read (map_info_family.h).

#include <cstdint>
#include <string>

#include <geometry_msgs/Pose.h>
#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/wire_reader.h>
#include <ros/time.h>

namespace telvor_gui {

struct MapInfoV1 {
  ros::Time map_load_time;
  std::string name;
  float resolution = 0.0f;
  int32_t width = 0;
  int32_t height = 0;
  geometry_msgs::Pose origin;
  std::string overlays;
};

struct MapInfoV2 {
  ros::Time map_load_time;
  std::string name;
  std::string uid;
  float resolution = 0.0f;
  int32_t width = 0;
  int32_t height = 0;
  geometry_msgs::Pose origin;
  std::string overlays;
};

}  // namespace telvor_gui

QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::MapInfoV1, "telvor_gui/MapInfoV1",
                        quor_msgs::layout_md5::kMapInfoV1)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::MapInfoV2, "telvor_gui/MapInfoV2",
                        quor_msgs::layout_md5::kMapInfoV2)

namespace ros {
namespace serialization {
template <>
struct Serializer<telvor_gui::MapInfoV1> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::MapInfoV1& m) {
    quor_msgs::wire::readFields(stream, m.map_load_time, m.name, m.resolution, m.width, m.height,
                                m.origin, m.overlays);
  }
};
template <>
struct Serializer<telvor_gui::MapInfoV2> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::MapInfoV2& m) {
    quor_msgs::wire::readFields(stream, m.map_load_time, m.name, m.uid, m.resolution, m.width,
                                m.height, m.origin, m.overlays);
  }
};
}  // namespace serialization
}  // namespace ros

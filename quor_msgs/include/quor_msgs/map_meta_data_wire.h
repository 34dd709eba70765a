#pragma once
// Bounded reading of nav_msgs/MapMetaData (load time, resolution, uint32
// width and height, origin pose), the grid description of the map images.

#include <nav_msgs/MapMetaData.h>

#include "quor_msgs/wire_reader.h"

namespace quor_msgs {
namespace wire {

template <>
struct FieldReader<nav_msgs::MapMetaData> {
  template <class Stream>
  static void read(Stream& stream, nav_msgs::MapMetaData& info) {
    readFields(stream, info.map_load_time, info.resolution, info.width, info.height, info.origin);
  }
};

}  // namespace wire
}  // namespace quor_msgs

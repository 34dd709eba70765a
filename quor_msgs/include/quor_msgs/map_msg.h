#pragma once
// quor_msgs::MapMsg: a map of one grey level per cell, on "/map" and
// "/map/static/raw", and the form in which the static map loader holds a map
// file. Cells row by row, `width` cells per row, first row at the origin.
// Consumers check `data` against width × height (in 64 bits) and treat a
// short grid, or a negative width or height, as empty.

#include <cstdint>
#include <vector>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/map_grid_info.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct MapMsg {
  std_msgs::Header header;
  MapGridInfo metadata;
  // The map file's "occupied_thresh" and "free_thresh" cell-value thresholds.
  float occupied_threshold = 0.0f;
  float free_threshold = 0.0f;
  std::vector<uint8_t> data;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::MapMsg, "quor_msgs/MapMsg", quor_msgs::layout_md5::kMapMsg)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::MapMsg> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::MapMsg& message) {
    quor_msgs::wire::readFields(stream, message.header, message.metadata,
                                message.occupied_threshold, message.free_threshold, message.data);
  }
};
}  // namespace serialization
}  // namespace ros

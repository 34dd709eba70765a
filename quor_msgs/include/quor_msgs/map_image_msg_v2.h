#pragma once
// quor_msgs::MapImageMsgV2: the current map image on "/map_image" and on the
// 1 Hz obstacle-map topics, and the stored form of the map image family.
// `data` holds the image file's bytes; `encoding` 0 is PNG (an 8-bit grey
// image, top row first) and no other value is decodable. `metadata` gives
// the grid the image covers; `is_dynamic` whether the map is a dynamic map.

#include <cstdint>
#include <vector>

#include <nav_msgs/MapMetaData.h>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/map_meta_data_wire.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct MapImageMsgV2 {
  static constexpr uint32_t kEncodingPng = 0;

  std_msgs::Header header;
  bool is_dynamic = false;
  nav_msgs::MapMetaData metadata;
  uint32_t encoding = 0;
  std::vector<uint8_t> data;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::MapImageMsgV2, "quor_msgs/MapImageMsgV2",
                        quor_msgs::layout_md5::kMapImageMsgV2)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::MapImageMsgV2> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::MapImageMsgV2& message) {
    quor_msgs::wire::readFields(stream, message.header, message.is_dynamic, message.metadata,
                                message.encoding, message.data);
  }
};
}  // namespace serialization
}  // namespace ros

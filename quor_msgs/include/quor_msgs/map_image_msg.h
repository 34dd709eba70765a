#pragma once
// quor_msgs::MapImageMsg: the older map image on "/map_image", the image
// file as base64 text. Converted into quor_msgs::MapImageMsgV2 when read.
// `metadata` gives the grid the image covers; `is_dynamic` whether the map
// is a dynamic map.

#include <string>

#include <nav_msgs/MapMetaData.h>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/map_meta_data_wire.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct MapImageMsg {
  std_msgs::Header header;
  bool is_dynamic = false;
  nav_msgs::MapMetaData metadata;
  std::string image;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::MapImageMsg, "quor_msgs/MapImageMsg",
                        quor_msgs::layout_md5::kMapImageMsg)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::MapImageMsg> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::MapImageMsg& message) {
    quor_msgs::wire::readFields(stream, message.header, message.is_dynamic, message.metadata,
                                message.image);
  }
};
}  // namespace serialization
}  // namespace ros

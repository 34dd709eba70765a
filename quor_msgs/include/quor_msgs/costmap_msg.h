#pragma once
// quor_msgs::CostmapMsg: a costmap on "/costmap/high_res" and
// "/costmap/low_res". Each 16-bit cell carries the cost in its low byte and
// the aux bits in its high byte; cells row by row, first row at the origin.
// Consumers check `data` against width × height (in 64 bits) and treat a
// short grid, or a negative width or height, as empty.

#include <cstdint>
#include <vector>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/map_grid_info.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct CostmapMsg {
  std_msgs::Header header;
  MapGridInfo metadata;
  std::vector<uint16_t> data;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::CostmapMsg, "quor_msgs/CostmapMsg",
                        quor_msgs::layout_md5::kCostmapMsg)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::CostmapMsg> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::CostmapMsg& message) {
    quor_msgs::wire::readFields(stream, message.header, message.metadata, message.data);
  }
};
}  // namespace serialization
}  // namespace ros

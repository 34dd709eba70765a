#pragma once
// quor_msgs::VoxelGridMsg: a column-occupancy voxel grid on
// "/voxel_grid/5cm/1hz" and "/voxel_grid/1cm/1hz". `width` x `height` square
// cells of side `resolution` metres, row after row (index row * width +
// column), cell (0, 0) at `origin`'s x and y; bit k of a cell's value marks
// the voxel from origin z + k * z_resolution up to the next layer as
// occupied. Width and height are signed: a negative value is an empty grid,
// and `data` may hold fewer values than the grid has cells, so consumers
// check the length (in 64 bits) before walking cells. `layer_count` is
// carried unread.

#include <cstdint>
#include <vector>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct VoxelGridMsg {
  std_msgs::Header header;
  float resolution = 0.0f;
  float z_resolution = 0.0f;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t layer_count = 0;
  geometry_msgs::Pose origin;
  std::vector<uint16_t> data;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::VoxelGridMsg, "quor_msgs/VoxelGridMsg",
                        quor_msgs::layout_md5::kVoxelGridMsg)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::VoxelGridMsg> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::VoxelGridMsg& message) {
    quor_msgs::wire::readFields(stream, message.header, message.resolution, message.z_resolution,
                                message.width, message.height, message.layer_count, message.origin,
                                message.data);
  }
};
}  // namespace serialization
}  // namespace ros

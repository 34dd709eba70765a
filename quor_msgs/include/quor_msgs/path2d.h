#pragma once
// quor_msgs::Path2D: a path of planar poses (metres, radians) on
// "/primary_path", "/path" and "/local_path"; current layout and stored form
// of the path family. `color` (each channel 0 to 1) draws the local path;
// `carried_word` is carried unread (0 in a path converted from nav_msgs/Path).

#include <cstdint>
#include <vector>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/planar_pose.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct Path2D {
  std_msgs::Header header;
  int32_t carried_word = 0;
  std_msgs::ColorRGBA color;
  std::vector<PlanarPose> points;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::Path2D, "quor_msgs/Path2D", quor_msgs::layout_md5::kPath2D)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::Path2D> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::Path2D& message) {
    quor_msgs::wire::readFields(stream, message.header, message.carried_word, message.color,
                                message.points);
  }
};
}  // namespace serialization
}  // namespace ros

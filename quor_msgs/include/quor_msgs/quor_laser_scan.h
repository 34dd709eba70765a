#pragma once
// quor_msgs::QuorLaserScan: the horizontal 2-D lidar's compact scan on
// "/horizontal_laser_2d/scan", one entry per beam in four parallel lists:
// `ranges` in millimetres, `angles` in units of pi/32768 rad, `time_offsets`
// in units of 0.1 ms after the header stamp, `intensities` 0 to 255. The lists
// of a well-formed scan have equal lengths; consumers walk only as many beams
// as the shortest list holds. `carried_word_1` is carried unread.

#include <cstdint>
#include <vector>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct QuorLaserScan {
  std_msgs::Header header;
  std::vector<uint16_t> ranges;
  std::vector<int16_t> angles;
  std::vector<uint16_t> time_offsets;
  std::vector<uint8_t> intensities;
  uint32_t carried_word_1 = 0;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::QuorLaserScan, "quor_msgs/QuorLaserScan",
                        quor_msgs::layout_md5::kQuorLaserScan)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::QuorLaserScan> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::QuorLaserScan& message) {
    quor_msgs::wire::readFields(stream, message.header, message.ranges, message.angles,
                                message.time_offsets, message.intensities, message.carried_word_1);
  }
};
}  // namespace serialization
}  // namespace ros

#pragma once
// quor_msgs::NearbyRobotFootprints: outlines of nearby robots on
// "/nearby_robot_footprints", one RobotFootprint per robot. `digest` is the
// 8-character footprint digest of the polygon, matched byte for byte against
// a V2X robot's footprint digest; `footprint` is the polygon in metres as a
// flat list x0, y0, x1, y1, ... (a trailing odd value is ignored by readers).

#include <cstdint>
#include <string>
#include <vector>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct RobotFootprint {
  static constexpr uint64_t kLeastWireSize = 8;

  std::string digest;
  std::vector<float> footprint;
};

struct NearbyRobotFootprints {
  std::vector<RobotFootprint> footprints;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::NearbyRobotFootprints, "quor_msgs/NearbyRobotFootprints",
                        quor_msgs::layout_md5::kNearbyRobotFootprints)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::RobotFootprint> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::RobotFootprint& element) {
    quor_msgs::wire::readFields(stream, element.digest, element.footprint);
  }
};
template <>
struct Serializer<quor_msgs::NearbyRobotFootprints> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::NearbyRobotFootprints& message) {
    quor_msgs::wire::readFields(stream, message.footprints);
  }
};
}  // namespace serialization
}  // namespace ros

#pragma once
// quor_msgs::GateFeatures: the gates near the robot, on
// "/detected_features/gates"; single layout, stored as decoded. The three
// lists run in parallel (element i is gate i) but may differ in length: a
// state beyond the end of `names` has no name.

#include <cstdint>
#include <string>
#include <vector>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/polygon_wire.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct GateFeatures {
  static constexpr int32_t GATE_STATE_UNKNOWN = 0;
  static constexpr int32_t GATE_STATE_OPEN = 1;
  static constexpr int32_t GATE_STATE_CLOSED = 2;

  std::vector<std::string> names;
  std::vector<int32_t> states;
  std::vector<geometry_msgs::Polygon> areas;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::GateFeatures, "quor_msgs/GateFeatures",
                        quor_msgs::layout_md5::kGateFeatures)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::GateFeatures> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::GateFeatures& message) {
    quor_msgs::wire::readFields(stream, message.names, message.states, message.areas);
  }
};
}  // namespace serialization
}  // namespace ros

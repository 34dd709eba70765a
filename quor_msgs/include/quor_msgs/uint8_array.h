#pragma once
// quor_msgs::UInt8Array: an opaque byte payload, the robot-to-robot (V2X)
// messages on "/v2x/inbound" and "/v2x/outbound".

#include <cstdint>
#include <vector>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct UInt8Array {
  std::vector<uint8_t> data;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::UInt8Array, "quor_msgs/UInt8Array",
                        quor_msgs::layout_md5::kUInt8Array)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::UInt8Array> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::UInt8Array& message) {
    quor_msgs::wire::readFields(stream, message.data);
  }
};
}  // namespace serialization
}  // namespace ros

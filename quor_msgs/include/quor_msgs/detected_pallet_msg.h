#pragma once
// quor_msgs::DetectedPalletMsg: the pallet the detector sees, on
// "/detected_features/pallets"; single layout, stored as decoded. `pose` is
// in the header's frame (metres, radians); `size` gives the pallet's outer
// width, depth and height and the width, height and spacing of its fork
// pockets (metres).

#include <string>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/planar_pose.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

// Wire form: six float32, 24 bytes.
struct PalletSize {
  static constexpr uint64_t kLeastWireSize = 24;

  float width = 0.0f;
  float depth = 0.0f;
  float height = 0.0f;
  float pocket_width = 0.0f;
  float pocket_height = 0.0f;
  float pocket_spacing = 0.0f;
};

struct DetectedPalletMsg {
  std_msgs::Header header;
  bool detected = false;
  std::string pallet_id;
  PlanarPose pose;
  PalletSize size;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::DetectedPalletMsg, "quor_msgs/DetectedPalletMsg",
                        quor_msgs::layout_md5::kDetectedPalletMsg)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::PalletSize> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::PalletSize& size) {
    quor_msgs::wire::readFields(stream, size.width, size.depth, size.height, size.pocket_width,
                                size.pocket_height, size.pocket_spacing);
  }
};
template <>
struct Serializer<quor_msgs::DetectedPalletMsg> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::DetectedPalletMsg& message) {
    quor_msgs::wire::readFields(stream, message.header, message.detected, message.pallet_id,
                                message.pose, message.size);
  }
};
}  // namespace serialization
}  // namespace ros

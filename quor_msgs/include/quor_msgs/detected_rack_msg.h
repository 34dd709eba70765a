#pragma once
// quor_msgs::DetectedRackMsg: the current layout of the rack detection on
// "/detected_features/racks_v2". It is never stored as decoded: the rack
// family converts it, like its older layouts, into telvor_gui::DetectedRackMsg.
// It has neither `action_id` nor `rack_cargo_to_jack_front_edge_min_distance`.
// Lengths in metres, angles in radians.

#include <array>
#include <string>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/rack_box.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct DetectedRackMsg {
  std_msgs::Header header;
  bool rack_detected = false;
  std::string rack_id;
  RackBox rack;
  RackBox aligned_rack;
  bool should_avoid_rack = false;
  bool rack_moved_on_robot = false;
  bool measuring_size = false;
  float leg_radius = 0.0f;
  float foot_radius = 0.0f;
  std::array<float, 4> rack_margin = {0.0f, 0.0f, 0.0f, 0.0f};
  std::string rack_alignment;
  float rack_alignment_margin_back = 0.0f;
  float rack_extra_leg_offset = 0.0f;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::DetectedRackMsg, "quor_msgs/DetectedRackMsg",
                        quor_msgs::layout_md5::kDetectedRackMsg)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::DetectedRackMsg> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::DetectedRackMsg& message) {
    quor_msgs::wire::readFields(
        stream, message.header, message.rack_detected, message.rack_id, message.rack,
        message.aligned_rack, message.should_avoid_rack, message.rack_moved_on_robot,
        message.measuring_size, message.leg_radius, message.foot_radius, message.rack_margin[0],
        message.rack_margin[1], message.rack_margin[2], message.rack_margin[3],
        message.rack_alignment, message.rack_alignment_margin_back, message.rack_extra_leg_offset);
  }
};
}  // namespace serialization
}  // namespace ros

#pragma once
// telvor_gui::DetectedRackMsg: the in-memory form of the rack detection on
// "/detected_features/racks_v2". Never read from a bag: the current layout
// and the older layouts V2 to V7 are converted into it (detected_rack_family.h),
// leaving at zero what a layout lacked; the family's MessageFormat and its
// predicates tell which fields the robot sent. Lengths in metres, angles in
// radians. A new message has every number 0, every flag false and both
// strings empty.

#include <array>
#include <cstdint>
#include <string>

#include <quor_msgs/rack_box.h>
#include <std_msgs/Header.h>

namespace telvor_gui {

struct DetectedRackMsg {
  std_msgs::Header header;
  int32_t action_id = 0;  // only layout V3.1 carries it
  bool rack_detected = false;
  std::string rack_id;
  quor_msgs::RackBox rack;
  quor_msgs::RackBox aligned_rack;
  bool should_avoid_rack = false;
  bool rack_moved_on_robot = false;
  bool measuring_size = false;
  float leg_radius = 0.0f;
  float foot_radius = 0.0f;
  std::array<float, 4> rack_margin = {0.0f, 0.0f, 0.0f, 0.0f};
  std::string rack_alignment;
  float rack_alignment_margin_back = 0.0f;
  float rack_cargo_to_jack_front_edge_min_distance = 0.0f;  // only layout V7 carries it
  float rack_extra_leg_offset = 0.0f;
};

}  // namespace telvor_gui

/*
 * Decodes the older wire layouts of the planning intent, one struct per layout. The layout traits
 * tie each struct to a name and an MD5 constant, and its Serializer specialisation fills the
 * members from the stream in wire order. PlanningIntentReader lists the four structs next to their
 * converters, so a layout works only while struct, traits, Serializer, converter and format value
 * all name the same version.
 */
#pragma once
// The older layouts of the planning intent on "/planning_intent". V1 to V3
// call their last flag aligning_with_rack (in V1 it follows rack_area_id
// directly); V2 adds start_detector, V3 target_id; V4 adds both rack via
// directions and calls the flag `docking`, and lacks only the current
// layout's under_pallet. Each is converted into quor_msgs::PlanningIntent
// when read (planning_intent_family.h).

#include <cstdint>
#include <string>

#include <geometry_msgs/Pose.h>
#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/wire_reader.h>

namespace telvor_gui {

// With an empty rack_area_id this takes 73 bytes on the wire: 12 for the three integers, 56 for
// the pose, 4 for the string length and 1 for the flag.
struct PlanningIntentV1 {
  int32_t action_id = 0;
  int32_t type = 0;
  int32_t state = 0;
  geometry_msgs::Pose target_pose;
  std::string rack_area_id;
  bool aligning_with_rack = false;
};

struct PlanningIntentV2 {
  int32_t action_id = 0;
  int32_t type = 0;
  int32_t state = 0;
  geometry_msgs::Pose target_pose;
  std::string rack_area_id;
  bool start_detector = false;
  bool aligning_with_rack = false;
};

struct PlanningIntentV3 {
  int32_t action_id = 0;
  int32_t type = 0;
  int32_t state = 0;
  // Sits before the pose, not at the end, so from here on each V3 field lies at a different offset
  // than in V2.
  std::string target_id;
  geometry_msgs::Pose target_pose;
  std::string rack_area_id;
  bool start_detector = false;
  bool aligning_with_rack = false;
};

struct PlanningIntentV4 {
  int32_t action_id = 0;
  int32_t type = 0;
  int32_t state = 0;
  std::string target_id;
  geometry_msgs::Pose target_pose;
  // Both directions come between the pose and rack_area_id and move that string 8 bytes further
  // back.
  int32_t target_rack_via_direction = 0;
  int32_t current_rack_via_direction = 0;
  std::string rack_area_id;
  bool start_detector = false;
  bool docking = false;
};

}  // namespace telvor_gui

QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningIntentV1, "telvor_gui/PlanningIntentV1",
                        quor_msgs::layout_md5::kPlanningIntentV1)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningIntentV2, "telvor_gui/PlanningIntentV2",
                        quor_msgs::layout_md5::kPlanningIntentV2)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningIntentV3, "telvor_gui/PlanningIntentV3",
                        quor_msgs::layout_md5::kPlanningIntentV3)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningIntentV4, "telvor_gui/PlanningIntentV4",
                        quor_msgs::layout_md5::kPlanningIntentV4)

namespace ros {
namespace serialization {
// Only read is defined, so these types can be decoded from a stream but not written to one.
template <>
struct Serializer<telvor_gui::PlanningIntentV1> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningIntentV1& message) {
    // The argument order is the wire order. Reordering the struct members changes nothing here,
    // but swapping two arguments would decode the wrong bytes without a compile error.
    quor_msgs::wire::readFields(stream, message.action_id, message.type, message.state,
                                message.target_pose, message.rack_area_id,
                                message.aligning_with_rack);
  }
};
template <>
struct Serializer<telvor_gui::PlanningIntentV2> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningIntentV2& message) {
    quor_msgs::wire::readFields(stream, message.action_id, message.type, message.state,
                                message.target_pose, message.rack_area_id, message.start_detector,
                                message.aligning_with_rack);
  }
};
template <>
struct Serializer<telvor_gui::PlanningIntentV3> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningIntentV3& message) {
    quor_msgs::wire::readFields(stream, message.action_id, message.type, message.state,
                                message.target_id, message.target_pose, message.rack_area_id,
                                message.start_detector, message.aligning_with_rack);
  }
};
template <>
struct Serializer<telvor_gui::PlanningIntentV4> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningIntentV4& message) {
    // The last byte is read into `docking`, where V1 to V3 read aligning_with_rack.
    quor_msgs::wire::readFields(
        stream, message.action_id, message.type, message.state, message.target_id,
        message.target_pose, message.target_rack_via_direction, message.current_rack_via_direction,
        message.rack_area_id, message.start_detector, message.docking);
  }
};
}  // namespace serialization
}  // namespace ros

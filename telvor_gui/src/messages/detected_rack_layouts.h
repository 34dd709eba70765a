/*
 * Holds one plain struct for each older wire layout of the rack detection, with what ROS needs to
 * decode it: traits that give its name and MD5, and a Serializer whose read lists its fields. A
 * record is matched by MD5, then read fills the struct in the listed order, since the ROS wire
 * format carries no field names or tags. That order is the contract: a missing or misplaced field
 * spoils what is read after it. Only read is defined, so these types can be decoded but not
 * written.
 */
#pragma once
// The older layouts of the rack detection on "/detected_features/racks_v2".
// V2 to V7 (with V3_1 between V3 and V4) are converted into the in-memory
// telvor_gui::DetectedRackMsg when read (detected_rack_family.h); V1, which
// has no header and two boxes, is kept as decoded in a slot of its own.
// Lengths in metres, angles in radians.

#include <array>
#include <cstdint>
#include <string>

#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/rack_box.h>
#include <quor_msgs/wire_reader.h>

namespace telvor_gui {

// The rack in the map frame and in the robot's frame; 41 bytes on the wire.
struct DetectedRackMsgV1 {
  // Each box takes 20 of the 41 bytes, so the second box starts at byte 20 and the flag is byte
  // 40.
  quor_msgs::RackBox rack_in_map;
  quor_msgs::RackBox rack_in_base_link;
  bool should_avoid_rack = false;
};

// From here on a header leads, and one rack is given as two boxes. After the header come 1 + 20 +
// 20 + 1 = 42 bytes.
struct DetectedRackMsgV2 {
  std_msgs::Header header;
  bool rack_detected = false;
  quor_msgs::RackBox rack;
  quor_msgs::RackBox aligned_rack;
  bool should_avoid_rack = false;
};

// One flag longer than V2, so 43 bytes follow the header.
struct DetectedRackMsgV3 {
  std_msgs::Header header;
  bool rack_detected = false;
  quor_msgs::RackBox rack;
  quor_msgs::RackBox aligned_rack;
  bool should_avoid_rack = false;
  bool rack_moved_on_robot = false;
};

// The one layout that carries the move action that asked for the detection.
struct DetectedRackMsgV3_1 {
  std_msgs::Header header;
  // Sits between the header and rack_detected, so it moves the later fields 4 bytes on from their
  // place in V3.
  int32_t action_id = 0;
  bool rack_detected = false;
  quor_msgs::RackBox rack;
  quor_msgs::RackBox aligned_rack;
  bool should_avoid_rack = false;
  bool rack_moved_on_robot = false;
};

// Has rack_id in place of action_id. An empty rack_id still takes 4 bytes for its length, so such
// a record has 47 bytes after the header, just as V3_1 does: size cannot tell the two apart, only
// the MD5 can.
struct DetectedRackMsgV4 {
  std_msgs::Header header;
  bool rack_detected = false;
  std::string rack_id;
  quor_msgs::RackBox rack;
  quor_msgs::RackBox aligned_rack;
  bool should_avoid_rack = false;
  bool rack_moved_on_robot = false;
};

struct DetectedRackMsgV5 {
  std_msgs::Header header;
  bool rack_detected = false;
  std::string rack_id;
  quor_msgs::RackBox rack;
  quor_msgs::RackBox aligned_rack;
  bool should_avoid_rack = false;
  bool rack_moved_on_robot = false;
  // Appended at the end, so the fields before it keep their V4 places.
  bool measuring_size = false;
};

struct DetectedRackMsgV6 {
  std_msgs::Header header;
  bool rack_detected = false;
  std::string rack_id;
  quor_msgs::RackBox rack;
  quor_msgs::RackBox aligned_rack;
  bool should_avoid_rack = false;
  bool rack_moved_on_robot = false;
  bool measuring_size = false;
  // The two radii and the four margins add 4 + 4 + 16 = 24 bytes to V5.
  float leg_radius = 0.0f;
  float foot_radius = 0.0f;
  std::array<float, 4> rack_margin = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The one layout that carries rack_cargo_to_jack_front_edge_min_distance.
struct DetectedRackMsgV7 {
  std_msgs::Header header;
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
  // A text and three floats follow the last V6 field; with an empty text they add 4 + 12 = 16
  // bytes.
  std::string rack_alignment;
  float rack_alignment_margin_back = 0.0f;
  float rack_cargo_to_jack_front_edge_min_distance = 0.0f;
  float rack_extra_leg_offset = 0.0f;
};

}  // namespace telvor_gui

// The MD5 decides whether a bag record is decoded as this type, and the name is what
// DetectedRackReader::layoutOrder lists. An MD5 paired with the wrong struct would have records
// read with another layout's field list.
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::DetectedRackMsgV1, "telvor_gui/DetectedRackMsgV1",
                        quor_msgs::layout_md5::kDetectedRackMsgV1)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::DetectedRackMsgV2, "telvor_gui/DetectedRackMsgV2",
                        quor_msgs::layout_md5::kDetectedRackMsgV2)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::DetectedRackMsgV3, "telvor_gui/DetectedRackMsgV3",
                        quor_msgs::layout_md5::kDetectedRackMsgV3)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::DetectedRackMsgV3_1, "telvor_gui/DetectedRackMsgV3_1",
                        quor_msgs::layout_md5::kDetectedRackMsgV3_1)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::DetectedRackMsgV4, "telvor_gui/DetectedRackMsgV4",
                        quor_msgs::layout_md5::kDetectedRackMsgV4)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::DetectedRackMsgV5, "telvor_gui/DetectedRackMsgV5",
                        quor_msgs::layout_md5::kDetectedRackMsgV5)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::DetectedRackMsgV6, "telvor_gui/DetectedRackMsgV6",
                        quor_msgs::layout_md5::kDetectedRackMsgV6)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::DetectedRackMsgV7, "telvor_gui/DetectedRackMsgV7",
                        quor_msgs::layout_md5::kDetectedRackMsgV7)

namespace ros {
namespace serialization {
// These specialisations must stand in ros::serialization, after the structs, and be visible
// wherever a layout is instantiated from a bag.
template <>
struct Serializer<telvor_gui::DetectedRackMsgV1> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::DetectedRackMsgV1& m) {
    // Both boxes have the same type, so swapping them would still compile and decode, with the map
    // and robot frames exchanged.
    quor_msgs::wire::readFields(stream, m.rack_in_map, m.rack_in_base_link, m.should_avoid_rack);
  }
};
template <>
struct Serializer<telvor_gui::DetectedRackMsgV2> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::DetectedRackMsgV2& m) {
    quor_msgs::wire::readFields(stream, m.header, m.rack_detected, m.rack, m.aligned_rack,
                                m.should_avoid_rack);
  }
};
template <>
struct Serializer<telvor_gui::DetectedRackMsgV3> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::DetectedRackMsgV3& m) {
    quor_msgs::wire::readFields(stream, m.header, m.rack_detected, m.rack, m.aligned_rack,
                                m.should_avoid_rack, m.rack_moved_on_robot);
  }
};
template <>
struct Serializer<telvor_gui::DetectedRackMsgV3_1> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::DetectedRackMsgV3_1& m) {
    // action_id has to be read before rack_detected; the other way round, the flag would take the
    // first byte of the id.
    quor_msgs::wire::readFields(stream, m.header, m.action_id, m.rack_detected, m.rack,
                                m.aligned_rack, m.should_avoid_rack, m.rack_moved_on_robot);
  }
};
template <>
struct Serializer<telvor_gui::DetectedRackMsgV4> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::DetectedRackMsgV4& m) {
    // rack_id varies in length, so the places of the fields after it are known only once it has
    // been read.
    quor_msgs::wire::readFields(stream, m.header, m.rack_detected, m.rack_id, m.rack,
                                m.aligned_rack, m.should_avoid_rack, m.rack_moved_on_robot);
  }
};
template <>
struct Serializer<telvor_gui::DetectedRackMsgV5> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::DetectedRackMsgV5& m) {
    // The three flags at the end are one byte each, so a wrong order among them would raise no
    // decode error.
    quor_msgs::wire::readFields(stream, m.header, m.rack_detected, m.rack_id, m.rack,
                                m.aligned_rack, m.should_avoid_rack, m.rack_moved_on_robot,
                                m.measuring_size);
  }
};
template <>
struct Serializer<telvor_gui::DetectedRackMsgV6> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::DetectedRackMsgV6& m) {
    // The margins are read one by one as a fixed four floats, with no element count expected in
    // front of them.
    quor_msgs::wire::readFields(stream, m.header, m.rack_detected, m.rack_id, m.rack,
                                m.aligned_rack, m.should_avoid_rack, m.rack_moved_on_robot,
                                m.measuring_size, m.leg_radius, m.foot_radius, m.rack_margin[0],
                                m.rack_margin[1], m.rack_margin[2], m.rack_margin[3]);
  }
};
template <>
struct Serializer<telvor_gui::DetectedRackMsgV7> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::DetectedRackMsgV7& m) {
    // The three floats after rack_alignment are equal in type and size, so only this order keeps
    // each value in its own field.
    quor_msgs::wire::readFields(
        stream, m.header, m.rack_detected, m.rack_id, m.rack, m.aligned_rack, m.should_avoid_rack,
        m.rack_moved_on_robot, m.measuring_size, m.leg_radius, m.foot_radius, m.rack_margin[0],
        m.rack_margin[1], m.rack_margin[2], m.rack_margin[3], m.rack_alignment,
        m.rack_alignment_margin_back, m.rack_cargo_to_jack_front_edge_min_distance,
        m.rack_extra_leg_offset);
  }
};
}  // namespace serialization
}  // namespace ros

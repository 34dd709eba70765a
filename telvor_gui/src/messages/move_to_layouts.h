/*
 * Describes how older move commands lie on the wire and reads them into plain structs. For each
 * layout three pieces work together: the struct, the traits line that ties its type to a name and
 * an MD5 constant, and the Serializer that fills the struct from the stream. MoveToReader then
 * pairs the type with a converter that copies the struct into the stored form. The argument order
 * in a Serializer is the byte order, so it has to match the sender's message and not merely the
 * struct.
 */
#pragma once
// The older layouts of the move command on "/planning/move_to". V1 to V5
// have the same fields and bytes and differ only in their MD5 texts; V6 adds
// rack_area_id, V7 also disable_global_reroute and target_no_detour_radius;
// none has the current layout's inplace_rotate. Each is converted into
// planning_ros::MoveTo when read (move_to_family.h).

#include <cstdint>
#include <string>
#include <vector>

#include <geometry_msgs/Point.h>
#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/wire_reader.h>

namespace telvor_gui {

// Takes 55 bytes on the wire plus 4 for each given_route element, since ROS packs fields without
// padding and puts a 4-byte count before the array: 36 bytes up to ori, 2 for the two flags, 9 up
// to move_extra_value, 4 for the count and 4 for detour_tolerance. Three route elements give 67
// bytes.
struct MoveToV1 {
  int32_t action_id = 0;
  int32_t type = 0;
  geometry_msgs::Point pos;
  float ori = 0;
  bool ori_valid = false;
  bool pos_valid = false;
  float target_accuracy = 0;
  uint8_t move_extra_flag = 0;
  uint32_t move_extra_value = 0;
  std::vector<float> given_route;
  float detour_tolerance = 0;
};

// A type of its own and not an alias of MoveToV1, because the Serializer is specialised per type:
// an alias would define the same specialisation twice and fail to compile. The same holds up to
// V5.
struct MoveToV2 {
  int32_t action_id = 0;
  int32_t type = 0;
  geometry_msgs::Point pos;
  float ori = 0;
  bool ori_valid = false;
  bool pos_valid = false;
  float target_accuracy = 0;
  uint8_t move_extra_flag = 0;
  uint32_t move_extra_value = 0;
  std::vector<float> given_route;
  float detour_tolerance = 0;
};

struct MoveToV3 {
  int32_t action_id = 0;
  int32_t type = 0;
  geometry_msgs::Point pos;
  float ori = 0;
  bool ori_valid = false;
  bool pos_valid = false;
  float target_accuracy = 0;
  uint8_t move_extra_flag = 0;
  uint32_t move_extra_value = 0;
  std::vector<float> given_route;
  float detour_tolerance = 0;
};

struct MoveToV4 {
  int32_t action_id = 0;
  int32_t type = 0;
  geometry_msgs::Point pos;
  float ori = 0;
  bool ori_valid = false;
  bool pos_valid = false;
  float target_accuracy = 0;
  uint8_t move_extra_flag = 0;
  uint32_t move_extra_value = 0;
  std::vector<float> given_route;
  float detour_tolerance = 0;
};

struct MoveToV5 {
  int32_t action_id = 0;
  int32_t type = 0;
  geometry_msgs::Point pos;
  float ori = 0;
  bool ori_valid = false;
  bool pos_valid = false;
  float target_accuracy = 0;
  uint8_t move_extra_flag = 0;
  uint32_t move_extra_value = 0;
  std::vector<float> given_route;
  float detour_tolerance = 0;
};

struct MoveToV6 {
  int32_t action_id = 0;
  int32_t type = 0;
  geometry_msgs::Point pos;
  float ori = 0;
  bool ori_valid = false;
  bool pos_valid = false;
  // Starts at byte 38, where V1 to V5 have target_accuracy, so the fields after it move by 4 bytes
  // plus the text length. V6 bytes read as V5 would take that length for target_accuracy.
  std::string rack_area_id;
  float target_accuracy = 0;
  uint8_t move_extra_flag = 0;
  uint32_t move_extra_value = 0;
  std::vector<float> given_route;
  float detour_tolerance = 0;
};

struct MoveToV7 {
  int32_t action_id = 0;
  int32_t type = 0;
  geometry_msgs::Point pos;
  float ori = 0;
  bool ori_valid = false;
  bool pos_valid = false;
  // The two additions come before rack_area_id: this flag at byte 38, the radius at 39 and the
  // text's length at 43. The fixed part is therefore 64 bytes, against 59 in V6.
  bool disable_global_reroute = false;
  float target_no_detour_radius = 0;
  std::string rack_area_id;
  float target_accuracy = 0;
  uint8_t move_extra_flag = 0;
  uint32_t move_extra_value = 0;
  std::vector<float> given_route;
  float detour_tolerance = 0;
};

}  // namespace telvor_gui

// Nothing in the bytes tells V1 to V5 apart, so a constant swapped among these five lines would
// still give well-formed messages, just under the wrong layout.
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::MoveToV1, "telvor_gui/MoveToV1",
                        quor_msgs::layout_md5::kMoveToV1)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::MoveToV2, "telvor_gui/MoveToV2",
                        quor_msgs::layout_md5::kMoveToV2)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::MoveToV3, "telvor_gui/MoveToV3",
                        quor_msgs::layout_md5::kMoveToV3)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::MoveToV4, "telvor_gui/MoveToV4",
                        quor_msgs::layout_md5::kMoveToV4)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::MoveToV5, "telvor_gui/MoveToV5",
                        quor_msgs::layout_md5::kMoveToV5)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::MoveToV6, "telvor_gui/MoveToV6",
                        quor_msgs::layout_md5::kMoveToV6)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::MoveToV7, "telvor_gui/MoveToV7",
                        quor_msgs::layout_md5::kMoveToV7)

namespace ros {
namespace serialization {
// Only read is defined, so these types can be received but not published: the specialisation
// replaces the general Serializer, and its write and length functions are not available for them.
template <>
struct Serializer<telvor_gui::MoveToV1> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::MoveToV1& message) {
    // The list is the same for V1 to V5 and has to stay so while they share one byte layout.
    quor_msgs::wire::readFields(stream, message.action_id, message.type, message.pos, message.ori,
                                message.ori_valid, message.pos_valid, message.target_accuracy,
                                message.move_extra_flag, message.move_extra_value,
                                message.given_route, message.detour_tolerance);
  }
};
template <>
struct Serializer<telvor_gui::MoveToV2> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::MoveToV2& message) {
    quor_msgs::wire::readFields(stream, message.action_id, message.type, message.pos, message.ori,
                                message.ori_valid, message.pos_valid, message.target_accuracy,
                                message.move_extra_flag, message.move_extra_value,
                                message.given_route, message.detour_tolerance);
  }
};
template <>
struct Serializer<telvor_gui::MoveToV3> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::MoveToV3& message) {
    quor_msgs::wire::readFields(stream, message.action_id, message.type, message.pos, message.ori,
                                message.ori_valid, message.pos_valid, message.target_accuracy,
                                message.move_extra_flag, message.move_extra_value,
                                message.given_route, message.detour_tolerance);
  }
};
template <>
struct Serializer<telvor_gui::MoveToV4> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::MoveToV4& message) {
    quor_msgs::wire::readFields(stream, message.action_id, message.type, message.pos, message.ori,
                                message.ori_valid, message.pos_valid, message.target_accuracy,
                                message.move_extra_flag, message.move_extra_value,
                                message.given_route, message.detour_tolerance);
  }
};
template <>
struct Serializer<telvor_gui::MoveToV5> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::MoveToV5& message) {
    quor_msgs::wire::readFields(stream, message.action_id, message.type, message.pos, message.ori,
                                message.ori_valid, message.pos_valid, message.target_accuracy,
                                message.move_extra_flag, message.move_extra_value,
                                message.given_route, message.detour_tolerance);
  }
};
template <>
struct Serializer<telvor_gui::MoveToV6> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::MoveToV6& message) {
    // An empty rack_area_id still takes its 4-byte length, so a V6 message has at least 59 bytes.
    quor_msgs::wire::readFields(
        stream, message.action_id, message.type, message.pos, message.ori, message.ori_valid,
        message.pos_valid, message.rack_area_id, message.target_accuracy, message.move_extra_flag,
        message.move_extra_value, message.given_route, message.detour_tolerance);
  }
};
template <>
struct Serializer<telvor_gui::MoveToV7> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::MoveToV7& message) {
    // The five fields from target_accuracy on are the same in all seven layouts; only the part
    // between pos_valid and target_accuracy differs. With a two-character rack_area_id and an
    // empty route the message takes 66 bytes.
    quor_msgs::wire::readFields(
        stream, message.action_id, message.type, message.pos, message.ori, message.ori_valid,
        message.pos_valid, message.disable_global_reroute, message.target_no_detour_radius,
        message.rack_area_id, message.target_accuracy, message.move_extra_flag,
        message.move_extra_value, message.given_route, message.detour_tolerance);
  }
};
}  // namespace serialization
}  // namespace ros

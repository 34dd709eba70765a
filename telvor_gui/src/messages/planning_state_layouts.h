/*
 * Lets a message in one of the older wire layouts be decoded into a plain struct that lists just
 * what that layout carried. Three parts belong together for each version: the struct holds the
 * values, the layout traits bind it to a name and an MD5 constant, and the Serializer
 * specialisation pulls the bytes out of the stream. The filled struct then goes as an rvalue to
 * its converter, which moves the arrays out, so it serves for one conversion. The wire carries no
 * field names or tags, so the argument order in each read is the layout itself.
 */
#pragma once
// The fourteen older layouts of the planning state on "/planning_state" and
// "/internal/planning_state". All begin with action_id, action_type,
// move_state and fail_reason; V9 and later insert fail_reasons right after
// them. Every older layout has one byte (`legacy_byte`) after stuck_state,
// which the latest layout dropped; V2 and later add progress_stuck_reason,
// V3 and later map_uid and a block of flags that differs per layout.
//
// Some layouts share their wire bytes and differ only in meaning, told apart
// by their MD5 texts alone: V3 and V4 are the same; in V9 the fifth and sixth
// flags are moving_relatively and aligning_with_rack, in V10 they are
// aligning_with_rack and unloading_rack; V13 and V14 both carry nine flags,
// V14 with in_dynamic_area as its fourth, V13 with a flag that nothing keeps
// (`unkept_flag`) as its eighth. Each layout is converted into
// telvor_gui::PlanningState when read (planning_state_family.h).

#include <cstdint>
#include <string>
#include <vector>

#include <geometry_msgs/Pose.h>
#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/wire_reader.h>

namespace telvor_gui {

// With no target poses this layout takes 145 bytes on the wire: 16 for the four leading integers,
// 4 for the distance, 4 for the pose count, 4 for extra_value, 112 for the two extra poses, 4 for
// stuck_state and 1 for legacy_byte. Each target pose adds 56.
struct PlanningStateV1 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  float remaining_distance = 0;
  // A 4-byte count precedes the poses on the wire, so an empty list still takes space. The
  // converter moves this vector out, so its contents must not be relied on after the conversion.
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  // copyLegacyByte compares this with zero, so 1 and 200 both become true in
  // going_back_to_charger. planningStateHasGoingBackToCharger stays false for these formats, which
  // keeps the value from being taken for the latest layout's flag.
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
};

// The V1 fields followed by one more integer, so a V1 body is an exact prefix of a V2 body.
// Reading V2 bytes as V1 would fill every V1 field correctly and leave 4 bytes unread.
struct PlanningStateV2 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  float remaining_distance = 0;
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;
};

// Extends V2 at its end only. Without target poses and with an empty map_uid it takes 155 bytes:
// the 149 of V2, 4 for the string length and 2 for the flags.
struct PlanningStateV3 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  float remaining_distance = 0;
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;
  // First field after the pose list whose length varies, so the offsets of the flags behind it
  // depend on the text: 8 characters take 12 bytes with the length.
  std::string map_uid;
  bool in_elevator = false;
  bool viewport_blocked = false;
};

// Kept as a type of its own although its members equal those of V3, because the traits give one
// name and one MD5 constant per type. The two differ in format value (4 and 5), yet each
// planningStateHas predicate gives the same answer for both.
struct PlanningStateV4 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  float remaining_distance = 0;
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;
  std::string map_uid;
  bool in_elevator = false;
  bool viewport_blocked = false;
};

// Adds a third flag behind the two of V3 and V4, so their bodies are prefixes of this one.
struct PlanningStateV5 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  float remaining_distance = 0;
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;
  std::string map_uid;
  bool in_elevator = false;
  bool viewport_blocked = false;
  // The converter copies this itself after the shared chain. The chain also serves V10 and later,
  // which have no such member, so naming it there would not compile for them.
  bool moving_relatively = false;
};

// The first layout that inserts a flag instead of appending it. In V5 the second flag is
// viewport_blocked, here it is in_slope_area, and the flags behind it move back by one byte.
struct PlanningStateV6 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  float remaining_distance = 0;
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;
  std::string map_uid;
  bool in_elevator = false;
  // Must stay ahead of viewport_blocked in the read. Flag bytes 1, 0, 1, 0 mean in an elevator,
  // not in a slope area, viewport blocked and not moving relatively.
  bool in_slope_area = false;
  bool viewport_blocked = false;
  bool moving_relatively = false;
};

// Appends its fifth flag to the V6 fields, so nothing before it moves. The matching converter step
// is copyThroughRackAlignment, which also does all the steps for earlier fields.
struct PlanningStateV7 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  float remaining_distance = 0;
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;
  std::string map_uid;
  bool in_elevator = false;
  bool in_slope_area = false;
  bool viewport_blocked = false;
  bool moving_relatively = false;
  bool aligning_with_rack = false;
};

// Six flags, with the new one inserted third. Read as V7, the bytes would put
// in_lidar_deceitful_area into viewport_blocked and shift the two flags after it, with one byte
// left over.
struct PlanningStateV8 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  float remaining_distance = 0;
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;
  std::string map_uid;
  bool in_elevator = false;
  bool in_slope_area = false;
  bool in_lidar_deceitful_area = false;
  bool viewport_blocked = false;
  bool moving_relatively = false;
  bool aligning_with_rack = false;
};

// Carries the same six flags in the same order as V8. The difference lies near the front, where
// the list of fail reasons pushes all that follows back by at least 4 bytes.
struct PlanningStateV9 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  // Comes in addition to the single fail_reason, which stays in its place, and both reach
  // PlanningState. The converter moves this vector out as it does the target poses.
  std::vector<int32_t> fail_reasons;
  float remaining_distance = 0;
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;
  std::string map_uid;
  bool in_elevator = false;
  bool in_slope_area = false;
  bool in_lidar_deceitful_area = false;
  bool viewport_blocked = false;
  bool moving_relatively = false;
  bool aligning_with_rack = false;
};

// As long on the wire as V9 for equal list and string lengths, so length cannot tell the two
// apart. With flag bytes 0, 0, 0, 0, 1, 0 this layout means aligning with a rack, while V9 means
// moving relatively.
struct PlanningStateV10 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  std::vector<int32_t> fail_reasons;
  float remaining_distance = 0;
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;
  std::string map_uid;
  bool in_elevator = false;
  bool in_slope_area = false;
  bool in_lidar_deceitful_area = false;
  bool viewport_blocked = false;
  // Fifth flag here but sixth in V9. Since the converters copy by member name,
  // copyThroughRackAlignment serves both layouts, and the difference in position is settled in the
  // Serializer alone.
  bool aligning_with_rack = false;
  bool unloading_rack = false;
};

// V10 plus a seventh flag at the end, so a V10 body is a prefix of this one.
struct PlanningStateV11 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  std::vector<int32_t> fail_reasons;
  float remaining_distance = 0;
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;
  std::string map_uid;
  bool in_elevator = false;
  bool in_slope_area = false;
  bool in_lidar_deceitful_area = false;
  bool viewport_blocked = false;
  bool aligning_with_rack = false;
  bool unloading_rack = false;
  // The converter sets this directly instead of calling copyThroughWaiting, because that template
  // also reads is_waiting_for_dest, which this layout lacks.
  bool docking_with_poi = false;
};

// Eight flags, the last one appended to those of V11. It is the first older layout that has all
// the members copyThroughWaiting asks for.
struct PlanningStateV12 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  std::vector<int32_t> fail_reasons;
  float remaining_distance = 0;
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;
  std::string map_uid;
  bool in_elevator = false;
  bool in_slope_area = false;
  bool in_lidar_deceitful_area = false;
  bool viewport_blocked = false;
  bool aligning_with_rack = false;
  bool unloading_rack = false;
  bool docking_with_poi = false;
  bool is_waiting_for_dest = false;
};

// Gives the same PlanningState fields as V12, since its extra flag is not copied, but needs a
// Serializer of its own because that flag takes a byte on the wire.
struct PlanningStateV13 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  std::vector<int32_t> fail_reasons;
  float remaining_distance = 0;
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;
  std::string map_uid;
  bool in_elevator = false;
  bool in_slope_area = false;
  bool in_lidar_deceitful_area = false;
  bool viewport_blocked = false;
  bool aligning_with_rack = false;
  bool unloading_rack = false;
  bool docking_with_poi = false;
  // Has to be read although no converter uses it: left out, its byte would land in
  // is_waiting_for_dest and the true last byte would stay unread.
  bool unkept_flag = false;
  bool is_waiting_for_dest = false;
};

// The same nine flag bytes as V13 under other meanings. Read with the wrong one of the two types,
// V13's viewport_blocked would appear as in_dynamic_area and its unkept_flag as docking_with_poi,
// while the first three flags and the last would still be right.
struct PlanningStateV14 {
  int32_t action_id = 0;
  int32_t action_type = 0;
  int32_t move_state = 0;
  int32_t fail_reason = 0;
  std::vector<int32_t> fail_reasons;
  float remaining_distance = 0;
  std::vector<geometry_msgs::Pose> target_poses;
  uint32_t extra_value = 0;
  geometry_msgs::Pose first_extra_pose;
  int32_t stuck_state = 0;
  uint8_t legacy_byte = 0;
  geometry_msgs::Pose second_extra_pose;
  int32_t progress_stuck_reason = 0;
  std::string map_uid;
  bool in_elevator = false;
  bool in_slope_area = false;
  bool in_lidar_deceitful_area = false;
  // Inserted fourth, ahead of viewport_blocked. Only the step copyThroughDynamicArea reads it,
  // which V14 shares with the latest layout.
  bool in_dynamic_area = false;
  bool viewport_blocked = false;
  bool aligning_with_rack = false;
  bool unloading_rack = false;
  bool docking_with_poi = false;
  bool is_waiting_for_dest = false;
};
}  // namespace telvor_gui

// Each entry must pair a struct with the MD5 constant of the same version. A mix-up between V3 and
// V4 would still decode the same values, but one between V9 and V10 or between V13 and V14 would
// put flags under the wrong names without any read failing.
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV1, "telvor_gui/PlanningStateV1",
                        quor_msgs::layout_md5::kPlanningStateV1)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV2, "telvor_gui/PlanningStateV2",
                        quor_msgs::layout_md5::kPlanningStateV2)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV3, "telvor_gui/PlanningStateV3",
                        quor_msgs::layout_md5::kPlanningStateV3)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV4, "telvor_gui/PlanningStateV4",
                        quor_msgs::layout_md5::kPlanningStateV4)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV5, "telvor_gui/PlanningStateV5",
                        quor_msgs::layout_md5::kPlanningStateV5)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV6, "telvor_gui/PlanningStateV6",
                        quor_msgs::layout_md5::kPlanningStateV6)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV7, "telvor_gui/PlanningStateV7",
                        quor_msgs::layout_md5::kPlanningStateV7)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV8, "telvor_gui/PlanningStateV8",
                        quor_msgs::layout_md5::kPlanningStateV8)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV9, "telvor_gui/PlanningStateV9",
                        quor_msgs::layout_md5::kPlanningStateV9)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV10, "telvor_gui/PlanningStateV10",
                        quor_msgs::layout_md5::kPlanningStateV10)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV11, "telvor_gui/PlanningStateV11",
                        quor_msgs::layout_md5::kPlanningStateV11)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV12, "telvor_gui/PlanningStateV12",
                        quor_msgs::layout_md5::kPlanningStateV12)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV13, "telvor_gui/PlanningStateV13",
                        quor_msgs::layout_md5::kPlanningStateV13)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::PlanningStateV14, "telvor_gui/PlanningStateV14",
                        quor_msgs::layout_md5::kPlanningStateV14)

namespace ros {
namespace serialization {
// A full specialisation with read alone, so ROS can deserialize this type, while an attempt to
// serialize it does not compile.
template <>
struct Serializer<telvor_gui::PlanningStateV1> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV1& message) {
    // The arguments follow the wire. With two target poses their count is at offset 20, the poses
    // fill 24 to 135, extra_value starts at 136, the first extra pose at 140, stuck_state at 196,
    // and legacy_byte is at 200.
    quor_msgs::wire::readFields(stream, message.action_id, message.action_type, message.move_state,
                                message.fail_reason, message.remaining_distance,
                                message.target_poses, message.extra_value, message.first_extra_pose,
                                message.stuck_state, message.legacy_byte,
                                message.second_extra_pose);
  }
};

template <>
struct Serializer<telvor_gui::PlanningStateV2> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV2& message) {
    // progress_stuck_reason comes after the second extra pose, not next to stuck_state, which it
    // might seem to belong to.
    quor_msgs::wire::readFields(stream, message.action_id, message.action_type, message.move_state,
                                message.fail_reason, message.remaining_distance,
                                message.target_poses, message.extra_value, message.first_extra_pose,
                                message.stuck_state, message.legacy_byte, message.second_extra_pose,
                                message.progress_stuck_reason);
  }
};

template <>
struct Serializer<telvor_gui::PlanningStateV3> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV3& message) {
    // Both flags follow the string, so a wrong length read for map_uid would spoil them too.
    quor_msgs::wire::readFields(stream, message.action_id, message.action_type, message.move_state,
                                message.fail_reason, message.remaining_distance,
                                message.target_poses, message.extra_value, message.first_extra_pose,
                                message.stuck_state, message.legacy_byte, message.second_extra_pose,
                                message.progress_stuck_reason, message.map_uid, message.in_elevator,
                                message.viewport_blocked);
  }
};

template <>
struct Serializer<telvor_gui::PlanningStateV4> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV4& message) {
    // The same argument list as for V3. A change to one of the two lists would break the fact that
    // both layouts share their bytes.
    quor_msgs::wire::readFields(stream, message.action_id, message.action_type, message.move_state,
                                message.fail_reason, message.remaining_distance,
                                message.target_poses, message.extra_value, message.first_extra_pose,
                                message.stuck_state, message.legacy_byte, message.second_extra_pose,
                                message.progress_stuck_reason, message.map_uid, message.in_elevator,
                                message.viewport_blocked);
  }
};

template <>
struct Serializer<telvor_gui::PlanningStateV5> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV5& message) {
    // moving_relatively is the last byte of the message, directly behind viewport_blocked.
    quor_msgs::wire::readFields(stream, message.action_id, message.action_type, message.move_state,
                                message.fail_reason, message.remaining_distance,
                                message.target_poses, message.extra_value, message.first_extra_pose,
                                message.stuck_state, message.legacy_byte, message.second_extra_pose,
                                message.progress_stuck_reason, message.map_uid, message.in_elevator,
                                message.viewport_blocked, message.moving_relatively);
  }
};

template <>
struct Serializer<telvor_gui::PlanningStateV6> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV6& message) {
    // in_slope_area goes between in_elevator and viewport_blocked. All flags are bools, so the
    // compiler accepts any other order, and only the decoded values would be wrong.
    quor_msgs::wire::readFields(stream, message.action_id, message.action_type, message.move_state,
                                message.fail_reason, message.remaining_distance,
                                message.target_poses, message.extra_value, message.first_extra_pose,
                                message.stuck_state, message.legacy_byte, message.second_extra_pose,
                                message.progress_stuck_reason, message.map_uid, message.in_elevator,
                                message.in_slope_area, message.viewport_blocked,
                                message.moving_relatively);
  }
};

template <>
struct Serializer<telvor_gui::PlanningStateV7> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV7& message) {
    // aligning_with_rack is read last, after moving_relatively. V10 reads it one place earlier, so
    // the tail of this list cannot be reused there.
    quor_msgs::wire::readFields(stream, message.action_id, message.action_type, message.move_state,
                                message.fail_reason, message.remaining_distance,
                                message.target_poses, message.extra_value, message.first_extra_pose,
                                message.stuck_state, message.legacy_byte, message.second_extra_pose,
                                message.progress_stuck_reason, message.map_uid, message.in_elevator,
                                message.in_slope_area, message.viewport_blocked,
                                message.moving_relatively, message.aligning_with_rack);
  }
};

template <>
struct Serializer<telvor_gui::PlanningStateV8> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV8& message) {
    // The fields up to map_uid are read as in V2 to V7. What differs from V7 is the flag read
    // third, between in_slope_area and viewport_blocked.
    quor_msgs::wire::readFields(
        stream, message.action_id, message.action_type, message.move_state, message.fail_reason,
        message.remaining_distance, message.target_poses, message.extra_value,
        message.first_extra_pose, message.stuck_state, message.legacy_byte,
        message.second_extra_pose, message.progress_stuck_reason, message.map_uid,
        message.in_elevator, message.in_slope_area, message.in_lidar_deceitful_area,
        message.viewport_blocked, message.moving_relatively, message.aligning_with_rack);
  }
};

template <>
struct Serializer<telvor_gui::PlanningStateV9> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV9& message) {
    // fail_reasons must be read before remaining_distance. With two codes it takes 12 bytes (count
    // and codes), so the distance starts at offset 28, and with none at 20. Without this argument
    // the count would be taken for the distance and everything behind it would be misread.
    quor_msgs::wire::readFields(
        stream, message.action_id, message.action_type, message.move_state, message.fail_reason,
        message.fail_reasons, message.remaining_distance, message.target_poses, message.extra_value,
        message.first_extra_pose, message.stuck_state, message.legacy_byte,
        message.second_extra_pose, message.progress_stuck_reason, message.map_uid,
        message.in_elevator, message.in_slope_area, message.in_lidar_deceitful_area,
        message.viewport_blocked, message.moving_relatively, message.aligning_with_rack);
  }
};

template <>
struct Serializer<telvor_gui::PlanningStateV10> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV10& message) {
    // Ends in aligning_with_rack and unloading_rack where V9 ends in moving_relatively and
    // aligning_with_rack. Both lists take the same number of bytes, so the stream runs out at the
    // same point whichever is used.
    quor_msgs::wire::readFields(
        stream, message.action_id, message.action_type, message.move_state, message.fail_reason,
        message.fail_reasons, message.remaining_distance, message.target_poses, message.extra_value,
        message.first_extra_pose, message.stuck_state, message.legacy_byte,
        message.second_extra_pose, message.progress_stuck_reason, message.map_uid,
        message.in_elevator, message.in_slope_area, message.in_lidar_deceitful_area,
        message.viewport_blocked, message.aligning_with_rack, message.unloading_rack);
  }
};

template <>
struct Serializer<telvor_gui::PlanningStateV11> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV11& message) {
    // docking_with_poi is read after the six flags of V10, whose order is unchanged.
    quor_msgs::wire::readFields(
        stream, message.action_id, message.action_type, message.move_state, message.fail_reason,
        message.fail_reasons, message.remaining_distance, message.target_poses, message.extra_value,
        message.first_extra_pose, message.stuck_state, message.legacy_byte,
        message.second_extra_pose, message.progress_stuck_reason, message.map_uid,
        message.in_elevator, message.in_slope_area, message.in_lidar_deceitful_area,
        message.viewport_blocked, message.aligning_with_rack, message.unloading_rack,
        message.docking_with_poi);
  }
};

template <>
struct Serializer<telvor_gui::PlanningStateV12> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV12& message) {
    // is_waiting_for_dest ends the message here as it does in V13 and V14, but as the eighth flag
    // instead of the ninth.
    quor_msgs::wire::readFields(
        stream, message.action_id, message.action_type, message.move_state, message.fail_reason,
        message.fail_reasons, message.remaining_distance, message.target_poses, message.extra_value,
        message.first_extra_pose, message.stuck_state, message.legacy_byte,
        message.second_extra_pose, message.progress_stuck_reason, message.map_uid,
        message.in_elevator, message.in_slope_area, message.in_lidar_deceitful_area,
        message.viewport_blocked, message.aligning_with_rack, message.unloading_rack,
        message.docking_with_poi, message.is_waiting_for_dest);
  }
};

template <>
struct Serializer<telvor_gui::PlanningStateV13> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV13& message) {
    // unkept_flag is read only to move the stream on by one byte, so that is_waiting_for_dest gets
    // the ninth flag.
    quor_msgs::wire::readFields(
        stream, message.action_id, message.action_type, message.move_state, message.fail_reason,
        message.fail_reasons, message.remaining_distance, message.target_poses, message.extra_value,
        message.first_extra_pose, message.stuck_state, message.legacy_byte,
        message.second_extra_pose, message.progress_stuck_reason, message.map_uid,
        message.in_elevator, message.in_slope_area, message.in_lidar_deceitful_area,
        message.viewport_blocked, message.aligning_with_rack, message.unloading_rack,
        message.docking_with_poi, message.unkept_flag, message.is_waiting_for_dest);
  }
};

template <>
struct Serializer<telvor_gui::PlanningStateV14> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::PlanningStateV14& message) {
    // in_dynamic_area is read before viewport_blocked, so viewport_blocked to docking_with_poi
    // each come one byte later than in V13. is_waiting_for_dest stays ninth, because V13 spends
    // that byte on unkept_flag.
    quor_msgs::wire::readFields(
        stream, message.action_id, message.action_type, message.move_state, message.fail_reason,
        message.fail_reasons, message.remaining_distance, message.target_poses, message.extra_value,
        message.first_extra_pose, message.stuck_state, message.legacy_byte,
        message.second_extra_pose, message.progress_stuck_reason, message.map_uid,
        message.in_elevator, message.in_slope_area, message.in_lidar_deceitful_area,
        message.in_dynamic_area, message.viewport_blocked, message.aligning_with_rack,
        message.unloading_rack, message.docking_with_poi, message.is_waiting_for_dest);
  }
};
}  // namespace serialization
}  // namespace ros

#pragma once
// The move-to family: converters of the older layouts into the stored form
// planning_ros::MoveTo, and the label of its MessageFormat values. The
// family has no predicate function; the field views compare the value with
// the first format that carries a field: rack_area_id from
// kMoveToFormatV6, disable_global_reroute and target_no_detour_radius from
// kMoveToFormatV7, inplace_rotate at kMoveToFormatLatest. The reader is
// MoveToReader (move_to_reader.h).

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace telvor_gui {

constexpr MessageFormat kMoveToFormatV1 = 2;
constexpr MessageFormat kMoveToFormatV2 = 3;
constexpr MessageFormat kMoveToFormatV3 = 4;
constexpr MessageFormat kMoveToFormatV4 = 5;
constexpr MessageFormat kMoveToFormatV5 = 6;
constexpr MessageFormat kMoveToFormatV6 = 7;
constexpr MessageFormat kMoveToFormatV7 = 8;
constexpr MessageFormat kMoveToFormatLatest = 9;

// V1 to V5: action_id, type, pos, ori, ori_valid, pos_valid,
// target_accuracy, move_extra_flag, move_extra_value, given_route and
// detour_tolerance; rack_area_id stays empty, inplace_rotate and
// disable_global_reroute false, target_no_detour_radius 0.
void convertMoveToV1(planning_ros::MoveTo& out, const MoveToV1& in);
void convertMoveToV2(planning_ros::MoveTo& out, const MoveToV2& in);
void convertMoveToV3(planning_ros::MoveTo& out, const MoveToV3& in);
void convertMoveToV4(planning_ros::MoveTo& out, const MoveToV4& in);
void convertMoveToV5(planning_ros::MoveTo& out, const MoveToV5& in);
// As V1 to V5, and rack_area_id.
void convertMoveToV6(planning_ros::MoveTo& out, const MoveToV6& in);
// Every field of the same name; inplace_rotate stays false.
void convertMoveToV7(planning_ros::MoveTo& out, const MoveToV7& in);

// "none", "incompatible", "old v1" to "old v7", "latest", else "[unknown]".
StringSlice moveToFormatText(MessageFormat format);

}  // namespace telvor_gui

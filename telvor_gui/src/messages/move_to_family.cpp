/*
 * Copies older move commands into planning_ros::MoveTo. Each converter first runs the shared
 * template, which resets the output, and only then adds the fields its layout has beyond the
 * common ones. MoveToReader names these converters next to their layouts.
 */
#include "messages/move_to_family.h"

#include <planning_ros/move_to.h>

#include "messages/move_to_layouts.h"

namespace telvor_gui {
namespace {

// The fields every layout of the family carries, over a default value.
template <class Layout>
void copyCommonFields(planning_ros::MoveTo& out, const Layout& in) {
  // Must come first: it wipes values that an earlier message may have left in out, so fields
  // absent from the layout read as defaults.
  out = planning_ros::MoveTo();
  out.action_id = in.action_id;
  out.type = in.type;
  out.pos = in.pos;
  out.ori = in.ori;
  out.ori_valid = in.ori_valid;
  out.pos_valid = in.pos_valid;
  out.target_accuracy = in.target_accuracy;
  out.move_extra_flag = in.move_extra_flag;
  out.move_extra_value = in.move_extra_value;
  out.given_route = in.given_route;
  out.detour_tolerance = in.detour_tolerance;
}

}  // namespace

void convertMoveToV1(planning_ros::MoveTo& out, const MoveToV1& in) {
  copyCommonFields(out, in);
}

void convertMoveToV2(planning_ros::MoveTo& out, const MoveToV2& in) {
  copyCommonFields(out, in);
}

void convertMoveToV3(planning_ros::MoveTo& out, const MoveToV3& in) {
  copyCommonFields(out, in);
}

void convertMoveToV4(planning_ros::MoveTo& out, const MoveToV4& in) {
  copyCommonFields(out, in);
}

void convertMoveToV5(planning_ros::MoveTo& out, const MoveToV5& in) {
  copyCommonFields(out, in);
}

void convertMoveToV6(planning_ros::MoveTo& out, const MoveToV6& in) {
  copyCommonFields(out, in);
  // Has to follow the common copy, whose reset would clear it again.
  out.rack_area_id = in.rack_area_id;
}

void convertMoveToV7(planning_ros::MoveTo& out, const MoveToV7& in) {
  copyCommonFields(out, in);
  out.disable_global_reroute = in.disable_global_reroute;
  out.target_no_detour_radius = in.target_no_detour_radius;
  out.rack_area_id = in.rack_area_id;
}

// The latest value is 9 here, so 9 gives "latest" and 8 gives "old v7".
StringSlice moveToFormatText(MessageFormat format) {
  return messageFormatText(format, kMoveToFormatLatest);
}

}  // namespace telvor_gui

/*
 * Brings eight wire layouts of the rack detection into one in-memory message, and tells from a
 * format value which fields the layout carried. The converters build on nested helpers: startFrom
 * resets and fills the common fields, startFromV4 adds to it, startFromV6 adds to that, and a
 * converter copies by hand whatever is left. The label table and the predicates rest on the
 * numeric order of the format constants, so a new layout affects all of these parts.
 */
#include "messages/detected_rack_family.h"

#include <utility>

#include <quor_msgs/detected_rack_msg.h>

#include "messages/detected_rack_layouts.h"
#include "messages/detected_rack_msg.h"

namespace telvor_gui {
namespace {

// The fields every layout from V2 on carries, after a reset.
template <class Layout>
void startFrom(DetectedRackMsg& out, Layout& in) {
  // Must come first: the fields that a layout lacks rely on it for their 0, false or empty, and
  // run later it would erase what was just taken.
  copyDetectedRackFields(out, DetectedRackMsg());
  // `in` is a named reference, so the move has to be spelled out; the caller's message gives up
  // its header here.
  out.header = std::move(in.header);
  out.rack_detected = in.rack_detected;
  out.rack = in.rack;
  out.aligned_rack = in.aligned_rack;
  out.should_avoid_rack = in.should_avoid_rack;
}

// V4 onwards: the rack id and the moved-on-robot flag.
template <class Layout>
void startFromV4(DetectedRackMsg& out, Layout& in) {
  startFrom(out, in);
  out.rack_id = std::move(in.rack_id);
  out.rack_moved_on_robot = in.rack_moved_on_robot;
}

// V6 onwards: the rack's measured dimensions.
template <class Layout>
void startFromV6(DetectedRackMsg& out, Layout& in) {
  startFromV4(out, in);
  out.measuring_size = in.measuring_size;
  out.leg_radius = in.leg_radius;
  out.foot_radius = in.foot_radius;
  out.rack_margin = in.rack_margin;
}

// The first entry stands for value 2, so "old v3.1" at index 3 is 5 and "old v7" at index 7 is 9.
// Order and count must follow the constants.
const char* const kOlderLabels[] = {"old v1", "old v2", "old v3", "old v3.1",
                                    "old v4", "old v5", "old v6", "old v7"};

}  // namespace

void copyDetectedRackFields(DetectedRackMsg& out, const DetectedRackMsg& in) {
  out = in;
}

void convertDetectedRackMsgV2(DetectedRackMsg& out, DetectedRackMsgV2&& in) {
  startFrom(out, in);
}

void convertDetectedRackMsgV3(DetectedRackMsg& out, DetectedRackMsgV3&& in) {
  // V3 has the flag but no rack_id, so startFromV4 would not compile for it.
  startFrom(out, in);
  out.rack_moved_on_robot = in.rack_moved_on_robot;
}

void convertDetectedRackMsgV3_1(DetectedRackMsg& out, DetectedRackMsgV3_1&& in) {
  startFrom(out, in);
  out.action_id = in.action_id;
  out.rack_moved_on_robot = in.rack_moved_on_robot;
}

void convertDetectedRackMsgV4(DetectedRackMsg& out, DetectedRackMsgV4&& in) {
  startFromV4(out, in);
}

void convertDetectedRackMsgV5(DetectedRackMsg& out, DetectedRackMsgV5&& in) {
  startFromV4(out, in);
  out.measuring_size = in.measuring_size;
}

void convertDetectedRackMsgV6(DetectedRackMsg& out, DetectedRackMsgV6&& in) {
  startFromV6(out, in);
}

void convertDetectedRackMsgV7(DetectedRackMsg& out, DetectedRackMsgV7&& in) {
  startFromV6(out, in);
  out.rack_alignment = std::move(in.rack_alignment);
  out.rack_alignment_margin_back = in.rack_alignment_margin_back;
  out.rack_cargo_to_jack_front_edge_min_distance = in.rack_cargo_to_jack_front_edge_min_distance;
  out.rack_extra_leg_offset = in.rack_extra_leg_offset;
}

void convertDetectedRackMsg(DetectedRackMsg& out, quor_msgs::DetectedRackMsg&& in) {
  // The cargo-to-jack distance is not copied, as this layout has none; it keeps the 0 of the
  // reset.
  startFromV6(out, in);
  out.rack_alignment = std::move(in.rack_alignment);
  out.rack_alignment_margin_back = in.rack_alignment_margin_back;
  out.rack_extra_leg_offset = in.rack_extra_leg_offset;
}

StringSlice detectedRackFormatText(MessageFormat format) {
  return messageFormatText(format, kOlderLabels,
                           int32_t(sizeof(kOlderLabels) / sizeof(kOlderLabels[0])));
}

bool detectedRackHasActionId(MessageFormat format) {
  return formatWithin(format, kDetectedRackFormatV3_1, kDetectedRackFormatV3_1);
}

bool detectedRackHasRackMovedOnRobot(MessageFormat format) {
  // The bound is the last layout without the field: above V2 (3) means 4 and up, which takes in
  // V3_1 (5).
  return formatAbove(format, kDetectedRackFormatV2);
}

bool detectedRackHasRackId(MessageFormat format) {
  return formatAbove(format, kDetectedRackFormatV3_1);
}

bool detectedRackHasMeasuringSize(MessageFormat format) {
  return formatAbove(format, kDetectedRackFormatV4);
}

bool detectedRackHasSpec(MessageFormat format) {
  return formatAbove(format, kDetectedRackFormatV5);
}

bool detectedRackHasRackAlignment(MessageFormat format) {
  return formatAbove(format, kDetectedRackFormatV6);
}

bool detectedRackHasCargoToJackFrontEdgeMinDistance(MessageFormat format) {
  return formatWithin(format, kDetectedRackFormatV7, kDetectedRackFormatV7);
}

}  // namespace telvor_gui

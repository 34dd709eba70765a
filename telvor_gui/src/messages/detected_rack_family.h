#pragma once
// The detected-rack family on "/detected_features/racks_v2": the converters
// of the current layout and the older layouts V2 to V7 into the in-memory
// telvor_gui::DetectedRackMsg, the label of its MessageFormat values and the
// field-availability predicates. The reader is DetectedRackReader
// (detected_rack_reader.h).
//
// Values: V3_1 came between V3 and V4 and takes the value between theirs, so
// "old v3.1" is 5 and every later layout is one higher than plain numbering
// would give. The family never takes the value 1: a record of no known layout
// leaves the family as it was.

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace telvor_gui {

constexpr MessageFormat kDetectedRackFormatV1 = 2;
constexpr MessageFormat kDetectedRackFormatV2 = 3;
constexpr MessageFormat kDetectedRackFormatV3 = 4;
constexpr MessageFormat kDetectedRackFormatV3_1 = 5;
constexpr MessageFormat kDetectedRackFormatV4 = 6;
constexpr MessageFormat kDetectedRackFormatV5 = 7;
constexpr MessageFormat kDetectedRackFormatV6 = 8;
constexpr MessageFormat kDetectedRackFormatV7 = 9;
constexpr MessageFormat kDetectedRackFormatLatest = 10;

// Every field in order, strings copied and rack_margin as four values.
void copyDetectedRackFields(DetectedRackMsg& out, const DetectedRackMsg& in);

// Each resets `out` to a new in-memory message, takes the header and then
// exactly the fields its layout has (its texts are moved, not copied: a
// rack id can be as large as the record); every other field stays 0, false or
// empty (rack_moved_on_robot false for V2, action_id 0 but for V3_1,
// rack_cargo_to_jack_front_edge_min_distance 0 but for V7).
void convertDetectedRackMsgV2(DetectedRackMsg& out, DetectedRackMsgV2&& in);
void convertDetectedRackMsgV3(DetectedRackMsg& out, DetectedRackMsgV3&& in);
void convertDetectedRackMsgV3_1(DetectedRackMsg& out, DetectedRackMsgV3_1&& in);
void convertDetectedRackMsgV4(DetectedRackMsg& out, DetectedRackMsgV4&& in);
void convertDetectedRackMsgV5(DetectedRackMsg& out, DetectedRackMsgV5&& in);
void convertDetectedRackMsgV6(DetectedRackMsg& out, DetectedRackMsgV6&& in);
void convertDetectedRackMsgV7(DetectedRackMsg& out, DetectedRackMsgV7&& in);
void convertDetectedRackMsg(DetectedRackMsg& out, quor_msgs::DetectedRackMsg&& in);

// "none", "incompatible", "old v1", "old v2", "old v3", "old v3.1", "old v4"
// to "old v7", "latest" (10), else "[unknown]" (negative values included).
StringSlice detectedRackFormatText(MessageFormat format);

// action_id: old v3.1 only.
bool detectedRackHasActionId(MessageFormat format);
// rack_moved_on_robot: old v3, old v3.1, old v4 to latest.
bool detectedRackHasRackMovedOnRobot(MessageFormat format);
// rack_id: old v4 to latest.
bool detectedRackHasRackId(MessageFormat format);
// measuring_size: old v5 to latest.
bool detectedRackHasMeasuringSize(MessageFormat format);
// leg_radius, foot_radius, rack_margin: old v6 to latest.
bool detectedRackHasSpec(MessageFormat format);
// rack_alignment, rack_alignment_margin_back, rack_extra_leg_offset: old v7, latest.
bool detectedRackHasRackAlignment(MessageFormat format);
// rack_cargo_to_jack_front_edge_min_distance: old v7 only.
bool detectedRackHasCargoToJackFrontEdgeMinDistance(MessageFormat format);

}  // namespace telvor_gui

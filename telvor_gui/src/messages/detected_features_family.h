#pragma once
// The detected-features family ("/detected_features/chargers" and
// "/detected_features/racks", each topic with its own message and value):
// the converter of the older layout into quor_msgs::DetectedFeaturesMsg and
// the label of its MessageFormat values. No predicate: relative_poses is
// carried only by the latest layout and never read. The reader is
// DetectedFeaturesReader (detected_features_reader.h).

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace telvor_gui {

constexpr MessageFormat kDetectedFeaturesFormatV1 = 2;
constexpr MessageFormat kDetectedFeaturesFormatLatest = 3;

// poses copied in order; relative_poses emptied.
void convertDetectedFeaturesMsgV1(quor_msgs::DetectedFeaturesMsg& out,
                                  const DetectedFeaturesMsgV1& in);

// "none", "incompatible", "old v1", "latest", else "[unknown]".
StringSlice detectedFeaturesFormatText(MessageFormat format);

}  // namespace telvor_gui

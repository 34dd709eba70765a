#pragma once
// DetectedFeaturesReader: the reader of "/detected_features/chargers" and of
// "/detected_features/racks" (each with its own message and value): the
// current layout, then V1.

#include <quor_msgs/detected_features_msg.h>

#include "messages/detected_features_family.h"
#include "messages/detected_features_layouts.h"
#include "messages/message_family_reader.h"

namespace telvor_gui {

using DetectedFeaturesReader =
    MessageFamily<quor_msgs::DetectedFeaturesMsg,
                  StoredLayout<quor_msgs::DetectedFeaturesMsg, kDetectedFeaturesFormatLatest>,
                  ConvertedLayout<DetectedFeaturesMsgV1, kDetectedFeaturesFormatV1,
                                  &convertDetectedFeaturesMsgV1>>;

}  // namespace telvor_gui

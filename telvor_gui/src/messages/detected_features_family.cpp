/*
 * Turns the poses-only layout into the stored message and labels the family's format values.
 */
#include "messages/detected_features_family.h"

#include <quor_msgs/detected_features_msg.h>

#include "messages/detected_features_layouts.h"

namespace telvor_gui {

void convertDetectedFeaturesMsgV1(quor_msgs::DetectedFeaturesMsg& out,
                                  const DetectedFeaturesMsgV1& in) {
  out.poses = in.poses;
  // Keeps the relative poses of an earlier message from surviving when `out` is reused.
  out.relative_poses.clear();
}

StringSlice detectedFeaturesFormatText(MessageFormat format) {
  return messageFormatText(format, kDetectedFeaturesFormatLatest);
}

}  // namespace telvor_gui

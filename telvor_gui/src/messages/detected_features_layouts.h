#pragma once
// The older layout of the detected-features family: the poses alone,
// without relative poses. Converted into quor_msgs::DetectedFeaturesMsg when
// read (detected_features_family.h).

#include <vector>

#include <geometry_msgs/Pose.h>
#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/wire_reader.h>

namespace telvor_gui {

struct DetectedFeaturesMsgV1 {
  std::vector<geometry_msgs::Pose> poses;
};

}  // namespace telvor_gui

QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::DetectedFeaturesMsgV1, "telvor_gui/DetectedFeaturesMsgV1",
                        quor_msgs::layout_md5::kDetectedFeaturesMsgV1)

namespace ros {
namespace serialization {
template <>
struct Serializer<telvor_gui::DetectedFeaturesMsgV1> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::DetectedFeaturesMsgV1& message) {
    quor_msgs::wire::readFields(stream, message.poses);
  }
};
}  // namespace serialization
}  // namespace ros

#pragma once
// quor_msgs::DetectedFeaturesMsg: the features a detector found, on
// "/detected_features/chargers" and "/detected_features/racks"; current
// layout and stored form of the detected-features family. `poses` are map
// poses in the detector's order (the system reads only the first; an empty
// list means nothing was detected); `relative_poses` is carried unread.

#include <vector>

#include <geometry_msgs/Pose.h>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct DetectedFeaturesMsg {
  std::vector<geometry_msgs::Pose> poses;
  std::vector<geometry_msgs::Pose> relative_poses;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::DetectedFeaturesMsg, "quor_msgs/DetectedFeaturesMsg",
                        quor_msgs::layout_md5::kDetectedFeaturesMsg)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::DetectedFeaturesMsg> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::DetectedFeaturesMsg& message) {
    quor_msgs::wire::readFields(stream, message.poses, message.relative_poses);
  }
};
}  // namespace serialization
}  // namespace ros

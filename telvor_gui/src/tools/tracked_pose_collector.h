#pragma once
// TrackedPoseCollector: gathers the robot's poses of one bag, in bag order,
// into the loaded bag's tracked-pose list during its reading pass. The list
// holds the "/tracked_pose" poses when the bag has any, otherwise the
// "/tracked_pose/low_frequency" poses: the first "/tracked_pose" message
// drops the low-frequency poses gathered before it, even when its own type
// is not geometry_msgs/PoseStamped and it adds no pose.
//
// A working object of one pass; GUI thread only.

#include <cstdint>
#include <vector>

#include "geometry/pose2.h"

namespace rosbag {
class MessageInstance;
}  // namespace rosbag

class TrackedPoseCollector {
 public:
  enum TrackedPoseSource : int32_t {
    NoSource = 0,           // nothing seen yet
    TrackedPoseTopic = 1,   // the list holds "/tracked_pose" poses
    LowFrequencyTopic = 2,  // the list holds "/tracked_pose/low_frequency" poses
  };

  // Binds the collector to `list` (null unbinds it), empties the list and
  // starts from NoSource.
  void reset(std::vector<kivo::Pose2>* list);
  // One message of the pass; messages of other topics or types add nothing,
  // and neither does a record too short for its layout.
  void addMessage(const rosbag::MessageInstance& message);

  // The list being filled; null while unbound (messages are then ignored).
  std::vector<kivo::Pose2>* out = nullptr;
  // Moves only from NoSource to either topic, and from LowFrequencyTopic to
  // TrackedPoseTopic.
  int32_t source = NoSource;
};

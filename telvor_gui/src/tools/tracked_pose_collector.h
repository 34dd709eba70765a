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
#include "messages/message_fwd.h"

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
  // and neither does a record too short for its layout. `decoded`, when
  // given, is this "/tracked_pose" record as the frame builder decoded it:
  // its pose is taken instead of decoding the record a second time (a pose
  // whose frame name fills hundreds of megabytes would be held twice).
  void addMessage(const rosbag::MessageInstance& message,
                  const geometry_msgs::PoseStamped* decoded = nullptr);

  // The list being filled; null while unbound (messages are then ignored).
  std::vector<kivo::Pose2>* out = nullptr;
  // Moves only from NoSource to either topic, and from LowFrequencyTopic to
  // TrackedPoseTopic.
  int32_t source = NoSource;
};

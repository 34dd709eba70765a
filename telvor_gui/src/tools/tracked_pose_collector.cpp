/*
 * Turns each pose record of a bag pass into a kivo::Pose2 at the end of a list the caller owns.
 * reset must bind that list first; addMessage then picks the topic to keep through source and the
 * layout to decode by MD5 sum.
 */
#include "tools/tracked_pose_collector.h"

#include <geometry_msgs/PoseStamped.h>
#include <rosbag/message_instance.h>

#include <quor_msgs/bounded_sensor_layouts.h>

#include "messages/public_layout_decode.h"
#include "v2x/pose_conversions.h"

namespace {

constexpr const char* kPoseStampedMd5 = "d3812c3cbc69362b77dc0b19b345f8f5";
constexpr const char* kPoseWithCovarianceStampedMd5 = "953b798c0f514ff060a53a3498ce6246";

// The pose of a record of type T, or nothing when the body is too short.
template <class T>
bool appendPose(const rosbag::MessageInstance& message, std::vector<kivo::Pose2>& list) {
  boost::shared_ptr<T> decoded;
  try {
    decoded = telvor_gui::instantiatePublicLayout<T>(message);
  } catch (const ros::serialization::StreamOverrunException&) {
    // The throw comes before any push_back, so a short record leaves the list as it was.
    return false;
  }
  if (!decoded) {
    return false;
  }
  if constexpr (std::is_same_v<T, geometry_msgs::PoseWithCovarianceStamped>) {
    list.push_back(poseToPose2(decoded->pose.pose));
  } else {
    list.push_back(poseToPose2(decoded->pose));
  }
  return true;
}

}  // namespace

void TrackedPoseCollector::reset(std::vector<kivo::Pose2>* list) {
  out = list;
  if (out) {
    out->clear();
  }
  source = NoSource;
}

void TrackedPoseCollector::addMessage(const rosbag::MessageInstance& message,
                                      const geometry_msgs::PoseStamped* decoded) {
  if (!out) {
    return;
  }
  const std::string& topic = message.getTopic();
  const std::string& md5 = message.getMD5Sum();
  if (topic == "/tracked_pose") {
    // True at most once per reset, since source never goes back: low, low, tracked, low, tracked
    // leaves the two tracked poses.
    if (source == LowFrequencyTopic) {
      out->clear();
    }
    // Set before the type check, so a record of another type still shuts out later low-frequency
    // poses.
    source = TrackedPoseTopic;
    if (md5 != kPoseStampedMd5) {
      return;
    }
    if (decoded != nullptr) {
      out->push_back(poseToPose2(decoded->pose));
    } else {
      appendPose<geometry_msgs::PoseStamped>(message, *out);
    }
  } else if (topic == "/tracked_pose/low_frequency" && source != TrackedPoseTopic) {
    source = LowFrequencyTopic;
    // Checked per record, so one list may mix both layouts.
    if (md5 == kPoseWithCovarianceStampedMd5) {
      appendPose<geometry_msgs::PoseWithCovarianceStamped>(message, *out);
    } else if (md5 == kPoseStampedMd5) {
      appendPose<geometry_msgs::PoseStamped>(message, *out);
    }
  }
}

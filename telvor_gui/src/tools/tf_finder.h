#pragma once
// TfFinder: every transform of a bag's "/tf" and "/tf_static" messages in a
// tf2 buffer that keeps one day of history, and frame-to-frame lookups on it.
// The buffer has no ROS subscription and no debugging service, so it needs
// neither a node handle nor a master: only addMessage fills it.
//
// Lookups give the transform that takes coordinates in the source frame into
// the target frame (translation in metres, rotation as a unit quaternion).
// Every tf2 failure (unknown frame, frames not connected, a time outside the
// buffered range, a time ROS's time types refuse) is a false result; nothing
// here throws.
//
// The tree is bounded: once it holds kMaxFrames frames, a transform that
// would add another frame is left out (and counted), so that a recording
// whose tree grows without end (a frame per object seen, a message of
// millions of transforms) loads the first frames instead of taking all
// memory. A robot's own tree has tens of frames, a fleet's recording a few
// thousand. A timed transform stamped in the last day ROS time holds
// (from 2106-02-06 06:28:16 UTC) is left out and counted too: tf2 cannot
// keep it.
//
// The loaded bag owns one and fills it during its pass; the lidar point
// export fills its own. GUI thread only.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "geometry/quaternion.h"
#include "geometry/vec3.h"

namespace ros {
class Time;
}  // namespace ros

namespace rosbag {
class MessageInstance;
struct IndexEntry;
}  // namespace rosbag

namespace quor {
class StoredMessageLocator;
}  // namespace quor

namespace geometry_msgs {
template <class ContainerAllocator>
struct Transform_;
using Transform = Transform_<std::allocator<void>>;
}  // namespace geometry_msgs

namespace tf2_ros {
class Buffer;
}  // namespace tf2_ros

// The float form of a lookup result. Callers start it as the identity.
struct Transform3f {
  kivo::Vec3T<float> translation;
  kivo::QuaternionT<float> rotation;
};

class TfFinder {
 public:
  // The most frames the buffer takes. tf2 holds about 1.5 kB a frame of one
  // transform, so the tree stays within about 15 MB; frames past it are
  // beyond any robot's tree.
  static constexpr size_t kMaxFrames = 10000;

  TfFinder();
  TfFinder(const TfFinder&) = delete;
  TfFinder& operator=(const TfFinder&) = delete;
  virtual ~TfFinder();

  // Forgets every transform, the frames counted, those left out and the
  // failed look-ups.
  void clear();

  // Takes the transforms of a tf2_msgs/TFMessage on "/tf" (time-stamped) or
  // "/tf_static" (static), in list order, with the authority
  // "default_authority". Any other topic or MD5 sum is ignored without
  // decoding; a record too short for its layout adds nothing. Transforms the
  // buffer rejects for what they hold (a missing frame name, a NaN, ...) are
  // reported by tf2's own logging and add no frame. A transform that would
  // take the tree past kMaxFrames frames (frame names as tf2 takes them,
  // without a leading "/"), or that tf2 cannot keep for its stamp, is left
  // out.
  void addMessage(const rosbag::MessageInstance& message);
  // The same for a message of a pass over a checked bag, at `entry` (the
  // pass's view gives it): where `stored` finds its bytes, only they are
  // read, never the whole chunk that holds them.
  void addMessage(const rosbag::MessageInstance& message, const quor::StoredMessageLocator& stored,
                  const rosbag::IndexEntry& entry);

  // The frames named by the transforms taken, at most kMaxFrames.
  size_t frameCount() const { return _frames.size(); }
  // The transforms of "/tf" (false) or "/tf_static" (true) left out.
  uint64_t leftOutTransforms(bool isStatic) const {
    return _pastBound[isStatic ? 1 : 0] + _unkeptStamps[isStatic ? 1 : 0];
  }
  // For the user, what was left out of `topic` ("/tf" or "/tf_static"):
  // "4990000 transforms to frames past the first 10000", "1 transform
  // stamped later than tf2 can keep", or both joined by ", "; empty when
  // nothing was.
  std::string leftOutText(const std::string& topic) const;

  // The transform from `sourceFrame` into `targetFrame` at `time`; a zero
  // time asks for the latest time both frames are known. False leaves `out`
  // untouched.
  bool lookupTransform(const ros::Time& time, const std::string& sourceFrame,
                       const std::string& targetFrame, geometry_msgs::Transform& out) const;
  bool lookupTransform3f(const ros::Time& time, const std::string& sourceFrame,
                         const std::string& targetFrame, Transform3f& out) const;

  // Whether the buffer holds a frame of this name (the name as a look-up
  // takes it: a name with a leading "/" is never held).
  bool hasFrame(const std::string& frame) const;
  // Whether a look-up would succeed, found without raising and catching a
  // tf2 error: the cheap answer where failures are expected.
  bool canTransform(const ros::Time& time, const std::string& sourceFrame,
                    const std::string& targetFrame) const;
  // The look-ups that failed with a tf2 error raised and caught: the costly
  // kind of failure, which callers asking at many times keep to a few.
  size_t failedLookups() const { return _failedLookups; }

 private:
  // Takes the transforms of a serialized TFMessage that fit the bound and
  // whose stamps tf2 can keep.
  void _addTransforms(const std::vector<uint8_t>& bytes, bool isStatic);
  // Whether a transform between the two frames fits the bound (an empty
  // name is no frame).
  bool _fits(std::string_view parent, std::string_view child) const;
  // Whether a transform between the two frames fits; counts its new frames.
  bool _admit(std::string_view parent, std::string_view child);

  std::unique_ptr<tf2_ros::Buffer> buffer;
  // The frame names taken; the set's views point into the deque's texts.
  std::deque<std::string> _frameNames;
  std::unordered_set<std::string_view> _frames;
  // Left out of "/tf" [0] and "/tf_static" [1].
  uint64_t _pastBound[2] = {0, 0};
  uint64_t _unkeptStamps[2] = {0, 0};
  mutable size_t _failedLookups = 0;
};

// Look-ups of one frame into another at many times, as the points of a
// lidar cloud ask for them, with the answers of TfFinder::lookupTransform3f.
// A failed look-up answers for the points that share its cause: a frame the
// buffer does not hold fails every time at once, and once one look-up has
// failed each later one is first checked without an exception, so a cloud
// with no transform costs no thrown error per point. The finder must
// outlive the object.
class FrameTransformLookup {
 public:
  FrameTransformLookup(const TfFinder& finder, std::string sourceFrame, std::string targetFrame);

  // As TfFinder::lookupTransform3f: false leaves `out` untouched.
  bool lookup(const ros::Time& time, Transform3f& out);

 private:
  const TfFinder& _finder;
  std::string _source;
  std::string _target;
  bool _framesHeld = false;
  bool _failedBefore = false;
};

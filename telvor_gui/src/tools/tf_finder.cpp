#include "tools/tf_finder.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <geometry_msgs/Transform.h>
#include <geometry_msgs/TransformStamped.h>
#include <ros/serialization.h>
#include <rosbag/message_instance.h>
#include <tf2/exceptions.h>
#include <tf2_msgs/TFMessage.h>
#include <tf2_ros/buffer.h>

#include "tools/stored_message_locator.h"

namespace {

constexpr uint32_t kCacheSeconds = 86400;  // one day: any bag fits whole
// tf2 adds its cache time to a timed transform's stamp as a ros::Time when it
// takes the transform, which throws past the last second ROS time holds: a
// transform stamped later than this never reaches it.
constexpr uint64_t kLatestCachedSecond = std::numeric_limits<uint32_t>::max() - kCacheSeconds;
constexpr uint64_t kNsPerSecond = 1000000000;
// geometry_msgs/TransformStamped: header (seq, stamp, frame_id), the child
// frame, then translation and rotation, seven float64.
constexpr size_t kSeqAndStamp = 12;
constexpr size_t kTransformBytes = 7 * 8;
constexpr const char* kTfMd5 = "94810edda583a504dfda3829e70d7eec";
constexpr const char* kAuthority = "default_authority";

// A tf2_msgs/TFMessage record's body as it is: the finder walks it
// transform by transform, so that a message of millions of transforms never
// becomes millions of decoded ones, most of which the bound leaves out.
struct TfMessageBytes {
  std::vector<uint8_t> bytes;
};

// One transform of a serialized TFMessage: its bytes [begin, end), its
// stamp and its frame names, pointing into them.
struct WireTransform {
  size_t begin = 0;
  size_t end = 0;
  uint64_t stampNs = 0;  // the stamp's seconds and nanoseconds as they add up
  std::string_view parent;
  std::string_view child;
};

// Little-endian, as ROS writes it on every host this runs on.
uint32_t readUInt32(const uint8_t* at) {
  uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

double readFloat64(const uint8_t* at) {
  double value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Calls `visit` with each transform of `bytes` in list order. False when
// the count or a transform is cut short; the transforms before it were
// visited.
template <class Visit>
bool walkTransforms(const std::vector<uint8_t>& bytes, Visit visit) {
  const uint8_t* data = bytes.data();
  const size_t size = bytes.size();
  size_t at = 0;
  const auto string = [&](std::string_view* out) {
    if (size - at < 4) {
      return false;
    }
    const uint32_t length = readUInt32(data + at);
    at += 4;
    if (size - at < length) {
      return false;
    }
    *out = std::string_view(reinterpret_cast<const char*>(data + at), length);
    at += length;
    return true;
  };
  if (size < 4) {
    return false;
  }
  const uint32_t count = readUInt32(data);
  at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    WireTransform transform;
    transform.begin = at;
    if (size - at < kSeqAndStamp) {
      return false;
    }
    transform.stampNs =
        uint64_t(readUInt32(data + at + 4)) * kNsPerSecond + readUInt32(data + at + 8);
    at += kSeqAndStamp;
    if (!string(&transform.parent) || !string(&transform.child) || size - at < kTransformBytes) {
      return false;
    }
    at += kTransformBytes;
    transform.end = at;
    visit(transform);
  }
  return true;
}

// The frame name as tf2 takes it: without one leading "/".
std::string_view strippedFrame(std::string_view name) {
  return !name.empty() && name.front() == '/' ? name.substr(1) : name;
}

// Whether tf2 takes the transform for what it holds: it refuses (and logs)
// one without both frame names, from a frame to itself, with a NaN, or whose
// rotation is not a unit quaternion (0.01 off in its squared norm), before
// it adds any frame. Frame names as tf2 takes them.
bool tf2TakesContent(std::string_view parent, std::string_view child, const uint8_t* values) {
  if (parent.empty() || child.empty() || parent == child) {
    return false;
  }
  double translationAndRotation[7];
  for (int i = 0; i < 7; ++i) {
    translationAndRotation[i] = readFloat64(values + 8 * i);
    if (std::isnan(translationAndRotation[i])) {
      return false;
    }
  }
  const double* q = translationAndRotation + 3;  // x, y, z, w
  const double squaredNorm = q[3] * q[3] + q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
  return std::abs(squaredNorm - 1.0) < 10e-3;
}

// Whether tf2 can keep a timed transform of this stamp (see
// kLatestCachedSecond). Static transforms are kept at any stamp.
bool tf2KeepsStamp(uint64_t stampNs) {
  return stampNs / kNsPerSecond <= kLatestCachedSecond;
}

}  // namespace

namespace ros {
namespace message_traits {
template <>
struct IsMessage<TfMessageBytes> : TrueType {};
template <>
struct MD5Sum<TfMessageBytes> {
  static const char* value() { return MD5Sum<tf2_msgs::TFMessage>::value(); }
  static const char* value(const TfMessageBytes&) { return value(); }
};
template <>
struct DataType<TfMessageBytes> {
  static const char* value() { return DataType<tf2_msgs::TFMessage>::value(); }
  static const char* value(const TfMessageBytes&) { return value(); }
};
template <>
struct Definition<TfMessageBytes> {
  static const char* value() { return Definition<tf2_msgs::TFMessage>::value(); }
  static const char* value(const TfMessageBytes&) { return value(); }
};
}  // namespace message_traits

namespace serialization {
template <>
struct Serializer<TfMessageBytes> {
  template <class Stream>
  static void read(Stream& stream, TfMessageBytes& m) {
    const uint32_t length = stream.getLength();
    const uint8_t* data = stream.advance(length);
    m.bytes.assign(data, data + length);
  }
};
}  // namespace serialization
}  // namespace ros

TfFinder::TfFinder()
    : buffer(std::make_unique<tf2_ros::Buffer>(ros::Duration(kCacheSeconds, 0), false)) {}

TfFinder::~TfFinder() = default;

void TfFinder::clear() {
  buffer->clear();
  _frames.clear();
  _frameNames.clear();
  _pastBound[0] = _pastBound[1] = 0;
  _unkeptStamps[0] = _unkeptStamps[1] = 0;
  _failedLookups = 0;
}

namespace {

// Whether the finder takes `message`, and from which topic.
bool takesMessage(const rosbag::MessageInstance& message, bool* isStatic) {
  const std::string& topic = message.getTopic();
  *isStatic = topic == "/tf_static";
  return (*isStatic || topic == "/tf") && message.getMD5Sum() == kTfMd5;
}

}  // namespace

void TfFinder::addMessage(const rosbag::MessageInstance& message) {
  bool isStatic = false;
  if (!takesMessage(message, &isStatic)) {
    return;
  }
  if (const boost::shared_ptr<TfMessageBytes> body = message.instantiate<TfMessageBytes>()) {
    _addTransforms(body->bytes, isStatic);
  }
}

void TfFinder::addMessage(const rosbag::MessageInstance& message,
                          const quor::StoredMessageLocator& stored,
                          const rosbag::IndexEntry& entry) {
  bool isStatic = false;
  if (!takesMessage(message, &isStatic)) {
    return;
  }
  if (const boost::shared_ptr<TfMessageBytes> body =
          stored.instantiate<TfMessageBytes>(message, entry)) {
    _addTransforms(body->bytes, isStatic);
  }
}

void TfFinder::_addTransforms(const std::vector<uint8_t>& bytes, bool isStatic) {
  // A short record carries no usable transform: it is found short before
  // any of its transforms is taken.
  if (!walkTransforms(bytes, [](const WireTransform&) {})) {
    return;
  }
  geometry_msgs::TransformStamped transform;
  walkTransforms(bytes, [&](const WireTransform& wire) {
    const std::string_view parent = strippedFrame(wire.parent);
    const std::string_view child = strippedFrame(wire.child);
    const int topic = isStatic ? 1 : 0;
    // A transform tf2 refuses for what it holds adds no frame, so the bound
    // never leaves it out; it goes to tf2, which says why, while its frames
    // would fit.
    const bool content = tf2TakesContent(parent, child, bytes.data() + wire.end - kTransformBytes);
    if (content && !isStatic && !tf2KeepsStamp(wire.stampNs)) {
      ++_unkeptStamps[topic];
      return;
    }
    if (!(content ? _admit(parent, child) : _fits(parent, child))) {
      _pastBound[topic] += content ? 1 : 0;
      return;
    }
    ros::serialization::IStream stream(const_cast<uint8_t*>(bytes.data() + wire.begin),
                                       uint32_t(wire.end - wire.begin));
    ros::serialization::deserialize(stream, transform);
    try {
      buffer->setTransform(transform, kAuthority, isStatic);
    } catch (const std::exception&) {
      // tf2's own time arithmetic: the transform is left out as one it
      // cannot keep, and the bag loads.
      ++_unkeptStamps[topic];
    }
  });
}

bool TfFinder::_fits(std::string_view parent, std::string_view child) const {
  const bool newParent = !parent.empty() && _frames.count(parent) == 0;
  const bool newChild = !child.empty() && child != parent && _frames.count(child) == 0;
  return _frames.size() + size_t(newParent) + size_t(newChild) <= kMaxFrames;
}

bool TfFinder::_admit(std::string_view parent, std::string_view child) {
  if (!_fits(parent, child)) {
    return false;
  }
  // Both names as tf2 will know them: it adds a transform's frames before it
  // looks at the stamp, so even one it then refuses as too old counts.
  for (const std::string_view name : {parent, child}) {
    if (_frames.count(name) == 0) {
      _frames.insert(_frameNames.emplace_back(name));
    }
  }
  return true;
}

std::string TfFinder::leftOutText(const std::string& topic) const {
  const bool isStatic = topic == "/tf_static";
  if (!isStatic && topic != "/tf") {
    return {};
  }
  const auto counted = [](uint64_t count, const std::string& what) {
    return std::to_string(count) + (count == 1 ? " transform" : " transforms") + what;
  };
  const uint64_t pastBound = _pastBound[isStatic ? 1 : 0];
  const uint64_t unkeptStamps = _unkeptStamps[isStatic ? 1 : 0];
  std::string text;
  if (pastBound > 0) {
    text = counted(pastBound, " to frames past the first " + std::to_string(kMaxFrames));
  }
  if (unkeptStamps > 0) {
    text += (text.empty() ? "" : ", ") + counted(unkeptStamps, " stamped later than tf2 can keep");
  }
  return text;
}

bool TfFinder::lookupTransform(const ros::Time& time, const std::string& sourceFrame,
                               const std::string& targetFrame,
                               geometry_msgs::Transform& out) const {
  try {
    // The core lookup: no waiting and no clock, which a bag's buffer has no
    // use for.
    const geometry_msgs::TransformStamped found =
        buffer->tf2::BufferCore::lookupTransform(targetFrame, sourceFrame, time);
    out = found.transform;
    return true;
  } catch (const tf2::TransformException&) {
    ++_failedLookups;
    return false;
  } catch (const std::exception&) {
    // tf2 builds the text of a failed look-up with ros::Duration, which
    // throws for times more than 68 years apart: no transform all the same.
    ++_failedLookups;
    return false;
  }
}

bool TfFinder::lookupTransform3f(const ros::Time& time, const std::string& sourceFrame,
                                 const std::string& targetFrame, Transform3f& out) const {
  geometry_msgs::Transform found;
  if (!lookupTransform(time, sourceFrame, targetFrame, found)) {
    return false;
  }
  out.translation = {float(found.translation.x), float(found.translation.y),
                     float(found.translation.z)};
  out.rotation = {float(found.rotation.x), float(found.rotation.y), float(found.rotation.z),
                  float(found.rotation.w)};
  return true;
}

bool TfFinder::hasFrame(const std::string& frame) const {
  return buffer->_frameExists(frame);
}

bool TfFinder::canTransform(const ros::Time& time, const std::string& sourceFrame,
                            const std::string& targetFrame) const {
  // The core check takes no timeout and raises nothing; names it would warn
  // about (empty, or with a leading "/") fail a look-up anyway.
  if (sourceFrame != targetFrame && (!hasFrame(sourceFrame) || !hasFrame(targetFrame))) {
    return false;
  }
  try {
    return buffer->tf2::BufferCore::canTransform(targetFrame, sourceFrame, time, nullptr);
  } catch (const std::exception&) {
    return false;
  }
}

FrameTransformLookup::FrameTransformLookup(const TfFinder& finder, std::string sourceFrame,
                                           std::string targetFrame)
    : _finder(finder), _source(std::move(sourceFrame)), _target(std::move(targetFrame)) {
  // The buffer is filled once by the load: a frame it does not hold now it
  // never will.
  _framesHeld = _source == _target || (finder.hasFrame(_source) && finder.hasFrame(_target));
}

bool FrameTransformLookup::lookup(const ros::Time& time, Transform3f& out) {
  if (!_framesHeld) {
    return false;
  }
  if (_failedBefore && !_finder.canTransform(time, _source, _target)) {
    return false;
  }
  if (_finder.lookupTransform3f(time, _source, _target, out)) {
    return true;
  }
  _failedBefore = true;
  return false;
}

#include "tools/tf_finder.h"

#include <cstring>

#include <geometry_msgs/Transform.h>
#include <geometry_msgs/TransformStamped.h>
#include <ros/serialization.h>
#include <rosbag/message_instance.h>
#include <tf2/exceptions.h>
#include <tf2_msgs/TFMessage.h>
#include <tf2_ros/buffer.h>

namespace {

constexpr double kCacheSeconds = 86400.0;  // one day: any bag fits whole
constexpr const char* kTfMd5 = "94810edda583a504dfda3829e70d7eec";
constexpr const char* kAuthority = "default_authority";

// A tf2_msgs/TFMessage record's body as it is: the finder walks it
// transform by transform, so that a message of millions of transforms never
// becomes millions of decoded ones, most of which the bound leaves out.
struct TfMessageBytes {
  std::vector<uint8_t> bytes;
};

// One transform of a serialized TFMessage: its bytes [begin, end) and its
// frame names, pointing into them.
struct WireTransform {
  size_t begin = 0;
  size_t end = 0;
  std::string_view parent;
  std::string_view child;
};

// Little-endian, as ROS writes it on every host this runs on.
uint32_t readUInt32(const uint8_t* at) {
  uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Calls `visit` with each transform of `bytes` in list order. False when
// the count or a transform is cut short; the transforms before it were
// visited.
template <class Visit>
bool walkTransforms(const std::vector<uint8_t>& bytes, Visit visit) {
  // geometry_msgs/TransformStamped: header (seq, stamp, frame_id), the
  // child frame, then translation and rotation, seven float64.
  constexpr size_t kSeqAndStamp = 12;
  constexpr size_t kTransform = 7 * 8;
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
    at += kSeqAndStamp;
    if (!string(&transform.parent) || !string(&transform.child) || size - at < kTransform) {
      return false;
    }
    at += kTransform;
    transform.end = at;
    visit(transform);
  }
  return true;
}

// The frame name as tf2 takes it: without one leading "/".
std::string_view strippedFrame(std::string_view name) {
  return !name.empty() && name.front() == '/' ? name.substr(1) : name;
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
    : buffer(std::make_unique<tf2_ros::Buffer>(ros::Duration(kCacheSeconds), false)) {}

TfFinder::~TfFinder() = default;

void TfFinder::clear() {
  buffer->clear();
  _frames.clear();
  _frameNames.clear();
  _leftOut[0] = _leftOut[1] = 0;
  _failedLookups = 0;
}

void TfFinder::addMessage(const rosbag::MessageInstance& message) {
  const std::string& topic = message.getTopic();
  const bool isStatic = topic == "/tf_static";
  if ((!isStatic && topic != "/tf") || message.getMD5Sum() != kTfMd5) {
    return;
  }
  const boost::shared_ptr<TfMessageBytes> body = message.instantiate<TfMessageBytes>();
  if (body) {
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
    if (!_admit(strippedFrame(wire.parent), strippedFrame(wire.child))) {
      ++_leftOut[isStatic ? 1 : 0];
      return;
    }
    ros::serialization::IStream stream(const_cast<uint8_t*>(bytes.data() + wire.begin),
                                       uint32_t(wire.end - wire.begin));
    ros::serialization::deserialize(stream, transform);
    buffer->setTransform(transform, kAuthority, isStatic);
  });
}

bool TfFinder::_admit(std::string_view parent, std::string_view child) {
  const bool newParent = _frames.count(parent) == 0;
  const bool newChild = child != parent && _frames.count(child) == 0;
  if (_frames.size() + size_t(newParent) + size_t(newChild) > kMaxFrames) {
    return false;
  }
  // Both names as tf2 will know them, whether or not it takes the
  // transform: the count may only err on the high side.
  for (const auto& [name, isNew] : {std::pair(parent, newParent), std::pair(child, newChild)}) {
    if (isNew && !name.empty()) {
      _frames.insert(_frameNames.emplace_back(name));
    }
  }
  return true;
}

std::string TfFinder::leftOutText(const std::string& topic) const {
  const uint64_t leftOut = topic == "/tf_static" ? _leftOut[1] : topic == "/tf" ? _leftOut[0] : 0;
  if (leftOut == 0) {
    return {};
  }
  return std::to_string(leftOut) + (leftOut == 1 ? " transform" : " transforms") +
         " to frames past the first " + std::to_string(kMaxFrames);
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
  return buffer->tf2::BufferCore::canTransform(targetFrame, sourceFrame, time, nullptr);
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

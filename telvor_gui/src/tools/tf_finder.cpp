#include "tools/tf_finder.h"

#include <geometry_msgs/Transform.h>
#include <rosbag/message_instance.h>
#include <tf2/exceptions.h>
#include <tf2_ros/buffer.h>

#include <quor_msgs/bounded_sensor_layouts.h>

#include "messages/public_layout_decode.h"

namespace {

constexpr double kCacheSeconds = 86400.0;  // one day: any bag fits whole
constexpr const char* kTfMd5 = "94810edda583a504dfda3829e70d7eec";
constexpr const char* kAuthority = "default_authority";

}  // namespace

TfFinder::TfFinder()
    : buffer(std::make_unique<tf2_ros::Buffer>(ros::Duration(kCacheSeconds), false)) {}

TfFinder::~TfFinder() = default;

void TfFinder::clear() {
  buffer->clear();
}

void TfFinder::addMessage(const rosbag::MessageInstance& message) {
  const std::string& topic = message.getTopic();
  const bool isStatic = topic == "/tf_static";
  if ((!isStatic && topic != "/tf") || message.getMD5Sum() != kTfMd5) {
    return;
  }
  boost::shared_ptr<tf2_msgs::TFMessage> decoded;
  try {
    decoded = telvor_gui::instantiatePublicLayout<tf2_msgs::TFMessage>(message);
  } catch (const ros::serialization::StreamOverrunException&) {
    // A short record carries no usable transform; the bag goes on.
    return;
  }
  if (!decoded) {
    return;
  }
  for (const geometry_msgs::TransformStamped& transform : decoded->transforms) {
    buffer->setTransform(transform, kAuthority, isStatic);
  }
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

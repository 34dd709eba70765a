#pragma once
// BoundedPublicLayout<T>: a public ROS message type (nav_msgs/Path,
// nav_msgs/OccupancyGrid) read through the bounded wire reader instead of
// its generated deserializer, which sizes an array from the record's count
// before checking that the bytes are there: a record announcing four
// billion poses would make it try to allocate hundreds of gigabytes.
//
// The wrapper carries T's own data-type name and MD5 text, so a record
// written as T matches it exactly as it would match T; the decoded message
// is its `message`. BoundedPublicLayout<T, true> reads the record the same
// way but passes over its arrays (wire::SkimmingStream): it tells whether
// the record decodes as T without holding its bulk. That form serves the
// robot's own layouts too: their traits and readers are used just the same.

#include <geometry_msgs/PoseStamped.h>
#include <nav_msgs/OccupancyGrid.h>
#include <nav_msgs/Path.h>
#include <ros/message_traits.h>

#include "quor_msgs/map_meta_data_wire.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

template <class T, bool Skims = false>
struct BoundedPublicLayout {
  T message;
};

namespace wire {

template <>
struct LeastWireSize<geometry_msgs::PoseStamped> {
  static constexpr uint64_t value = 16 + 56;
};

template <>
struct FieldReader<geometry_msgs::PoseStamped> {
  template <class Stream>
  static void read(Stream& stream, geometry_msgs::PoseStamped& pose) {
    readFields(stream, pose.header, pose.pose);
  }
};
template <>
struct FieldReader<nav_msgs::Path> {
  template <class Stream>
  static void read(Stream& stream, nav_msgs::Path& path) {
    readFields(stream, path.header, path.poses);
  }
};
template <>
struct FieldReader<nav_msgs::OccupancyGrid> {
  template <class Stream>
  static void read(Stream& stream, nav_msgs::OccupancyGrid& grid) {
    readFields(stream, grid.header, grid.info, grid.data);
  }
};

}  // namespace wire
}  // namespace quor_msgs

namespace ros {
namespace message_traits {
template <class T, bool Skims>
struct IsMessage<quor_msgs::BoundedPublicLayout<T, Skims>> : TrueType {};
template <class T, bool Skims>
struct IsMessage<const quor_msgs::BoundedPublicLayout<T, Skims>> : TrueType {};
template <class T, bool Skims>
struct MD5Sum<quor_msgs::BoundedPublicLayout<T, Skims>> {
  static const char* value() { return MD5Sum<T>::value(); }
  static const char* value(const quor_msgs::BoundedPublicLayout<T, Skims>&) { return value(); }
};
template <class T, bool Skims>
struct DataType<quor_msgs::BoundedPublicLayout<T, Skims>> {
  static const char* value() { return DataType<T>::value(); }
  static const char* value(const quor_msgs::BoundedPublicLayout<T, Skims>&) { return value(); }
};
template <class T, bool Skims>
struct Definition<quor_msgs::BoundedPublicLayout<T, Skims>> {
  static const char* value() { return Definition<T>::value(); }
  static const char* value(const quor_msgs::BoundedPublicLayout<T, Skims>&) { return value(); }
};
}  // namespace message_traits

namespace serialization {
template <class T, bool Skims>
struct Serializer<quor_msgs::BoundedPublicLayout<T, Skims>> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::BoundedPublicLayout<T, Skims>& layout) {
    if constexpr (Skims) {
      quor_msgs::wire::SkimmingStream<Stream> skimming(stream);
      quor_msgs::wire::readField(skimming, layout.message);
    } else {
      quor_msgs::wire::readField(stream, layout.message);
    }
  }
};
}  // namespace serialization
}  // namespace ros

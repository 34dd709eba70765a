#pragma once
// Bounded readers of the public ROS types that the lidar frames, the
// transform buffer and the tracked poses decode from a bag:
// sensor_msgs/PointCloud2, tf2_msgs/TFMessage and
// geometry_msgs/PoseWithCovarianceStamped. Their generated deserializers size
// arrays from the record's counts before checking the bytes; read through
// BoundedPublicLayout<T> (telvor_gui::instantiatePublicLayout<T>) a record
// that lies about a count fails with the stream overrun instead.
//
// Include only in sources that decode.

#include <geometry_msgs/PoseWithCovarianceStamped.h>
#include <geometry_msgs/Transform.h>
#include <geometry_msgs/TransformStamped.h>
#include <sensor_msgs/PointCloud2.h>
#include <sensor_msgs/PointField.h>
#include <tf2_msgs/TFMessage.h>

#include "quor_msgs/bounded_public_layout.h"

namespace quor_msgs {
namespace wire {

template <>
struct LeastWireSize<sensor_msgs::PointField> {
  // name (count), offset, datatype, count
  static constexpr uint64_t value = 4 + 4 + 1 + 4;
};
template <>
struct LeastWireSize<geometry_msgs::TransformStamped> {
  // header, child_frame_id (count), translation, rotation
  static constexpr uint64_t value = 16 + 4 + 24 + 32;
};

template <>
struct FieldReader<sensor_msgs::PointField> {
  template <class Stream>
  static void read(Stream& stream, sensor_msgs::PointField& field) {
    readFields(stream, field.name, field.offset, field.datatype, field.count);
  }
};
template <>
struct FieldReader<sensor_msgs::PointCloud2> {
  template <class Stream>
  static void read(Stream& stream, sensor_msgs::PointCloud2& cloud) {
    readFields(stream, cloud.header, cloud.height, cloud.width, cloud.fields, cloud.is_bigendian,
               cloud.point_step, cloud.row_step, cloud.data, cloud.is_dense);
  }
};
template <>
struct FieldReader<geometry_msgs::Transform> {
  template <class Stream>
  static void read(Stream& stream, geometry_msgs::Transform& transform) {
    readFields(stream, transform.translation, transform.rotation);
  }
};
template <>
struct FieldReader<geometry_msgs::TransformStamped> {
  template <class Stream>
  static void read(Stream& stream, geometry_msgs::TransformStamped& transform) {
    readFields(stream, transform.header, transform.child_frame_id, transform.transform);
  }
};
template <>
struct FieldReader<tf2_msgs::TFMessage> {
  template <class Stream>
  static void read(Stream& stream, tf2_msgs::TFMessage& message) {
    readFields(stream, message.transforms);
  }
};
template <>
struct FieldReader<geometry_msgs::PoseWithCovariance> {
  template <class Stream>
  static void read(Stream& stream, geometry_msgs::PoseWithCovariance& pose) {
    readField(stream, pose.pose);
    // A fixed array of 36 float64 values, no count on the wire.
    for (double& value : pose.covariance) {
      readField(stream, value);
    }
  }
};
template <>
struct FieldReader<geometry_msgs::PoseWithCovarianceStamped> {
  template <class Stream>
  static void read(Stream& stream, geometry_msgs::PoseWithCovarianceStamped& pose) {
    readFields(stream, pose.header, pose.pose);
  }
};

}  // namespace wire
}  // namespace quor_msgs

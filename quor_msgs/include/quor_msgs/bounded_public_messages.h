#pragma once
// Bounded readers of the public ROS types that the navigation frames hold
// (point clouds and covariance poses come from bounded_sensor_layouts.h)
// and whose generated deserializers would size an array from a record's
// count before checking the bytes (odometry covariances are fixed arrays,
// but point clouds, images, marker lists and battery cell lists are not).
// Read them as quor_msgs::BoundedPublicLayout<T> (telvor_gui's
// instantiatePublicLayout): a record that lies about a count fails with the
// stream overrun before any storage is reserved.
//
// Include only in sources that decode these types.

#include <geometry_msgs/PoseWithCovarianceStamped.h>
#include <geometry_msgs/Twist.h>
#include <geometry_msgs/TwistWithCovariance.h>
#include <nav_msgs/Odometry.h>
#include <sensor_msgs/BatteryState.h>
#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>
#include <sensor_msgs/PointCloud2.h>
#include <sensor_msgs/PointField.h>
#include <visualization_msgs/MarkerArray.h>
#include <boost/array.hpp>

#include "quor_msgs/bounded_public_layout.h"
#include "quor_msgs/bounded_sensor_layouts.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {
namespace wire {

// A fixed-size array: its elements with no count in front.
template <class T, size_t N>
struct FieldReader<boost::array<T, N>> {
  template <class Stream>
  static void read(Stream& stream, boost::array<T, N>& elements) {
    for (T& element : elements) {
      readField(stream, element);
    }
  }
};

template <>
struct FieldReader<geometry_msgs::Twist> {
  template <class Stream>
  static void read(Stream& stream, geometry_msgs::Twist& twist) {
    readFields(stream, twist.linear, twist.angular);
  }
};
template <>
struct FieldReader<geometry_msgs::TwistWithCovariance> {
  template <class Stream>
  static void read(Stream& stream, geometry_msgs::TwistWithCovariance& twist) {
    readFields(stream, twist.twist, twist.covariance);
  }
};
template <>
struct FieldReader<nav_msgs::Odometry> {
  template <class Stream>
  static void read(Stream& stream, nav_msgs::Odometry& odom) {
    readFields(stream, odom.header, odom.child_frame_id, odom.pose, odom.twist);
  }
};

template <>
struct FieldReader<sensor_msgs::CompressedImage> {
  template <class Stream>
  static void read(Stream& stream, sensor_msgs::CompressedImage& image) {
    readFields(stream, image.header, image.format, image.data);
  }
};
template <>
struct FieldReader<sensor_msgs::Image> {
  template <class Stream>
  static void read(Stream& stream, sensor_msgs::Image& image) {
    readFields(stream, image.header, image.height, image.width, image.encoding, image.is_bigendian,
               image.step, image.data);
  }
};
template <>
struct FieldReader<sensor_msgs::BatteryState> {
  template <class Stream>
  static void read(Stream& stream, sensor_msgs::BatteryState& battery) {
    readFields(stream, battery.header, battery.voltage, battery.temperature, battery.current,
               battery.charge, battery.capacity, battery.design_capacity, battery.percentage,
               battery.power_supply_status, battery.power_supply_health,
               battery.power_supply_technology, battery.present, battery.cell_voltage,
               battery.cell_temperature, battery.location, battery.serial_number);
  }
};

// header, ns, id, type, action, pose, scale, color, lifetime, frame_locked,
// points, colors, text, mesh_resource, mesh_use_embedded_materials.
template <>
struct LeastWireSize<visualization_msgs::Marker> {
  static constexpr uint64_t value = 16 + 4 + 4 + 4 + 4 + 56 + 24 + 16 + 8 + 1 + 4 + 4 + 4 + 4 + 1;
};
template <>
struct FieldReader<visualization_msgs::Marker> {
  template <class Stream>
  static void read(Stream& stream, visualization_msgs::Marker& marker) {
    readFields(stream, marker.header, marker.ns, marker.id, marker.type, marker.action, marker.pose,
               marker.scale, marker.color, marker.lifetime, marker.frame_locked, marker.points,
               marker.colors, marker.text, marker.mesh_resource,
               marker.mesh_use_embedded_materials);
  }
};
template <>
struct FieldReader<visualization_msgs::MarkerArray> {
  template <class Stream>
  static void read(Stream& stream, visualization_msgs::MarkerArray& markers) {
    readFields(stream, markers.markers);
  }
};

}  // namespace wire
}  // namespace quor_msgs

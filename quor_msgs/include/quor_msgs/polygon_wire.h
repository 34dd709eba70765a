#pragma once
// Bounded reading of geometry_msgs/Polygon (a uint32-counted list of
// geometry_msgs/Point32, three float32 each), the area of a gate or an
// elevator point in the detector messages.

#include <geometry_msgs/Point32.h>
#include <geometry_msgs/Polygon.h>

#include "quor_msgs/wire_reader.h"

namespace quor_msgs {
namespace wire {

template <>
struct LeastWireSize<geometry_msgs::Point32> {
  static constexpr uint64_t value = 12;
};
template <>
struct LeastWireSize<geometry_msgs::Polygon> {
  static constexpr uint64_t value = 4;
};

template <>
struct FieldReader<geometry_msgs::Point32> {
  template <class Stream>
  static void read(Stream& stream, geometry_msgs::Point32& point) {
    readFields(stream, point.x, point.y, point.z);
  }
};
template <>
struct FieldReader<geometry_msgs::Polygon> {
  template <class Stream>
  static void read(Stream& stream, geometry_msgs::Polygon& polygon) {
    readFields(stream, polygon.points);
  }
};

}  // namespace wire
}  // namespace quor_msgs

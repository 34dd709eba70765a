/*
 * Holds plain structs for three older alert messages and the ROS glue that reads them from a
 * stream. The traits macro ties each message type to a name and an MD5 constant, and its
 * Serializer fills the fields in wire order. The messages share AlertItemV1, whose own Serializer
 * describes a single alert.
 */
#pragma once
// The older layouts of the alerts family on "/alerts". Their alerts lack
// `app_only`; V2 adds the `stamp`, V3 the `text`. Each is converted into
// quor_msgs::Alerts when read (alerts_family.h).

#include <cstdint>
#include <string>
#include <vector>

#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/wire_reader.h>

namespace telvor_gui {

struct AlertItemV1 {
  // Two 4-byte integers plus the 4-byte length that ROS writes before a string: 4 + 4 + 4 = 12,
  // reached when msg is empty.
  static constexpr uint64_t kLeastWireSize = 12;

  int32_t code = 0;
  int32_t level = 0;
  std::string msg;
};

struct AlertsV1 {
  std::vector<AlertItemV1> alerts;
};

struct AlertsV2 {
  ros::Time stamp;
  std::vector<AlertItemV1> alerts;
};

struct AlertsV3 {
  ros::Time stamp;
  std::string text;
  std::vector<AlertItemV1> alerts;
};

}  // namespace telvor_gui

QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::AlertsV1, "telvor_gui/AlertsV1",
                        quor_msgs::layout_md5::kAlertsV1)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::AlertsV2, "telvor_gui/AlertsV2",
                        quor_msgs::layout_md5::kAlertsV2)
QUOR_MSGS_LAYOUT_TRAITS(telvor_gui::AlertsV3, "telvor_gui/AlertsV3",
                        quor_msgs::layout_md5::kAlertsV3)

namespace ros {
namespace serialization {
// These specialisations define read() alone, so they decode the layouts but cannot write them.
template <>
struct Serializer<telvor_gui::AlertItemV1> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::AlertItemV1& item) {
    // The ROS wire format carries no field names, so the argument order is the layout: swapping
    // code and level would still read, with the values exchanged.
    quor_msgs::wire::readFields(stream, item.code, item.level, item.msg);
  }
};
template <>
struct Serializer<telvor_gui::AlertsV1> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::AlertsV1& message) {
    quor_msgs::wire::readFields(stream, message.alerts);
  }
};
template <>
struct Serializer<telvor_gui::AlertsV2> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::AlertsV2& message) {
    quor_msgs::wire::readFields(stream, message.stamp, message.alerts);
  }
};
template <>
struct Serializer<telvor_gui::AlertsV3> {
  template <class Stream>
  static void read(Stream& stream, telvor_gui::AlertsV3& message) {
    quor_msgs::wire::readFields(stream, message.stamp, message.text, message.alerts);
  }
};
}  // namespace serialization
}  // namespace ros

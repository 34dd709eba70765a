#pragma once
// quor_msgs::Alerts: the robot's active alerts on "/alerts", current layout
// and the stored form of the alerts family (older layouts are converted into
// it). `code` and `level` are plain numbers; `app_only` exists only in this
// layout. `stamp` and `text` are carried, never shown.

#include <cstdint>
#include <string>
#include <vector>

#include "quor_msgs/layout_md5.h"
#include "quor_msgs/layout_traits.h"
#include "quor_msgs/wire_reader.h"

namespace quor_msgs {

struct AlertItem {
  static constexpr uint64_t kLeastWireSize = 13;

  int32_t code = 0;
  int32_t level = 0;
  std::string msg;
  bool app_only = false;
};

struct Alerts {
  ros::Time stamp;
  std::string text;
  std::vector<AlertItem> alerts;
};

}  // namespace quor_msgs

QUOR_MSGS_LAYOUT_TRAITS(quor_msgs::Alerts, "quor_msgs/Alerts", quor_msgs::layout_md5::kAlerts)

namespace ros {
namespace serialization {
template <>
struct Serializer<quor_msgs::AlertItem> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::AlertItem& item) {
    quor_msgs::wire::readFields(stream, item.code, item.level, item.msg, item.app_only);
  }
};
template <>
struct Serializer<quor_msgs::Alerts> {
  template <class Stream>
  static void read(Stream& stream, quor_msgs::Alerts& message) {
    quor_msgs::wire::readFields(stream, message.stamp, message.text, message.alerts);
  }
};
}  // namespace serialization
}  // namespace ros

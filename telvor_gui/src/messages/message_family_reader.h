#pragma once
// MessageFamily: the reader of one versioned message family.
//
// A family lists its layouts in the order they are tried, each with its
// MessageFormat value: StoredLayout for a layout kept as decoded (the
// family's stored form), ConvertedLayout for one turned into the stored form
// by its converter. read() takes one bag record and, for the first layout
// whose MD5 text equals the record's (exactly, all 32 characters), decodes
// the record through rosbag, converts it when needed, stores the stored-form
// message and the layout's value, and returns kFamilyReadStored. When no
// layout matches it stores a null message and kMessageFormatIncompatible and
// returns kFamilyReadUnmatched. Only the record's MD5 text is looked at before
// the one decode.
//
// Decode errors pass out unchanged (rosbag::BagFormatException, the stream
// overrun of a short record) and leave the message and the value untouched.
//
//   using AlertsReader = MessageFamily<quor_msgs::Alerts,
//       StoredLayout<quor_msgs::Alerts, 5>,
//       ConvertedLayout<AlertsV1, 2, &convertAlertsV1>, ...>;
//   AlertsReader::read(record, frame.alerts, frame.alertsFormat);
//
// Include only in sources that run a reader: it pulls in rosbag.

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <ros/message_traits.h>
#include <rosbag/message_instance.h>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "messages/message_format.h"

namespace telvor_gui {

// A layout stored as decoded: the family's stored form.
template <class Layout, MessageFormat Format>
struct StoredLayout {
  using Type = Layout;
  static constexpr MessageFormat kFormat = Format;

  template <class Stored>
  static bool tryRead(const rosbag::MessageInstance& record,
                      boost::shared_ptr<const Stored>& message, MessageFormat& format) {
    static_assert(std::is_same_v<Layout, Stored>, "a stored layout is the family's stored form");
    boost::shared_ptr<Layout> decoded = record.instantiate<Layout>();
    if (!decoded) {
      return false;
    }
    message = decoded;
    format = Format;
    return true;
  }
};

// A layout converted into the stored form by `Convert(Stored& out, const
// Layout& in)`, which fills a freshly made, zero-initialised message; a
// `Convert(Stored& out, Layout&& in)` may take the arrays of the decoded
// layout, which is dropped once converted.
template <class Layout, MessageFormat Format, auto Convert>
struct ConvertedLayout {
  using Type = Layout;
  static constexpr MessageFormat kFormat = Format;

  template <class Stored>
  static bool tryRead(const rosbag::MessageInstance& record,
                      boost::shared_ptr<const Stored>& message, MessageFormat& format) {
    boost::shared_ptr<Layout> decoded = record.instantiate<Layout>();
    if (!decoded) {
      return false;
    }
    boost::shared_ptr<Stored> converted = boost::make_shared<Stored>();
    Convert(*converted, std::move(*decoded));
    message = converted;
    format = Format;
    return true;
  }
};

template <class Stored, class... Layouts>
struct MessageFamily {
  using StoredType = Stored;

  static int read(const rosbag::MessageInstance& record, boost::shared_ptr<const Stored>& message,
                  MessageFormat& format) {
    if ((Layouts::template tryRead<Stored>(record, message, format) || ...)) {
      return kFamilyReadStored;
    }
    message.reset();
    format = kMessageFormatIncompatible;
    return kFamilyReadUnmatched;
  }

  // The layouts' ROS data-type names and values, in the order they are tried.
  static std::vector<std::pair<std::string, MessageFormat>> layoutOrder() {
    return {{ros::message_traits::DataType<typename Layouts::Type>::value(), Layouts::kFormat}...};
  }
};

}  // namespace telvor_gui

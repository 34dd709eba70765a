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
// the one decode. The record is a rosbag::MessageInstance, or a
// quor::BagMessageRecord read again from a loaded bag: both decode alike.
//
// findLayout() tells which layout read() would store a record as, without
// storing the record's arrays (public_layout_decode.h): the loaded bag checks
// a record of hundreds of megabytes that way and reads it when first used.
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
#include "messages/public_layout_decode.h"

namespace telvor_gui {

// What every layout of a family is: its type and MessageFormat value, and
// the check of a record against it.
template <class Layout, MessageFormat Format>
struct FamilyLayout {
  using Type = Layout;
  static constexpr MessageFormat kFormat = Format;

  // Whether the record decodes as this layout (false when its MD5 text is
  // another's, the stream overrun where the decode would raise it), its
  // arrays passed over; *format is then this layout's value.
  template <class Record>
  static bool tryCheck(const Record& record, MessageFormat& format) {
    if (!decodesAsLayout<Layout>(record)) {
      return false;
    }
    format = Format;
    return true;
  }
};

// A layout stored as decoded: the family's stored form.
template <class Layout, MessageFormat Format>
struct StoredLayout : FamilyLayout<Layout, Format> {
  template <class Stored, class Record>
  static bool tryRead(const Record& record, boost::shared_ptr<const Stored>& message,
                      MessageFormat& format) {
    static_assert(std::is_same_v<Layout, Stored>, "a stored layout is the family's stored form");
    boost::shared_ptr<Layout> decoded = record.template instantiate<Layout>();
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
struct ConvertedLayout : FamilyLayout<Layout, Format> {
  template <class Stored, class Record>
  static bool tryRead(const Record& record, boost::shared_ptr<const Stored>& message,
                      MessageFormat& format) {
    boost::shared_ptr<Layout> decoded = record.template instantiate<Layout>();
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

  template <class Record>
  static int read(const Record& record, boost::shared_ptr<const Stored>& message,
                  MessageFormat& format) {
    if ((Layouts::template tryRead<Stored>(record, message, format) || ...)) {
      return kFamilyReadStored;
    }
    message.reset();
    format = kMessageFormatIncompatible;
    return kFamilyReadUnmatched;
  }

  // The layout read() would store the record as: true with its value in
  // *format; false, *format untouched, when no layout matches. A record that
  // read() would fail to decode raises the same stream overrun here.
  template <class Record>
  static bool findLayout(const Record& record, MessageFormat& format) {
    return (Layouts::tryCheck(record, format) || ...);
  }

  // The layouts' ROS data-type names and values, in the order they are tried.
  static std::vector<std::pair<std::string, MessageFormat>> layoutOrder() {
    return {{ros::message_traits::DataType<typename Layouts::Type>::value(), Layouts::kFormat}...};
  }
};

}  // namespace telvor_gui

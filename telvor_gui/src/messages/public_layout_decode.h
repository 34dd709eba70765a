#pragma once
// Decoding the public ROS types that serve as layouts (nav_msgs/Path on the
// path topics, nav_msgs/OccupancyGrid on the map topics) through the bounded
// wire reader: a record whose counts lie fails with the stream overrun
// before any storage is reserved, like every layout of our own.
//
//   boost::shared_ptr<nav_msgs::OccupancyGrid> grid =
//       instantiatePublicLayout<nav_msgs::OccupancyGrid>(record);
//
// In a family reader, the public layout is
// ConvertedLayout<quor_msgs::BoundedPublicLayout<T>, Format,
// &convertPublicLayout<&convertT, Stored, T>>.
//
// Include only in sources that decode: it pulls in rosbag.

#include <quor_msgs/bounded_public_layout.h>
#include <rosbag/message_instance.h>
#include <boost/shared_ptr.hpp>

namespace quor {
class BagMessageRecord;
}  // namespace quor

namespace telvor_gui {

// The decoded message, or null when the record's MD5 text is not T's. The
// record is a rosbag::MessageInstance, or a quor::BagMessageRecord read
// again from a loaded bag (the default where no record is given).
template <class T, class Record = quor::BagMessageRecord>
boost::shared_ptr<T> instantiatePublicLayout(const Record& record) {
  boost::shared_ptr<quor_msgs::BoundedPublicLayout<T>> decoded =
      record.template instantiate<quor_msgs::BoundedPublicLayout<T>>();
  if (!decoded) {
    return {};
  }
  // Shares the wrapper's ownership; the wrapper holds nothing but the message.
  return boost::shared_ptr<T>(decoded, &decoded->message);
}

// Whether the record decodes as T, as instantiatePublicLayout<T> (or, for
// one of the robot's own layouts, the record's instantiate<T>) finds it:
// false when its MD5 text is not T's, the stream overrun when it does not
// decode. Its arrays are passed over, not stored: the check holds next to
// nothing, whatever the record's size.
template <class T, class Record = quor::BagMessageRecord>
bool decodesAsLayout(const Record& record) {
  return bool(record.template instantiate<quor_msgs::BoundedPublicLayout<T, true>>());
}

// Runs a converter of the public type T on the bounded wrapper's message.
template <auto Convert, class Stored, class T>
void convertPublicLayout(Stored& out, const quor_msgs::BoundedPublicLayout<T>& in) {
  Convert(out, in.message);
}

}  // namespace telvor_gui

#pragma once
// quor::StoredMessageData: the data of a message record that lies as it is
// in a bag file (its chunk stored uncompressed), for rosbag to write into
// another bag straight from the file. rosbag reading the message itself
// would first hold its whole chunk; a snapshot of a frame whose map or
// costmap takes hundreds of megabytes holds one copy of it less this way.
//
// It is written under the connection header it is given, with the type,
// MD5 sum and definition of that connection. Included only where a bag is
// written: it brings ROS's serialization headers.
//
// The data is read a span of some megabytes at a time, with `betweenSpans`
// (when set) called after each: a copy of hundreds of megabytes keeps the
// window painted and can be stopped between spans, which throws
// StoredCopyStopped out of rosbag's write.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include <ros/message_traits.h>
#include <ros/serialization.h>

namespace quor {

struct BagStoredRecord;

// Thrown by readInto when `betweenSpans` asked the copy to stop.
class StoredCopyStopped : public std::runtime_error {
 public:
  StoredCopyStopped() : std::runtime_error("the copy was stopped") {}
};

struct StoredMessageData {
  // Bytes read between two calls of betweenSpans.
  static constexpr uint32_t kSpanBytes = uint32_t(16) << 20;

  int descriptor = -1;    // the bag file, open for reading
  uint64_t position = 0;  // of the data's first byte
  uint32_t size = 0;
  std::string datatype;
  std::string md5sum;
  std::string definition;
  // Called after each span read; false stops the copy.
  std::function<bool()> betweenSpans;

  // The data of the message record at `record`, read from its lengths;
  // none when they do not fit in its chunk or cannot be read.
  static std::optional<StoredMessageData> locate(int descriptor, const BagStoredRecord& record);
  // Reads the `size` bytes of data into `out`, a span at a time; throws
  // std::runtime_error when the file ends before them or cannot be read,
  // and StoredCopyStopped when betweenSpans asked to stop.
  void readInto(uint8_t* out) const;
};

}  // namespace quor

namespace ros {
namespace message_traits {

template <>
struct MD5Sum<quor::StoredMessageData> {
  static const char* value(const quor::StoredMessageData& m) { return m.md5sum.c_str(); }
  static const char* value() { return "*"; }
};
template <>
struct DataType<quor::StoredMessageData> {
  static const char* value(const quor::StoredMessageData& m) { return m.datatype.c_str(); }
  static const char* value() { return "*"; }
};
template <>
struct Definition<quor::StoredMessageData> {
  static const char* value(const quor::StoredMessageData& m) { return m.definition.c_str(); }
};

}  // namespace message_traits

namespace serialization {

template <>
struct Serializer<quor::StoredMessageData> {
  template <typename Stream>
  static void write(Stream& stream, const quor::StoredMessageData& m) {
    m.readInto(stream.advance(m.size));
  }
  static uint32_t serializedLength(const quor::StoredMessageData& m) { return m.size; }
};

}  // namespace serialization
}  // namespace ros

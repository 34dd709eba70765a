#pragma once
// RawMessage: a test-only message whose type name, MD5 text and definition
// are set at run time and whose body bytes are written to a bag exactly as
// given. With it a test writes records of any layout, including layouts the
// program does not know, MD5 texts of the wrong length or case, and bodies
// that are short or lie about their counts.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <ros/message_traits.h>
#include <ros/serialization.h>

namespace telvor_test {

// The identity of a layout as a bag connection carries it.
struct LayoutId {
  std::string dataType;
  std::string md5;
  std::string definition;
};

// The identity of a compiled layout, from its ROS message traits.
template <class T>
LayoutId layoutIdOf() {
  return {ros::message_traits::DataType<T>::value(), ros::message_traits::MD5Sum<T>::value(),
          ros::message_traits::Definition<T>::value()};
}

struct RawMessage {
  LayoutId layout;
  std::vector<uint8_t> body;
};

}  // namespace telvor_test

namespace ros {
namespace message_traits {
template <>
struct IsMessage<telvor_test::RawMessage> : TrueType {};
template <>
struct MD5Sum<telvor_test::RawMessage> {
  static const char* value(const telvor_test::RawMessage& m) { return m.layout.md5.c_str(); }
};
template <>
struct DataType<telvor_test::RawMessage> {
  static const char* value(const telvor_test::RawMessage& m) { return m.layout.dataType.c_str(); }
};
template <>
struct Definition<telvor_test::RawMessage> {
  static const char* value(const telvor_test::RawMessage& m) { return m.layout.definition.c_str(); }
};
}  // namespace message_traits

namespace serialization {
template <>
struct Serializer<telvor_test::RawMessage> {
  template <class Stream>
  static void write(Stream& stream, const telvor_test::RawMessage& m) {
    if (!m.body.empty()) {
      std::memcpy(stream.advance(uint32_t(m.body.size())), m.body.data(), m.body.size());
    }
  }
  static uint32_t serializedLength(const telvor_test::RawMessage& m) {
    return uint32_t(m.body.size());
  }
};
}  // namespace serialization
}  // namespace ros

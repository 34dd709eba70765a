#pragma once
// Bounded reading of ROS 1 record bodies into the robot's message layouts.
//
// Wire form: little-endian, no gaps; bool is one byte (any non-zero byte is
// true); a string is a uint32 byte count and the bytes; an array T[] is a
// uint32 element count and the elements. Every read checks the bytes it takes
// against the bytes left in the stream first, so a short record raises
// ros::serialization::StreamOverrunException before anything is stored, and
// an array count is checked (in 64 bits) against what the bytes left can hold
// at the element's least wire size before any storage is reserved: a record
// that announces four billion elements costs nothing.
//
// Layout structs get a ros::serialization::Serializer specialisation whose
// read() calls readFields() with the members in wire order; sub-records used
// as array elements also give their least wire size as kLeastWireSize.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include <geometry_msgs/Point.h>
#include <geometry_msgs/Pose.h>
#include <geometry_msgs/Quaternion.h>
#include <geometry_msgs/Vector3.h>
#include <ros/serialization.h>
#include <ros/time.h>
#include <std_msgs/ColorRGBA.h>
#include <std_msgs/Header.h>

namespace quor_msgs {
namespace wire {

// Least number of wire bytes one element of T takes: numbers their size,
// strings their count, records T::kLeastWireSize.
template <class T, class = void>
struct LeastWireSize {
  static constexpr uint64_t value = T::kLeastWireSize;
};
template <class T>
struct LeastWireSize<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
  static constexpr uint64_t value = sizeof(T);
};
template <>
struct LeastWireSize<std::string> {
  static constexpr uint64_t value = 4;
};
template <>
struct LeastWireSize<ros::Time> {
  static constexpr uint64_t value = 8;
};
template <>
struct LeastWireSize<ros::Duration> {
  static constexpr uint64_t value = 8;
};
template <>
struct LeastWireSize<std_msgs::Header> {
  static constexpr uint64_t value = 16;
};
template <>
struct LeastWireSize<std_msgs::ColorRGBA> {
  static constexpr uint64_t value = 16;
};
template <>
struct LeastWireSize<geometry_msgs::Point> {
  static constexpr uint64_t value = 24;
};
template <>
struct LeastWireSize<geometry_msgs::Vector3> {
  static constexpr uint64_t value = 24;
};
template <>
struct LeastWireSize<geometry_msgs::Quaternion> {
  static constexpr uint64_t value = 32;
};
template <>
struct LeastWireSize<geometry_msgs::Pose> {
  static constexpr uint64_t value = 56;
};

// Takes `length` bytes from the stream, or raises the stream overrun when
// fewer are left. The check comes first so no pointer past the end is formed.
template <class Stream>
inline const uint8_t* take(Stream& stream, uint64_t length) {
  if (length > stream.getLength()) {
    ros::serialization::throwStreamOverrun();
  }
  return stream.advance(static_cast<uint32_t>(length));
}

template <class Stream, class T>
void readField(Stream& stream, T& value);

// A stream read as `Stream` is, but whose arrays are checked and passed over
// instead of stored: numbers are skipped as one block, and the elements of
// an array of records are read one after another into one scratch element.
// A record reads through it exactly when it reads through `Stream` (the same
// reads, counts and bound checks, in the same order), without copying (or
// faulting in memory for) the hundreds of megabytes its arrays may hold, or
// allocating for its millions of elements.
template <class Stream>
class SkimmingStream {
 public:
  explicit SkimmingStream(Stream& stream) : _stream(stream) {}
  uint32_t getLength() const { return _stream.getLength(); }
  uint8_t* advance(uint32_t length) { return _stream.advance(length); }

 private:
  Stream& _stream;
};

template <class Stream>
struct IsSkimming : std::false_type {};
template <class Stream>
struct IsSkimming<SkimmingStream<Stream>> : std::true_type {};

template <class Stream, class... T>
inline void readFields(Stream& stream, T&... values) {
  (readField(stream, values), ...);
}

template <class Stream>
inline void readString(Stream& stream, std::string& text) {
  uint32_t length = 0;
  readField(stream, length);
  const uint8_t* bytes = take(stream, length);
  text.assign(reinterpret_cast<const char*>(bytes), length);
}

// Numbers stored back to back in native byte order at any alignment, read
// as a random-access range.
template <class T>
class UnalignedNumbers {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = const T*;
  using reference = T;

  explicit UnalignedNumbers(const uint8_t* at) : _at(at) {}
  T operator*() const {
    T value;
    std::memcpy(&value, _at, sizeof(T));
    return value;
  }
  T operator[](difference_type n) const { return *(*this + n); }
  UnalignedNumbers& operator++() {
    _at += sizeof(T);
    return *this;
  }
  UnalignedNumbers operator++(int) {
    UnalignedNumbers before = *this;
    ++*this;
    return before;
  }
  UnalignedNumbers& operator--() {
    _at -= sizeof(T);
    return *this;
  }
  UnalignedNumbers operator--(int) {
    UnalignedNumbers before = *this;
    --*this;
    return before;
  }
  UnalignedNumbers& operator+=(difference_type n) {
    _at += n * difference_type(sizeof(T));
    return *this;
  }
  UnalignedNumbers& operator-=(difference_type n) { return *this += -n; }
  friend UnalignedNumbers operator+(UnalignedNumbers it, difference_type n) { return it += n; }
  friend UnalignedNumbers operator+(difference_type n, UnalignedNumbers it) { return it += n; }
  friend UnalignedNumbers operator-(UnalignedNumbers it, difference_type n) { return it -= n; }
  friend difference_type operator-(const UnalignedNumbers& a, const UnalignedNumbers& b) {
    return (a._at - b._at) / difference_type(sizeof(T));
  }
  friend bool operator==(const UnalignedNumbers& a, const UnalignedNumbers& b) {
    return a._at == b._at;
  }
  friend bool operator!=(const UnalignedNumbers& a, const UnalignedNumbers& b) {
    return a._at != b._at;
  }
  friend bool operator<(const UnalignedNumbers& a, const UnalignedNumbers& b) {
    return a._at < b._at;
  }
  friend bool operator>(const UnalignedNumbers& a, const UnalignedNumbers& b) { return b < a; }
  friend bool operator<=(const UnalignedNumbers& a, const UnalignedNumbers& b) { return !(b < a); }
  friend bool operator>=(const UnalignedNumbers& a, const UnalignedNumbers& b) { return !(a < b); }

 private:
  const uint8_t* _at;
};

// The one array reader: count, bound check, then storage. Numbers are copied
// as one block; other elements are read one by one in order. A skimming
// read stores nothing: the array is left empty.
template <class Stream, class T, class Allocator>
void readArray(Stream& stream, std::vector<T, Allocator>& elements) {
  uint32_t count = 0;
  readField(stream, count);
  if (uint64_t(count) * LeastWireSize<T>::value > stream.getLength()) {
    ros::serialization::throwStreamOverrun();
  }
  elements.clear();
  if constexpr (std::is_arithmetic_v<T> && IsSkimming<Stream>::value) {
    take(stream, uint64_t(count) * sizeof(T));
  } else if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
    // Built straight from the bytes: a grid of millions of cells is not
    // zero-filled first.
    const uint8_t* bytes = take(stream, uint64_t(count) * sizeof(T));
    elements.assign(UnalignedNumbers<T>(bytes),
                    UnalignedNumbers<T>(bytes + size_t(count) * sizeof(T)));
  } else if constexpr (std::is_same_v<T, bool>) {
    elements.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      elements[i] = *take(stream, 1) != 0;
    }
  } else if constexpr (IsSkimming<Stream>::value) {
    T scratch{};
    for (uint32_t i = 0; i < count; ++i) {
      readField(stream, scratch);
    }
  } else {
    elements.resize(count);
    for (T& element : elements) {
      readField(stream, element);
    }
  }
}

// Reader of one field; the primary form defers to the type's Serializer,
// which is how the layouts' own sub-records are read.
template <class T>
struct FieldReader {
  template <class Stream>
  static void read(Stream& stream, T& value) {
    ros::serialization::Serializer<T>::read(stream, value);
  }
};

template <>
struct FieldReader<ros::Time> {
  template <class Stream>
  static void read(Stream& stream, ros::Time& time) {
    readFields(stream, time.sec, time.nsec);
  }
};
template <>
struct FieldReader<ros::Duration> {
  template <class Stream>
  static void read(Stream& stream, ros::Duration& duration) {
    readFields(stream, duration.sec, duration.nsec);
  }
};
template <>
struct FieldReader<std_msgs::Header> {
  template <class Stream>
  static void read(Stream& stream, std_msgs::Header& header) {
    readFields(stream, header.seq, header.stamp, header.frame_id);
  }
};
template <>
struct FieldReader<std_msgs::ColorRGBA> {
  template <class Stream>
  static void read(Stream& stream, std_msgs::ColorRGBA& color) {
    readFields(stream, color.r, color.g, color.b, color.a);
  }
};
template <>
struct FieldReader<geometry_msgs::Point> {
  template <class Stream>
  static void read(Stream& stream, geometry_msgs::Point& point) {
    readFields(stream, point.x, point.y, point.z);
  }
};
template <>
struct FieldReader<geometry_msgs::Vector3> {
  template <class Stream>
  static void read(Stream& stream, geometry_msgs::Vector3& vector) {
    readFields(stream, vector.x, vector.y, vector.z);
  }
};
template <>
struct FieldReader<geometry_msgs::Quaternion> {
  template <class Stream>
  static void read(Stream& stream, geometry_msgs::Quaternion& quaternion) {
    readFields(stream, quaternion.x, quaternion.y, quaternion.z, quaternion.w);
  }
};
template <>
struct FieldReader<geometry_msgs::Pose> {
  template <class Stream>
  static void read(Stream& stream, geometry_msgs::Pose& pose) {
    readFields(stream, pose.position, pose.orientation);
  }
};
template <class T, class Allocator>
struct FieldReader<std::vector<T, Allocator>> {
  template <class Stream>
  static void read(Stream& stream, std::vector<T, Allocator>& elements) {
    readArray(stream, elements);
  }
};

template <class Stream, class T>
inline void readField(Stream& stream, T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    value = *take(stream, 1) != 0;
  } else if constexpr (std::is_arithmetic_v<T>) {
    std::memcpy(&value, take(stream, sizeof(T)), sizeof(T));
  } else if constexpr (std::is_same_v<T, std::string>) {
    readString(stream, value);
  } else {
    FieldReader<T>::read(stream, value);
  }
}

}  // namespace wire
}  // namespace quor_msgs

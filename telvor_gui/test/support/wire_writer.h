#pragma once
// WireWriter: builds a ROS 1 record body field by field, little-endian, with
// no gaps: bool and 8-bit numbers 1 byte, then 2, 4 and 8 bytes; a string is
// its uint32 byte count and its bytes; an array is its uint32 count (count())
// followed by the elements the test writes. Bytes are assembled by shifts, not
// by copying host memory, so the writer does not share the readers' memcpy.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace telvor_test {

class WireWriter {
 public:
  WireWriter& u8(uint8_t value);
  WireWriter& i8(int8_t value) { return u8(uint8_t(value)); }
  WireWriter& boolean(bool value) { return u8(value ? 1 : 0); }
  WireWriter& u16(uint16_t value);
  WireWriter& i16(int16_t value) { return u16(uint16_t(value)); }
  WireWriter& u32(uint32_t value);
  WireWriter& i32(int32_t value) { return u32(uint32_t(value)); }
  WireWriter& u64(uint64_t value);
  WireWriter& i64(int64_t value) { return u64(uint64_t(value)); }
  WireWriter& f32(float value);
  WireWriter& f64(double value);
  WireWriter& string(const std::string& text);
  // An array's element count.
  WireWriter& count(uint32_t elements) { return u32(elements); }
  WireWriter& time(uint32_t sec, uint32_t nsec) { return u32(sec).u32(nsec); }
  // std_msgs/Header: seq, stamp, frame_id.
  WireWriter& header(uint32_t seq, uint32_t sec, uint32_t nsec, const std::string& frameId);
  // geometry_msgs/Pose: position x, y, z, orientation x, y, z, w.
  WireWriter& pose(double x, double y, double z, double qx, double qy, double qz, double qw);
  WireWriter& bytes(const std::vector<uint8_t>& raw);
  // `count` bytes of `value`, as padding no reader looks at.
  WireWriter& fill(size_t count, uint8_t value);
  // Room for `bytes` more bytes, so that a large body grows without copies.
  WireWriter& reserve(size_t bytes);

  const std::vector<uint8_t>& data() const { return _data; }
  // The body, moved out; the writer is empty afterwards.
  std::vector<uint8_t> take() { return std::move(_data); }
  size_t size() const { return _data.size(); }
  // The body without its last `count` bytes.
  std::vector<uint8_t> truncated(size_t count) const;

 private:
  std::vector<uint8_t> _data;
};

}  // namespace telvor_test

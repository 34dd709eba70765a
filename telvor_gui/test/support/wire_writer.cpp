/*
 * Every number is reduced to single bytes appended to one buffer: wider integers split into
 * halves, low half first, and floats pass on their bit pattern as an integer of the same width.
 * The methods return the writer itself, so the order of chained calls is the order of fields on
 * the wire.
 */
#include "support/wire_writer.h"

#include <algorithm>
#include <cstring>

namespace telvor_test {

WireWriter& WireWriter::u8(uint8_t value) {
  _data.push_back(value);
  return *this;
}

WireWriter& WireWriter::u16(uint16_t value) {
  // 0x1234 is written as 34 12.
  return u8(uint8_t(value)).u8(uint8_t(value >> 8));
}

WireWriter& WireWriter::u32(uint32_t value) {
  return u16(uint16_t(value)).u16(uint16_t(value >> 16));
}

WireWriter& WireWriter::u64(uint64_t value) {
  return u32(uint32_t(value)).u32(uint32_t(value >> 32));
}

WireWriter& WireWriter::f32(float value) {
  uint32_t bits = 0;
  // memcpy takes the bits without converting the value: 1.0f is 0x3f800000, written as 00 00 80
  // 3f.
  std::memcpy(&bits, &value, sizeof bits);
  return u32(bits);
}

WireWriter& WireWriter::f64(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return u64(bits);
}

WireWriter& WireWriter::string(const std::string& text) {
  // No terminator follows the text, so "hello" takes 4 + 5 = 9 bytes.
  u32(uint32_t(text.size()));
  _data.insert(_data.end(), text.begin(), text.end());
  return *this;
}

WireWriter& WireWriter::header(uint32_t seq, uint32_t sec, uint32_t nsec,
                               const std::string& frameId) {
  return u32(seq).time(sec, nsec).string(frameId);
}

WireWriter& WireWriter::pose(double x, double y, double z, double qx, double qy, double qz,
                             double qw) {
  return f64(x).f64(y).f64(z).f64(qx).f64(qy).f64(qz).f64(qw);
}

WireWriter& WireWriter::bytes(const std::vector<uint8_t>& raw) {
  _data.insert(_data.end(), raw.begin(), raw.end());
  return *this;
}

WireWriter& WireWriter::fill(size_t count, uint8_t value) {
  _data.insert(_data.end(), count, value);
  return *this;
}

WireWriter& WireWriter::reserve(size_t bytes) {
  // The vector's reserve takes a total capacity, hence the bytes already written are added.
  _data.reserve(_data.size() + bytes);
  return *this;
}

std::vector<uint8_t> WireWriter::truncated(size_t count) const {
  // The count is capped at the size, so cutting more than there is gives an empty body.
  return std::vector<uint8_t>(_data.begin(), _data.end() - std::min(count, _data.size()));
}

}  // namespace telvor_test

/*
 * Reads fields by first testing that enough bits remain and then collecting them piece by piece
 * from the bytes. The public reads share one position: _has guards it, and _take moves it on
 * without any test of its own, so a new read must call _has first. Signed reads take the raw bits
 * and extend the sign afterwards.
 */
#include "bits/bit_reader.h"

#include <cstring>

// Null data gets size 0, so reads of one or more bits fail before touching the pointer.
BitReader::BitReader(const void* data, size_t size)
    : _data(static_cast<const uint8_t*>(data)), _size(data ? size : 0) {}

bool BitReader::_has(uint64_t bits) const {
  // Signed: after a skip into the byte at the end nothing remains, rather
  // than a wrapped-around huge count.
  const int64_t remaining = bitsRemaining();
  return remaining >= 0 && uint64_t(remaining) >= bits;
}

// Takes as much of the current byte as the field needs, then goes on in the next. At position 6, a
// 4-bit field gets its low two bits from the top of one byte and its high two from the bottom of
// the next.
uint64_t BitReader::_take(size_t count) {
  uint64_t value = 0;
  size_t done = 0;
  while (done < count) {
    const unsigned offset = unsigned(_position & 7);
    const size_t take = count - done < 8 - offset ? count - done : 8 - offset;
    const uint64_t bits = (uint64_t(_data[_position >> 3]) >> offset) & ((1u << take) - 1);
    value |= bits << done;
    done += take;
    _position += take;
  }
  return value;
}

bool BitReader::readBits(uint32_t* out, size_t count) {
  if (count > 32 || !_has(count))
    return false;
  *out = uint32_t(_take(count));
  return true;
}

bool BitReader::readSignedInt32(int32_t* out, size_t count) {
  if (count == 0 || count > 32 || !_has(count))
    return false;
  const uint32_t raw = uint32_t(_take(count));
  // Flipping the sign bit and subtracting it extends the sign: for 4 bits, 1111 becomes 7 - 8 =
  // -1, and 0111 becomes 15 - 8 = 7.
  const uint32_t sign = uint32_t(1) << (count - 1);
  *out = int32_t((raw ^ sign) - sign);
  return true;
}

bool BitReader::readSignedBits(int64_t* out, size_t count) {
  if (count > 64 || !_has(count))
    return false;
  // Returns before the shift below, whose distance count - 1 would wrap for 0.
  if (count == 0) {
    *out = 0;
    return true;
  }
  const uint64_t raw = _take(count);
  const uint64_t sign = uint64_t(1) << (count - 1);
  *out = int64_t((raw ^ sign) - sign);
  return true;
}

bool BitReader::readBool(bool* out) {
  if (!_has(1))
    return false;
  *out = _take(1) != 0;
  return true;
}

bool BitReader::readBytes(void* out, size_t count) {
  // The first test keeps count * 8 from wrapping to a small number.
  if (count > _size || !_has(uint64_t(count) * 8))
    return false;
  auto* bytes = static_cast<uint8_t*>(out);
  if ((_position & 7) == 0) {
    if (count > 0)
      std::memcpy(bytes, _data + (_position >> 3), count);
    _position += uint64_t(count) * 8;
    return true;
  }
  for (size_t i = 0; i < count; ++i)
    bytes[i] = uint8_t(_take(8));
  return true;
}

bool BitReader::readVarInt32(int32_t* out) {
  uint8_t byte;
  if (!readBytes(&byte, 1))
    return false;
  const bool negative = (byte & 1) != 0;
  uint32_t magnitude = (byte >> 1) & 0x3F;
  if (byte & 0x80) {
    if (!readBytes(&byte, 1))
      return false;
    magnitude |= uint32_t(byte & 0x7F) << 6;
    if (byte & 0x80) {
      if (!readBytes(&byte, 1))
        return false;
      magnitude |= uint32_t(byte & 0x7F) << 13;
      if (byte & 0x80) {
        if (!readBytes(&byte, 1))
          return false;
        // The fourth byte is used whole, its bit 7 being magnitude; the shift is 6 + 7 + 7 = 20.
        magnitude |= uint32_t(byte) << 20;
      }
    }
  }
  // At most 28 magnitude bits: the negation cannot overflow.
  *out = negative ? -int32_t(magnitude) : int32_t(magnitude);
  return true;
}

bool BitReader::skipBits(size_t count) {
  // The last position accepted: with 2 bytes it is 23, the last bit of the byte after them.
  const uint64_t limit = uint64_t(_size) * 8 + 7;
  if (_position > limit || count > limit - _position)
    return false;
  _position += count;
  return true;
}

void BitReader::alignToByte() {
  _position = (_position + 7) & ~uint64_t(7);
}

bool BitReader::alignTo(size_t bits) {
  if (bits <= 1)
    return true;
  // The modulo allows steps that are not powers of two: from position 10, alignment to 24 moves 14
  // bits.
  const uint64_t remainder = _position % bits;
  if (remainder == 0)
    return true;
  const uint64_t step = bits - remainder;
  if (!_has(step))
    return false;
  _position += step;
  return true;
}

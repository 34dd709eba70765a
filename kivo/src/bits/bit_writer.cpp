/*
 * Builds the stream by splitting every value into pieces of at most 64 bits, or whole byte runs
 * when aligned. _write makes room, has _put merge the bits into the bytes, then advances the
 * position and the length. Open length prefixes form a stack: beginning one records its start and
 * reserves zeros, and ending one goes back to fill in the length, so the last opened is the first
 * closed. A failure to grow is remembered in _failed, which stops later writes and ends the
 * padding loops early.
 */
#include "bits/bit_writer.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace {

size_t clampBytes(size_t maxBytes, size_t least) {
  if (maxBytes < least)
    return least;
  // Ten bytes are enough for any 64-bit value: nine groups of 7 bits carry 63, and the tenth byte
  // holds the rest.
  return maxBytes > 10 ? 10 : maxBytes;
}

}  // namespace

bool BitWriter::_ensureBits(size_t totalBits) {
  if (_failed)
    return false;
  // Rounds up without adding 7 first, which could wrap for a huge count: 9 bits give 1 + 1 = 2
  // bytes.
  const size_t needed = totalBits / 8 + (totalBits % 8 != 0);
  if (needed <= _bytes.size())
    return true;
  if (needed > kMaxBytes) {
    _failed = true;
    return false;
  }
  try {
    // A resize that throws leaves the vector as it was, so the bytes written so far survive.
    _bytes.resize(needed, 0);
  } catch (const std::bad_alloc&) {
    _failed = true;
  } catch (const std::length_error&) {
    _failed = true;
  }
  return !_failed;
}

void BitWriter::_put(size_t position, uint64_t value, size_t count) {
  size_t done = 0;
  while (done < count) {
    const unsigned offset = unsigned(position & 7);
    const size_t take = count - done < 8 - offset ? count - done : 8 - offset;
    const unsigned mask = ((1u << take) - 1) << offset;
    // The mask also drops value bits above count, so callers may pass a value wider than the
    // field.
    const unsigned bits = unsigned((value >> done) << offset) & mask;
    uint8_t& byte = _bytes[position >> 3];
    byte = uint8_t((byte & ~mask) | bits);
    done += take;
    position += take;
  }
}

uint64_t BitWriter::_get(size_t position, size_t count) const {
  uint64_t value = 0;
  size_t done = 0;
  while (done < count) {
    const unsigned offset = unsigned(position & 7);
    const size_t take = count - done < 8 - offset ? count - done : 8 - offset;
    value |= ((uint64_t(_bytes[position >> 3]) >> offset) & ((1u << take) - 1)) << done;
    done += take;
    position += take;
  }
  return value;
}

void BitWriter::_write(uint64_t value, size_t count) {
  // All tests come before the first bit is stored, so a field is written whole or not at all.
  if (count > 64 || _bitPosition + count < _bitPosition || !_ensureBits(_bitPosition + count))
    return;
  _put(_bitPosition, value, count);
  _bitPosition += count;
  // The position lies behind the length while endLengthPrefix rewrites a prefix; the length must
  // then keep marking the end of the payload.
  if (_bitPosition > _bitLength)
    _bitLength = _bitPosition;
}

void BitWriter::reserveBits(size_t totalBits) {
  _ensureBits(totalBits);
}

void BitWriter::writeBits(uint32_t value, size_t count) {
  if (count <= 32) {
    // 32 is handled apart because shifting a 32-bit one by 32 is undefined.
    _write(value & (count == 32 ? 0xFFFFFFFFu : (1u << count) - 1), count);
    return;
  }
  _write(value, 32);
  // Without the _failed test, a huge count would keep looping after the writer had stopped
  // accepting bits.
  for (size_t zeros = count - 32; zeros > 0 && !_failed;) {
    const size_t chunk = zeros < 64 ? zeros : 64;
    _write(0, chunk);
    zeros -= chunk;
  }
}

void BitWriter::writeUInt64(uint64_t value) {
  _write(value, 64);
}

void BitWriter::writeBytes(const void* bytes, size_t length) {
  if (length == 0)
    return;
  const auto* input = static_cast<const uint8_t*>(bytes);
  if ((_bitPosition & 7) == 0) {
    // Dividing avoids length * 8 wrapping to a small size, after which memcpy would run past the
    // vector.
    if (length > (SIZE_MAX - _bitPosition) / 8 || !_ensureBits(_bitPosition + length * 8))
      return;
    std::memcpy(_bytes.data() + _bitPosition / 8, input, length);
    _bitPosition += length * 8;
    if (_bitPosition > _bitLength)
      _bitLength = _bitPosition;
    return;
  }
  for (size_t i = 0; i < length && !_failed; ++i)
    _write(input[i], 8);
}

void BitWriter::writeVarUInt(uint64_t value, size_t maxBytes) {
  maxBytes = clampBytes(maxBytes, 1);
  for (size_t i = 1; i < maxBytes; ++i) {
    const uint64_t group = value & 0x7F;
    value >>= 7;
    if (value == 0) {
      _write(group, 8);
      return;
    }
    _write(group | 0x80, 8);
  }
  // The last allowed byte needs no continuation flag, so all 8 bits carry value: 0x7FFF in two
  // bytes is FF FF.
  _write(value & 0xFF, 8);
}

void BitWriter::writeVarInt(int64_t value, size_t maxBytes) {
  maxBytes = clampBytes(maxBytes, 2);
  // Unsigned negation: the magnitude of INT64_MIN does not fit an int64.
  const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
  const uint64_t sign = value < 0 ? 1 : 0;
  uint64_t rest = magnitude >> 6;
  // The magnitude is shifted up to leave bit 0 for the sign. For -100 the low six bits are 36,
  // giving 73; with the continuation flag that is C9, followed by 01.
  const uint64_t first = sign | (magnitude & 0x3F) << 1;
  if (rest == 0) {
    _write(first, 8);
    return;
  }
  _write(first | 0x80, 8);
  for (size_t i = 2; i < maxBytes; ++i) {
    const uint64_t group = rest & 0x7F;
    rest >>= 7;
    if (rest == 0) {
      _write(group, 8);
      return;
    }
    _write(group | 0x80, 8);
  }
  _write(rest & 0xFF, 8);
}

bool BitWriter::writeVarUInt16(uint16_t value) {
  if (value >= 0x8000)
    return false;
  writeVarUInt(value, 2);
  return true;
}

bool BitWriter::writeVarUInt32(uint32_t value) {
  // Four bytes hold 7 + 7 + 7 + 8 = 29 bits; the other unsigned limits follow in the same way.
  if (value > 0x1FFFFFFF)
    return false;
  writeVarUInt(value, 4);
  return true;
}

bool BitWriter::writeVarUInt64(uint64_t value) {
  if (value >= uint64_t(1) << 57)
    return false;
  writeVarUInt(value, 8);
  return true;
}

bool BitWriter::writeVarUInt64Wide(uint64_t value) {
  // Eight groups of 7 bits and a last byte of 8 make exactly 64, so no range test is needed.
  writeVarUInt(value, 9);
  return true;
}

bool BitWriter::writeVarInt16(int16_t value) {
  if (value < -16383 || value > 16383)
    return false;
  writeVarInt(value, 2);
  return true;
}

bool BitWriter::writeVarInt32(int32_t value) {
  // The sign costs one bit of the first byte, leaving 6 + 7 + 7 + 8 = 28 for the magnitude. The
  // limits are symmetric because sign and magnitude are stored apart.
  constexpr int32_t kLimit = (int32_t(1) << 28) - 1;
  if (value < -kLimit || value > kLimit)
    return false;
  writeVarInt(value, 4);
  return true;
}

bool BitWriter::writeVarInt64(int64_t value) {
  constexpr int64_t kLimit = (int64_t(1) << 56) - 1;
  if (value < -kLimit || value > kLimit)
    return false;
  writeVarInt(value, 8);
  return true;
}

void BitWriter::alignTo(size_t bits) {
  if (bits <= 1)
    return;
  const size_t remainder = _bitPosition % bits;
  if (remainder == 0)
    return;
  for (size_t pad = bits - remainder; pad > 0 && !_failed;) {
    const size_t chunk = pad < 64 ? pad : 64;
    _write(0, chunk);
    pad -= chunk;
  }
}

bool BitWriter::beginLengthPrefix(int kind) {
  if (_failed || kind == 0 || kind < -8 || kind > 8 || _openCount == kMaxOpenPrefixes)
    return false;
  // The start is recorded before the reserving write moves the position past it.
  _open[_openCount++] = {int8_t(kind), _bitPosition};
  const size_t reserved = size_t(kind < 0 ? -kind : kind) * 8;
  _write(0, reserved);
  return true;
}

bool BitWriter::endLengthPrefix(bool lengthInBits) {
  if (_openCount == 0)
    return false;
  // Popped before the tests below, so the prefix counts as closed even when this returns false.
  const OpenPrefix prefix = _open[--_openCount];
  const size_t bytes = size_t(prefix.kind < 0 ? -prefix.kind : prefix.kind);
  const size_t reserved = bytes * 8;
  const size_t start = prefix.bitPosition;
  // A writer that failed to reserve the room has nothing to close.
  if (_failed || _bitPosition < start + reserved)
    return false;
  const size_t payload = _bitPosition - start - reserved;
  const uint64_t length = lengthInBits ? payload : (payload + 7) / 8;
  const size_t end = _bitPosition;

  if (prefix.kind > 0) {
    // Eight bytes hold any length, and the shift by 64 that the second test would need is
    // undefined.
    const bool fits = reserved >= 64 || length < (uint64_t(1) << reserved);
    _put(start, length, reserved);
    return fits;
  }

  // Steps back so that the length overwrites the reserved zeros; _bitLength still marks the end of
  // the payload.
  _bitPosition = start;
  writeVarUInt(length, bytes);
  const size_t used = _bitPosition - start;
  // k bytes of the unsigned form carry 7 (k - 1) + 8 bits; k <= 8 here.
  const bool fits = length < (uint64_t(1) << (bytes * 7 + 1));
  // Move the payload up against the length. The destination never lies after
  // the source, so a forward copy in chunks no longer than 64 bits is safe.
  size_t from = start + reserved;
  // With kind -4 and a payload of 100 bytes, the length takes one byte, so the payload moves down
  // by 24 bits.
  size_t to = start + used;
  while (from < end) {
    const size_t chunk = end - from < 64 ? end - from : 64;
    _put(to, _get(from, chunk), chunk);
    from += chunk;
    to += chunk;
  }
  const size_t shift = reserved - used;
  _bitPosition = end - shift;
  if (_bitLength == end) {
    // The vector itself does not shrink, so the result ends at byteLength(), not at the vector's
    // size.
    _bitLength -= shift;
    // The vacated tail must read as 0 bits after the new end.
    for (size_t at = _bitLength; at < end;) {
      const size_t chunk = end - at < 64 ? end - at : 64;
      _put(at, 0, chunk);
      at += chunk;
    }
  }
  return fits;
}

#pragma once
// BitWriter: builds a bit-packed stream, least significant bit first, in the
// bit order BitReader reads (stream bit k is bit (k mod 8) of byte k / 8; a
// field's least significant bit comes first). The writer owns its bytes; the
// result is the first byteLength() bytes of bytes(), and the bits after
// bitLength() in the last byte are 0.
//
// Variable-length integers:
// - unsigned, at most N bytes: 7-bit groups, least significant first, bit 7
//   set when another byte follows; the N-th byte holds 8 bits whole and ends
//   the number. At least one byte; writing stops after the last non-zero
//   group (300 -> AC 02).
// - signed, at most N bytes (N >= 2): the first byte holds the sign in bit 0
//   and the low 6 magnitude bits in bits 1-6; the rest follows as in the
//   unsigned form (-1 -> 03, 64 -> 80 01, 100 -> C8 01).
//
// Length prefixes reserve room for a length written when they close; a
// variable-length prefix gives back the reserved bytes its length does not
// need, moving the payload up against it. At most 64 may be open at once.
//
// When the byte vector cannot grow, or would grow past kMaxBytes, the writer
// fails: it keeps what it had, ignores every later write and reports it
// through failed().

#include <cstddef>
#include <cstdint>
#include <vector>

class BitWriter {
 public:
  static constexpr int kMaxOpenPrefixes = 64;
  // Far above any payload; a larger stream is taken as a runaway count.
  static constexpr size_t kMaxBytes = size_t(1) << 30;

  // Makes the vector at least (totalBits + 7) / 8 bytes long, new bytes 0.
  void reserveBits(size_t totalBits);

  // The low count bits of value; bits asked for above 32 are written as 0.
  void writeBits(uint32_t value, size_t count);
  void writeUInt8(uint8_t value) { writeBits(value, 8); }
  void writeUInt16(uint16_t value) { writeBits(value, 16); }
  void writeUInt32(uint32_t value) { writeBits(value, 32); }
  void writeUInt64(uint64_t value);
  void writeBytes(const void* bytes, size_t length);

  // Unchecked variable-length forms: bits that do not fit in maxBytes are
  // dropped. maxBytes is brought into 1..10 (unsigned) and 2..10 (signed).
  void writeVarUInt(uint64_t value, size_t maxBytes);
  void writeVarInt(int64_t value, size_t maxBytes);

  // Range-testing forms: false, writing nothing, when the value does not fit.
  bool writeVarUInt16(uint16_t value);      // below 0x8000, 2 bytes
  bool writeVarUInt32(uint32_t value);      // up to 0x1FFFFFFF, 4 bytes
  bool writeVarUInt64(uint64_t value);      // below 2^57, 8 bytes
  bool writeVarUInt64Wide(uint64_t value);  // any value, 9 bytes
  bool writeVarInt16(int16_t value);        // -16383 to 16383, 2 bytes
  bool writeVarInt32(int32_t value);        // +-(2^28 - 1), 4 bytes
  bool writeVarInt64(int64_t value);        // +-(2^56 - 1), 8 bytes

  // Pads with 0 bits to the next multiple of `bits` (nothing when there).
  void alignTo(size_t bits);

  // Opens a length prefix: kind k > 0 reserves k bytes for a fixed-width
  // little-endian length, kind -k reserves k bytes for a variable-length
  // length of at most k bytes; k from 1 to 8. False (nothing reserved) for
  // another kind, when 64 prefixes are already open, or on a failed writer.
  bool beginLengthPrefix(int kind);
  bool beginVarLength16() { return beginLengthPrefix(-2); }
  bool beginVarLength32() { return beginLengthPrefix(-4); }
  bool beginVarLength64() { return beginLengthPrefix(-8); }
  // Closes the innermost prefix with the payload written since it opened,
  // counted in bits or in bytes rounded up. False when no prefix is open, or
  // when the length does not fit its reserved room (it is then written
  // truncated, as the unchecked forms do, so the caller must discard the
  // stream), and on a failed writer.
  bool endLengthPrefix(bool lengthInBits);

  const std::vector<uint8_t>& bytes() const { return _bytes; }
  const uint8_t* data() const { return _bytes.data(); }
  size_t byteLength() const { return (_bitLength + 7) / 8; }
  size_t bitPosition() const { return _bitPosition; }
  size_t bitLength() const { return _bitLength; }
  int openPrefixCount() const { return _openCount; }
  bool failed() const { return _failed; }

 private:
  struct OpenPrefix {
    int8_t kind;
    size_t bitPosition;
  };

  bool _ensureBits(size_t totalBits);
  // Writes count (up to 64) bits at a bit position inside the vector,
  // changing no other bit.
  void _put(size_t position, uint64_t value, size_t count);
  uint64_t _get(size_t position, size_t count) const;
  // Writes at the current position and moves it on.
  void _write(uint64_t value, size_t count);

  std::vector<uint8_t> _bytes;
  size_t _bitPosition = 0;
  size_t _bitLength = 0;
  OpenPrefix _open[kMaxOpenPrefixes] = {};
  int _openCount = 0;
  bool _failed = false;
};

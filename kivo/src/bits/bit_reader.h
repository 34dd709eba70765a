#pragma once
// BitReader: reads a bit-packed stream, least significant bit first, over
// bytes it does not own (the caller keeps them alive). Stream bit k is bit
// (k mod 8) of byte k / 8; a field of n bits takes the next n stream bits,
// its least significant bit first. So at a byte boundary, byte fields are
// plain little-endian bytes.
//
// Every read returns bool; on false the position does not move and the
// output is not written (the one exception is readVarInt32, see there).
// The position may stand inside the byte at the end after a skip; the count
// of bits remaining is then negative and every read fails.

#include <cstddef>
#include <cstdint>

class BitReader {
 public:
  BitReader(const void* data, size_t size);

  // Bits left to read; negative after a skip into the byte at the end.
  int64_t bitsRemaining() const { return int64_t(_size) * 8 - int64_t(_position); }
  // Bits read or skipped since the start.
  uint64_t bitPosition() const { return _position; }
  // 0 to 7: the next bit's number inside its byte.
  unsigned bitOffset() const { return unsigned(_position & 7); }

  // count bits (0 to 32) as an unsigned value.
  bool readBits(uint32_t* out, size_t count);
  // count bits (1 to 32) sign-extended from bit count - 1: a 24-bit field
  // 0xFFFFFF gives -1.
  bool readSignedInt32(int32_t* out, size_t count);
  // count bits (0 to 64) sign-extended from bit count - 1; 0 bits give 0.
  bool readSignedBits(int64_t* out, size_t count);
  bool readBool(bool* out);
  // count whole bytes, each assembled from the next 8 stream bits.
  bool readBytes(void* out, size_t count);
  // The signed variable-length integer of at most 4 bytes: the first byte
  // holds the sign in bit 0 and 6 magnitude bits, each following byte 7 more
  // bits while bit 7 of the previous byte is set, and a fourth byte 8 bits.
  // The number may start at any bit. A missing continuation byte returns
  // false with the bytes before it consumed.
  bool readVarInt32(int32_t* out);

  // Moves count bits on; false (and no move) when the byte that would hold
  // the new position lies beyond the end. A position inside the byte at the
  // end is accepted; reads there fail.
  bool skipBits(size_t count);
  // Moves to the start of the next byte when inside one.
  void alignToByte();
  // Moves to the next multiple of `bits` counted from the start (staying
  // when already there); false, without moving, when that lies beyond the
  // end. Alignment to 0 or 1 bits never moves.
  bool alignTo(size_t bits);

 private:
  bool _has(uint64_t bits) const;
  // Reads count (up to 64) bits at the position, which the caller checked.
  uint64_t _take(size_t count);

  const uint8_t* _data;
  size_t _size;
  uint64_t _position = 0;  // in bits from the first byte
};

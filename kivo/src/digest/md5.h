#pragma once
// Md5: the MD5 digest of RFC 1321, a plain value. Feed bytes with `update`,
// then `finalize` once; `hexDigest` prints the 16 digest bytes as 32
// upper-case hex digits. Identifiers derived from map overlays and V2X
// footprint digests are compared in this upper-case form; callers that need
// the usual lower-case text lower it themselves.

#include <cstddef>
#include <cstdint>

class Md5 {
 public:
  // A new digest is already initialised.
  Md5() { init(); }

  // Starts over: bit count 0 and the initial chaining state.
  void init();
  // Adds bytes; every completed 64-byte block is compressed at once.
  void update(const void* bytes, uint32_t length);
  // Pads, appends the bit count and stores the digest. Call once per init.
  void finalize();

  // The 16 bytes stored by `finalize`.
  const uint8_t* digest() const { return _digest; }
  // 32 upper-case hex digits, high nibble first, and a NUL.
  void hexDigest(char out[33]) const;

  // Digest of one buffer of any length, as hex text.
  static void hexDigestOf(const void* bytes, size_t length, char out[33]);

 private:
  void _transform(const uint8_t block[64]);

  uint32_t _bitCount[2];  // low word first
  uint32_t _state[4];
  uint8_t _buffer[64];
  uint8_t _digest[16] = {};
};

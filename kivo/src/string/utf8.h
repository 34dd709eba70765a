#pragma once
// UTF-8 decoding, validation and encoding over byte ranges. Code points are
// Unicode scalar values up to 0x10FFFF; surrogates and overlong forms are
// rejected by the decoders (the encoder writes surrogate values like any
// other value). Nothing here allocates or keeps a pointer. The decoders are
// inline: a walk over a text of hundreds of megabytes calls them for every
// character.

#include <cstddef>
#include <cstdint>

namespace kivo {

// Length of the sequence that a lead byte starts: 1 for 0x00-0x7F, 2 for
// 0xC2-0xDF, 3 for 0xE0-0xEF, 4 for 0xF0-0xF4, 0 for any other byte
// (continuation bytes and the leads that can only start overlong or
// out-of-range forms).
inline int utf8SequenceLength(uint8_t leadByte) {
  if (leadByte <= 0x7F)
    return 1;
  if (leadByte >= 0xC2 && leadByte <= 0xDF)
    return 2;
  if (leadByte >= 0xE0 && leadByte <= 0xEF)
    return 3;
  if (leadByte >= 0xF0 && leadByte <= 0xF4)
    return 4;
  return 0;
}

// Decodes one multi-byte sequence of exactly `length` bytes (2, 3 or 4).
// False for another length, a continuation byte outside 0x80-0xBF, a value
// above 0x10FFFF, a surrogate or an overlong form. The lead byte is only
// masked for its payload bits. codePoint may be null.
inline bool utf8DecodeSequence(const void* bytes, size_t length, int32_t* codePoint) {
  const auto* in = static_cast<const uint8_t*>(bytes);
  uint32_t value;
  uint32_t least;
  switch (length) {
    case 2:
      value = in[0] & 0x1Fu;
      least = 0x80;
      break;
    case 3:
      value = in[0] & 0x0Fu;
      least = 0x800;
      break;
    case 4:
      value = in[0] & 0x07u;
      least = 0x10000;
      break;
    default:
      return false;
  }
  for (size_t i = 1; i < length; ++i) {
    if (in[i] < 0x80 || in[i] > 0xBF)
      return false;
    value = (value << 6) | (in[i] & 0x3Fu);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return false;
  if (codePoint)
    *codePoint = int32_t(value);
  return true;
}

// True when the whole range is valid UTF-8; an empty range is valid.
bool utf8IsValid(const void* bytes, size_t length);

// Writes 1 to 4 bytes for 0 to 0x10FFFF and returns 0; returns -1 (nothing
// written) for negative values and values above 0x10FFFF. out needs room
// for 4 bytes; outLength may be null.
int utf8Encode(int32_t codePoint, char* out, size_t* outLength);

// The byte behind the first code point of the range, with that code point
// in codePoint (may be null). The input pointer itself when length is 0;
// null when the first sequence is invalid or cut short by the range's end.
inline const char* utf8Next(const char* bytes, size_t length, uint32_t* codePoint) {
  if (length == 0)
    return bytes;
  const auto lead = uint8_t(bytes[0]);
  const int sequenceLength = utf8SequenceLength(lead);
  if (sequenceLength == 0 || size_t(sequenceLength) > length)
    return nullptr;
  if (sequenceLength == 1) {
    if (codePoint)
      *codePoint = lead;
    return bytes + 1;
  }
  int32_t value = 0;
  if (!utf8DecodeSequence(bytes, size_t(sequenceLength), &value))
    return nullptr;
  if (codePoint)
    *codePoint = uint32_t(value);
  return bytes + sequenceLength;
}

}  // namespace kivo

#pragma once
// UTF-8 decoding, validation and encoding over byte ranges. Code points are
// Unicode scalar values up to 0x10FFFF; surrogates and overlong forms are
// rejected by the decoders (the encoder writes surrogate values like any
// other value). Nothing here allocates or keeps a pointer.

#include <cstddef>
#include <cstdint>

namespace kivo {

// Length of the sequence that a lead byte starts: 1 for 0x00-0x7F, 2 for
// 0xC2-0xDF, 3 for 0xE0-0xEF, 4 for 0xF0-0xF4, 0 for any other byte
// (continuation bytes and the leads that can only start overlong or
// out-of-range forms).
int utf8SequenceLength(uint8_t leadByte);

// Decodes one multi-byte sequence of exactly `length` bytes (2, 3 or 4).
// False for another length, a continuation byte outside 0x80-0xBF, a value
// above 0x10FFFF, a surrogate or an overlong form. The lead byte is only
// masked for its payload bits. codePoint may be null.
bool utf8DecodeSequence(const void* bytes, size_t length, int32_t* codePoint);

// True when the whole range is valid UTF-8; an empty range is valid.
bool utf8IsValid(const void* bytes, size_t length);

// Writes 1 to 4 bytes for 0 to 0x10FFFF and returns 0; returns -1 (nothing
// written) for negative values and values above 0x10FFFF. out needs room
// for 4 bytes; outLength may be null.
int utf8Encode(int32_t codePoint, char* out, size_t* outLength);

// The byte behind the first code point of the range, with that code point
// in codePoint (may be null). The input pointer itself when length is 0;
// null when the first sequence is invalid or cut short by the range's end.
const char* utf8Next(const char* bytes, size_t length, uint32_t* codePoint);

}  // namespace kivo

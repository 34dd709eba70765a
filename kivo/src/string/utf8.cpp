/*
 * Validates a range by stepping through it with the decoder, and encodes a code point by spreading
 * its bits over a lead byte and continuation bytes of six bits each.
 */
#include "string/utf8.h"

namespace kivo {

bool utf8IsValid(const void* bytes, size_t length) {
  const char* cursor = static_cast<const char*>(bytes);
  const char* end = cursor + length;
  while (cursor < end) {
    // The loop condition keeps the length above 0, so a step either advances the cursor or gives
    // null.
    cursor = utf8Next(cursor, size_t(end - cursor), nullptr);
    if (!cursor)
      return false;
  }
  return true;
}

int utf8Encode(int32_t codePoint, char* out, size_t* outLength) {
  if (codePoint < 0 || codePoint > 0x10FFFF)
    return -1;
  const auto value = uint32_t(codePoint);
  size_t length;
  if (value < 0x80) {
    out[0] = char(value);
    length = 1;
  } else if (value < 0x800) {
    out[0] = char(0xC0 | (value >> 6));
    out[1] = char(0x80 | (value & 0x3F));
    length = 2;
  } else if (value < 0x10000) {
    // 0x20AC becomes E2 82 AC: its top four bits are 2, the middle six 0x02 and the low six 0x2C.
    out[0] = char(0xE0 | (value >> 12));
    out[1] = char(0x80 | ((value >> 6) & 0x3F));
    out[2] = char(0x80 | (value & 0x3F));
    length = 3;
  } else {
    out[0] = char(0xF0 | (value >> 18));
    out[1] = char(0x80 | ((value >> 12) & 0x3F));
    out[2] = char(0x80 | ((value >> 6) & 0x3F));
    out[3] = char(0x80 | (value & 0x3F));
    length = 4;
  }
  if (outLength)
    *outLength = length;
  return 0;
}

}  // namespace kivo

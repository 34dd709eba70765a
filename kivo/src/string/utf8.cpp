#include "string/utf8.h"

namespace kivo {

int utf8SequenceLength(uint8_t leadByte) {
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

bool utf8DecodeSequence(const void* bytes, size_t length, int32_t* codePoint) {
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

bool utf8IsValid(const void* bytes, size_t length) {
  const char* cursor = static_cast<const char*>(bytes);
  const char* end = cursor + length;
  while (cursor < end) {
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

const char* utf8Next(const char* bytes, size_t length, uint32_t* codePoint) {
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

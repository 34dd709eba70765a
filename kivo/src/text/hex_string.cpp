/*
 * Both functions share one writer that looks up two digits per byte and adds no NUL, so sizing and
 * termination stay with the callers.
 */
#include "text/hex_string.h"

#include <cstdint>

namespace kivo {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

void writePairs(const uint8_t* in, size_t length, char* out) {
  for (size_t i = 0; i < length; ++i) {
    if (i > 0)
      *out++ = ' ';
    *out++ = kDigits[in[i] >> 4];
    *out++ = kDigits[in[i] & 0x0F];
  }
}

}  // namespace

void hexString(std::string& out, const void* bytes, size_t length) {
  // For a zero length, 3 * length - 1 would wrap around to the largest size_t.
  if (length == 0) {
    out.clear();
    return;
  }
  out.resize(3 * length - 1);
  writePairs(static_cast<const uint8_t*>(bytes), length, &out[0]);
}

size_t hexStringToBuffer(const void* bytes, size_t length, char* buffer, size_t bufferLength) {
  if (length == 0)
    return 0;
  // The buffer must hold 3 * length bytes; divide to stay clear of overflow.
  if (bufferLength / 3 < length) {
    if (bufferLength > 0)
      buffer[0] = '\0';
    return 0;
  }
  writePairs(static_cast<const uint8_t*>(bytes), length, buffer);
  // Two bytes fill indexes 0 to 4, so the NUL goes to index 5, the last of the 3 * length bytes
  // checked above.
  buffer[3 * length - 1] = '\0';
  return 3 * length - 1;
}

}  // namespace kivo

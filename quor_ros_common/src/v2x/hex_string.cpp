/*
 * Translates between digit text and packed bytes, two digits and one byte at a time. The check and
 * the writer share hexDigitValue and so take both cases; the reader gives lower case, so
 * upper-case text comes back lowered.
 */
#include "v2x/hex_string.h"

#include <cstdint>

#include "bits/bit_reader.h"
#include "bits/bit_writer.h"

namespace {

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  // isHexString refuses on this value; writeHexString turns it into 0.
  return -1;
}

}  // namespace

bool isHexString(const std::string& text) {
  if (text.size() % 2 != 0)
    return false;
  for (char c : text) {
    if (hexDigitValue(c) < 0)
      return false;
  }
  return true;
}

bool readHexString(BitReader& reader, size_t byteCount, std::string* out) {
  static const char kDigits[] = "0123456789abcdef";
  std::string digits;
  for (size_t i = 0; i < byteCount; ++i) {
    uint8_t byte = 0;
    if (!reader.readBytes(&byte, 1))
      return false;
    digits.push_back(kDigits[byte >> 4]);
    digits.push_back(kDigits[byte & 15]);
  }
  *out = std::move(digits);
  return true;
}

void writeHexString(BitWriter& writer, const char* digits, size_t length) {
  for (size_t i = 0; i < length; i += 2) {
    int high = hexDigitValue(digits[i]);
    // The text "abc" with length 3 gives the bytes 0xab and 0xc0.
    int low = i + 1 < length ? hexDigitValue(digits[i + 1]) : 0;
    uint8_t byte = uint8_t(((high < 0 ? 0 : high) << 4) | (low < 0 ? 0 : low));
    writer.writeBytes(&byte, 1);
  }
}

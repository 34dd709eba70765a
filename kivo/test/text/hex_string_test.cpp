/*
 * Checks the text form of bytes, two hex digits each with spaces between, written to a string that
 * is replaced or to a caller's buffer of limited size.
 */
#include "text/hex_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const uint8_t kBytes[] = {0x00, 0xff, 0x1a};

TEST(HexString, LowerCasePairsSeparatedBySpaces) {
  std::string out = "old";
  kivo::hexString(out, kBytes, 3);
  EXPECT_EQ(out, "00 ff 1a");
  kivo::hexString(out, kBytes, 1);
  EXPECT_EQ(out, "00");
  kivo::hexString(out, kBytes, 0);
  EXPECT_EQ(out, "");
}

// For n > 0, n bytes need 3n characters: 2n digits, n - 1 spaces and the NUL. Three bytes fit in 9
// and return 8, the length without the NUL; with 8 the text is empty, not cut short.
TEST(HexString, ToBufferNeedsRoomForEveryPairAndTheNul) {
  struct Case {
    size_t length;
    size_t bufferLength;
    size_t expectedReturn;
    const char* expectedText;  // null: buffer untouched
  };
  const Case cases[] = {
      {3, 9, 8, "00 ff 1a"}, {3, 8, 0, ""},      {3, 20, 8, "00 ff 1a"}, {1, 3, 2, "00"},
      {1, 2, 0, ""},         {3, 0, 0, nullptr}, {0, 9, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " bytes into " + std::to_string(c.bufferLength));
    char buffer[32];
    // The fill tells an untouched buffer from one that received an empty string.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(kivo::hexStringToBuffer(kBytes, c.length, buffer, c.bufferLength), c.expectedReturn);
    if (c.expectedText) {
      EXPECT_STREQ(buffer, c.expectedText);
    } else {
      EXPECT_EQ(buffer[0], '#');
    }
  }
}

}  // namespace

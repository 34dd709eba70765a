/*
 * Checks which strings count as hex, how their digits are packed into bytes and how they are read
 * back as lower-case text.
 */
#include "v2x/hex_string.h"

#include <gtest/gtest.h>

#include <vector>

#include "bits/bit_reader.h"
#include "bits/bit_writer.h"

namespace {

TEST(HexString, AcceptsEvenRunsOfHexDigitsInEitherCase) {
  struct Case {
    const char* text;
    bool hex;
  };
  const Case cases[] = {
      {"", true},   {"00", true},  {"aF09", true}, {"ABCDEF", true}, {"abc", false},
      {"0", false}, {"0g", false}, {"G0", false},  {"a-", false},    {"12 4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isHexString(c.text), c.hex);
  }
}

TEST(HexString, PacksTwoDigitsPerByteHighNibbleFirst) {
  BitWriter writer;
  writeHexString(writer, "aB3", 3);
  // A missing last digit, as in aB3 above, leaves the low nibble 0; the non-hex z and x are
  // written as 0 too.
  writeHexString(writer, "zz7x", 4);
  const std::vector<uint8_t> bytes(writer.data(), writer.data() + writer.byteLength());
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xAB, 0x30, 0x00, 0x70}));

  BitReader reader(bytes.data(), bytes.size());
  std::string digits = "kept";
  ASSERT_TRUE(readHexString(reader, 2, &digits));
  EXPECT_EQ(digits, "ab30");
  digits = "kept";
  EXPECT_FALSE(readHexString(reader, 3, &digits));
  EXPECT_EQ(digits, "kept");
}

TEST(HexString, ReadsAtAnyBitPosition) {
  const uint8_t bytes[] = {0xF1, 0x0F, 0x00};
  BitReader reader(bytes, sizeof bytes);
  uint32_t bits = 0;
  ASSERT_TRUE(reader.readBits(&bits, 4));
  std::string digits;
  // Bits come lowest first: after the 1 of 0xF1, the next eight are its F as the low half and the
  // F of 0x0F as the high half.
  ASSERT_TRUE(readHexString(reader, 1, &digits));
  EXPECT_EQ(digits, "ff");
}

}  // namespace

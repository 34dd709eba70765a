/*
 * Checks BitReader against small byte arrays whose expected values can be worked out by hand. The
 * cases cover plain, signed and variable-length fields, byte copies from unaligned positions,
 * skipping and alignment. Several tests make a read or skip fail and then look at the output or
 * the bit position, since a failed call is expected to change neither. Reads on one reader
 * continue from each other, so the order of calls within a test matters.
 */
#include "bits/bit_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(BitReader, FieldsComeLeastSignificantBitFirst) {
  // The low three bits, 100, give 4; the remaining 10101 gives 21.
  const uint8_t byte = 0xAC;  // 1010 1100
  BitReader reader(&byte, 1);
  uint32_t value = 0;
  ASSERT_TRUE(reader.readBits(&value, 3));
  EXPECT_EQ(value, 4u);
  ASSERT_TRUE(reader.readBits(&value, 5));
  EXPECT_EQ(value, 21u);
  EXPECT_EQ(reader.bitsRemaining(), 0);

  // Together the bytes form 0x1234 with the first byte lowest, so 4 bits give 0x4 and the next 12
  // give 0x123 across the byte border.
  const uint8_t two[] = {0x34, 0x12};
  BitReader across(two, 2);
  ASSERT_TRUE(across.readBits(&value, 4));
  EXPECT_EQ(value, 0x4u);
  ASSERT_TRUE(across.readBits(&value, 12));
  EXPECT_EQ(value, 0x123u);
}

TEST(BitReader, FailedReadsLeaveThePositionAndOutputAlone) {
  const uint8_t byte = 0xFF;
  BitReader reader(&byte, 1);
  uint32_t value = 77;
  EXPECT_FALSE(reader.readBits(&value, 9));
  EXPECT_EQ(value, 77u);
  EXPECT_EQ(reader.bitPosition(), 0u);
  // 33 bits are more than the 32-bit output can hold.
  EXPECT_FALSE(reader.readBits(&value, 33));

  const uint8_t bytes[] = {0xFF, 0xFF};
  BitReader unaligned(bytes, 2);
  // Five of the 16 bits are left after this skip, too few for a whole byte.
  ASSERT_TRUE(unaligned.skipBits(11));  // offset 3 in the last byte
  uint8_t out = 5;
  EXPECT_FALSE(unaligned.readBytes(&out, 1));
  EXPECT_EQ(out, 5);
  EXPECT_EQ(unaligned.bitPosition(), 11u);
}

TEST(BitReader, ReadBytesAtAnyBitPosition) {
  // As one number, lowest byte first, this is 0x0A3CF0; dropping 4 bits leaves 0xA3CF, read as CF
  // and then A3, with the top 4 bits left over.
  const uint8_t bytes[] = {0xF0, 0x3C, 0x0A};
  BitReader reader(bytes, 3);
  ASSERT_TRUE(reader.skipBits(4));
  uint8_t out[2] = {};
  ASSERT_TRUE(reader.readBytes(out, 2));
  EXPECT_EQ(out[0], 0xCF);
  EXPECT_EQ(out[1], 0xA3);
  EXPECT_EQ(reader.bitsRemaining(), 4);
}

TEST(BitReader, SignedFieldsAreSignExtended) {
  // Byte 7 (0x80) starts at bit 56 and byte 8 (0x05) at bit 64, which the skips in the table rely
  // on. The low four bits of 0x05 are 0101, whose clear top bit keeps the field positive.
  const uint8_t bytes[] = {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x80, 0x05};
  struct Case {
    const char* why;
    size_t skip, count;
    int32_t expected;
  };
  const Case cases[] = {
      {"24 bits of ones", 0, 24, -1},
      {"32 bits are unchanged", 0, 32, 0x7FFFFFFF},
      {"one set bit", 0, 1, -1},
      {"positive 4-bit field", 64, 4, 5},
      {"negative 8-bit field", 56, 8, -128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    BitReader reader(bytes, sizeof(bytes));
    ASSERT_TRUE(reader.skipBits(c.skip));
    int32_t value = 0;
    ASSERT_TRUE(reader.readSignedInt32(&value, c.count));
    EXPECT_EQ(value, c.expected);
  }
  BitReader reader(bytes, sizeof(bytes));
  int32_t unused;
  // A zero count is refused here, while readSignedBits accepts it and gives 0.
  EXPECT_FALSE(reader.readSignedInt32(&unused, 0));
  int64_t wide = 9;
  ASSERT_TRUE(reader.readSignedBits(&wide, 0));
  EXPECT_EQ(wide, 0);
  ASSERT_TRUE(reader.readSignedBits(&wide, 64));
  EXPECT_EQ(wide, int64_t(0x80FFFFFF7FFFFFFFull));
  bool flag = false;
  // This is bit 64, the low bit of 0x05, so the refused and the zero-width read before it moved
  // nothing.
  ASSERT_TRUE(reader.readBool(&flag));
  EXPECT_TRUE(flag);
}

TEST(BitReader, VarInt32Table) {
  struct Case {
    const char* why;
    std::vector<uint8_t> bytes;
    int32_t expected;
  };
  // A byte carries 7 bits, lowest group first, and its high bit announces another byte; the fourth
  // gives all 8. The lowest bit of the result is the sign and the rest the magnitude: C9 01 is
  // 0x49 + 0x80 = 201, so magnitude 100 and negative.
  const Case cases[] = {
      {"zero", {0x00}, 0},
      {"minus one", {0x03}, -1},
      {"64", {0x80, 0x01}, 64},
      {"100", {0xC8, 0x01}, 100},
      {"-100", {0xC9, 0x01}, -100},
      {"largest three-byte", {0xFE, 0xFF, 0x7F}, (1 << 20) - 1},
      {"fourth byte carries 8 bits", {0xFE, 0xFF, 0xFF, 0xFF}, (1 << 28) - 1},
      {"most negative", {0xFF, 0xFF, 0xFF, 0xFF}, -((1 << 28) - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    BitReader reader(c.bytes.data(), c.bytes.size());
    int32_t value = 12345;
    ASSERT_TRUE(reader.readVarInt32(&value));
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(reader.bitsRemaining(), 0);
  }
}

TEST(BitReader, VarInt32AtABitOffsetAndTruncated) {
  // 100 (C8 01) shifted up by one bit, after a single 1 bit.
  const uint8_t shifted[] = {0x91, 0x03, 0x00};
  // After the flag the number takes bits 1 to 16, so its last bit lies in the third byte.
  BitReader reader(shifted, 3);
  bool flag = false;
  ASSERT_TRUE(reader.readBool(&flag));
  int32_t value = 0;
  ASSERT_TRUE(reader.readVarInt32(&value));
  EXPECT_EQ(value, 100);

  // The high bit announces a second byte that the range does not have.
  const uint8_t truncated[] = {0x80};
  BitReader shortReader(truncated, 1);
  value = 7;
  EXPECT_FALSE(shortReader.readVarInt32(&value));
  EXPECT_EQ(value, 7);
}

TEST(BitReader, SkipIntoTheLastByteNeverReadsPastTheEnd) {
  const uint8_t bytes[] = {0xFF, 0xFF};
  BitReader reader(bytes, 2);
  // The byte at the end (index 2) may hold the position, nothing beyond.
  EXPECT_FALSE(reader.skipBits(24));
  EXPECT_EQ(reader.bitPosition(), 0u);
  // Bit 19 lies in byte 2, the furthest allowed, and 16 - 19 leaves -3 bits.
  ASSERT_TRUE(reader.skipBits(19));
  EXPECT_EQ(reader.bitsRemaining(), -3);
  uint32_t value = 0;
  uint8_t byte = 0;
  bool flag = false;
  int32_t number = 0;
  int64_t wide = 0;
  EXPECT_FALSE(reader.readBits(&value, 1));
  // Past the end even a zero-width read fails.
  EXPECT_FALSE(reader.readBits(&value, 0));
  EXPECT_FALSE(reader.readBool(&flag));
  EXPECT_FALSE(reader.readBytes(&byte, 1));
  EXPECT_FALSE(reader.readVarInt32(&number));
  EXPECT_FALSE(reader.readSignedBits(&wide, 1));
  // alignTo refuses to move to bit 24, whereas alignToByte goes there and leaves 16 - 24 = -8
  // bits.
  EXPECT_FALSE(reader.alignTo(8));
  reader.alignToByte();
  EXPECT_EQ(reader.bitsRemaining(), -8);
  EXPECT_FALSE(reader.readBits(&value, 1));
  EXPECT_FALSE(reader.skipBits(1));
  // Added to position 24, SIZE_MAX wraps around to 23, which a check on the plain sum would
  // accept.
  EXPECT_FALSE(reader.skipBits(SIZE_MAX));
}

TEST(BitReader, Alignment) {
  const uint8_t bytes[] = {0, 0, 0};
  BitReader reader(bytes, 3);
  reader.alignToByte();
  EXPECT_EQ(reader.bitPosition(), 0u);
  ASSERT_TRUE(reader.skipBits(3));
  reader.alignToByte();
  EXPECT_EQ(reader.bitPosition(), 8u);
  ASSERT_TRUE(reader.alignTo(8));
  EXPECT_EQ(reader.bitPosition(), 8u);
  // The unit need not be a power of two: from bit 8 the next multiple of 12 is 12.
  ASSERT_TRUE(reader.alignTo(12));
  EXPECT_EQ(reader.bitPosition(), 12u);
  ASSERT_TRUE(reader.alignTo(24));
  EXPECT_EQ(reader.bitPosition(), 24u);
  ASSERT_TRUE(reader.skipBits(0));
  BitReader again(bytes, 3);
  ASSERT_TRUE(again.skipBits(1));
  // The next multiple of 32 lies beyond the 24 bits, so the position must stay at 1.
  EXPECT_FALSE(again.alignTo(32));
  EXPECT_EQ(again.bitPosition(), 1u);
}

}  // namespace

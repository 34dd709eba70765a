/*
 * Pins the exact bits that BitWriter produces, from raw fields through variable-length integers to
 * length prefixes. Calls go into an empty writer, and resultOf copies the output for comparison
 * with bytes worked out by hand; two cases also read the stream back through BitReader. Prefixes
 * nest: a begin call opens a length field, the payload follows, and an end call fills in the
 * innermost field still open.
 */
#include "bits/bit_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "bits/bit_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stops at byteLength() because reserved storage can be longer than the written data. A started
// byte counts whole, so 28 bits give 4 bytes.
Bytes resultOf(const BitWriter& writer) {
  return Bytes(writer.data(), writer.data() + writer.byteLength());
}

TEST(BitWriter, FieldsGoLeastSignificantBitFirst) {
  BitWriter writer;
  // 4 fills bits 0 to 2 and 21 fills bits 3 to 7: 21 << 3 is 0xA8, and 0xA8 | 4 is the first byte,
  // 0xAC.
  writer.writeBits(4, 3);
  writer.writeBits(21, 5);
  writer.writeBits(0xFFFFFFFF, 4);  // only the low count bits
  writer.writeUInt16(0xBEEF);
  EXPECT_EQ(writer.bitLength(), 28u);
  // 0xAC, then 0xF | 0xEF << 4, 0xBE << 4 spread over the next bytes.
  EXPECT_EQ(resultOf(writer), (Bytes{0xAC, 0xFF, 0xEE, 0x0B}));
}

TEST(BitWriter, IntegersAndBytesAreLittleEndian) {
  BitWriter writer;
  writer.writeUInt8(0x01);
  writer.writeUInt32(0x05040302);
  writer.writeUInt64(0x0D0C0B0A09080706ull);
  const uint8_t tail[] = {0x0E, 0x0F};
  writer.writeBytes(tail, 2);
  Bytes expected;
  for (uint8_t b = 1; b <= 0x0F; ++b)
    expected.push_back(b);
  EXPECT_EQ(resultOf(writer), expected);

  BitWriter unaligned;
  // One bit in front shifts the tail up by one: 0x0E << 1 | 1 is 0x1D, 0x0F << 1 is 0x1E, and bit
  // 17 opens a third byte.
  unaligned.writeBits(1, 1);
  unaligned.writeBytes(tail, 2);
  EXPECT_EQ(resultOf(unaligned), (Bytes{0x1D, 0x1E, 0x00}));
  EXPECT_EQ(unaligned.bitLength(), 17u);
}

TEST(BitWriter, CountsAbove32WriteZeroBits) {
  BitWriter writer;
  writer.writeBits(0xFFFFFFFF, 40);
  EXPECT_EQ(resultOf(writer), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
}

TEST(BitWriter, VarIntTables) {
  struct Case {
    const char* why;
    std::function<bool(BitWriter&)> write;
    bool accepted;
    Bytes bytes;
  };
  // A byte carries 7 bits, low group first, and its top bit says that more follow; the last
  // permitted byte carries 8 bits and no flag. Hence the limits: 7 + 8 = 15 bits in two bytes, 3 *
  // 7 + 8 = 29 in four, 7 * 7 + 8 = 57 in eight, and all 64 in the nine of the wide form. Signed
  // values keep the sign in bit 0 and the magnitude above it, so 100 is written as 200 and -1 as
  // 3.
  const Case cases[] = {
      {"uint16 0", [](BitWriter& w) { return w.writeVarUInt16(0); }, true, {0x00}},
      {"uint16 127", [](BitWriter& w) { return w.writeVarUInt16(127); }, true, {0x7F}},
      {"uint16 128", [](BitWriter& w) { return w.writeVarUInt16(128); }, true, {0x80, 0x01}},
      {"uint16 0x7FFF", [](BitWriter& w) { return w.writeVarUInt16(0x7FFF); }, true, {0xFF, 0xFF}},
      {"uint16 0x8000", [](BitWriter& w) { return w.writeVarUInt16(0x8000); }, false, {}},
      {"uint32 300", [](BitWriter& w) { return w.writeVarUInt32(300); }, true, {0xAC, 0x02}},
      {"uint32 0x1FFFFFFF",
       [](BitWriter& w) { return w.writeVarUInt32(0x1FFFFFFF); },
       true,
       {0xFF, 0xFF, 0xFF, 0xFF}},
      {"uint32 0x20000000", [](BitWriter& w) { return w.writeVarUInt32(0x20000000); }, false, {}},
      {"uint64 2^57 - 1", [](BitWriter& w) { return w.writeVarUInt64((uint64_t(1) << 57) - 1); },
       true, Bytes(8, 0xFF)},
      {"uint64 2^57", [](BitWriter& w) { return w.writeVarUInt64(uint64_t(1) << 57); }, false, {}},
      {"uint64 wide max", [](BitWriter& w) { return w.writeVarUInt64Wide(UINT64_MAX); }, true,
       Bytes(9, 0xFF)},
      {"int16 16383", [](BitWriter& w) { return w.writeVarInt16(16383); }, true, {0xFE, 0xFF}},
      {"int16 -16383", [](BitWriter& w) { return w.writeVarInt16(-16383); }, true, {0xFF, 0xFF}},
      {"int16 16384", [](BitWriter& w) { return w.writeVarInt16(16384); }, false, {}},
      {"int32 0", [](BitWriter& w) { return w.writeVarInt32(0); }, true, {0x00}},
      {"int32 -1", [](BitWriter& w) { return w.writeVarInt32(-1); }, true, {0x03}},
      {"int32 64", [](BitWriter& w) { return w.writeVarInt32(64); }, true, {0x80, 0x01}},
      {"int32 100", [](BitWriter& w) { return w.writeVarInt32(100); }, true, {0xC8, 0x01}},
      {"int32 2^28 - 1",
       [](BitWriter& w) { return w.writeVarInt32((1 << 28) - 1); },
       true,
       {0xFE, 0xFF, 0xFF, 0xFF}},
      {"int32 -(2^28 - 1)",
       [](BitWriter& w) { return w.writeVarInt32(-((1 << 28) - 1)); },
       true,
       {0xFF, 0xFF, 0xFF, 0xFF}},
      {"int32 2^28", [](BitWriter& w) { return w.writeVarInt32(1 << 28); }, false, {}},
      {"int32 -2^28", [](BitWriter& w) { return w.writeVarInt32(-(1 << 28)); }, false, {}},
      {"int64 2^56 - 1",
       [](BitWriter& w) { return w.writeVarInt64((int64_t(1) << 56) - 1); },
       true,
       {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"int64 2^56", [](BitWriter& w) { return w.writeVarInt64(int64_t(1) << 56); }, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    BitWriter writer;
    EXPECT_EQ(c.write(writer), c.accepted);
    EXPECT_EQ(resultOf(writer), c.bytes);
    // A refused value must not leave even one bit behind.
    EXPECT_EQ(writer.bitLength(), c.bytes.size() * 8);
  }
}

TEST(BitWriter, UncheckedVarIntsDropWhatDoesNotFit) {
  BitWriter writer;
  writer.writeVarUInt(0x1FF, 1);  // one byte holds 8 bits whole
  // The first byte takes the sign, the six lowest magnitude bits and the flag, giving 0x81; the
  // second takes the next eight. The only set bit of 2^63 lies above those and is lost.
  writer.writeVarInt(INT64_MIN, 2);
  EXPECT_EQ(resultOf(writer), (Bytes{0xFF, 0x81, 0x00}));
}

TEST(BitWriter, VarInt32RoundTripsThroughTheReaderAtEveryBitOffset) {
  // Magnitudes on both sides of each size step: 63 doubles to 126 and fits one byte, 64 doubles to
  // 128 and needs two. 8191 and 8192 part two bytes from three, 1048575 and 1048576 three from
  // four.
  const int32_t values[] = {
      0, 1, -1, 63, -63, 64, -64, 8191, 8192, -1048575, 1048576, (1 << 28) - 1, -((1 << 28) - 1)};
  for (size_t offset = 0; offset < 8; ++offset) {
    BitWriter writer;
    // Filler bits make the same values start at each position within a byte; the reader has to
    // skip as many.
    writer.writeBits(0x55, offset);
    for (int32_t v : values)
      ASSERT_TRUE(writer.writeVarInt32(v));
    BitReader reader(writer.data(), writer.byteLength());
    ASSERT_TRUE(reader.skipBits(offset));
    for (int32_t v : values) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " value " << v);
      int32_t read = 0;
      ASSERT_TRUE(reader.readVarInt32(&read));
      EXPECT_EQ(read, v);
    }
  }
}

TEST(BitWriter, AlignPadsWithZeroBits) {
  BitWriter writer;
  writer.writeBits(7, 3);
  writer.alignTo(8);
  EXPECT_EQ(writer.bitPosition(), 8u);
  EXPECT_EQ(resultOf(writer), (Bytes{0x07}));
  writer.alignTo(8);
  EXPECT_EQ(writer.bitPosition(), 8u);
  // From bit 8 the next multiple of 12 is 12, so the alignment need not be a power of two.
  writer.alignTo(12);
  EXPECT_EQ(writer.bitLength(), 12u);
}

TEST(BitWriter, VariableLengthPrefixGivesBackUnusedBytes) {
  BitWriter writer;
  ASSERT_TRUE(writer.beginVarLength32());
  const uint8_t payload[] = {1, 2, 3, 4, 5};
  writer.writeBytes(payload, 5);
  // An open prefix holds all 4 of its bytes: 32 + 5 * 8 = 72 bits.
  EXPECT_EQ(writer.bitLength(), 72u);
  ASSERT_TRUE(writer.endLengthPrefix(false));
  // The length 5 needs one byte, so the payload moves down by three: 72 - 24 = 48. The write
  // position must follow, or later writes would leave a gap.
  EXPECT_EQ(writer.bitLength(), 48u);
  EXPECT_EQ(writer.bitPosition(), 48u);
  EXPECT_EQ(resultOf(writer), (Bytes{0x05, 1, 2, 3, 4, 5}));
}

TEST(BitWriter, PrefixesCountBitsOrBytesAndKeepUnalignedPayloads) {
  BitWriter writer;
  writer.writeBits(1, 1);
  ASSERT_TRUE(writer.beginVarLength16());
  writer.writeBits(0x3FF, 10);
  ASSERT_TRUE(writer.endLengthPrefix(true));
  // Lands at bit 19, directly behind the payload, which checks the write position after a close
  // off a byte boundary.
  writer.writeBits(0, 1);
  // 1 bit, the length 10 in one byte, 10 one bits, a 0 bit: 20 bits.
  EXPECT_EQ(writer.bitLength(), 20u);
  BitReader reader(writer.data(), writer.byteLength());
  uint32_t value = 0;
  ASSERT_TRUE(reader.readBits(&value, 1));
  EXPECT_EQ(value, 1u);
  ASSERT_TRUE(reader.readBits(&value, 8));
  EXPECT_EQ(value, 10u);
  ASSERT_TRUE(reader.readBits(&value, 10));
  EXPECT_EQ(value, 0x3FFu);
  ASSERT_TRUE(reader.readBits(&value, 1));
  EXPECT_EQ(value, 0u);
  // Bits after the end of the stream read 0.
  EXPECT_EQ(writer.data()[2] >> 4, 0);

  BitWriter bytes;
  ASSERT_TRUE(bytes.beginVarLength16());
  bytes.writeBits(0x1FF, 9);  // rounds up to 2 bytes
  ASSERT_TRUE(bytes.endLengthPrefix(false));
  EXPECT_EQ(resultOf(bytes), (Bytes{0x02, 0xFF, 0x01}));
}

TEST(BitWriter, FixedPrefixKeepsItsWidthAndNestsInsideAVariableOne) {
  BitWriter writer;
  ASSERT_TRUE(writer.beginVarLength32());
  // A positive argument fixes the width in bytes, so the length 3 stays 0x03 0x00. The outer
  // length counts this field too: 2 + 3 = 5.
  ASSERT_TRUE(writer.beginLengthPrefix(2));
  writer.writeUInt8(0xAA);
  writer.writeUInt8(0xBB);
  writer.writeUInt8(0xCC);
  ASSERT_TRUE(writer.endLengthPrefix(false));
  EXPECT_EQ(writer.openPrefixCount(), 1);
  ASSERT_TRUE(writer.endLengthPrefix(false));
  EXPECT_EQ(writer.openPrefixCount(), 0);
  EXPECT_EQ(resultOf(writer), (Bytes{0x05, 0x03, 0x00, 0xAA, 0xBB, 0xCC}));
  EXPECT_FALSE(writer.endLengthPrefix(false));
}

TEST(BitWriter, LongPayloadNeedsAllReservedBytes) {
  BitWriter writer;
  ASSERT_TRUE(writer.beginVarLength32());
  const Bytes payload(300, 0x5A);
  writer.writeBytes(payload.data(), payload.size());
  ASSERT_TRUE(writer.endLengthPrefix(false));
  const Bytes result = resultOf(writer);
  ASSERT_EQ(result.size(), 302u);
  // The low 7 bits of 300 are 0x2C, 0xAC with the flag, and 300 >> 7 is 2. Two length bytes and
  // the payload make 302.
  EXPECT_EQ(result[0], 0xAC);
  EXPECT_EQ(result[1], 0x02);
  EXPECT_EQ(Bytes(result.begin() + 2, result.end()), payload);
}

TEST(BitWriter, PrefixLimitsAndLengthsThatDoNotFit) {
  BitWriter writer;
  EXPECT_FALSE(writer.beginLengthPrefix(0));
  EXPECT_FALSE(writer.beginLengthPrefix(9));
  EXPECT_FALSE(writer.beginLengthPrefix(-9));
  for (int i = 0; i < BitWriter::kMaxOpenPrefixes; ++i)
    ASSERT_TRUE(writer.beginLengthPrefix(1));
  EXPECT_FALSE(writer.beginLengthPrefix(1));
  EXPECT_EQ(writer.openPrefixCount(), BitWriter::kMaxOpenPrefixes);

  BitWriter fixed;
  ASSERT_TRUE(fixed.beginLengthPrefix(1));
  const Bytes payload(256, 0);
  fixed.writeBytes(payload.data(), payload.size());
  EXPECT_FALSE(fixed.endLengthPrefix(false));  // 256 does not fit one byte

  BitWriter variable;
  // A negative argument asks for a variable field of at most that many bytes. Its single byte
  // holds up to 255.
  ASSERT_TRUE(variable.beginLengthPrefix(-1));
  variable.writeBytes(payload.data(), payload.size());
  EXPECT_FALSE(variable.endLengthPrefix(false));
}

TEST(BitWriter, ReserveGrowsZeroFilledWithoutWriting) {
  BitWriter writer;
  writer.reserveBits(20);
  EXPECT_EQ(writer.bytes().size(), 3u);
  EXPECT_EQ(writer.bitLength(), 0u);
  EXPECT_EQ(writer.byteLength(), 0u);
  EXPECT_FALSE(writer.failed());
}

TEST(BitWriter, AVectorThatCannotGrowFailsTheWriter) {
  BitWriter writer;
  writer.writeUInt8(1);
  // One bit past the maximum. The failure sticks: later writes are dropped and no prefix opens,
  // but the byte written before stays readable.
  writer.reserveBits(BitWriter::kMaxBytes * 8 + 1);
  EXPECT_TRUE(writer.failed());
  writer.writeUInt8(2);
  EXPECT_FALSE(writer.beginVarLength16());
  EXPECT_EQ(resultOf(writer), (Bytes{0x01}));
}

}  // namespace

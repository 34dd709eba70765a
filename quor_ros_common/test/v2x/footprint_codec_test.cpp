/*
 * Checks the packed outline block and the digest of an outline. Both work on coordinates quantized
 * to whole millimetres, so an outline and its decoded copy share a digest even if their floats
 * differ. A block holds a bit width, a point count, the first point and then the x and y
 * differences from point to point in that width. Hand-assembled bytes pin the format for both
 * encoder and decoder.
 */
#include "v2x/footprint_codec.h"

#include <gtest/gtest.h>

#include <vector>

#include "bits/bit_reader.h"
#include "bits/bit_writer.h"
#include "v2x/footprint.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Points = std::vector<kivo::Point2>;

// Sides of one metre give differences of 1000 and -1000 mm, which need 11 signed bits (-1024 to
// 1023).
const Points kUnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// The unit square as a block: w = 11 (0x0B), count 4, first point (0, 0),
// then the 11-bit differences (1000, 0), (0, 1000), (-1000, 0), padded.
const Bytes kUnitSquareBlock = {0x0B, 0x04, 0x00, 0x00, 0xE8, 0x03, 0x00,
                                0x00, 0xD0, 0x87, 0x41, 0x00, 0x00};

Bytes written(BitWriter& writer) {
  return Bytes(writer.data(), writer.data() + writer.byteLength());
}

TEST(FootprintDigest, GoldenValues) {
  // Independently computed MD5 prefixes of the millimetre pairs.
  EXPECT_EQ(calcFootprintDigest(kUnitSquare), "72388000");
  EXPECT_EQ(calcFootprintDigest(Points{{-0.3f, -0.4f}, {0.3f, -0.4f}, {0.3f, 0.5f}, {-0.3f, 0.5f}}),
            "7992f3b9");
  EXPECT_EQ(calcFootprintDigest(Points{{0.0005f, 0}, {1, 0}, {1, 1}}), "38ed622c")
      << "half a millimetre rounds up";
  // No points means no input, and d41d8cd9 begins the MD5 of empty input.
  EXPECT_EQ(calcFootprintDigest(Points{}), "d41d8cd9");
  Footprint footprint;
  ASSERT_TRUE(footprint.setPoints(kUnitSquare.data(), 4));
  EXPECT_EQ(calcFootprintDigest(footprint), "72388000");
}

TEST(FootprintDigest, QuantizesByFloorOfPlusHalf) {
  // Each value becomes floor(mm + 0.5): -0.5 gives 0, 1.4 gives 1 and 1234.5 gives 1235. NaN turns
  // into 0, and a value beyond int32 is clamped.
  const auto mm = quantizeFootprint({{-0.0005f, 0.0014f}, {1.2345f, -2.0f}, {NAN, 1e12f}});
  ASSERT_EQ(mm.size(), 3u);
  EXPECT_EQ(mm[0], std::make_pair(0, 1));
  EXPECT_EQ(mm[1], std::make_pair(1235, -2000));
  EXPECT_EQ(mm[2], std::make_pair(0, INT32_MAX));
}

TEST(FootprintBlock, EncodesTheUnitSquareBitForBit) {
  BitWriter writer;
  writer.writeBits(1, 3);  // the block starts on the next byte boundary
  ASSERT_TRUE(encodeFootprintPoints(kUnitSquare, writer));
  Bytes expected = {0x01};
  expected.insert(expected.end(), kUnitSquareBlock.begin(), kUnitSquareBlock.end());
  EXPECT_EQ(written(writer), expected);

  BitWriter empty;
  EXPECT_FALSE(encodeFootprintPoints({}, empty));
  EXPECT_EQ(empty.byteLength(), 0u);
}

TEST(FootprintBlock, DecodesHandAssembledBlocks) {
  BitReader reader(kUnitSquareBlock.data(), kUnitSquareBlock.size());
  Points points;
  ASSERT_TRUE(decodeFootprintPoints(reader, &points));
  EXPECT_EQ(points, kUnitSquare);
  // Three differences of two 11-bit values take 66 bits, so the last byte has six padding bits,
  // which the decoder consumes too.
  EXPECT_EQ(reader.bitsRemaining(), 0);

  // One point: w = 0, no differences; x0 = -3 mm (0x07), y0 = 64 mm (0x80 0x01).
  const Bytes single = {0x00, 0x01, 0x07, 0x80, 0x01};
  // The sign sits in the lowest bit: -3 is 3 * 2 + 1 = 7, and 64 is 128, which takes two bytes of
  // seven bits each, low part first.
  BitReader singleReader(single.data(), single.size());
  ASSERT_TRUE(decodeFootprintPoints(singleReader, &points));
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].x, -3 * 0.001f);
  EXPECT_EQ(points[0].y, float(64 * 0.001));
}

TEST(FootprintBlock, DecodesXInSingleAndYInDoublePrecision) {
  // -3000 and -2998 mm are millimetre counts whose metres differ between
  // float(mm) * 0.001f and float(mm * 0.001).
  BitWriter writer;
  ASSERT_TRUE(encodeFootprintPoints({{-3.0f, -2.998f}}, writer));
  BitReader reader(writer.data(), writer.byteLength());
  Points points;
  ASSERT_TRUE(decodeFootprintPoints(reader, &points));
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].x, float(-3000) * 0.001f);
  // The two inequalities prove that these counts tell the precisions apart; without them the
  // equalities could hold for either formula.
  EXPECT_NE(points[0].x, float(-3000 * 0.001));
  EXPECT_EQ(points[0].y, float(-2998 * 0.001));
  EXPECT_NE(points[0].y, float(-2998) * 0.001f);
}

TEST(FootprintBlock, SinglePointHasWidthZero) {
  BitWriter writer;
  ASSERT_TRUE(encodeFootprintPoints({{-0.003f, 0.064f}}, writer));
  EXPECT_EQ(written(writer), (Bytes{0x00, 0x01, 0x07, 0x80, 0x01}));
}

TEST(FootprintBlock, RefusesBadCounts) {
  struct Case {
    const char* why;
    Bytes block;
  };
  // At width 0 further points cost no bits, so only a limit on the count can refuse 4097 (0x81
  // 0x20 is 1 + 32 * 128). Six points at width 1 need 5 * 2 = 10 bits, but only one byte follows.
  const Case cases[] = {
      {"count 0", {0x00, 0x00, 0x00, 0x00}},
      {"2^29 - 1 points of width 0", {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"4097 points of width 0", {0x00, 0x81, 0x20, 0x00, 0x00}},
      {"differences beyond the data", {0x01, 0x06, 0x00, 0x00, 0xFF}},
      {"cut in the first point", {0x0B, 0x04, 0x00}},
      {"cut in the differences", {0x0B, 0x04, 0x00, 0x00, 0xE8, 0x03}},
      {"no block", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    BitReader reader(c.block.data(), c.block.size());
    // The stale point shows that a refusal clears the output.
    Points points = {{9, 9}};
    EXPECT_FALSE(decodeFootprintPoints(reader, &points));
    EXPECT_TRUE(points.empty());
    BitReader again(c.block.data(), c.block.size());
    // Clearing a vector keeps its capacity, so this check needs one that never held a point.
    Points fresh;
    EXPECT_FALSE(decodeFootprintPoints(again, &fresh));
    EXPECT_EQ(fresh.capacity(), 0u) << "no room is made for refused points";
  }
}

TEST(FootprintBlock, AcceptsTheLargestCountAndExactBitBudget) {
  // 4096 identical points need no difference bits at width 0.
  const Bytes many = {0x00, 0x80, 0x20, 0x02, 0x02};
  BitReader reader(many.data(), many.size());
  Points points;
  ASSERT_TRUE(decodeFootprintPoints(reader, &points));
  ASSERT_EQ(points.size(), 4096u);
  EXPECT_EQ(points[4095].x, 0.001f);

  // Five points at width 1 need exactly one byte of differences.
  const Bytes five = {0x01, 0x05, 0x00, 0x00, 0b01010101};
  BitReader fiveReader(five.data(), five.size());
  ASSERT_TRUE(decodeFootprintPoints(fiveReader, &points));
  ASSERT_EQ(points.size(), 5u);
  // Bits are taken lowest first, so each pair reads x = 1, y = 0. A signed one-bit 1 means -1, and
  // four steps from 0 end at -4 mm.
  EXPECT_EQ(points[4].x, -4 * 0.001f);
  EXPECT_EQ(points[4].y, 0.0f);
}

TEST(FootprintBlock, RoundTripsRobotOutlines) {
  const Points outlines[] = {
      {{-0.3f, -0.4f}, {0.3f, -0.4f}, {0.3f, 0.5f}, {-0.3f, 0.5f}},
      {{-0.25f, -0.4f}, {0.25f, -0.4f}, {0.35f, 0.2f}, {0.0f, 0.6f}, {-0.35f, 0.2f}},
      {{100.0f, -200.0f}, {-150.0f, 250.0f}, {0.001f, 0.0f}},
  };
  for (const Points& outline : outlines) {
    SCOPED_TRACE(outline.size());
    BitWriter writer;
    ASSERT_TRUE(encodeFootprintPoints(outline, writer));
    Bytes bytes = written(writer);
    BitReader reader(bytes.data(), bytes.size());
    Points back;
    ASSERT_TRUE(decodeFootprintPoints(reader, &back));
    EXPECT_EQ(calcFootprintDigest(back), calcFootprintDigest(outline));
  }
}

TEST(FootprintBlock, RefusesOutlinesTheBlockCannotCarry) {
  BitWriter writer;
  EXPECT_FALSE(encodeFootprintPoints({{300000.0f, 0}, {0, 0}, {0, 1}}, writer));
  // This outline starts at the origin, so its differences are what cannot be carried: the step
  // from 2000000 m to -2000000 m is -4e9 mm, beyond int32.
  EXPECT_FALSE(encodeFootprintPoints({{0, 0}, {2000000.0f, 0}, {-2000000.0f, 1}}, writer));
  EXPECT_EQ(writer.byteLength(), 0u);
}

}  // namespace

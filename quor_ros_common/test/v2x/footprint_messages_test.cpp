/*
 * Checks two payloads: FQ, a count byte and length-prefixed digests, and FA, one such digest
 * followed by a footprint block. One hand-assembled example of each fixes the layout. The tests
 * decode the examples, cut them at every length, swap them to get a foreign magic, and expect the
 * encoders to produce the same bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "v2x/footprint_answer.h"
#include "v2x/footprint_query.h"

namespace {

using Bytes = std::vector<uint8_t>;

// "FQ"; 2 digests: 4 bytes 72 38 80 00, then 1 byte AB.
const Bytes kQuery = {'F', 'Q', 0x02, 0x04, 0x72, 0x38, 0x80, 0x00, 0x01, 0xAB};

// "FA"; digest of 4 bytes; the unit square block.
const Bytes kAnswer = {'F',  'A',  0x04, 0x72, 0x38, 0x80, 0x00, 0x0B, 0x04, 0x00,
                       0x00, 0xE8, 0x03, 0x00, 0x00, 0xD0, 0x87, 0x41, 0x00, 0x00};

TEST(FootprintQuery, DecodesAHandAssembledQuery) {
  FootprintQuery query;
  ASSERT_TRUE(query.decode(kQuery.data(), int32_t(kQuery.size())));
  EXPECT_EQ(query.digests, (std::vector<std::string>{"72388000", "ab"}));

  const Bytes none = {'F', 'Q', 0x00};
  // Decoding into the same object replaces the two earlier digests.
  ASSERT_TRUE(query.decode(none.data(), 3));
  EXPECT_TRUE(query.digests.empty());
}

TEST(FootprintQuery, RefusesCutAndForeignPayloads) {
  for (size_t length = 0; length < kQuery.size(); ++length) {
    SCOPED_TRACE(length);
    FootprintQuery query;
    EXPECT_FALSE(query.decode(kQuery.data(), int32_t(length)));
  }
  FootprintQuery query;
  EXPECT_FALSE(query.decode(nullptr, 10));
  EXPECT_FALSE(query.decode(kAnswer.data(), int32_t(kAnswer.size())));
}

TEST(FootprintQuery, EncodesAndFiltersDigests) {
  FootprintQuery query;
  // xyz0 is not hex, abc has an odd length, and 512 digits make 256 bytes, one more than a length
  // byte can count. AB keeps its case here but packs to the same byte 0xAB.
  EXPECT_EQ(query.setDigests({"72388000", "xyz0", "abc", "AB", std::string(512, 'a')}), 2);
  EXPECT_EQ(query.digests, (std::vector<std::string>{"72388000", "AB"}));
  EXPECT_EQ(*query.encode(), kQuery);

  std::vector<std::string> many(300, "00");
  EXPECT_EQ(query.setDigests(many), 255);
  Bytes bytes = *query.encode();
  // Three leading bytes, then a length byte and one data byte per digest: 3 + 510 = 513. The
  // one-byte count caps the list at 255.
  EXPECT_EQ(bytes.size(), 3u + 255 * 2);
  EXPECT_EQ(bytes[2], 255);
}

TEST(FootprintAnswer, DecodesAHandAssembledAnswer) {
  FootprintAnswer answer;
  ASSERT_TRUE(answer.decode(kAnswer.data(), int32_t(kAnswer.size())));
  EXPECT_EQ(answer.digest, "72388000");
  EXPECT_EQ(answer.footprint, (std::vector<kivo::Point2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
}

TEST(FootprintAnswer, RefusesCutPayloadsAndHugeCountsAtOnce) {
  for (size_t length = 0; length < kAnswer.size(); ++length) {
    SCOPED_TRACE(length);
    FootprintAnswer answer;
    // Even the last byte matters, as it holds the final two of the 66 difference bits.
    EXPECT_FALSE(answer.decode(kAnswer.data(), int32_t(length)));
  }
  // Ten bytes announcing 2^29 - 1 points of width 0: refused before any room
  // is made for them.
  const Bytes huge = {'F', 'A', 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
  FootprintAnswer answer;
  EXPECT_FALSE(answer.decode(huge.data(), int32_t(huge.size())));
  EXPECT_EQ(answer.footprint.capacity(), 0u);
  EXPECT_FALSE(answer.decode(kQuery.data(), int32_t(kQuery.size())));
}

TEST(FootprintAnswer, EncodesTheSameBytes) {
  FootprintAnswer answer;
  // Seven digits do not fill whole bytes, and an outline needs three points.
  EXPECT_FALSE(answer.setDigest("7238800"));
  EXPECT_FALSE(answer.setFootprint({{0, 0}, {1, 0}}));
  ASSERT_TRUE(answer.setDigest("72388000"));
  ASSERT_TRUE(answer.setFootprint({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
  EXPECT_EQ(*answer.encode(), kAnswer);
}

}  // namespace

/*
 * Checks the binary form of a robot trend in both directions, against bytes put together by hand
 * and against the encoder's own output. A payload has a required front part, up to the last step
 * of the trend, and a tail of heading, path and digest in that order. A cut in the front refuses
 * the whole payload, while a cut in the tail keeps what was read before it. Several tests share
 * kFullTrend, so its bytes and the offsets beside it have to change together. Later tests compare
 * the full decode with the one that leaves the path in shared bytes.
 */
#include "v2x/robot_trend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/kivo_data.h"
#include "map_info/map_info.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A trend with every field, assembled by hand:
//   "RT"; 0x1B = active 1, idle 1, reserved 0, uid length 3;
//   0x12 = trend count 2, map uid bytes 2; "r01"; map uid AB CD;
//   radius 350 mm; first point (-500, 1250) mm as 24-bit values;
//   step (+100, -20) mm; heading code 49153; path count 1;
//   path point (2000, 3000) mm; digest of 4 bytes 72 38 80 00.
const Bytes kFullTrend = {
    'R',  'T',  0x1B, 0x12, 'r',  '0',  '1',  0xAB, 0xCD, 0x5E, 0x01, 0x0C,
    0xFE, 0xFF, 0xE2, 0x04, 0x00, 0x64, 0x00, 0xEC, 0xFF, 0x01, 0xC0, 0x01,
    0x00, 0xD0, 0x07, 0x00, 0xB8, 0x0B, 0x00, 0x04, 0x72, 0x38, 0x80, 0x00,
};
// Offsets into kFullTrend where each part ends.
constexpr size_t kRequiredEnd = 21;
// The heading takes two bytes, so 21 + 2 = 23.
constexpr size_t kHeadingEnd = 23;
// Two bytes of count and six of the single path point give 23 + 2 + 6 = 31. The last five bytes
// are the digest's length and its four bytes.
constexpr size_t kPathEnd = 31;

// An empty vector may hand over a null pointer with length 0; the cut test relies on that being
// refused too.
sp<quor::RobotTrend> decode(const Bytes& bytes) {
  return quor::RobotTrend::makeWithBytes(bytes.data(), int32_t(bytes.size()));
}

TEST(RobotTrend, DecodesAHandAssembledPayload) {
  sp<quor::RobotTrend> trend = decode(kFullTrend);
  ASSERT_TRUE(trend);
  EXPECT_TRUE(trend->active);
  EXPECT_TRUE(trend->idle);
  EXPECT_EQ(trend->uid, "r01");
  EXPECT_EQ(trend->map_uid, "abcd");
  // EXPECT_EQ compares floats exactly, so the expected value repeats the multiplication by 0.001f
  // instead of using a literal that may round differently.
  EXPECT_EQ(trend->radius, 350 * 0.001f);
  ASSERT_EQ(trend->trend.size(), 2u);
  EXPECT_EQ(trend->trend[0].x, -0.5f) << "24-bit two's complement of -500";
  EXPECT_EQ(trend->trend[0].y, 1250 * 0.001f);
  // The second point is stored as a step, so the expected value is the first point plus that step,
  // added in float.
  EXPECT_EQ(trend->trend[1].x, -0.5f + 100 * 0.001f);
  EXPECT_EQ(trend->trend[1].y, 1250 * 0.001f + -20 * 0.001f);
  // The encoder test below stores a heading near -1.5708 under this same code, so a negative
  // heading comes back one full turn higher.
  EXPECT_NEAR(trend->heading, 4.7125f, 1e-4);
  ASSERT_EQ(trend->path.size(), 1u);
  EXPECT_EQ(trend->path[0].x, 2000 * 0.001f);
  EXPECT_EQ(trend->path[0].y, 3000 * 0.001f);
  EXPECT_EQ(trend->footprint_digest, "72388000");
}

TEST(RobotTrend, EncodesTheSameBytesFieldByField) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  // active isn't set here although the expected header has its bit on, so a new trend has to start
  // out active.
  trend->idle = true;
  ASSERT_TRUE(trend->setUid("r01"));
  ASSERT_TRUE(trend->setMapUid("ABCD"));
  trend->radius = 0.35f;
  // Points are given as absolute metres and the encoder derives the steps: from -0.5 to -0.4 is
  // +100 mm, from 1.25 to 1.23 is -20 mm.
  trend->trend = {{-0.5f, 1.25f}, {-0.4f, 1.23f}};
  trend->heading = -1.5707964f;  // code -16383, stored as 49153
  trend->path = {{2.0f, 3.0f}};
  ASSERT_TRUE(trend->setFootprintDigest("72388000"));
  sp<KivoData> data = trend->encode();
  ASSERT_TRUE(data);
  const uint8_t* bytes = static_cast<const uint8_t*>(data->bytes());
  EXPECT_EQ(Bytes(bytes, bytes + data->length()), kFullTrend);
}

TEST(RobotTrend, HeaderWithZeroCountsAndARadiusIsAWholeTrend) {
  // 0x01 sets active alone with a uid length of 0, 0x00 means no points and no map uid bytes, and
  // F4 01 is 500 mm with the low byte first.
  const Bytes bytes = {'R', 'T', 0x01, 0x00, 0xF4, 0x01};
  sp<quor::RobotTrend> trend = decode(bytes);
  ASSERT_TRUE(trend);
  EXPECT_TRUE(trend->active);
  EXPECT_FALSE(trend->idle);
  EXPECT_TRUE(trend->uid.empty());
  EXPECT_TRUE(trend->map_uid.empty());
  EXPECT_EQ(trend->radius, 0.5f);
  EXPECT_TRUE(trend->trend.empty());
  EXPECT_TRUE(trend->path.empty());
  EXPECT_EQ(trend->heading, 0.0f);

  // The encoder writes no tail for such a trend.
  sp<quor::RobotTrend> same = quor::RobotTrend::make();
  same->radius = 0.5f;
  sp<KivoData> data = same->encode();
  const uint8_t* encoded = static_cast<const uint8_t*>(data->bytes());
  EXPECT_EQ(Bytes(encoded, encoded + data->length()), bytes);
}

TEST(RobotTrend, CutPayloadsFailBeforeTheTailAndEndTheTailEarlyAfterIt) {
  // Tries every prefix, including the empty one and the whole payload. Length 20 lacks one byte of
  // the step and fails, 21 is the shortest that decodes, and 22 holds half a heading, which counts
  // as none.
  for (size_t length = 0; length <= kFullTrend.size(); ++length) {
    SCOPED_TRACE(length);
    Bytes cut(kFullTrend.begin(), kFullTrend.begin() + length);
    sp<quor::RobotTrend> trend = decode(cut);
    if (length < kRequiredEnd) {
      EXPECT_FALSE(trend);
      continue;
    }
    ASSERT_TRUE(trend);
    EXPECT_EQ(trend->trend.size(), 2u);
    EXPECT_EQ(trend->heading != 0.0f, length >= kHeadingEnd);
    // A path cut in the middle leaves it empty and ends the decoding there.
    EXPECT_EQ(trend->path.size(), length >= kPathEnd ? 1u : 0u);
    // The digest ends the payload, so a single missing byte leaves it empty without failing the
    // trend.
    EXPECT_EQ(trend->footprint_digest, length == kFullTrend.size() ? "72388000" : "");
  }
}

TEST(RobotTrend, PathCutAfterWholePointsIsLeftEmpty) {
  sp<quor::RobotTrend> full = quor::RobotTrend::make();
  ASSERT_TRUE(full->setUid("r07"));
  full->trend = {{1.0f, 2.0f}};
  full->heading = 1.0f;
  full->path = {{1.0f, 2.0f}, {1.5f, 2.5f}, {2.0f, 3.0f}};
  sp<KivoData> withoutDigest = full->encode();
  ASSERT_TRUE(full->setFootprintDigest("72388000"));
  sp<KivoData> data = full->encode();
  const auto* bytes = static_cast<const uint8_t*>(data->bytes());
  // The path's three points take 6 + 4 + 4 bytes and end where the payload
  // without a digest ends.
  const size_t pathEnd = size_t(withoutDigest->length());
  // Going back 14 bytes from the path's end lands just behind its count, so the first length tried
  // announces three points and holds none of them.
  const size_t pathStart = pathEnd - 14;
  for (size_t length = pathStart; length <= size_t(data->length()); ++length) {
    SCOPED_TRACE(length);
    sp<quor::RobotTrend> trend = quor::RobotTrend::makeWithBytes(bytes, int32_t(length));
    ASSERT_TRUE(trend);
    // A cut at pathStart + 6 or + 10 falls exactly between points. Even then the whole points
    // already read must not show up as a shorter path.
    EXPECT_EQ(trend->path.size(), length >= pathEnd ? 3u : 0u);
    EXPECT_TRUE(trend->footprint_digest.empty() || length == size_t(data->length()));
  }
}

// Payloads of a path of `count` points (each step 0), followed by a digest.
Bytes trendWithPath(uint32_t count) {
  // The count must be from 1 to 65535, because it is written in two bytes and one point is always
  // present.
  Bytes bytes = {'R', 'T', 0x01, 0x00, 0xF4, 0x01, 0x00, 0x40};  // counts 0, radius, heading
  bytes.push_back(uint8_t(count & 0xFF));
  bytes.push_back(uint8_t(count >> 8));
  bytes.insert(bytes.end(), {0xE8, 0x03, 0x00, 0xD0, 0x07, 0x00});  // (1000, 2000) mm
  // The first point is stored in full and the others as four-byte steps, so 32767 points add 4 *
  // 32766 = 131064 zero bytes.
  bytes.resize(bytes.size() + 4 * size_t(count - 1), 0);
  bytes.insert(bytes.end(), {0x04, 0x72, 0x38, 0x80, 0x00});
  return bytes;
}

TEST(RobotTrend, PathCountAboveItsFieldRangeIsNoPath) {
  struct Case {
    uint32_t count;
    size_t pathSize;
    const char* digest;
  };
  // 32767 is the largest count accepted. One more gives no path and also no digest, although the
  // bytes of both are there, because decoding ends at the bad count.
  const Case cases[] = {{32767, 32767, "72388000"}, {32768, 0, ""}, {40000, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    sp<quor::RobotTrend> trend = decode(trendWithPath(c.count));
    ASSERT_TRUE(trend) << "the tail never fails the trend";
    EXPECT_EQ(trend->path.size(), c.pathSize);
    if (c.pathSize > 0) {
      // All steps are 0, so the last point still has to equal the first, (1000, 2000) mm.
      EXPECT_EQ(trend->path.back().x, 1.0f);
      EXPECT_EQ(trend->path.back().y, 2.0f);
    }
    EXPECT_EQ(trend->footprint_digest, c.digest);
  }
}

TEST(RobotTrend, PathLeftInSharedBytesReadsAsTheFullDecode) {
  sp<quor::RobotTrend> hundred = quor::RobotTrend::make();
  hundred->trend = {{1.0f, 2.0f}};
  for (int i = 0; i < 100; ++i)
    hundred->path.push_back({float(i) * 0.3337f, 5.0f - float(i) * 0.0111f});
  ASSERT_TRUE(hundred->setFootprintDigest("ab12"));
  sp<KivoData> hundredData = hundred->encode();
  const auto* hundredBytes = static_cast<const uint8_t*>(hundredData->bytes());
  struct Case {
    std::string why;
    Bytes bytes;
  };
  // Joins a long path, the largest path, a refused count and every cut of kFullTrend, so both ways
  // of decoding are compared at each place where decoding can stop.
  std::vector<Case> cases = {
      {"100 points", Bytes(hundredBytes, hundredBytes + hundredData->length())},
      {"32767 points", trendWithPath(32767)},
      {"count past the field", trendWithPath(32768)},
  };
  for (size_t length = 0; length <= kFullTrend.size(); ++length)
    cases.push_back({"cut at " + std::to_string(length),
                     Bytes(kFullTrend.begin(), kFullTrend.begin() + length)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const sp<quor::RobotTrend> full = decode(c.bytes);
    // The pointer passed on below shares ownership of this vector but points at its first byte, so
    // the bytes live as long as any copy of that pointer.
    auto shared = std::make_shared<const Bytes>(c.bytes);
    const sp<quor::RobotTrend> left = quor::RobotTrend::makeWithSharedBytes(
        std::shared_ptr<const uint8_t>(shared, shared->data()), int32_t(shared->size()));
    // The trend keeps the bytes it reads its path from.
    shared.reset();
    // Both decoders must refuse the same payloads; the cuts below 21 bytes end here.
    ASSERT_EQ(bool(left), bool(full));
    if (!full)
      continue;
    // The path field stays empty in this form, and its points are reached through pathCount and
    // pathPoints instead.
    EXPECT_TRUE(left->path.empty());
    EXPECT_EQ(left->uid, full->uid);
    EXPECT_EQ(left->map_uid, full->map_uid);
    EXPECT_EQ(left->radius, full->radius);
    EXPECT_EQ(left->trend, full->trend);
    EXPECT_EQ(left->heading, full->heading);
    EXPECT_EQ(left->footprint_digest, full->footprint_digest);
    EXPECT_EQ(left->pathCount(), full->path.size());
    EXPECT_EQ(left->pathPoints(), full->path);
    // The argument of pathPoints is an upper limit, so a path of one point gives one and an empty
    // path gives none.
    const size_t some = std::min<size_t>(full->path.size(), 3);
    EXPECT_EQ(left->pathPoints(3),
              std::vector<kivo::Point2>(full->path.begin(), full->path.begin() + some));
    // Encoding has to fetch the path from the shared bytes, since the path field is empty;
    // otherwise the two outputs would differ.
    const sp<KivoData> leftData = left->encode();
    const sp<KivoData> fullData = full->encode();
    const auto* leftBytes = static_cast<const uint8_t*>(leftData->bytes());
    const auto* fullBytes = static_cast<const uint8_t*>(fullData->bytes());
    EXPECT_EQ(Bytes(leftBytes, leftBytes + leftData->length()),
              Bytes(fullBytes, fullBytes + fullData->length()));
  }
}

TEST(RobotTrend, RefusesOtherPayloads) {
  const Bytes wrongMagic = {'R', 'I', 0x01, 0x00, 0xF4, 0x01};
  EXPECT_FALSE(decode(wrongMagic));
  // Null bytes with a positive length, a negative length and null data must each give a null trend
  // rather than be read.
  EXPECT_FALSE(quor::RobotTrend::makeWithBytes(nullptr, 6));
  EXPECT_FALSE(quor::RobotTrend::makeWithBytes(kFullTrend.data(), -1));
  EXPECT_FALSE(quor::RobotTrend::makeWithData(nullptr));
  sp<KivoData> data = KivoData::makeWithBytes(kFullTrend.data(), kFullTrend.size());
  sp<quor::RobotTrend> trend = quor::RobotTrend::makeWithData(data.get());
  ASSERT_TRUE(trend);
  EXPECT_EQ(trend->uid, "r01");
}

TEST(RobotTrend, RoundTripKeepsMillimetresWithoutAddingUpRoundingErrors) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->active = false;
  // Steps of 0.4 mm and -0.6 mm show whether rounding adds up. Rounding each step alone would
  // leave x at 1.000 for the seventh point instead of 1.0024; steps between rounded positions give
  // 1.002, within the tolerance.
  for (int i = 0; i < 7; ++i)
    trend->trend.push_back({0.0004f * float(i) + 1.0f, -0.0006f * float(i)});
  trend->trend.push_back({99, 99});  // an eighth point is not sent
  // Each step is 333.7 mm. Rounded alone to 334 it would drift by 99 * 0.3 = 29.7 mm by the last
  // point, far beyond the 1 mm allowed below.
  for (int i = 0; i < 100; ++i)
    trend->path.push_back({float(i) * 0.3337f, 5.0f});
  sp<KivoData> data = trend->encode();
  sp<quor::RobotTrend> back = quor::RobotTrend::makeWithData(data.get());
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->active);
  ASSERT_EQ(back->trend.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(back->trend[i].x, trend->trend[i].x, 0.0006);
    EXPECT_NEAR(back->trend[i].y, trend->trend[i].y, 0.0006);
  }
  ASSERT_EQ(back->path.size(), 100u);
  EXPECT_NEAR(back->path[99].x, 99 * 0.3337f, 0.001);
  // The path lies behind the heading in the payload, so a heading of 0 is written and read back as
  // well.
  EXPECT_EQ(back->heading, 0.0f);
}

TEST(RobotTrend, MapUidRuleAndSetterLimits) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  EXPECT_TRUE(trend->setMapUid("ABCDEF"));
  EXPECT_EQ(trend->map_uid, "abcdef");
  // The dash makes this no hex string, so 32 digits of a digest are kept in place of the text.
  EXPECT_TRUE(trend->setMapUid("ABC-def"));
  EXPECT_EQ(trend->map_uid, "6b7ffc6f4269d76a3fa2bf2cfa258486");
  // These 64 digits are valid hex but need 32 bytes, one more than the five-bit length in the
  // header can hold, so they are digested too. The 40 digits below need 20 bytes and stay as they
  // are.
  const std::string digits64 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  EXPECT_TRUE(trend->setMapUid(digits64));
  EXPECT_EQ(trend->map_uid, "fe3a1ff59f3b89b2ad3d33f08984874b");
  EXPECT_TRUE(trend->setMapUid(digits64.substr(0, 40)));
  EXPECT_EQ(trend->map_uid, digits64.substr(0, 40));

  EXPECT_TRUE(trend->setUid(std::string(31, 'u')));
  // A uid of 32 characters doesn't fit its five-bit length. The refused call must leave the
  // earlier value in place.
  EXPECT_FALSE(trend->setUid(std::string(32, 'v')));
  EXPECT_EQ(trend->uid, std::string(31, 'u'));
  // Three digits don't make whole bytes and "zz" isn't hex, while an empty digest is valid and
  // means none.
  EXPECT_FALSE(trend->setFootprintDigest("abc"));
  EXPECT_FALSE(trend->setFootprintDigest("zz"));
  EXPECT_TRUE(trend->setFootprintDigest(""));
  EXPECT_TRUE(trend->footprint_digest.empty());
}

TEST(RobotTrend, IsOnMapComparesWithUidAndItsDigest) {
  sp<quor::MapInfo> map = quor::MapInfo::makeWithStringSlice(StringSlice(R"({"uid":"abcdef"})"));
  ASSERT_TRUE(map);
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  EXPECT_FALSE(trend->isOnMap(nullptr));
  // The setter stores lower-case digits, which is what makes this equal to the map's "abcdef".
  trend->setMapUid("ABCDEF");
  EXPECT_TRUE(trend->isOnMap(map.get()));

  sp<quor::MapInfo> named = quor::MapInfo::makeWithStringSlice(StringSlice(R"({"uid":"map-1"})"));
  trend->setMapUid("map-1");  // not hex: travels as its MD5
  EXPECT_TRUE(trend->isOnMap(named.get()));
  // Writes the field directly, past the setter. The value has 31 digits, one fewer than an MD5 in
  // hex.
  trend->map_uid = "9be794fb705d0af410545a4fd8616ad";
  EXPECT_FALSE(trend->isOnMap(named.get())) << "a prefix is no match";
}

}  // namespace

#include "image/jpeg_header.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/png_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A marker segment: 0xFF, the marker, a big-endian length that counts
// itself, then `payload`.
Bytes segment(uint8_t marker, const Bytes& payload) {
  const size_t length = payload.size() + 2;
  Bytes bytes = {0xFF, marker, uint8_t(length >> 8), uint8_t(length)};
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

// A frame header's payload: 8-bit samples, height, width, one component.
Bytes frame(uint32_t width, uint32_t height) {
  return {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 1, 1, 0x11,
          0};
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts)
    bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

// The claim of `bytes` read from a block of exactly their size, so that a
// read past them is reported (the tests run under AddressSanitizer).
bool claimOf(const Bytes& bytes, uint32_t* width, uint32_t* height) {
  const std::unique_ptr<uint8_t[]> block(new uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), block.get());
  return kivo::readJpegHeaderClaim(block.get(), bytes.size(), width, height);
}

const Bytes kStart = {0xFF, 0xD8};
const Bytes kEnd = {0xFF, 0xD9};
const Bytes kScan = segment(0xDA, {1, 1, 0, 0, 63, 0});
const Bytes kTables = segment(0xDB, Bytes(65, 1));

// A JPEG as a camera writes it claims its sides, read as stb_image reads
// them; one whose frame header was made to claim more than libjpeg reads
// claims that as written.
TEST(JpegHeader, ClaimIsTheFrameHeadersSidesAsWritten) {
  std::vector<uint8_t> rgb(size_t(33) * 17 * 3);
  for (size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = uint8_t(i * 7);
  ASSERT_NE(stbi_write_jpg("ramp.jpg", 33, 17, 3, rgb.data(), 90), 0);
  const Bytes written = kivo_test::readFile("ramp.jpg");
  int stbWidth = 0, stbHeight = 0, channels = 0;
  ASSERT_TRUE(
      stbi_info_from_memory(written.data(), int(written.size()), &stbWidth, &stbHeight, &channels));
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(kivo::readJpegHeaderClaim(written.data(), written.size(), &width, &height));
  EXPECT_EQ(width, uint32_t(stbWidth));
  EXPECT_EQ(height, uint32_t(stbHeight));
  EXPECT_EQ(kivo::kMaxJpegSide, 65500);

  struct Case {
    const char* why;
    Bytes jpeg;
    uint32_t width;
    uint32_t height;
  };
  const Case cases[] = {
      {"baseline", joined({kStart, kTables, segment(0xC0, frame(640, 480)), kScan, kEnd}), 640,
       480},
      {"a side past libjpeg's", joined({kStart, segment(0xC0, frame(65501, 100)), kScan}), 65501,
       100},
      {"the largest sides a header holds", joined({kStart, segment(0xC2, frame(65535, 65535))}),
       65535, 65535},
      {"no rows, as a later marker would give them", joined({kStart, segment(0xC0, frame(70, 0))}),
       70, 0},
      {"progressive", joined({kStart, segment(0xC2, frame(3, 5))}), 3, 5},
      {"arithmetic", joined({kStart, segment(0xC9, frame(7, 9))}), 7, 9},
      {"lossless", joined({kStart, segment(0xC3, frame(11, 13))}), 11, 13},
      {"after tables that share the frame markers' range",
       joined({kStart, segment(0xC4, frame(1, 1)), segment(0xCC, {1, 2}), segment(0xC8, {}),
               segment(0xC1, frame(21, 22))}),
       21, 22},
      {"after bytes between segments and fill bytes",
       joined({kStart,
               {7, 0xFF, 0x00, 9},
               kTables,
               {0xFF, 0xFF, 0xFF},
               segment(0xC0, frame(300, 200))}),
       300, 200},
      {"after a segment that holds a frame's bytes",
       joined({kStart, segment(0xE1, segment(0xC0, frame(9, 9))), segment(0xC0, frame(5, 3))}), 5,
       3},
      {"after markers that stand alone",
       joined({kStart, {0xFF, 0xD0, 0xFF, 0x01}, segment(0xC0, frame(4, 6))}), 4, 6},
      // libjpeg reads no length after a start marker, and a second one is
      // damage to it ("two SOI markers"); the claim goes on past it, so a
      // frame that claims too much is refused for its size all the same.
      {"after a second start marker", joined({kStart, kStart, segment(0xC0, frame(6, 7))}), 6, 7},
      {"after a segment shorter than its length",
       joined({kStart, {0xFF, 0xFE, 0x00, 0x01}, segment(0xC0, frame(8, 2))}), 8, 2},
      {"only its sides", joined({kStart, {0xFF, 0xC0, 0x00, 0x11, 8, 0x01, 0x00, 0x02, 0x00}}), 512,
       256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    width = 0;
    height = 0;
    ASSERT_TRUE(claimOf(c.jpeg, &width, &height));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

// Bytes that hold no frame header before their first scan, or before the
// end of the image, claim nothing, as libjpeg finds no image in them; bytes
// that end inside a segment's marker, length or a frame's sides claim
// nothing and are not read past.
TEST(JpegHeader, NoClaimWithoutAFrameHeaderBeforeTheScan) {
  const Bytes whole = joined({kStart, kTables, segment(0xC0, frame(640, 480)), kScan, kEnd});
  struct Case {
    const char* why;
    Bytes bytes;
  };
  const Case cases[] = {
      {"no bytes", {}},
      {"a start marker alone", kStart},
      {"no start marker", Bytes(whole.begin() + 2, whole.end())},
      {"a PNG", kivo_test::makePng(1, 1, 0, 8, {{0}})},
      {"a scan before the frame", joined({kStart, kScan, segment(0xC0, frame(9, 9))})},
      {"an end before the frame", joined({kStart, kEnd, segment(0xC0, frame(9, 9))})},
      {"an end, then bytes as long as a length says, then the frame",
       joined({kStart, kEnd, {0x00, 0x04, 0x00, 0x00}, segment(0xC0, frame(9, 9))})},
      {"cut in the frame's sides", Bytes(whole.begin(), whole.begin() + 76)},
      {"a frame too short for its sides",
       joined({kStart, {0xFF, 0xC0, 0x00, 0x06, 8, 0x01, 0x00, 0x02, 0x00}})},
      {"a frame inside a segment running past the end",
       joined({kStart, {0xFF, 0xE1, 0x01, 0x00}, segment(0xC0, frame(9, 9))})},
      {"a length cut short", joined({kStart, {0xFF, 0xE0, 0x00}})},
      {"cut after a marker", joined({kStart, kTables, {0xFF, 0xE0}})},
      {"a frame's length cut short", joined({kStart, {0xFF, 0xC0, 0x00}})},
      {"cut a byte short of the frame's sides",
       joined({kStart, {0xFF, 0xC0, 0x00, 0x11, 8, 0x01, 0x00, 0x02}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    uint32_t width = 0, height = 0;
    EXPECT_FALSE(claimOf(c.bytes, &width, &height));
  }
  uint32_t width = 0, height = 0;
  EXPECT_FALSE(kivo::readJpegHeaderClaim(nullptr, 0, &width, &height));
}

}  // namespace

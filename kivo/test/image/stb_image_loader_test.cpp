/*
 * Writes small image files to disk, loads them through KivoImage (8-bit RGBA) and KivoImageU16
 * (16-bit grey), and checks either the pixels or the logged reason for a refusal. The byte
 * builders make headers that claim more than the file holds. The fixture routes log lines into a
 * vector, and takeReason reads and empties it, so it has to run after one load and before the
 * next. The refusal test also bounds the largest single allocation and the growth of the process's
 * memory, while the other tests expect exact or close pixels and a silent log.
 */
#include "image/stb_image_loader.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "image/kivo_image.h"
#include "image/kivo_image_u16.h"
#include "log/logger.h"
#include "support/largest_allocation.h"
#include "support/png_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// `context` is the vector given to setLogSink. The line is copied into a std::string, so the
// pointer need not stay valid after the call.
void collect(const char* line, void* context) {
  static_cast<std::vector<std::string>*>(context)->push_back(line);
}

// The high-water mark of the process, in kilobytes on Linux. It never falls, so the difference of
// two readings counts only growth past the earlier peak.
long peakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A string literal passed here ends at its first NUL, so files with zero bytes are spelled out as
// byte lists instead.
Bytes text(const std::string& value) {
  return Bytes(value.begin(), value.end());
}

// Lowest byte first: 8000 (0x1F40) in two bytes becomes 40 1F. `byteCount` may be at most 4, as
// shifting a 32-bit value by 32 or more is undefined.
void appendLe(Bytes* out, uint32_t value, int byteCount) {
  for (int i = 0; i < byteCount; ++i)
    out->push_back(uint8_t(value >> (8 * i)));
}

// A GIF header and one image block claiming `width` x `height` pixels,
// followed by a few bytes of LZW data: 33 bytes in all.
Bytes claimingGif(uint16_t width, uint16_t height) {
  Bytes gif = text("GIF89a");
  appendLe(&gif, width, 2);
  appendLe(&gif, height, 2);
  gif.insert(gif.end(), {0x00, 0x00, 0x00, 0x2C, 0, 0, 0, 0});
  appendLe(&gif, width, 2);
  appendLe(&gif, height, 2);
  gif.insert(gif.end(), {0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B, 0x00, 0x00, 0x00, 0x00});
  return gif;
}

// An uncompressed 24-bit BMP claiming `width` x `height` pixels with only
// `dataBytes` bytes of pixels.
Bytes claimingBmp(int32_t width, int32_t height, size_t dataBytes) {
  Bytes bmp = text("BM");
  // The pixels start after 54 bytes of headers, 14 for the file and 40 for the picture. With 31
  // data bytes the file is 85 bytes long, and this field says so truthfully; only the height is
  // out of proportion.
  appendLe(&bmp, uint32_t(54 + dataBytes), 4);
  appendLe(&bmp, 0, 4);
  appendLe(&bmp, 54, 4);
  appendLe(&bmp, 40, 4);
  appendLe(&bmp, uint32_t(width), 4);
  appendLe(&bmp, uint32_t(height), 4);
  appendLe(&bmp, 1, 2);
  appendLe(&bmp, 24, 2);
  for (int i = 0; i < 6; ++i)
    appendLe(&bmp, 0, 4);
  bmp.resize(bmp.size() + dataBytes, 0);
  return bmp;
}

// A JPEG start followed by one complete Huffman table segment whose code
// counts add up to `codes`.
Bytes jpegWithHuffmanCodes(int codes) {
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xC4};
  // Two length bytes, one table number, 16 counts, then one byte for each code. 300 codes give
  // 319, and the resize below appends 319 - 19 = 300 symbol bytes. It is computed before the loop
  // because the loop uses `codes` up.
  const int segmentLength = 2 + 17 + codes;
  jpeg.push_back(uint8_t(segmentLength >> 8));
  jpeg.push_back(uint8_t(segmentLength));
  jpeg.push_back(0x00);  // DC table 0
  for (int i = 0; i < 16; ++i) {
    // A count is a single byte, so a large total spills into the next one: 300 is written as 255,
    // 45 and then zeros.
    const int count = std::min(codes, 255);
    jpeg.push_back(uint8_t(count));
    codes -= count;
  }
  jpeg.resize(jpeg.size() + size_t(segmentLength - 19), 0);
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
  return jpeg;
}

class StbImageLoader : public ::testing::Test {
 protected:
  void SetUp() override { kivo::setLogSink(collect, &lines); }
  // The sink holds a pointer to `lines`, so it must be unset before the fixture and its vector go
  // away.
  void TearDown() override { kivo::setLogSink(nullptr, nullptr); }

  // The reason of the one refusal line logged since the last call, or ""
  // when no such line was logged.
  std::string takeReason(const std::string& path) {
    const std::string head = "Image file refused (";
    const std::string tail = "): " + path + "\n";
    std::string reason;
    // More than one line also gives "", so a refusal that logs twice fails a case that expects a
    // reason.
    if (lines.size() == 1) {
      const std::string& line = lines[0];
      const size_t start = line.find(head);
      if (start != std::string::npos && line.size() > tail.size() &&
          line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        reason = line.substr(start + head.size(), line.size() - tail.size() - start - head.size());
    }
    // Emptied even when nothing matched, so the next load starts from a clean count.
    lines.clear();
    return reason;
  }

  std::vector<std::string> lines;
};

TEST_F(StbImageLoader, RefusesHostileFilesBeforeTakingMemory) {
  const Bytes sixteenBitPnm = {0x50, 0x36, 0x0a, 0x31, 0x20, 0x31, 0x0a, 0x36, 0x35, 0x35,
                               0x33, 0x35, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // Both loaders read the same bytes but may refuse them for different reasons, or only one may
  // refuse. An empty reason means that loader must return an image.
  struct Case {
    const char* why;
    Bytes bytes;
    const char* rgbaReason;
    const char* grey16Reason;
  };
  // The claims dwarf the files: 8000 x 8000 pixels in RGBA are 256,000,000 bytes, and 40000 x
  // 40000 would need 6,400,000,000, more than 32 bits can count.
  const Case cases[] = {
      {"16-bit PPM whose pixels stb sizes as 8-bit", sixteenBitPnm, "16-bit samples not supported",
       "16-bit samples not supported"},
      {"header-only 16-bit PGM", text("P5\n2048 2048\n65535\n"), "16-bit samples not supported",
       "16-bit samples not supported"},
      {"header-only 16-bit PPM", text("P6\n2048 2048\n65535\n"), "16-bit samples not supported",
       "16-bit samples not supported"},
      {"header-only 8-bit PGM", text("P5\n2048 2048\n255\n"), "size larger than the file can hold",
       "size larger than the file can hold"},
      {"33-byte GIF claiming 8000 x 8000", claimingGif(8000, 8000),
       "size larger than the file can hold", "not a grey image"},
      {"85-byte BMP claiming 2 x 7995394", claimingBmp(2, 7995394, 31),
       "size larger than the file can hold", "not a grey image"},
      {"10-byte JPEG whose Huffman table runs past the end",
       {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00, 0xFF, 0xFF, 0xFF},
       "damaged JPEG tables",
       "damaged JPEG tables"},
      {"JPEG Huffman table of 300 codes", jpegWithHuffmanCodes(300), "damaged JPEG tables",
       "damaged JPEG tables"},
      {"PGM claiming 40000 x 40000", text("P5\n40000 40000\n255\n"), "image too large",
       "image too large"},
      {"Radiance HDR", text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 1\n\x80\x80\x80\x80"),
       "unknown format", "unknown format"},
      {"headerless TGA", Bytes{0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 8, 0, 7},
       "unknown format", "unknown format"},
      {"16-bit grey PNG", kivo_test::makePng(1, 1, 0, 16, {{0x12, 0x34}}),
       "16-bit samples not supported", ""},
      {"RGB PNG", kivo_test::makePng(1, 1, 2, 8, {{1, 2, 3}}), "", "not a grey image"},
      {"PNG whose image data claims 1 GiB and holds a few bytes",
       kivo_test::withClaimedLength(kivo_test::makePng(1, 1, 0, 16, {{0x12, 0x34}}), "IDAT",
                                    0x3FFFFFF0),
       "damaged PNG chunks", "damaged PNG chunks"},
      {"PNG whose text chunk claims 2 GiB and holds 100 bytes",
       kivo_test::withClaimedLength(
           kivo_test::withChunkAfterHeader(kivo_test::makePng(1, 1, 0, 16, {{0x12, 0x34}}), "tEXt",
                                           Bytes(100, 'x')),
           "tEXt", 0x7FFFFFF0),
       "damaged PNG chunks", "damaged PNG chunks"},
  };
  // Read after the table is built, so the table's own memory is not charged to the loaders.
  const long peakBefore = peakResidentKb();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    kivo_test::writeFile("input.img", c.bytes);
    const size_t largest = kivo_test::largestAllocationDuring([&] {
      const sp<KivoImage> rgba = KivoImage::makeWithContentsOfFile("input.img");
      EXPECT_EQ(takeReason("input.img"), c.rgbaReason);
      EXPECT_EQ(rgba == nullptr, *c.rgbaReason != '\0');
      const sp<KivoImageU16> grey16 = KivoImageU16::makeWithContentsOfFile("input.img");
      EXPECT_EQ(takeReason("input.img"), c.grey16Reason);
      EXPECT_EQ(grey16 == nullptr, *c.grey16Reason != '\0');
    });
    // The images that do load here are 1 x 1, so one block of 1 MiB could only come from believing
    // a claimed size.
    EXPECT_LT(largest, size_t(1) << 20) << "bytes in one block";
  }
  // Any of these decoded as claimed takes hundreds of megabytes.
  EXPECT_LT(peakResidentKb() - peakBefore, 32 * 1024);
}

TEST_F(StbImageLoader, LoadsWhatTheImagesHoldExactly) {
  kivo_test::writeFile("grey.pgm", text("P5\n3 1\n255\n\x01\x80\xFF"));
  const sp<KivoImage> rgba = KivoImage::makeWithContentsOfFile("grey.pgm");
  ASSERT_TRUE(rgba);
  // Each grey level is repeated in red, green and blue with alpha 255, so three pixels become
  // twelve bytes.
  EXPECT_EQ(Bytes(rgba->pixels(), rgba->pixels() + rgba->byteCount()),
            (Bytes{1, 1, 1, 255, 128, 128, 128, 255, 255, 255, 255, 255}));

  // PNG stores 16-bit samples high byte first, so 12 34 must come back as 0x1234 whatever the byte
  // order of the machine.
  kivo_test::writeFile("deep.png", kivo_test::makePng(2, 1, 0, 16, {{0x12, 0x34, 0xFE, 0xDC}}));
  const sp<KivoImageU16> grey16 = KivoImageU16::makeWithContentsOfFile("deep.png");
  ASSERT_TRUE(grey16);
  EXPECT_EQ(grey16->width(), 2);
  EXPECT_EQ(grey16->height(), 1);
  EXPECT_EQ(std::vector<uint16_t>(grey16->pixels(), grey16->pixels() + 2),
            (std::vector<uint16_t>{0x1234, 0xFEDC}));
  EXPECT_TRUE(lines.empty());
}

TEST_F(StbImageLoader, LoadsBitmapsAndJpegsWrittenByStb) {
  // 16 x 8 pixels of a horizontal ramp, red to green.
  std::vector<uint8_t> rgb;
  // Red runs from 255 down to 15 and green from 0 up to 240, so no value wraps in a byte. Columns
  // differ, so a mirrored row or swapped channels would show.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      rgb.insert(rgb.end(), {uint8_t(255 - 16 * x), uint8_t(16 * x), 40});
  ASSERT_NE(stbi_write_bmp("ramp.bmp", 16, 8, 3, rgb.data()), 0);
  ASSERT_NE(stbi_write_jpg("ramp.jpg", 16, 8, 3, rgb.data(), 95), 0);

  const sp<KivoImage> bitmap = KivoImage::makeWithContentsOfFile("ramp.bmp");
  ASSERT_TRUE(bitmap);
  ASSERT_EQ(bitmap->byteCount(), 16u * 8u * 4u);
  // The source has three bytes a pixel and the loaded image four, hence the two strides. The added
  // alpha must be 255.
  for (size_t i = 0; i < 16 * 8; ++i) {
    EXPECT_EQ(Bytes(bitmap->pixels() + 4 * i, bitmap->pixels() + 4 * i + 3),
              Bytes(rgb.begin() + long(3 * i), rgb.begin() + long(3 * i + 3)));
    EXPECT_EQ(bitmap->pixels()[4 * i + 3], 255);
  }

  // Lossy, so only close to the ramp.
  const sp<KivoImage> jpeg = KivoImage::makeWithContentsOfFile("ramp.jpg");
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width(), 16);
  EXPECT_EQ(jpeg->height(), 8);
  // Pixel 17 is column 1 of row 1, with red 239 and green 16, so red may be anything from 215 up.
  EXPECT_NEAR(jpeg->pixels()[4 * 17 + 0], rgb[3 * 17 + 0], 24);
  EXPECT_NEAR(jpeg->pixels()[4 * 17 + 1], rgb[3 * 17 + 1], 24);
  EXPECT_TRUE(lines.empty());
}

}  // namespace

/*
 * Exercises the RGBA, 8-bit grey and 16-bit grey images through creation, copying, filling,
 * normalizing and PNG files. The factories return a smart pointer that tests false on failure. An
 * image either owns its pixels, as after makeWithSize or makeCopy, or is a view from
 * makeWithPixels that writes into the caller's memory, which has to outlive the view's use. The
 * file tests save to relative paths and read the same names back, so they need a writable working
 * directory.
 */
#include "image/kivo_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "image/kivo_image_u16.h"
#include "image/kivo_image_u8.h"
#include "image/png_codec.h"
#include "string/string_slice.h"

namespace {

TEST(KivoImage, EmptyMakersHaveNoPixels) {
  sp<KivoImage> rgba = KivoImage::make();
  sp<KivoImageU8> grey = KivoImageU8::make();
  sp<KivoImageU16> deep = KivoImageU16::make();
  // Going through the common base lets one loop check all three pixel types.
  for (KivoImageBase* image :
       {static_cast<KivoImageBase*>(rgba.get()), static_cast<KivoImageBase*>(grey.get()),
        static_cast<KivoImageBase*>(deep.get())}) {
    EXPECT_EQ(image->width(), 0);
    EXPECT_EQ(image->height(), 0);
    EXPECT_EQ(image->pixelBytes(), nullptr);
    EXPECT_EQ(image->userValue(0), 0.0f);
    EXPECT_EQ(image->userValue(1), 0.0f);
  }
}

TEST(KivoImage, SizedMakersOwnPixelsOfTheRightLength) {
  sp<KivoImageU8> grey = KivoImageU8::makeWithSize(7, 3);
  ASSERT_TRUE(grey);
  EXPECT_TRUE(grey->ownsPixels());
  EXPECT_EQ(grey->byteCount(), 21u);
  grey->fill(0xAB);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x)
      ASSERT_EQ(grey->row(y)[x], 0xAB);

  sp<KivoImageU16> deep = KivoImageU16::makeWithSize(5, 2);
  ASSERT_TRUE(deep);
  // byteCount counts bytes, not pixels: 5 * 2 pixels of 2 bytes are 20, and the 2 x 2 RGBA image
  // below has 2 * 2 * 4 = 16.
  EXPECT_EQ(deep->byteCount(), 20u);
  deep->fill(0x1234);
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(deep->pixels()[i], 0x1234);

  sp<KivoImage> rgba = KivoImage::makeWithSize(2, 2);
  ASSERT_TRUE(rgba);
  EXPECT_EQ(rgba->byteCount(), 16u);
  // The colour's lowest byte lands first in memory, so red is 0x10 and alpha, the top byte, is
  // 0x80.
  rgba->fill(0x80FF4010u);
  const uint8_t expected[] = {0x10, 0x40, 0xFF, 0x80};
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(std::memcmp(rgba->pixels() + 4 * i, expected, 4), 0) << "pixel " << i;

  sp<KivoImage> sized = KivoImage::makeWithSize(kivo::Point2i{3, 5});
  ASSERT_TRUE(sized);
  EXPECT_EQ(sized->width(), 3);
  EXPECT_EQ(sized->height(), 5);

  sp<KivoImageU8> flat = KivoImageU8::makeWithSize(0, 9);
  // A zero side is a valid size: the result is an image with no bytes, not a null pointer as for a
  // negative side.
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->byteCount(), 0u);
}

TEST(KivoImage, SizesThatCannotBeHeldAreRefused) {
  struct Case {
    const char* why;
    int32_t width;
    int32_t height;
  };
  // 100000 * 100000 wraps to 1410065408 in 32 bits, which is positive, so checking the sign of a
  // wrapped product would not catch it. 46341 * 46341 is 2147488281, just 4634 above INT32_MAX.
  const Case cases[] = {
      {"negative width", -1, 4},
      {"negative height", 4, -1},
      {"product overflows 32 bits", 100000, 100000},
      {"just above INT32_MAX bytes", 46341, 46341},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(KivoImageU8::makeWithSize(c.width, c.height));
    EXPECT_FALSE(KivoImageU16::makeWithSize(c.width, c.height));
    EXPECT_FALSE(KivoImage::makeWithSize(c.width, c.height));
    uint8_t pixel = 0;
    // The pointer is not null, so the size is the only ground for refusal. There is a single byte
    // behind it, and no pixel beyond that may be touched.
    EXPECT_FALSE(KivoImageU8::makeWithPixels(&pixel, c.width, c.height));
  }
  // Bytes per pixel count: this size fits for grey but not for RGBA.
  EXPECT_EQ(KivoImageBase::checkedByteCount(30000, 30000, 1), 900000000);
  // 30000 * 30000 * 4 is 3600000000, above INT32_MAX, and -1 is how checkedByteCount reports that.
  EXPECT_EQ(KivoImageBase::checkedByteCount(30000, 30000, 4), -1);
  EXPECT_FALSE(KivoImage::makeWithSize(30000, 30000));
}

TEST(KivoImage, ViewWritesThroughAndLeavesCallerPixelsAlone) {
  std::vector<uint8_t> cells = {1, 2, 3, 4, 5, 6};
  {
    sp<KivoImageU8> view = KivoImageU8::makeWithPixels(cells.data(), 3, 2);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->ownsPixels());
    EXPECT_EQ(view->pixels(), cells.data());
    // Rows are 3 cells wide without padding, so row(1) starts at cells[3], and row(1)[2] below is
    // cells[5].
    EXPECT_EQ(view->row(1)[0], 4);
    view->row(1)[2] = 60;
  }
  // Still the caller's memory, intact after the view is gone (ASan would
  // report a free of a vector's block).
  EXPECT_EQ(cells, (std::vector<uint8_t>{1, 2, 3, 4, 5, 60}));

  std::vector<uint16_t> deepCells(4, 7);
  sp<KivoImageU16> deep = KivoImageU16::makeWithPixels(deepCells.data(), 2, 2);
  ASSERT_TRUE(deep);
  deep->fill(9);
  EXPECT_EQ(deepCells, (std::vector<uint16_t>{9, 9, 9, 9}));
  deep.reset();
  EXPECT_EQ(deepCells[0], 9);

  EXPECT_FALSE(KivoImageU8::makeWithPixels(nullptr, 2, 2));
  // A null pointer is accepted only together with a size that needs no pixels; the 2 x 2 request
  // above fails.
  EXPECT_TRUE(KivoImageU8::makeWithPixels(nullptr, 0, 0));
}

TEST(KivoImage, CopiesTakeEveryByteSizeAndUserValues) {
  std::vector<uint16_t> source = {0x0102, 0xFFFE, 0x8000, 0x00FF, 0x7F80, 0x1111};
  sp<KivoImageU16> view = KivoImageU16::makeWithPixels(source.data(), 3, 2);
  // Both values differ from the default 0, so a copy that dropped them would be noticed.
  view->setUserValue(0, 0.05f);
  view->setUserValue(1, -3.5f);
  sp<KivoImageU16> copy = KivoImageU16::makeCopy(*view);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->ownsPixels());
  EXPECT_NE(copy->pixels(), source.data());
  EXPECT_EQ(copy->width(), 3);
  EXPECT_EQ(copy->height(), 2);
  EXPECT_EQ(std::memcmp(copy->pixels(), source.data(), 12), 0);
  EXPECT_EQ(copy->userValue(0), 0.05f);
  EXPECT_EQ(copy->userValue(1), -3.5f);

  std::vector<uint8_t> grey = {10, 20, 30};
  // The temporary view lives until the end of this full expression, long enough for makeCopy to
  // read it. Changing grey[0] afterwards shows that the copy has its own memory.
  sp<KivoImageU8> greyCopy = KivoImageU8::makeCopy(*KivoImageU8::makeWithPixels(grey.data(), 3, 1));
  grey[0] = 99;
  EXPECT_EQ(greyCopy->pixels()[0], 10);
  EXPECT_EQ(greyCopy->pixels()[2], 30);
}

TEST(KivoImage, InPlaceFormsFillOnlyAnEmptyImage) {
  sp<KivoImageU8> image = KivoImageU8::make();
  EXPECT_TRUE(image->initWithSize(4, 4));
  EXPECT_EQ(image->width(), 4);
  // The image already has a size, so the second call fails and must leave the 4 x 4 image as it
  // is.
  EXPECT_FALSE(image->initWithSize(8, 8));
  EXPECT_EQ(image->width(), 4);
  EXPECT_FALSE(KivoImage::make()->initWithSize(-2, 1));
}

TEST(KivoImageU16, NormalizeStretchesToTheFullRange) {
  struct Case {
    const char* why;
    std::vector<uint16_t> pixels;
    std::vector<uint16_t> expected;
  };
  // Each value becomes (v - min) * 65535 / (max - min), rounded down: with min 100 and max 300,
  // 150 gives 50 * 65535 / 200 = 16383.75, stored as 16383. When all values are equal the range is
  // 0, and the result is all zeros instead of a division by zero.
  const Case cases[] = {
      {"stretched", {100, 200, 150, 300}, {0, 32767, 16383, 65535}},
      {"already full", {0, 65535, 1}, {0, 65535, 1}},
      {"one value", {42, 42, 42}, {0, 0, 0}},
      // More than a vector register's worth, extremes at the far end.
      {"long",
       {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 9, 1},
       {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767,
        32767, 32767, 32767, 32767, 65535, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // normalize works in place through the view, so it gets a copy; the table's rows are const.
    std::vector<uint16_t> pixels = c.pixels;
    KivoImageU16::makeWithPixels(pixels.data(), int(pixels.size()), 1)->normalize();
    EXPECT_EQ(pixels, c.expected);
  }
  // An image without pixels has no minimum or maximum, and the call must simply return.
  KivoImageU16::make()->normalize();
}

TEST(KivoImage, RgbaSavesThroughStbAndLoadsBack) {
  sp<KivoImage> image = KivoImage::makeWithSize(3, 2);
  // The third pixel is blue with alpha 0. It has to come back unchanged, so neither saving nor
  // loading may multiply colour by alpha or clear transparent pixels.
  const uint8_t pixels[] = {255, 0,  0,  255, 0,  255, 0,  128, 0,  0,   255, 0,
                            10,  20, 30, 40,  50, 60,  70, 80,  90, 100, 110, 120};
  std::memcpy(image->pixels(), pixels, sizeof pixels);
  ASSERT_TRUE(image->savePng("rgba.png"));

  sp<KivoImage> loaded = KivoImage::makeWithContentsOfFile("rgba.png");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->width(), 3);
  EXPECT_EQ(loaded->height(), 2);
  EXPECT_EQ(std::memcmp(loaded->pixels(), pixels, sizeof pixels), 0);

  // The library's own reader agrees on the RGBA file.
  int width = 0, height = 0;
  std::vector<uint8_t> read;
  // The reader asks for its output buffer through this callback. The memory belongs to the vector,
  // so it stays valid after readPng returns and needs no separate release.
  const kivo::PngAllocator allocate = [&read](size_t n) {
    read.resize(n);
    return static_cast<void*>(read.data());
  };
  ASSERT_TRUE(kivo::readPng("rgba.png", nullptr, 0, kivo::kPngRgba, &width, &height, allocate));
  EXPECT_EQ(std::memcmp(read.data(), pixels, sizeof pixels), 0);
}

TEST(KivoImage, LoadersOfUnreadableFilesGiveNull) {
  EXPECT_FALSE(KivoImage::makeWithContentsOfFile("missing.png"));
  EXPECT_FALSE(KivoImageU16::makeWithContentsOfFile("missing.png"));
  EXPECT_FALSE(KivoImageU8::makeWithPngFile("missing.png"));
}

TEST(KivoImageU16, SavesHighBytesAndLoadsSixteenBitSamples) {
  // The low bytes are chosen to show truncation: 0x01FF is saved as 0x01, where rounding to the
  // nearest 8-bit level would give 0x02.
  std::vector<uint16_t> pixels = {0x0000, 0x01FF, 0x8000, 0xFFFF, 0x7F00, 0x1234};
  sp<KivoImageU16> image = KivoImageU16::makeWithPixels(pixels.data(), 2, 3);
  ASSERT_TRUE(image->savePng("deep.png"));

  // stb_image_write made an 8-bit grey file of the high bytes; the
  // library's grey reader reads it.
  sp<KivoImageU8> grey = KivoImageU8::makeWithPngFile("deep.png");
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->width(), 2);
  EXPECT_EQ(grey->height(), 3);
  EXPECT_EQ(std::vector<uint8_t>(grey->pixels(), grey->pixels() + 6),
            (std::vector<uint8_t>{0x00, 0x01, 0x80, 0xFF, 0x7F, 0x12}));

  // Loading the 8-bit file as 16-bit widens each sample v to v * 257.
  sp<KivoImageU16> loaded = KivoImageU16::makeWithContentsOfFile("deep.png");
  // The low bytes are lost for good: 0x1234 was saved as 0x12 and comes back as 0x12 * 257 =
  // 0x1212.
  ASSERT_TRUE(loaded);
  EXPECT_EQ(std::vector<uint16_t>(loaded->pixels(), loaded->pixels() + 6),
            (std::vector<uint16_t>{0x0000, 0x0101, 0x8080, 0xFFFF, 0x7F7F, 0x1212}));
}

TEST(KivoImageU8, SavePngReplacesFilesAndReportsFailures) {
  std::vector<uint8_t> pixels = {0, 64, 128, 255};
  sp<KivoImageU8> image = KivoImageU8::makeWithPixels(pixels.data(), 2, 2);
  ASSERT_TRUE(image->savePng("grey.png"));
  sp<KivoImageU8> loaded = KivoImageU8::makeWithPngFile("grey.png");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(std::vector<uint8_t>(loaded->pixels(), loaded->pixels() + 4), pixels);

  // Saving again over a longer file leaves no tail of the old one.
  sp<KivoImageU8> small = KivoImageU8::makeWithSize(1, 1);
  small->fill(7);
  ASSERT_TRUE(small->savePng("grey.png"));
  // Reassigning loaded drops the 2 x 2 image, so the checks below see only what the second save
  // wrote.
  loaded = KivoImageU8::makeWithPngFile("grey.png");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->width(), 1);
  EXPECT_EQ(loaded->pixels()[0], 7);

  // The folder does not exist, so the file cannot be created, and savePng reports that by
  // returning false. An image without pixels is refused the same way.
  EXPECT_FALSE(image->savePng("no_such_folder/grey.png"));
  EXPECT_FALSE(KivoImageU8::make()->savePng("empty.png"));
}

}  // namespace

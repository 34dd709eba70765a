#include "image/png_codec.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stb_image.h>
#include <stb_image_write.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "image/kivo_image_u8.h"
#include "support/largest_allocation.h"
#include "support/png_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<Bytes>;

// Runs `action` and returns what it printed on stdout.
template <class Action>
std::string stdoutOf(Action action) {
  testing::internal::CaptureStdout();
  action();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// stb_image's view of a PNG in memory, as `channels` bytes per pixel.
Bytes decodeWithStb(const Bytes& png, int channels, int* width, int* height) {
  int fileChannels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(png.data(), int(png.size()), width, height, &fileChannels, channels);
  if (!pixels)
    return {};
  Bytes result(pixels, pixels + size_t(*width) * size_t(*height) * size_t(channels));
  stbi_image_free(pixels);
  return result;
}

// stb_image's view of a PNG of 16-bit samples in memory, RGBA.
std::vector<uint16_t> decodeDeepWithStb(const Bytes& png, int* width, int* height) {
  int fileChannels = 0;
  stbi_us* pixels =
      stbi_load_16_from_memory(png.data(), int(png.size()), width, height, &fileChannels, 4);
  if (!pixels)
    return {};
  std::vector<uint16_t> result(pixels, pixels + size_t(*width) * size_t(*height) * 4);
  stbi_image_free(pixels);
  return result;
}

Bytes readWithLibrary(const Bytes& png, int colorType, int* width, int* height) {
  Bytes out;
  const kivo::PngAllocator allocate = [&out](size_t n) {
    out.resize(n);
    return static_cast<void*>(out.data());
  };
  if (!kivo::readPng(nullptr, png.data(), png.size(), colorType, width, height, allocate))
    return {};
  return out;
}

// A 5 x 3 grey ramp: the odd width exercises the 4-bit packing tail.
const Bytes kGrey = {0x00, 0x11, 0x7F, 0x80, 0xFF, 0x20, 0x3C, 0x4D,
                     0x5E, 0x6F, 0xF0, 0xE1, 0xD2, 0xC3, 0xB4};

TEST(PngCodec, GreyWrittenByLibraryReadsBackThroughStbAndLibrary) {
  Bytes png;
  ASSERT_TRUE(kivo::writeGrayPng(5, 3, kGrey.data(), &png, false));
  int width = 0, height = 0;
  EXPECT_EQ(decodeWithStb(png, 1, &width, &height), kGrey);
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 3);
  EXPECT_EQ(readWithLibrary(png, kivo::kPngGray, &width, &height), kGrey);

  int colorType = -1, bitDepth = -1;
  Rows rows = kivo_test::readRawRows(png, &width, &height, &colorType, &bitDepth);
  EXPECT_EQ(colorType, PNG_COLOR_TYPE_GRAY);
  EXPECT_EQ(bitDepth, 8);
}

TEST(PngCodec, GreyWrittenByStbReadsBackThroughLibrary) {
  ASSERT_NE(stbi_write_png("stb_grey.png", 5, 3, 1, kGrey.data(), 5), 0);
  int width = 0, height = 0;
  uint8_t* pixels = kivo::readGrayPngFile("stb_grey.png", &width, &height);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(Bytes(pixels, pixels + 15), kGrey);
  std::free(pixels);

  std::vector<uint8_t> viaVector;
  ASSERT_TRUE(kivo::readGrayPngFileToVector("stb_grey.png", &width, &height, &viaVector));
  EXPECT_EQ(viaVector, kGrey);
  sp<KivoImageU8> image = KivoImageU8::makeWithPngFile("stb_grey.png");
  ASSERT_TRUE(image);
  EXPECT_EQ(Bytes(image->pixels(), image->pixels() + image->byteCount()), kGrey);
}

TEST(PngCodec, Grey4KeepsHighNibblesPackedTwoPerByte) {
  Bytes png;
  ASSERT_TRUE(kivo::writeGray4Png(5, 3, kGrey.data(), &png, false));
  int width = 0, height = 0, colorType = -1, bitDepth = -1;
  Rows rows = kivo_test::readRawRows(png, &width, &height, &colorType, &bitDepth);
  EXPECT_EQ(colorType, PNG_COLOR_TYPE_GRAY);
  EXPECT_EQ(bitDepth, 4);
  EXPECT_EQ(rows, (Rows{{0x01, 0x78, 0xF0}, {0x23, 0x45, 0x60}, {0xFE, 0xDC, 0xB0}}));

  // Readers widen each nibble n to n * 17.
  Bytes widened;
  for (uint8_t value : kGrey)
    widened.push_back(uint8_t((value >> 4) * 17));
  EXPECT_EQ(decodeWithStb(png, 1, &width, &height), widened);
  EXPECT_EQ(readWithLibrary(png, kivo::kPngGray, &width, &height), widened);
}

TEST(PngCodec, RgbaRoundTripsBothWays) {
  const Bytes rgba = {255, 0,  0,  255, 0,  255, 0,  128, 0,  0,   255, 0,
                      10,  20, 30, 40,  50, 60,  70, 80,  90, 100, 110, 120};
  Bytes png;
  ASSERT_TRUE(kivo::writePng(3, 2, rgba.data(), kivo::kPngRgba, &png, false));
  int width = 0, height = 0;
  EXPECT_EQ(decodeWithStb(png, 4, &width, &height), rgba);

  ASSERT_NE(stbi_write_png("stb_rgba.png", 3, 2, 4, rgba.data(), 12), 0);
  EXPECT_EQ(readWithLibrary(kivo_test::readFile("stb_rgba.png"), kivo::kPngRgba, &width, &height),
            rgba);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);

  const Bytes rgb = {1, 2, 3, 4, 5, 6};
  png.clear();
  ASSERT_TRUE(kivo::writeRgbPng(2, 1, rgb.data(), &png, false));
  uint8_t* pixels = kivo::readRgbPngFromMemory(png.data(), png.size(), &width, &height);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(Bytes(pixels, pixels + 6), rgb);
  std::free(pixels);
}

TEST(PngCodec, BottomRowFirstWritesTheLastRowFirst) {
  Bytes png;
  ASSERT_TRUE(kivo::writeGrayPng(5, 3, kGrey.data(), &png, true));
  int width = 0, height = 0, colorType = 0, bitDepth = 0;
  Rows rows = kivo_test::readRawRows(png, &width, &height, &colorType, &bitDepth);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], Bytes(kGrey.begin() + 10, kGrey.end()));
  EXPECT_EQ(rows[2], Bytes(kGrey.begin(), kGrey.begin() + 5));
}

// The quick grey encoding writes the same pixels in another way: rows left
// unfiltered, runs coded as runs.
TEST(PngCodec, QuickGreyReadsBackAsTheSamePixels) {
  std::vector<uint8_t> pixels(300 * 200, 254);
  for (size_t i = 0; i < pixels.size(); ++i) {
    if (i % 300 < 3 || (i / 300) % 50 < 2)
      pixels[i] = uint8_t(i % 7 == 0 ? 205 : 0);
  }
  std::vector<uint8_t> thorough;
  std::vector<uint8_t> quick;
  ASSERT_TRUE(kivo::writeGrayPng(300, 200, pixels.data(), &thorough, true));
  ASSERT_TRUE(
      kivo::writeGrayPng(300, 200, pixels.data(), &quick, true, nullptr, kivo::PngEffort::Quick));
  EXPECT_NE(quick, thorough);
  for (const std::vector<uint8_t>* png : {&thorough, &quick}) {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(
        kivo::readGrayPngFromMemoryToVector(png->data(), png->size(), &width, &height, &back));
    ASSERT_EQ(width, 300);
    ASSERT_EQ(height, 200);
    for (int y = 0; y < 200; ++y) {
      SCOPED_TRACE(y);
      const auto row = back.begin() + long(y) * 300;
      const auto source = pixels.begin() + long(199 - y) * 300;
      ASSERT_TRUE(std::equal(row, row + 300, source));
    }
  }
}

// The filter byte of each row of a grey 8-bit PNG of `width` pixels a row:
// the data of its IDAT chunks inflated.
std::vector<int> rowFilters(const std::vector<uint8_t>& png, int width, int height) {
  std::vector<uint8_t> compressed;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 |
                            uint32_t(png[at + 2]) << 8 | uint32_t(png[at + 3]);
    if (std::string(png.begin() + long(at) + 4, png.begin() + long(at) + 8) == "IDAT")
      compressed.insert(compressed.end(), png.begin() + long(at) + 8,
                        png.begin() + long(at) + 8 + length);
    at += 12 + length;
  }
  std::vector<uint8_t> rows(size_t(height) * size_t(width + 1));
  uLongf size = uLongf(rows.size());
  if (uncompress(rows.data(), &size, compressed.data(), uLong(compressed.size())) != Z_OK ||
      size != rows.size())
    return {};
  std::vector<int> filters;
  for (int y = 0; y < height; ++y)
    filters.push_back(rows[size_t(y) * size_t(width + 1)]);
  return filters;
}

// The fast grey encoding filters every row by the row above (filter type
// 2) and reads rows at the distance it is given, past their padding.
TEST(PngCodec, FastGreyFiltersEachRowByTheRowAboveAndSkipsRowPadding) {
  const int width = 301;
  const int height = 120;
  const size_t stride = 304;
  std::vector<uint8_t> padded(stride * height, 0xEE);
  std::mt19937 random(3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      padded[size_t(y) * stride + size_t(x)] = uint8_t(random() % 4 == 0 ? random() : 128);
  }
  std::vector<uint8_t> fast;
  ASSERT_TRUE(kivo::writeGrayPng(width, height, padded.data(), &fast, false, nullptr,
                                 kivo::PngEffort::Fast, stride));
  EXPECT_EQ(rowFilters(fast, width, height), std::vector<int>(size_t(height), 2));
  int readWidth = 0;
  int readHeight = 0;
  std::vector<uint8_t> back;
  ASSERT_TRUE(kivo::readGrayPngFromMemoryToVector(fast.data(), fast.size(), &readWidth, &readHeight,
                                                  &back));
  ASSERT_EQ(readWidth, width);
  ASSERT_EQ(readHeight, height);
  for (int y = 0; y < height; ++y) {
    SCOPED_TRACE(y);
    const auto row = back.begin() + long(y) * width;
    ASSERT_TRUE(std::equal(row, row + width, padded.begin() + long(y) * long(stride)));
  }
  // A distance shorter than a row is refused.
  std::vector<uint8_t> refused;
  EXPECT_FALSE(kivo::writeGrayPng(width, height, padded.data(), &refused, false, nullptr,
                                  kivo::PngEffort::Fast, size_t(width - 1)));
  EXPECT_TRUE(refused.empty());
}

TEST(PngCodec, WriterAppendsAndLeavesOutputAloneOnRefusal) {
  Bytes out = {1, 2, 3};
  ASSERT_TRUE(kivo::writeGrayPng(5, 3, kGrey.data(), &out, false));
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), (Bytes{1, 2, 3}));
  EXPECT_EQ(out[4], 'P');

  Bytes refused = {9};
  for (int type : {3, 5, 7}) {
    SCOPED_TRACE(type);
    std::string printed =
        stdoutOf([&] { EXPECT_FALSE(kivo::writePng(5, 3, kGrey.data(), type, &refused, false)); });
    EXPECT_EQ(printed, "Color type is not supported\n");
    EXPECT_EQ(refused, Bytes{9});
  }
  EXPECT_FALSE(kivo::writeGrayPng(0, 3, kGrey.data(), &refused, false));
  EXPECT_FALSE(kivo::writeGrayPng(5, 3, nullptr, &refused, false));
  EXPECT_EQ(refused, Bytes{9});
}

TEST(PngCodec, ReaderNormalisesDepthsToEightBits) {
  int width = 0, height = 0;
  // 16-bit grey, big-endian samples: the high byte survives.
  Bytes deep =
      kivo_test::makePng(3, 1, PNG_COLOR_TYPE_GRAY, 16, {{0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x01}});
  EXPECT_EQ(readWithLibrary(deep, kivo::kPngGray, &width, &height), (Bytes{0x12, 0xAB, 0xFF}));

  // 1-bit grey: 1 0 1 1 0 0 0 1 1 -> 255 and 0.
  Bytes bits = kivo_test::makePng(9, 1, PNG_COLOR_TYPE_GRAY, 1, {{0xB1, 0x80}});
  EXPECT_EQ(readWithLibrary(bits, kivo::kPngGray, &width, &height),
            (Bytes{255, 0, 255, 255, 0, 0, 0, 255, 255}));

  // 2-bit grey: 0 1 2 3 -> 0 85 170 255.
  Bytes twoBits = kivo_test::makePng(4, 1, PNG_COLOR_TYPE_GRAY, 2, {{0x1B}});
  EXPECT_EQ(readWithLibrary(twoBits, kivo::kPngGray, &width, &height), (Bytes{0, 85, 170, 255}));
}

TEST(PngCodec, ReaderRefusesOtherColourTypesWithItsText) {
  struct Case {
    const char* why;
    Bytes png;
    int requested;
    const char* printed;
  };
  const Case cases[] = {
      {"RGB asked as grey", kivo_test::makePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}}),
       kivo::kPngGray, "Input image color type is not the given type\n"},
      {"palette asked as grey", kivo_test::makePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}}),
       kivo::kPngGray, "Input image color type is not the given type\n"},
      {"grey-alpha asked as grey", kivo_test::makePng(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{1, 2}}),
       kivo::kPngGray, "Input image color type is not the given type\n"},
      {"grey asked as RGB", kivo_test::makePng(1, 1, PNG_COLOR_TYPE_GRAY, 8, {{1}}), kivo::kPngRgb,
       "Input image color type is not the given type\n"},
      {"palette asked as palette", kivo_test::makePng(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{0, 1}}),
       PNG_COLOR_TYPE_PALETTE, "Input image color type is not supported\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int width = -1, height = -1;
    bool allocated = false;
    const kivo::PngAllocator allocate = [&allocated](size_t) -> void* {
      allocated = true;
      return nullptr;
    };
    std::string printed = stdoutOf([&] {
      EXPECT_EQ(kivo::readPng(nullptr, c.png.data(), c.png.size(), c.requested, &width, &height,
                              allocate),
                nullptr);
    });
    EXPECT_EQ(printed, c.printed);
    EXPECT_FALSE(allocated);
    EXPECT_EQ(width, -1);
  }
  Bytes rgb = kivo_test::makePng(1, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3}});
  EXPECT_FALSE(KivoImageU8::makeWithPngData(rgb.data(), int(rgb.size())));
}

TEST(PngCodec, TruncatedOrCorruptPngFailsCleanly) {
  Bytes png;
  ASSERT_TRUE(kivo::writeGrayPng(5, 3, kGrey.data(), &png, false));
  // Cut inside the signature, the header, the image data and the end chunk.
  for (size_t keep : {size_t(0), size_t(4), size_t(8), size_t(20), size_t(33), size_t(45),
                      png.size() - 12, png.size() - 1}) {
    SCOPED_TRACE(keep);
    Bytes cut(png.begin(), png.begin() + long(keep));
    int width = 0, height = 0;
    std::string printed = stdoutOf([&] {
      EXPECT_EQ(kivo::readGrayPngFromMemory(cut.data(), cut.size(), &width, &height), nullptr);
    });
    EXPECT_EQ(printed, "Error during PNG read\n");
    kivo_test::writeFile("cut.png", cut);
    Bytes viaVector;
    EXPECT_FALSE(kivo::readGrayPngFileToVector("cut.png", &width, &height, &viaVector));
    EXPECT_FALSE(KivoImageU8::makeWithPngFile("cut.png"));
  }

  // One flipped byte inside the compressed data breaks its checksum.
  Bytes flipped = png;
  flipped[png.size() - 20] ^= 0x5A;
  EXPECT_FALSE(KivoImageU8::makeWithPngData(flipped.data(), int(flipped.size())));
  EXPECT_FALSE(KivoImageU8::makeWithPngData(png.data(), -1));
}

TEST(PngCodec, HugeClaimedSizeIsRefusedBeforeAllocation) {
  Bytes png;
  ASSERT_TRUE(kivo::writeGrayPng(5, 3, kGrey.data(), &png, false));
  for (uint32_t side : {100000u, 46341u}) {
    SCOPED_TRACE(side);
    Bytes liar = kivo_test::withHeaderSize(png, side, side);
    bool allocated = false;
    const kivo::PngAllocator allocate = [&allocated](size_t) -> void* {
      allocated = true;
      return nullptr;
    };
    int width = 0, height = 0;
    std::string printed = stdoutOf([&] {
      EXPECT_EQ(kivo::readPng(nullptr, liar.data(), liar.size(), kivo::kPngGray, &width, &height,
                              allocate),
                nullptr);
    });
    EXPECT_EQ(printed, "Input image size " + std::to_string(side) + "x" + std::to_string(side) +
                           " is not supported\n");
    EXPECT_FALSE(allocated);
    kivo_test::writeFile("liar.png", liar);
    EXPECT_FALSE(KivoImageU8::makeWithPngFile("liar.png"));
  }
}

TEST(PngCodec, ChunkClaimingGigabytesIsRefusedWithoutTakingMemory) {
  // The signature and header of a 1 x 1 grey PNG, then a text chunk that
  // claims about 1.9 GiB and holds four bytes: 45 bytes in all.
  const Bytes png = kivo_test::makePng(1, 1, 0, 8, {{0}});
  Bytes liar(png.begin(), png.begin() + 33);
  liar.insert(liar.end(), {0x79, 0x99, 0x99, 0x99, 't', 'E', 'X', 't', 'a', 'b', 0, 'c'});
  ASSERT_EQ(liar.size(), 45u);
  kivo_test::writeFile("liar.png", liar);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const long peakBeforeKb = usage.ru_maxrss;
  int width = 0, height = 0;
  std::string printed = stdoutOf([&] {
    EXPECT_EQ(kivo::readGrayPngFromMemory(liar.data(), liar.size(), &width, &height), nullptr);
    EXPECT_FALSE(KivoImageU8::makeWithPngData(liar.data(), int(liar.size())));
    EXPECT_FALSE(KivoImageU8::makeWithPngFile("liar.png"));
  });
  EXPECT_EQ(printed, "Error during PNG read\nError during PNG read\nError during PNG read\n");
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss - peakBeforeKb, 32 * 1024);
}

// A chunk whose length claims more than the bytes hold ends the read of
// every reader, from memory and from a file, with the line such a read
// printed, before anything near the claimed size is allocated: libpng
// would take and clear the memory a text chunk claims before it found the
// data short. The readers of whole images refused claims above their
// 8 MiB chunk bound at once already, so a claim just below it is tried
// too. No pixel memory is asked for and no row handed out. Each chunk
// holds 100 bytes, before the image data or after it.
TEST(PngCodec, AChunkClaimingMoreThanItHoldsEndsTheReadBeforeItsMemoryIsTaken) {
  const Bytes png = kivo_test::makePng(64, 64, PNG_COLOR_TYPE_GRAY, 8, Rows(64, Bytes(64, 7)));
  Bytes held(100, 'x');
  std::memcpy(held.data(), "Comment", 8);
  constexpr size_t kLargestTaken = 1 << 20;
  for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "prVt"}) {
    for (bool afterImageData : {false, true}) {
      for (uint32_t claim : {0x7FFFFFF0u, 0x7FFFF0u}) {
        SCOPED_TRACE(testing::Message() << type << (afterImageData ? " after" : " before")
                                        << " the image data, claiming " << claim);
        const Bytes liar = kivo_test::withClaimedLength(
            afterImageData ? kivo_test::withChunkBeforeEnd(png, type, held)
                           : kivo_test::withChunkAfterHeader(png, type, held),
            type, claim);
        kivo_test::writeFile("liar.png", liar);
        int width = 0, height = 0, pixelAsks = 0, rows = 0;
        const kivo::PngAllocator allocate = [&pixelAsks](size_t) -> void* {
          ++pixelAsks;
          return nullptr;
        };
        std::string printed;
        const size_t largest = kivo_test::largestAllocationDuring([&] {
          printed = stdoutOf([&] {
            EXPECT_EQ(kivo::readPng(nullptr, liar.data(), liar.size(), kivo::kPngGray, &width,
                                    &height, allocate),
                      nullptr);
            EXPECT_EQ(
                kivo::readPng("liar.png", nullptr, 0, kivo::kPngGray, &width, &height, allocate),
                nullptr);
            EXPECT_FALSE(kivo::readPngRgbaRows(
                liar.data(), liar.size(), &width, &height,
                [&rows](const kivo::PngRowPlace&, const uint8_t*) { ++rows; }));
          });
        });
        EXPECT_EQ(printed, "Error during PNG read\nError during PNG read\nError during PNG read\n");
        EXPECT_EQ(pixelAsks, 0);
        EXPECT_EQ(rows, 0);
        EXPECT_LT(largest, kLargestTaken) << "bytes in one block";
      }
    }
  }
}

// Where a chunk runs past the bytes, what the header tells is judged
// first, as it was: a picture of another colour type says so when the
// chunk lies after the image data, which libpng reads only after the
// header. Whole chunks keep their verdicts: the rows read a text chunk
// longer than 8 MiB, which the readers of whole images refuse as before.
TEST(PngCodec, AChunkClaimingMoreThanItHoldsKeepsTheVerdictsOfTheHeaderAndOfWholeChunks) {
  const Bytes rgb = kivo_test::makePng(2, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}});
  const Bytes grey = kivo_test::makePng(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{7, 7}});
  const Bytes held(100, 'x');
  const Bytes nineMebibytes(size_t(9) << 20, 'y');
  struct Case {
    const char* why;
    Bytes png;
    const char* printed;  // by the grey reader of whole images
    bool rowsRead;
  };
  const Case cases[] = {
      {"RGB, a lying chunk after the image data",
       kivo_test::withClaimedLength(kivo_test::withChunkBeforeEnd(rgb, "tEXt", held), "tEXt",
                                    0x7FFFF0),
       "Input image color type is not the given type\n", false},
      {"RGB, a lying chunk before the image data",
       kivo_test::withClaimedLength(kivo_test::withChunkAfterHeader(rgb, "tEXt", held), "tEXt",
                                    0x7FFFF0),
       "Error during PNG read\n", false},
      {"whole text chunks before and after the image data",
       kivo_test::withChunkBeforeEnd(kivo_test::withChunkAfterHeader(grey, "tEXt", held), "tEXt",
                                     held),
       "", true},
      {"a whole text chunk of 9 MiB", kivo_test::withChunkAfterHeader(grey, "tEXt", nineMebibytes),
       "Error during PNG read\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int width = 0, height = 0;
    uint8_t* pixels = nullptr;
    EXPECT_EQ(stdoutOf([&] {
                pixels = kivo::readGrayPngFromMemory(c.png.data(), c.png.size(), &width, &height);
              }),
              c.printed);
    EXPECT_EQ(pixels != nullptr, *c.printed == '\0');
    std::free(pixels);
    kivo_test::writeFile("read.png", c.png);
    EXPECT_EQ(stdoutOf([&] { std::free(kivo::readGrayPngFile("read.png", &width, &height)); }),
              c.printed);
    bool rowsRead = !c.rowsRead;
    EXPECT_EQ(stdoutOf([&] {
                rowsRead = kivo::readPngRgbaRows(c.png.data(), c.png.size(), &width, &height,
                                                 [](const kivo::PngRowPlace&, const uint8_t*) {});
              }),
              c.rowsRead ? "" : "Error during PNG read\n");
    EXPECT_EQ(rowsRead, c.rowsRead);
  }
}

TEST(PngCodec, HeaderSizeIsReadWithoutDecoding) {
  Bytes png;
  ASSERT_TRUE(kivo::writeGrayPng(5, 3, kGrey.data(), &png, false));
  int width = 0, height = 0;
  ASSERT_TRUE(kivo::readPngHeaderSize(png.data(), png.size(), &width, &height));
  EXPECT_EQ(width, 5);
  EXPECT_EQ(height, 3);
  // Only the first 24 bytes are needed.
  Bytes liar(kivo_test::withHeaderSize(png, 100000, 70000));
  ASSERT_TRUE(kivo::readPngHeaderSize(liar.data(), 24, &width, &height));
  EXPECT_EQ(width, 100000);
  EXPECT_EQ(height, 70000);

  Bytes notPng = png;
  notPng[1] = 'Q';
  EXPECT_FALSE(kivo::readPngHeaderSize(notPng.data(), notPng.size(), &width, &height));
  EXPECT_FALSE(kivo::readPngHeaderSize(png.data(), 23, &width, &height));
  EXPECT_FALSE(kivo::readPngHeaderSize(nullptr, 0, &width, &height));
  Bytes zero = kivo_test::withHeaderSize(png, 0, 3);
  EXPECT_FALSE(kivo::readPngHeaderSize(zero.data(), zero.size(), &width, &height));
  Bytes negative = kivo_test::withHeaderSize(png, 0x80000000u, 3);
  EXPECT_FALSE(kivo::readPngHeaderSize(negative.data(), negative.size(), &width, &height));
}

// Rows of random samples in a PNG's own layout: `channels` samples of
// `bitDepth` bits a pixel, packed; palette images index their two entries.
Rows randomRows(int width, int height, int channels, int bitDepth, bool palette) {
  std::mt19937 random(uint32_t(width * 131 + height * 7 + channels * 3 + bitDepth));
  const size_t rowBytes = (size_t(width) * size_t(channels) * size_t(bitDepth) + 7) / 8;
  Rows rows(size_t(height), Bytes(rowBytes, 0));
  for (Bytes& row : rows) {
    for (uint8_t& byte : row)
      byte = uint8_t(random());
    // Each packed index 0 or 1.
    const uint8_t indexMask = bitDepth == 8   ? 0x01
                              : bitDepth == 4 ? 0x11
                              : bitDepth == 2 ? 0x55
                                              : 0xFF;
    for (uint8_t& byte : row)
      byte &= palette ? indexMask : 0xFF;
  }
  return rows;
}

// The picture readPngRgbaRows hands out, each pixel put where its row says;
// `placed` counts how often each pixel was handed out.
Bytes picturePlacedByRows(const Bytes& png, int* width, int* height, std::vector<int>* placed,
                          bool* read) {
  Bytes picture;
  bool sizeKnown = true;
  const kivo::PngRowSink sink = [&](const kivo::PngRowPlace& place, const uint8_t* rgba) {
    sizeKnown = sizeKnown && *width > 0 && *height > 0;
    if (picture.empty()) {
      picture.assign(size_t(*width) * size_t(*height) * 4, 0);
      placed->assign(size_t(*width) * size_t(*height), 0);
    }
    for (int i = 0; i < place.count; ++i) {
      const size_t at = size_t(place.y) * size_t(*width) + size_t(place.firstX + i * place.xStep);
      std::copy(rgba + 4 * i, rgba + 4 * i + 4, picture.begin() + long(4 * at));
      ++(*placed)[at];
    }
  };
  *read = kivo::readPngRgbaRows(png.data(), png.size(), width, height, sink);
  EXPECT_TRUE(sizeKnown) << "the size is set before the first row";
  return picture;
}

// The first pixel of `rgba` (8-bit RGBA, as the rows hand it out) that does
// not show the 16-bit RGBA pixel at the same place of `deep` as Qt shows
// it, or -1: each sample becomes the nearest of 256 levels, and a colour
// under an alpha between 0 and 65535 is premultiplied at 16 bits before it
// is rounded, handed out as a colour whose premultiplication at 8 bits by
// the alpha's level gives that level. A transparent pixel's colour is free.
// (Qt's premultiplication rounds otherwise than this exact one for a few
// dozen of the 2^32 pairs of 16-bit samples, which random pictures miss.)
long firstPixelNotShownAsQt(const Bytes& rgba, const std::vector<uint16_t>& deep) {
  if (rgba.size() != deep.size())
    return 0;
  const auto level = [](uint32_t sample) { return (sample * 255 + 32767) / 65535; };
  for (size_t at = 0; at < deep.size(); at += 4) {
    const uint32_t alpha = deep[at + 3];
    if (rgba[at + 3] != level(alpha))
      return long(at / 4);
    for (size_t c = 0; c < 3 && rgba[at + 3] != 0; ++c) {
      const uint32_t shown = (rgba[at + c] * uint32_t(rgba[at + 3]) + 127) / 255;
      if (shown != level((deep[at + c] * alpha + 32767) / 65535))
        return long(at / 4);
    }
  }
  return -1;
}

// Every colour type and depth, interlaced or not, reads as the RGBA that
// stb_image decodes, each pixel handed out once where it lies; 16-bit
// samples are brought to 8 bits as Qt shows them, where stb_image keeps
// their high bytes.
TEST(PngCodec, RowsReadAsRgbaWhateverTheColourTypeAndDepth) {
  struct Case {
    const char* why;
    int colorType;
    int channels;
    std::vector<int> depths;
    Bytes paletteAlpha;
  };
  const Case cases[] = {
      {"grey", PNG_COLOR_TYPE_GRAY, 1, {1, 2, 4, 8, 16}, {}},
      {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 2, {8, 16}, {}},
      {"RGB", PNG_COLOR_TYPE_RGB, 3, {8, 16}, {}},
      {"RGBA", PNG_COLOR_TYPE_RGBA, 4, {8, 16}, {}},
      {"palette", PNG_COLOR_TYPE_PALETTE, 1, {1, 2, 4, 8}, {}},
      {"palette with alpha", PNG_COLOR_TYPE_PALETTE, 1, {2, 8}, {0, 200}},
  };
  for (const Case& c : cases) {
    for (int depth : c.depths) {
      for (bool interlaced : {false, true}) {
        // An odd size, and a size so small that some passes are empty.
        for (const std::pair<int, int>& size : {std::make_pair(13, 11), std::make_pair(3, 2)}) {
          SCOPED_TRACE(std::string(c.why) + ", depth " + std::to_string(depth) +
                       (interlaced ? ", interlaced, " : ", ") + std::to_string(size.first) + "x" +
                       std::to_string(size.second));
          const Bytes png =
              kivo_test::makePng(size.first, size.second, c.colorType, depth,
                                 randomRows(size.first, size.second, c.channels, depth,
                                            c.colorType == PNG_COLOR_TYPE_PALETTE),
                                 interlaced, c.paletteAlpha);
          int width = 0, height = 0;
          std::vector<int> placed;
          bool read = false;
          const Bytes picture = picturePlacedByRows(png, &width, &height, &placed, &read);
          ASSERT_TRUE(read);
          EXPECT_EQ(width, size.first);
          EXPECT_EQ(height, size.second);
          EXPECT_EQ(placed, std::vector<int>(size_t(width) * size_t(height), 1));
          int stbWidth = 0, stbHeight = 0;
          if (depth == 16)
            EXPECT_EQ(
                firstPixelNotShownAsQt(picture, decodeDeepWithStb(png, &stbWidth, &stbHeight)), -1);
          else
            EXPECT_EQ(picture, decodeWithStb(png, 4, &stbWidth, &stbHeight));
        }
      }
    }
  }
}

TEST(PngCodec, RowsOfADamagedOrTooLargePngEndTheReadWithItsText) {
  Bytes png;
  ASSERT_TRUE(kivo::writeGrayPng(5, 3, kGrey.data(), &png, false));
  struct Case {
    const char* why;
    Bytes png;
    const char* printed;
  };
  const Case cases[] = {
      {"cut in its image data", Bytes(png.begin(), png.end() - 20), "Error during PNG read\n"},
      {"not a PNG", Bytes(40, 7), "Error during PNG read\n"},
      {"wider than Qt reads", kivo_test::withHeaderSize(png, 1000001, 1),
       "Error during PNG read\n"},
      {"taller than Qt reads", kivo_test::withHeaderSize(png, 1, 1000001),
       "Error during PNG read\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int width = 0, height = 0;
    const std::string printed = stdoutOf([&] {
      EXPECT_FALSE(kivo::readPngRgbaRows(c.png.data(), c.png.size(), &width, &height,
                                         [](const kivo::PngRowPlace&, const uint8_t*) {}));
    });
    EXPECT_EQ(printed, c.printed);
  }
  // A PNG as wide as Qt reads reads.
  const Bytes widest = kivo_test::makePng(1000000, 1, PNG_COLOR_TYPE_GRAY, 8, {Bytes(1000000, 9)});
  int width = 0, height = 0;
  EXPECT_TRUE(kivo::readPngRgbaRows(widest.data(), widest.size(), &width, &height,
                                    [](const kivo::PngRowPlace& place, const uint8_t* rgba) {
                                      EXPECT_EQ(place.count, 1000000);
                                      EXPECT_EQ(rgba[4 * 999999], 9);
                                      EXPECT_EQ(rgba[4 * 999999 + 3], 255);
                                    }));
  EXPECT_EQ(width, 1000000);
  // A side of one pixel more, its rows all there, is refused before any row
  // is handed out: Qt's reader, bound by libpng's default limit, refuses it.
  const Bytes wider = kivo_test::makePng(1000001, 1, PNG_COLOR_TYPE_GRAY, 8, {Bytes(1000001, 9)});
  const Bytes taller = kivo_test::makePng(1, 1000001, PNG_COLOR_TYPE_GRAY, 8, Rows(1000001, {9}));
  for (const Bytes* png : {&wider, &taller}) {
    int rows = 0;
    EXPECT_FALSE(
        kivo::readPngRgbaRows(png->data(), png->size(), &width, &height,
                              [&rows](const kivo::PngRowPlace&, const uint8_t*) { ++rows; }));
    EXPECT_EQ(rows, 0);
  }
}

// Damage that Qt's PNG reader reads past: a zlib stream that declares a
// smaller window than its data refers back over, and one of libpng's
// benign errors (a transparency chunk of the wrong length for grey). The
// rows give the sound picture's pixels, as Qt does; the readers of whole
// images, which read map files, end at either.
TEST(PngCodec, RowsReadPastTheDamageQtReadsPast) {
  // Grey of one bit a pixel is never filtered, so alike rows of 600 bytes
  // deflate into references a whole row back, past a 256-byte window.
  constexpr int kWidth = 4800;
  const Rows rows(4, [] {
    Bytes row(kWidth / 8);
    for (size_t i = 0; i < row.size(); ++i)
      row[i] = uint8_t(i * 37 + i / 7);
    return row;
  }());
  const Bytes sound = kivo_test::makePng(kWidth, 4, PNG_COLOR_TYPE_GRAY, 1, rows);
  int width = 0, height = 0;
  std::vector<int> placed;
  bool read = false;
  const Bytes soundPicture = picturePlacedByRows(sound, &width, &height, &placed, &read);
  ASSERT_TRUE(read);
  struct Case {
    const char* why;
    Bytes png;
  };
  const Case cases[] = {
      {"a stream that declares a 256-byte window", kivo_test::withDeclaredZlibWindow(sound, 8)},
      {"a transparency chunk of one byte", kivo_test::withChunkAfterHeader(sound, "tRNS", {1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    read = false;
    EXPECT_EQ(picturePlacedByRows(c.png, &width, &height, &placed, &read), soundPicture);
    EXPECT_TRUE(read);
    const std::string printed = stdoutOf([&] {
      EXPECT_EQ(kivo::readGrayPngFromMemory(c.png.data(), c.png.size(), &width, &height), nullptr);
    });
    EXPECT_EQ(printed, "Error during PNG read\n");
  }
}

// Where libpng's own reading differs from Qt's PNG reader, the rows take
// the picture as Qt takes it (the colours and verdicts as Qt's reader
// gives them, tried on these files): a file whose last CRC is cut short
// reads; a palette index past the palette's entries takes the first
// entry's colour, but index 1 of a 1-bit picture, white; a grey value that
// a transparency chunk names past what the bit depth holds makes no pixel
// transparent; a second palette or an unknown critical chunk after the
// image data ends the read. Damage Qt reads past there still reads.
TEST(PngCodec, RowsTakeAPictureAsQtsReaderTakesIt) {
  const Bytes grey = kivo_test::makePng(5, 3, PNG_COLOR_TYPE_GRAY, 8, Rows(3, Bytes(5, 7)));
  // Rows of five 1-bit pixels of 1; the palettes are cut to one entry.
  const Rows indexOne = Rows(3, Bytes{0xF8});
  const Bytes red = {200, 10, 20};
  const Bytes palette1 = kivo_test::withChunkData(
      kivo_test::makePng(5, 3, PNG_COLOR_TYPE_PALETTE, 1, indexOne), "PLTE", red);
  const Bytes palette8 = kivo_test::withChunkData(
      kivo_test::makePng(5, 3, PNG_COLOR_TYPE_PALETTE, 8, Rows(3, Bytes(5, 1))), "PLTE", red);
  const Bytes palette8Alpha = kivo_test::withChunkData(
      kivo_test::makePng(5, 3, PNG_COLOR_TYPE_PALETTE, 8, Rows(3, Bytes(5, 1)), false, {90}),
      "PLTE", red);
  const Bytes white1 = kivo_test::makePng(5, 3, PNG_COLOR_TYPE_GRAY, 1, indexOne);
  const Bytes white2 = kivo_test::makePng(5, 3, PNG_COLOR_TYPE_GRAY, 2, Rows(3, Bytes{0xFF, 0xC0}));
  struct Case {
    const char* why;
    Bytes png;
    bool read;
    uint32_t rgba;  // 0xRRGGBBAA of every pixel; only the alpha when it is 0
  };
  const Case cases[] = {
      {"sound", grey, true, 0x070707FF},
      {"IEND's CRC cut by a byte", Bytes(grey.begin(), grey.end() - 1), true, 0x070707FF},
      {"IEND's CRC cut whole", Bytes(grey.begin(), grey.end() - 4), true, 0x070707FF},
      {"IEND's type cut by a byte", Bytes(grey.begin(), grey.end() - 5), false, 0},
      {"a 1-bit index past a palette of one entry", palette1, true, 0xFFFFFFFF},
      {"an 8-bit index past a palette of one entry", palette8, true, 0xC80A14FF},
      {"an 8-bit index past a palette of one entry with alpha", palette8Alpha, true, 0xC80A145A},
      {"grey of 1 bit, a transparent value of 3",
       kivo_test::withChunkAfterHeader(white1, "tRNS", {0, 3}), true, 0xFFFFFFFF},
      {"grey of 2 bits, a transparent value of 7",
       kivo_test::withChunkAfterHeader(white2, "tRNS", {0, 7}), true, 0xFFFFFFFF},
      {"grey of 8 bits, a transparent value of 263",
       kivo_test::withChunkAfterHeader(grey, "tRNS", {1, 7}), true, 0x070707FF},
      {"grey of 8 bits, a transparent value of 7",
       kivo_test::withChunkAfterHeader(grey, "tRNS", {0, 7}), true, 0},
      {"grey of 2 bits, a transparent value of 3",
       kivo_test::withChunkAfterHeader(white2, "tRNS", {0, 3}), true, 0},
      {"a second palette after the image data",
       kivo_test::withChunkBeforeEnd(palette8, "PLTE", red), false, 0},
      {"an unknown critical chunk after the image data",
       kivo_test::withChunkBeforeEnd(grey, "CRIT", {1}), false, 0},
      {"an unknown ancillary chunk after the image data",
       kivo_test::withChunkBeforeEnd(grey, "crIT", {1}), true, 0x070707FF},
      {"a palette after the image data of a grey picture",
       kivo_test::withChunkBeforeEnd(grey, "PLTE", red), true, 0x070707FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int width = 0, height = 0;
    std::vector<int> placed;
    bool read = !c.read;
    const Bytes picture = picturePlacedByRows(c.png, &width, &height, &placed, &read);
    EXPECT_EQ(read, c.read);
    if (!c.read)
      continue;
    ASSERT_EQ(picture.size(), size_t(5 * 3 * 4));
    for (size_t at = 0; at < picture.size(); at += 4) {
      const uint32_t rgba = uint32_t(picture[at]) << 24 | uint32_t(picture[at + 1]) << 16 |
                            uint32_t(picture[at + 2]) << 8 | picture[at + 3];
      if ((c.rgba & 0xFF) == 0 ? (rgba & 0xFF) != 0 : rgba != c.rgba) {
        ADD_FAILURE() << "pixel " << at / 4 << " is " << std::hex << rgba << ", not " << c.rgba;
        break;
      }
    }
  }
}

// A grey value that a transparency chunk names one past what the bit
// depth holds (2 for 1 bit, 4, 16, 256) makes no pixel transparent: libpng
// would keep its low bits and make black transparent, Qt's reader makes
// nothing. The last value the depth holds makes only its pixels
// transparent. Each picture holds every value of its depth once, spread
// over 0 to 255.
TEST(PngCodec, RowsMakeAGreyTransparentOnlyWhenTheDepthHoldsIt) {
  for (int depth : {1, 2, 4, 8}) {
    const int values = 1 << depth;
    // Value x at column x, packed high bits first.
    Bytes row((size_t(values) * size_t(depth) + 7) / 8, 0);
    for (int x = 0; x < values; ++x)
      row[size_t(x * depth / 8)] |= uint8_t(x << (8 - depth - x * depth % 8));
    const Bytes png = kivo_test::makePng(values, 1, PNG_COLOR_TYPE_GRAY, depth, {row});
    for (int transparent : {values, values - 1}) {
      SCOPED_TRACE(testing::Message()
                   << "depth " << depth << ", transparent value " << transparent);
      const Bytes withTransparency = kivo_test::withChunkAfterHeader(
          png, "tRNS", {uint8_t(transparent >> 8), uint8_t(transparent)});
      int width = 0, height = 0;
      std::vector<int> placed;
      bool read = false;
      const Bytes picture = picturePlacedByRows(withTransparency, &width, &height, &placed, &read);
      ASSERT_TRUE(read);
      ASSERT_EQ(picture.size(), size_t(values) * 4);
      for (int x = 0; x < values; ++x) {
        const uint8_t grey = uint8_t(x * 255 / (values - 1));
        const Bytes expected = {grey, grey, grey, uint8_t(x == transparent ? 0 : 255)};
        const Bytes actual(picture.begin() + 4 * x, picture.begin() + 4 * x + 4);
        if (x == transparent ? actual[3] != 0 : actual != expected) {
          ADD_FAILURE() << "value " << x << " reads as " << int(actual[0]) << ", alpha "
                        << int(actual[3]);
          break;
        }
      }
    }
  }
}

// Every 16-bit sample, colour or alpha, is the nearest of 256 levels, the
// k nearest v / 257, as Qt shows it: two pictures hold all 65,536 values,
// as opaque grey and as the alpha of black.
TEST(PngCodec, RowsBringEverySixteenBitSampleToTheNearestLevel) {
  Rows grey(256, Bytes(256 * 2));
  Rows alpha(256, Bytes(256 * 4, 0));
  for (int v = 0; v < 65536; ++v) {
    const size_t x = size_t(v % 256);
    grey[size_t(v / 256)][2 * x] = uint8_t(v >> 8);
    grey[size_t(v / 256)][2 * x + 1] = uint8_t(v);
    alpha[size_t(v / 256)][4 * x + 2] = uint8_t(v >> 8);
    alpha[size_t(v / 256)][4 * x + 3] = uint8_t(v);
  }
  struct Case {
    const char* why;
    Bytes png;
    int channel;  // of the RGBA handed out, that holds the level
  };
  const Case cases[] = {
      {"opaque grey", kivo_test::makePng(256, 256, PNG_COLOR_TYPE_GRAY, 16, grey), 0},
      {"the alpha of black", kivo_test::makePng(256, 256, PNG_COLOR_TYPE_GRAY_ALPHA, 16, alpha), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int width = 0, height = 0;
    std::vector<int> placed;
    bool read = false;
    const Bytes picture = picturePlacedByRows(c.png, &width, &height, &placed, &read);
    ASSERT_TRUE(read);
    ASSERT_EQ(picture.size(), size_t(65536) * 4);
    int wrong = 0;
    int firstWrong = -1;
    for (int v = 0; v < 65536; ++v) {
      if (picture[size_t(v) * 4 + size_t(c.channel)] != std::lround(v / 257.0)) {
        firstWrong = firstWrong < 0 ? v : firstWrong;
        ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "samples not at the nearest level; the first, " << std::hex
                        << std::showbase << firstWrong << ", reads as "
                        << (firstWrong < 0
                                ? 0
                                : int(picture[size_t(firstWrong) * 4 + size_t(c.channel)]));
  }
}

TEST(PngCodec, MissingFileIsReported) {
  int width = 0, height = 0;
  std::string printed =
      stdoutOf([&] { EXPECT_EQ(kivo::readGrayPngFile("absent.png", &width, &height), nullptr); });
  EXPECT_EQ(printed, "Error opening file absent.png\n");
}

}  // namespace

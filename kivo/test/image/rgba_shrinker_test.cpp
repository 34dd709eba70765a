#include "image/rgba_shrinker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Pixels = std::vector<uint8_t>;  // RGBA, rows top first
using Words = std::vector<uint32_t>;  // premultiplied 0xAARRGGBB

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// The shrunk picture of `pixels` (width x height), given row by row.
Words shrunk(const Pixels& pixels, int width, int height, int targetWidth, int targetHeight) {
  kivo::RgbaShrinker shrinker(width, height, targetWidth, targetHeight);
  for (int y = 0; y < height; ++y)
    shrinker.addPixels(y, 0, 1, &pixels[size_t(y) * size_t(width) * 4], width);
  Words words(size_t(targetWidth) * size_t(targetHeight), 0xDEADBEEF);
  shrinker.writePremultipliedArgb(words.data(), size_t(targetWidth));
  return words;
}

// Each target pixel is the average of the source pixels falling in it,
// colours weighted by alpha, rounded to the nearest level.
TEST(RgbaShrinker, EachPixelIsTheAverageOfItsBoxWeightedByAlpha) {
  struct Case {
    const char* why;
    Pixels pixels;
    int width, height, targetWidth, targetHeight;
    Words expected;
  };
  const Case cases[] = {
      {"opaque boxes of two by two",
       {10, 20, 30, 255, 11, 21, 31, 255, 200, 0, 0, 255, 100, 0, 0, 255,  //
        12, 22, 32, 255, 13, 23, 33, 255, 0,   0, 0, 255, 1,   0, 0, 255},
       4,
       2,
       2,
       1,
       {argb(255, 12, 22, 32), argb(255, 75, 0, 0)}},
      {"boxes of three columns and two where five fall in two",
       {3, 0, 0, 255, 6, 0, 0, 255, 9, 0, 0, 255, 100, 0, 0, 255, 201, 0, 0, 255},
       5,
       1,
       2,
       1,
       {argb(255, 6, 0, 0), argb(255, 151, 0, 0)}},
      {"a transparent pixel lends no colour",
       {255, 0, 0, 0, 0, 0, 255, 255},
       2,
       1,
       1,
       1,
       {argb(128, 0, 0, 128)}},
      {"half-transparent colours weigh half",
       {255, 0, 0, 128, 0, 0, 255, 255},
       2,
       1,
       1,
       1,
       {argb(192, 64, 0, 128)}},
      {"the same size keeps every pixel",
       {1, 2, 3, 255, 4, 5, 6, 0},
       2,
       1,
       2,
       1,
       {argb(255, 1, 2, 3), 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(shrunk(c.pixels, c.width, c.height, c.targetWidth, c.targetHeight), c.expected);
  }
}

// Pixels may come in any order, a pass's row at a time (every other column
// here), and give what whole rows give; pixels outside the source are left.
TEST(RgbaShrinker, PixelsInAnyOrderGiveWhatWholeRowsGive) {
  const int width = 7;
  const int height = 5;
  Pixels pixels;
  for (int i = 0; i < width * height; ++i)
    pixels.insert(pixels.end(), {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * i), uint8_t(i * 9)});

  kivo::RgbaShrinker shrinker(width, height, 3, 2);
  for (int firstX : {1, 0}) {
    for (int y = height - 1; y >= 0; --y) {
      Pixels pass;
      for (int x = firstX; x < width; x += 2) {
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        pass.insert(pass.end(), p, p + 4);
      }
      shrinker.addPixels(y, firstX, 2, pass.data(), int(pass.size() / 4));
    }
  }
  const uint8_t outside[8] = {255, 255, 255, 255, 255, 255, 255, 255};
  shrinker.addPixels(height, 0, 1, outside, 2);
  shrinker.addPixels(-1, 0, 1, outside, 2);
  shrinker.addPixels(0, width, 1, outside, 2);
  Words words(6);
  shrinker.writePremultipliedArgb(words.data(), 3);
  EXPECT_EQ(words, shrunk(pixels, width, height, 3, 2));
}

TEST(RgbaShrinker, PixelsNotGivenAreTransparentAndNoTargetLargerThanItsSource) {
  // Only the first of two rows came (a read that failed half way).
  const Pixels row = {9, 9, 9, 255, 9, 9, 9, 255};
  kivo::RgbaShrinker shrinker(2, 2, 1, 2);
  shrinker.addPixels(0, 0, 1, row.data(), 2);
  Words words(2, 0xDEADBEEF);
  shrinker.writePremultipliedArgb(words.data(), 1);
  EXPECT_EQ(words, (Words{argb(255, 9, 9, 9), 0}));

  for (const kivo::RgbaShrinker& refused :
       {kivo::RgbaShrinker(2, 2, 3, 2), kivo::RgbaShrinker(2, 2, 2, 3),
        kivo::RgbaShrinker(2, 2, 0, 1), kivo::RgbaShrinker(0, 0, 0, 0)}) {
    EXPECT_TRUE(refused.isEmpty());
  }
  EXPECT_FALSE(shrinker.isEmpty());
}

}  // namespace

#pragma once
// Shrinks an RGBA picture while it is decoded, so that a picture far larger
// than it is shown is never held whole: the pixels come a row (or a pass's
// row) at a time, in any order, each once, and every target pixel becomes
// the average of the source pixels that fall in it, colours weighted by
// their alpha (a transparent pixel lends no colour). Source pixel (x, y)
// falls in target pixel (x * targetWidth / sourceWidth, y * targetHeight /
// sourceHeight), rounded down, so every target pixel covers a box of
// source pixels and the boxes tile the source.
//
// Holds 40 bytes a target pixel and 4 bytes a source column. Sizes are in
// pixels; a target side larger than its source side, or any side below 1,
// makes an empty shrinker that takes nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kivo {

class RgbaShrinker {
 public:
  RgbaShrinker(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

  bool isEmpty() const { return _targetWidth == 0; }
  int targetWidth() const { return _targetWidth; }
  int targetHeight() const { return _targetHeight; }

  // Adds `count` pixels of 4 bytes (R, G, B, A) at columns firstX + i *
  // xStep of source row y. Pixels outside the source are ignored.
  void addPixels(int y, int firstX, int xStep, const uint8_t* rgba, int count);

  // Writes the target pixels as premultiplied 0xAARRGGBB words (QImage's
  // ARGB32_Premultiplied), `wordsPerLine` apart from row to row. A target
  // pixel no source pixel reached is transparent.
  void writePremultipliedArgb(uint32_t* pixels, size_t wordsPerLine) const;

 private:
  struct Sum {
    uint64_t red = 0;  // of colour x alpha, as the three below
    uint64_t green = 0;
    uint64_t blue = 0;
    uint64_t alpha = 0;
    uint64_t count = 0;
  };

  int _sourceWidth = 0;
  int _sourceHeight = 0;
  int _targetWidth = 0;
  int _targetHeight = 0;
  std::vector<int32_t> _targetColumn;  // of each source column
  std::vector<Sum> _sums;              // target pixels, rows top first
};

}  // namespace kivo

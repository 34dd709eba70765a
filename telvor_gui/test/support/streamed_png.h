#pragma once
// PNG bytes written by libpng row by row from a function that fills each
// row, so that a picture of tens of millions of pixels is written without
// being held: for the tests and benchmarks of the camera picture.

#include <cstdint>
#include <functional>
#include <vector>

namespace telvor_test {

// Fills `row` (the file's own layout: big-endian samples at bit depth 16,
// packed samples below 8) with row y of the picture.
using PngRowFiller = std::function<void(int y, uint8_t* row)>;

// A PNG of `width` x `height` in libpng's `colorType` and `bitDepth` (1, 2
// or 4 for grey or a palette; 8 or 16), Adam7-interlaced when asked, its data
// compressed at zlib `level` (0 stores it), at any size PNG allows (sides
// above libpng's default reading limit of 1,000,000 included). A palette
// picture's palette holds `palette`, RGB a byte each, and its rows may hold
// indices past the palette's entries. Empty when libpng refuses.
std::vector<uint8_t> streamedPng(int width, int height, int colorType, int bitDepth,
                                 bool interlaced, int level, const PngRowFiller& fillRow,
                                 const std::vector<uint8_t>& palette = {});

}  // namespace telvor_test

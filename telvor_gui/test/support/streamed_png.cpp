#include "support/streamed_png.h"

#include <png.h>

#include <algorithm>

namespace telvor_test {
namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void flush(png_structp) {}

// libpng's errors jump back here: nothing with a destructor is made in it.
bool writeRows(png_structp png, png_infop info, std::vector<uint8_t>* out, int width, int height,
               int colorType, int bitDepth, bool interlaced, int level, png_bytep row,
               const PngRowFiller* fillRow, const std::vector<uint8_t>* palette) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_set_write_fn(png, out, append, flush);
  // Sides past what libpng reads by default are written too, so that tests
  // can show they are refused.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    // Indices past the palette are written as they are: the readers'
    // tests need them.
    png_set_check_for_invalid_index(png, 0);
    png_color colours[PNG_MAX_PALETTE_LENGTH];
    const int count = int(std::min<size_t>(palette->size() / 3, PNG_MAX_PALETTE_LENGTH));
    for (int i = 0; i < count; ++i)
      colours[i] = png_color{(*palette)[3 * i], (*palette)[3 * i + 1], (*palette)[3 * i + 2]};
    png_set_PLTE(png, info, colours, count);
  }
  png_write_info(png, info);
  // libpng takes whole rows once a pass and picks each pass's pixels.
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      (*fillRow)(y, row);
      png_write_row(png, row);
    }
  }
  png_write_end(png, nullptr);
  return true;
}

int channelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
      return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    default:
      return 4;
  }
}

}  // namespace

std::vector<uint8_t> streamedPng(int width, int height, int colorType, int bitDepth,
                                 bool interlaced, int level, const PngRowFiller& fillRow,
                                 const std::vector<uint8_t>& palette) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> row((size_t(width) * size_t(channelsOf(colorType)) * size_t(bitDepth) + 7) /
                           8);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool written =
      info != nullptr && writeRows(png, info, &out, width, height, colorType, bitDepth, interlaced,
                                   level, row.data(), &fillRow, &palette);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!written)
    out.clear();
  return out;
}

}  // namespace telvor_test

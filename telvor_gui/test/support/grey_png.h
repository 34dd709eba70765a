#pragma once
// The bytes of an 8-bit grey PNG written from rows of pixel values, top row
// first, as the robot stores map images. For tests of the map conversions.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "image/png_codec.h"

namespace telvor_test {

inline std::vector<uint8_t> greyPng(const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> pixels;
  for (const auto& row : rows) {
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  std::vector<uint8_t> png;
  EXPECT_TRUE(
      kivo::writeGrayPng(int(rows[0].size()), int(rows.size()), pixels.data(), &png, false));
  return png;
}

}  // namespace telvor_test

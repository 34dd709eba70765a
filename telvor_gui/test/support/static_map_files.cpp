/*
 * Pixels and text go to disk through gtest assertions, which end only the helper they stand in, so
 * a caller runs on after a failure; the forged header is assembled in memory from big-endian
 * fields and a checksum.
 */
#include "support/static_map_files.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "image/kivo_image_u8.h"

namespace telvor_test {
namespace {

uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // Subtracting the low bit from zero gives an all-ones or all-zero mask, so the polynomial is
    // applied only when a one is shifted out. The text "123456789" gives 0xcbf43926.
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void appendBigEndian(std::string* out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out->push_back(char((value >> shift) & 0xff));
}

}  // namespace

void writeGreyPng(const std::string& path, int width, int height,
                  const std::vector<uint8_t>& pixels) {
  ASSERT_EQ(pixels.size(), size_t(width) * size_t(height));
  sp<KivoImageU8> image = KivoImageU8::makeWithSize(width, height);
  ASSERT_TRUE(image);
  std::copy(pixels.begin(), pixels.end(), image->pixels());
  ASSERT_TRUE(image->savePng(StringSlice(path)));
}

void writeTextFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  ASSERT_TRUE(file.good()) << path;
}

std::string readTextFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string pngHeaderClaiming(uint32_t width, uint32_t height) {
  std::string chunk = "IHDR";
  appendBigEndian(&chunk, width);
  appendBigEndian(&chunk, height);
  // The explicit length keeps the zero bytes, at the first of which a plain literal would end.
  chunk += std::string("\x08\x00\x00\x00\x00", 5);  // depth 8, grey, no interlace
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // The length counts 4 + 4 + 5 data bytes without the chunk type, whereas the CRC covers the type
  // too.
  appendBigEndian(&png, 13);
  png += chunk;
  appendBigEndian(&png, crc32(chunk));
  return png;
}

}  // namespace telvor_test

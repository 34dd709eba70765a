/*
 * Creates 16-bit grey images from a size, caller pixels, a copy or a file, and rewrites or exports
 * their samples. The makers wrap the initialisers and turn a false result into null. Filling and
 * normalising work in place, so on a view they change the caller's own memory. Saving goes through
 * a temporary 8-bit buffer and leaves the samples untouched.
 */
#include "image/kivo_image_u16.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "image/stb_image_loader.h"
#include "string/string_slice.h"

sp<KivoImageU16> KivoImageU16::make() {
  return sp<KivoImageU16>::adopt(new (KivoObject::allocate(sizeof(KivoImageU16), false))
                                     KivoImageU16());
}

sp<KivoImageU16> KivoImageU16::makeWithSize(int32_t width, int32_t height) {
  sp<KivoImageU16> image = make();
  return image->initWithSize(width, height) ? image : nullptr;
}

sp<KivoImageU16> KivoImageU16::makeWithPixels(void* pixels, int32_t width, int32_t height) {
  sp<KivoImageU16> image = make();
  return image->_initWithPixels(pixels, width, height, kBytesPerPixel) ? image : nullptr;
}

sp<KivoImageU16> KivoImageU16::makeCopy(const KivoImageU16& source) {
  sp<KivoImageU16> image = make();
  return image->_initWithCopy(source, kBytesPerPixel) ? image : nullptr;
}

sp<KivoImageU16> KivoImageU16::makeWithContentsOfFile(StringSlice path) {
  sp<KivoImageU16> image = make();
  return image->initWithContentsOfFile(path) ? image : nullptr;
}

bool KivoImageU16::initWithSize(int32_t width, int32_t height) {
  return _isEmpty() && _initWithSize(width, height, kBytesPerPixel);
}

bool KivoImageU16::initWithContentsOfFile(StringSlice path) {
  if (!_isEmpty())
    return false;
  int32_t width = 0;
  int32_t height = 0;
  // One channel of 16-bit samples gives two bytes per pixel, the layout that pixels() and
  // byteCount() rely on.
  void* pixels = kivo::loadStbImage(path, 1, kivo::StbSampleDepth::k16, &width, &height);
  if (!pixels)
    return false;
  // stb_image allocates with malloc, so the block is freed like any other.
  _adoptPixels(pixels, width, height);
  return true;
}

void KivoImageU16::fill(uint16_t value) {
  uint16_t* pixel = pixels();
  std::fill(pixel, pixel + byteCount() / 2, value);
}

void KivoImageU16::normalize() {
  const size_t count = byteCount() / 2;
  if (count == 0)
    return;
  uint16_t* pixel = pixels();
  // Written as plain loops over independent lanes so that the compiler
  // turns the search into vector minimum and maximum instructions.
  uint16_t lowest = pixel[0];
  uint16_t highest = pixel[0];
  for (size_t i = 0; i < count; ++i) {
    lowest = std::min(lowest, pixel[i]);
    highest = std::max(highest, pixel[i]);
  }
  // A range of 0 would make the division below 0 / 0, and the resulting NaN has no defined
  // conversion to uint16_t.
  if (lowest == highest) {
    std::fill(pixel, pixel + count, uint16_t(0));
    return;
  }
  // With the values 100, 150 and 300 the range is 200: 100 becomes 0, 150 becomes 50 / 200 * 65535
  // = 16383.75, cut to 16383, and 300 becomes 65535.
  const double range = double(highest) - double(lowest);
  for (size_t i = 0; i < count; ++i)
    pixel[i] = uint16_t((double(pixel[i]) - double(lowest)) / range * 65535.0);
}

bool KivoImageU16::savePng(StringSlice path) const {
  const size_t count = byteCount() / 2;
  if (count == 0)
    return false;
  // The low byte is lost: 0x12FF is saved as 0x12, and values below 256 all come out as 0. Calling
  // normalize() first spreads a narrow range over the 8-bit levels.
  std::vector<uint8_t> highBytes(count);
  const uint16_t* pixel = pixels();
  for (size_t i = 0; i < count; ++i)
    highBytes[i] = uint8_t(pixel[i] >> 8);
  return stbi_write_png(path.c_str(), width(), height(), 1, highBytes.data(), width()) != 0;
}

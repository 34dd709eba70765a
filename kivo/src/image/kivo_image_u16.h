#pragma once
// KivoImageU16: a 16-bit grey image, one native uint16 per pixel, rows top
// first.

#include <cstddef>
#include <cstdint>

#include "image/kivo_image_base.h"

class KivoImageU16 : public KivoImageBase {
 public:
  static constexpr int kBytesPerPixel = 2;

  // 0 x 0, no pixels.
  static sp<KivoImageU16> make();
  // Owned, uninitialised pixels; null for a negative size or one above
  // INT32_MAX bytes, or when the heap cannot supply them.
  static sp<KivoImageU16> makeWithSize(int32_t width, int32_t height);
  // A view of width * height caller-owned uint16 pixels; never copied or
  // freed by the image. Null for a refused size or null pixels.
  static sp<KivoImageU16> makeWithPixels(void* pixels, int32_t width, int32_t height);
  // The same with the size as {width, height}.
  static sp<KivoImageU16> makeWithSize(kivo::Point2i size) { return makeWithSize(size.x, size.y); }
  static sp<KivoImageU16> makeWithPixels(void* pixels, kivo::Point2i size) {
    return makeWithPixels(pixels, size.x, size.y);
  }
  // An owned copy of every pixel byte, the size and the user values.
  static sp<KivoImageU16> makeCopy(const KivoImageU16& source);
  // A grey file stb_image reads (stb_image_loader.h tells which), as 16-bit
  // samples (8-bit files are widened to v * 257); null on failure or when
  // the file is refused.
  static sp<KivoImageU16> makeWithContentsOfFile(StringSlice path);

  // In-place forms for an image that is still 0 x 0 without pixels; false
  // (image unchanged) on failure or when it is not empty.
  bool initWithSize(int32_t width, int32_t height);
  bool initWithContentsOfFile(StringSlice path);

  uint16_t* pixels() const { return static_cast<uint16_t*>(pixelBytes()); }
  uint16_t* row(int32_t y) const { return pixels() + size_t(y) * size_t(width()); }
  size_t byteCount() const { return _byteCount(kBytesPerPixel); }

  void fill(uint16_t value);
  // Stretches the pixel values linearly so that the smallest becomes 0 and
  // the largest 65535 (truncated); an image of one value becomes all 0, an
  // image without pixels is left alone.
  void normalize();

  // An 8-bit grey PNG of the high byte of every pixel, written by
  // stb_image_write; false when the writer fails.
  bool savePng(StringSlice path) const override;

 private:
  KivoImageU16() = default;
};

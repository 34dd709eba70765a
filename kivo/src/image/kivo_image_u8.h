#pragma once
// KivoImageU8: an 8-bit grey image, one byte per pixel (0 black, 255
// white), rows top first. The working image type of the system: static maps
// are read into one, and costmaps are viewed as one (makeWithPixels) to be
// inflated and drawn into in place.

#include <cstddef>
#include <cstdint>

#include "image/kivo_image_base.h"

class KivoImageU8 : public KivoImageBase {
 public:
  static constexpr int kBytesPerPixel = 1;

  // 0 x 0, no pixels.
  static sp<KivoImageU8> make();
  // Owned, uninitialised pixels; null for a negative size or one above
  // INT32_MAX bytes, or when the heap cannot supply them.
  static sp<KivoImageU8> makeWithSize(int32_t width, int32_t height);
  // A view of width * height caller-owned bytes; never copied or freed by
  // the image. Null for a refused size or null pixels with a non-zero size.
  static sp<KivoImageU8> makeWithPixels(void* pixels, int32_t width, int32_t height);
  // The same with the size as {width, height}.
  static sp<KivoImageU8> makeWithSize(kivo::Point2i size) { return makeWithSize(size.x, size.y); }
  static sp<KivoImageU8> makeWithPixels(void* pixels, kivo::Point2i size) {
    return makeWithPixels(pixels, size.x, size.y);
  }
  // An owned copy of every pixel, the size and the user values.
  static sp<KivoImageU8> makeCopy(const KivoImageU8& source);
  // An 8-bit grey PNG (colour type 0, any bit depth) from memory or a file;
  // null when it cannot be read or decoded, or has another colour type.
  static sp<KivoImageU8> makeWithPngData(const void* bytes, int length);
  static sp<KivoImageU8> makeWithPngFile(StringSlice path);

  // In-place forms of the makers for an image that is still 0 x 0 without
  // pixels; false (image unchanged) on failure or when it is not empty.
  bool initWithSize(int32_t width, int32_t height);
  bool initWithPngData(const void* bytes, int length);
  bool initWithPngFile(StringSlice path);

  uint8_t* pixels() const { return static_cast<uint8_t*>(pixelBytes()); }
  // The first pixel of row y (0 is the top row); y must lie in the image.
  uint8_t* row(int32_t y) const { return pixels() + size_t(y) * size_t(width()); }
  size_t byteCount() const { return _byteCount(kBytesPerPixel); }

  void fill(uint8_t value);

  // Encodes with the library's own PNG writer (8-bit grey, top row first)
  // and writes the file in one call; false when encoding, opening the file
  // (a missing folder, no permission) or writing it fails.
  bool savePng(StringSlice path) const override;

 private:
  KivoImageU8() = default;
};

#pragma once
// KivoImage: an RGBA image, four bytes per pixel in the order R, G, B, A,
// rows top first.

#include <cstddef>
#include <cstdint>

#include "image/kivo_image_base.h"

class KivoImage : public KivoImageBase {
 public:
  static constexpr int kBytesPerPixel = 4;

  // 0 x 0, no pixels.
  static sp<KivoImage> make();
  // Owned, uninitialised pixels; null for a negative size or one above
  // INT32_MAX bytes, or when the heap cannot supply them.
  static sp<KivoImage> makeWithSize(int32_t width, int32_t height);
  // A view of width * height caller-owned RGBA pixels; never copied or
  // freed by the image. Null for a refused size or null pixels.
  static sp<KivoImage> makeWithPixels(void* pixels, int32_t width, int32_t height);
  // The same with the size as {width, height}.
  static sp<KivoImage> makeWithSize(kivo::Point2i size) { return makeWithSize(size.x, size.y); }
  static sp<KivoImage> makeWithPixels(void* pixels, kivo::Point2i size) {
    return makeWithPixels(pixels, size.x, size.y);
  }
  // An owned copy of every pixel, the size and the user values.
  static sp<KivoImage> makeCopy(const KivoImage& source);
  // An 8-bit file stb_image reads (stb_image_loader.h tells which),
  // converted to four channels; null on failure or when the file is
  // refused.
  static sp<KivoImage> makeWithContentsOfFile(StringSlice path);

  // In-place forms for an image that is still 0 x 0 without pixels; false
  // (image unchanged) on failure or when it is not empty.
  bool initWithSize(int32_t width, int32_t height);
  bool initWithContentsOfFile(StringSlice path);

  uint8_t* pixels() const { return static_cast<uint8_t*>(pixelBytes()); }
  uint8_t* row(int32_t y) const { return pixels() + size_t(y) * size_t(width()) * 4; }
  size_t byteCount() const { return _byteCount(kBytesPerPixel); }

  // Sets every pixel to the value stored as one native 32-bit word, so on
  // this little-endian platform 0xAABBGGRR gives the bytes R, G, B, A.
  void fill(uint32_t rgba);

  // A 4-channel PNG written by stb_image_write; false when it fails.
  bool savePng(StringSlice path) const override;

 private:
  KivoImage() = default;
};

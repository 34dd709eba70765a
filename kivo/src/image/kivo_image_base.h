#pragma once
// KivoImageBase: the common part of the library's raster images (RGBA,
// 8-bit grey, 16-bit grey). Pixels are stored row-major, top row first, each
// row directly after the previous one, with no padding.
//
// An image either owns its pixels (a malloc block freed by the destructor)
// or views pixels that belong to someone else: a view never copies or frees
// them, and the owner must keep them alive for as long as the image lives.
// Costmaps are drawn into and inflated through such views of their own cost
// bytes.
//
// Every image holds at most INT32_MAX bytes of pixels; the makers refuse
// larger or negative sizes with a null result. Images are not locked:
// writers must not share one image across threads.

#include <cstddef>
#include <cstdint>

#include "geometry/point2.h"
#include "object/kivo_object.h"
#include "string/string_slice.h"

class KivoImageBase : public KivoObject {
 public:
  int32_t width() const { return _width; }
  int32_t height() const { return _height; }
  bool ownsPixels() const { return _ownsPixels; }
  // The first pixel byte; null for an image without pixels.
  void* pixelBytes() const { return _pixels; }

  // Two values carried along with the image (0 for a new image, copied by
  // makeCopy); the library gives them no meaning.
  float userValue(int index) const { return _userValues[index & 1]; }
  void setUserValue(int index, float value) { _userValues[index & 1] = value; }

  // Writes the image as a PNG file, replacing an existing file; false when
  // it cannot be encoded, opened or written.
  virtual bool savePng(StringSlice path) const = 0;

  ~KivoImageBase() override;

  // width * height * bytesPerPixel in 64 bits, or -1 when a side is
  // negative or the product exceeds INT32_MAX.
  static int64_t checkedByteCount(int64_t width, int64_t height, int bytesPerPixel);

 protected:
  KivoImageBase() = default;

  bool _isEmpty() const { return _pixels == nullptr && _width == 0 && _height == 0; }
  // Owned, uninitialised pixels; false (image unchanged) for a refused size.
  bool _initWithSize(int32_t width, int32_t height, int bytesPerPixel);
  // A view of caller pixels; false (image unchanged) for a refused size or
  // null pixels with a non-zero size.
  bool _initWithPixels(void* pixels, int32_t width, int32_t height, int bytesPerPixel);
  // Takes over a malloc block of width * height * bytesPerPixel bytes.
  void _adoptPixels(void* pixels, int32_t width, int32_t height);
  // An owned copy of the source's pixels, size and user values.
  bool _initWithCopy(const KivoImageBase& source, int bytesPerPixel);
  size_t _byteCount(int bytesPerPixel) const {
    return size_t(_width) * size_t(_height) * size_t(bytesPerPixel);
  }

 private:
  int32_t _width = 0;
  int32_t _height = 0;
  float _userValues[2] = {0.0f, 0.0f};
  bool _ownsPixels = false;
  void* _pixels = nullptr;
};

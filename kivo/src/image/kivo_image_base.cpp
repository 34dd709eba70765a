/*
 * Manages the pixel block behind the raster images: who owns it, how large it may be and when it
 * is freed. Initialisers that can fail check first and change the fields last, so a refused
 * request leaves the image as it was. Replacing the pixels frees the previous block only if the
 * image owned it.
 */
#include "image/kivo_image_base.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "string/string_slice.h"

KivoImageBase::~KivoImageBase() {
  if (_ownsPixels)
    std::free(_pixels);
}

int64_t KivoImageBase::checkedByteCount(int64_t width, int64_t height, int bytesPerPixel) {
  if (width < 0 || height < 0 || bytesPerPixel <= 0)
    return -1;
  // Each side fits in 32 bits, so the product of the three cannot overflow
  // 64 bits before the comparison.
  if (width > std::numeric_limits<int32_t>::max() || height > std::numeric_limits<int32_t>::max())
    return -1;
  const int64_t bytes = width * height * bytesPerPixel;
  // At four bytes per pixel, 23170 x 23170 (2,147,395,600 bytes) passes and 23171 x 23171 is
  // refused.
  if (bytes > std::numeric_limits<int32_t>::max())
    return -1;
  return bytes;
}

bool KivoImageBase::_initWithSize(int32_t width, int32_t height, int bytesPerPixel) {
  const int64_t bytes = checkedByteCount(width, height, bytesPerPixel);
  if (bytes < 0)
    return false;
  void* pixels = nullptr;
  // malloc(0) may return null, which would read as a failure, so a size such as 0 x 5 gets no
  // block and still succeeds.
  if (bytes > 0) {
    pixels = std::malloc(size_t(bytes));
    if (!pixels)
      return false;
  }
  // Freed only once the new block exists, so that a failed allocation leaves the old pixels
  // usable.
  if (_ownsPixels)
    std::free(_pixels);
  _pixels = pixels;
  _ownsPixels = true;
  _width = width;
  _height = height;
  return true;
}

bool KivoImageBase::_initWithPixels(void* pixels, int32_t width, int32_t height,
                                    int bytesPerPixel) {
  const int64_t bytes = checkedByteCount(width, height, bytesPerPixel);
  if (bytes < 0 || (bytes > 0 && !pixels))
    return false;
  if (_ownsPixels)
    std::free(_pixels);
  _pixels = bytes > 0 ? pixels : nullptr;
  _ownsPixels = false;
  _width = width;
  _height = height;
  return true;
}

void KivoImageBase::_adoptPixels(void* pixels, int32_t width, int32_t height) {
  if (_ownsPixels)
    std::free(_pixels);
  _pixels = pixels;
  _ownsPixels = true;
  _width = width;
  _height = height;
}

bool KivoImageBase::_initWithCopy(const KivoImageBase& source, int bytesPerPixel) {
  if (!_initWithSize(source._width, source._height, bytesPerPixel))
    return false;
  const size_t bytes = _byteCount(bytesPerPixel);
  if (bytes)
    std::memcpy(_pixels, source._pixels, bytes);
  // _initWithSize leaves the user values alone, so they are copied separately.
  _userValues[0] = source._userValues[0];
  _userValues[1] = source._userValues[1];
  return true;
}

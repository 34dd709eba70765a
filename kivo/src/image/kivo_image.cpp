/*
 * Builds four-channel images from a size, caller pixels, another image or a decoded file, and
 * fills or saves them. Apart from the plain make(), each maker starts from an empty image, runs
 * one initialiser and returns null if that fails. Storage and its ownership are left to the base
 * class.
 */
#include "image/kivo_image.h"

#include <stb_image_write.h>

#include <cstring>

#include "image/stb_image_loader.h"
#include "string/string_slice.h"

sp<KivoImage> KivoImage::make() {
  return sp<KivoImage>::adopt(new (KivoObject::allocate(sizeof(KivoImage), false)) KivoImage());
}

sp<KivoImage> KivoImage::makeWithSize(int32_t width, int32_t height) {
  sp<KivoImage> image = make();
  return image->initWithSize(width, height) ? image : nullptr;
}

sp<KivoImage> KivoImage::makeWithPixels(void* pixels, int32_t width, int32_t height) {
  sp<KivoImage> image = make();
  return image->_initWithPixels(pixels, width, height, kBytesPerPixel) ? image : nullptr;
}

sp<KivoImage> KivoImage::makeCopy(const KivoImage& source) {
  sp<KivoImage> image = make();
  return image->_initWithCopy(source, kBytesPerPixel) ? image : nullptr;
}

sp<KivoImage> KivoImage::makeWithContentsOfFile(StringSlice path) {
  sp<KivoImage> image = make();
  return image->initWithContentsOfFile(path) ? image : nullptr;
}

bool KivoImage::initWithSize(int32_t width, int32_t height) {
  return _isEmpty() && _initWithSize(width, height, kBytesPerPixel);
}

bool KivoImage::initWithContentsOfFile(StringSlice path) {
  if (!_isEmpty())
    return false;
  int32_t width = 0;
  int32_t height = 0;
  // Four channels are requested whatever the file holds, so that the block has the size
  // byteCount() assumes.
  void* pixels =
      kivo::loadStbImage(path, kBytesPerPixel, kivo::StbSampleDepth::k8, &width, &height);
  if (!pixels)
    return false;
  // stb_image allocates with malloc, so the block is freed like any other.
  _adoptPixels(pixels, width, height);
  return true;
}

void KivoImage::fill(uint32_t rgba) {
  const size_t count = byteCount() / 4;
  uint8_t* pixel = pixels();
  // Copying bytes keeps this valid for caller-owned pixels that are not aligned for uint32_t.
  for (size_t i = 0; i < count; ++i)
    std::memcpy(pixel + 4 * i, &rgba, 4);
}

bool KivoImage::savePng(StringSlice path) const {
  if (byteCount() == 0)
    return false;
  // The last argument is the row stride in bytes; rows have no padding.
  return stbi_write_png(path.c_str(), width(), height(), 4, pixels(), width() * 4) != 0;
}

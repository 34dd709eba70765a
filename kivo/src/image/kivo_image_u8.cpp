/*
 * Holds 8-bit grey images that are read from and saved as PNG. The makers start from an empty
 * image and return null when the initialiser behind them fails. Decoding yields a finished pixel
 * block, which the image then owns. Saving encodes the whole picture in memory before it writes
 * the result through KivoFile.
 */
#include "image/kivo_image_u8.h"

#include <cstring>
#include <limits>
#include <vector>

#include "file/kivo_file.h"
#include "image/png_codec.h"
#include "string/string_slice.h"

sp<KivoImageU8> KivoImageU8::make() {
  return sp<KivoImageU8>::adopt(new (KivoObject::allocate(sizeof(KivoImageU8), false))
                                    KivoImageU8());
}

sp<KivoImageU8> KivoImageU8::makeWithSize(int32_t width, int32_t height) {
  sp<KivoImageU8> image = make();
  return image->initWithSize(width, height) ? image : nullptr;
}

sp<KivoImageU8> KivoImageU8::makeWithPixels(void* pixels, int32_t width, int32_t height) {
  sp<KivoImageU8> image = make();
  return image->_initWithPixels(pixels, width, height, kBytesPerPixel) ? image : nullptr;
}

sp<KivoImageU8> KivoImageU8::makeCopy(const KivoImageU8& source) {
  sp<KivoImageU8> image = make();
  return image->_initWithCopy(source, kBytesPerPixel) ? image : nullptr;
}

sp<KivoImageU8> KivoImageU8::makeWithPngData(const void* bytes, int length) {
  sp<KivoImageU8> image = make();
  return image->initWithPngData(bytes, length) ? image : nullptr;
}

sp<KivoImageU8> KivoImageU8::makeWithPngFile(StringSlice path) {
  sp<KivoImageU8> image = make();
  return image->initWithPngFile(path) ? image : nullptr;
}

bool KivoImageU8::initWithSize(int32_t width, int32_t height) {
  return _isEmpty() && _initWithSize(width, height, kBytesPerPixel);
}

bool KivoImageU8::initWithPngData(const void* bytes, int length) {
  // A negative length must stop here, since its conversion to size_t below would give a huge size.
  if (!_isEmpty() || length < 0)
    return false;
  int width = 0;
  int height = 0;
  uint8_t* pixels = kivo::readGrayPngFromMemory(bytes, size_t(length), &width, &height);
  if (!pixels)
    return false;
  // The base class later releases this block with std::free, so the decoder has to supply one from
  // malloc.
  _adoptPixels(pixels, width, height);
  return true;
}

bool KivoImageU8::initWithPngFile(StringSlice path) {
  if (!_isEmpty())
    return false;
  int width = 0;
  int height = 0;
  uint8_t* pixels = kivo::readGrayPngFile(path.c_str(), &width, &height);
  if (!pixels)
    return false;
  _adoptPixels(pixels, width, height);
  return true;
}

void KivoImageU8::fill(uint8_t value) {
  // An image without pixels has a null pointer, which memset must not be given even for zero
  // bytes.
  if (byteCount())
    std::memset(pixels(), value, byteCount());
}

bool KivoImageU8::savePng(StringSlice path) const {
  std::vector<uint8_t> encoded;
  if (!kivo::writeGrayPng(width(), height(), pixels(), &encoded, false) ||
      encoded.size() > size_t(std::numeric_limits<int>::max()))
    return false;
  // Opening truncates an existing file, so it waits until the encoding has succeeded and its
  // length is known to fit the int passed to write().
  sp<KivoFile> file = KivoFile::open(path, KivoFile::kWrite | KivoFile::kTruncate);
  if (!file)
    return false;
  // A short write or a failed flush on close (a full disk) is a failure,
  // not a saved map.
  const bool written = file->write(encoded.data(), int(encoded.size())) == int(encoded.size());
  // close() stands first so that it runs even after a short write; with the operands swapped, &&
  // would skip it.
  return file->close() && written;
}

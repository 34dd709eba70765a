#include "image/stb_image_loader.h"

#include <stb_image.h>

#include <climits>
#include <cstring>

#include "data/kivo_data.h"
#include "image/kivo_image_base.h"
#include "image/png_chunk_overrun.h"
#include "log/logger.h"

namespace kivo {
namespace {

// stb's JPEG reader builds each Huffman table into room for 256 codes
// without checking the counts the file gives, and it does so while merely
// reading the header. Walks every marker segment of the file, the coded
// data between them included, and accepts the file only when every table
// stays within that room and every segment lies inside the file.
bool jpegHuffmanTablesFit(const uint8_t* bytes, size_t length) {
  size_t at = 2;  // behind the start-of-image marker
  while (at < length) {
    if (bytes[at] != 0xFF) {
      ++at;  // coded data of a scan
      continue;
    }
    while (at < length && bytes[at] == 0xFF)
      ++at;  // fill bytes
    if (at >= length)
      return true;
    const uint8_t marker = bytes[at++];
    // Stuffed zero, restart markers and markers without a segment.
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
      continue;
    if (marker == 0xD9)
      return true;  // end of image
    if (length - at < 2)
      return false;
    const size_t segmentLength = size_t(bytes[at]) << 8 | bytes[at + 1];
    if (segmentLength < 2 || segmentLength > length - at)
      return false;
    if (marker == 0xC4) {
      const uint8_t* table = bytes + at + 2;
      size_t left = segmentLength - 2;
      while (left > 0) {
        if (left < 17)
          return false;
        size_t codes = 0;
        for (int i = 1; i <= 16; ++i)
          codes += table[i];
        if (codes > 256 || codes > left - 17)
          return false;
        table += 17 + codes;
        left -= 17 + codes;
      }
    }
    at += segmentLength;
  }
  return true;
}

// stb's PNG reader grows its buffer to the length an image data chunk
// claims, up to 1 GiB, before it reads the data.
bool pngChunksFit(const uint8_t* bytes, size_t length) {
  return pngChunkOverrun(bytes, length) == PngChunkOverrun::None;
}

// A format stb may decode, recognised by its first bytes, with the most
// pixels one byte of such a file can describe. A file that claims more
// pixels than its length allows is damaged or hostile and is refused before
// stb takes any memory for it. Where stb takes memory on a claim it has
// not checked, before its header is read, `structureFits` walks the file
// first and must accept it; a file it refuses is `damage`.
struct StbFormat {
  const char* signature;
  size_t signatureLength;
  int64_t pixelsPerByte;
  bool (*structureFits)(const uint8_t* bytes, size_t length);
  const char* damage;
  bool isPnm;
};

const StbFormat kFormats[] = {
    // Deflate turns one byte into at most 1032, and a 1-bit grey sample
    // packs 8 pixels into a byte.
    {"\x89PNG\r\n\x1a\n", 8, 1032 * 8, pngChunksFit, "damaged PNG chunks", false},
    // Every 8 x 8 block of the first component costs at least one bit.
    {"\xff\xd8\xff", 3, 64 * 8, jpegHuffmanTablesFit, "damaged JPEG tables", false},
    // One 12-bit LZW code stands for at most 4096 pixels.
    {"GIF87a", 6, 4096 * 8 / 12 + 1, nullptr, nullptr, false},
    {"GIF89a", 6, 4096 * 8 / 12 + 1, nullptr, nullptr, false},
    // stb reads uncompressed bitmaps only: at least one bit per pixel.
    {"BM", 2, 8, nullptr, nullptr, false},
    // PackBits repeats one byte at most 128 times for 2 bytes.
    {"8BPS", 4, 64, nullptr, nullptr, false},
    // Binary PGM and PPM: at least one byte per sample.
    {"P5", 2, 1, nullptr, nullptr, true},
    {"P6", 2, 1, nullptr, nullptr, true},
};

const StbFormat* recogniseFormat(const uint8_t* bytes, size_t length) {
  for (const StbFormat& format : kFormats)
    if (length >= format.signatureLength &&
        std::memcmp(bytes, format.signature, format.signatureLength) == 0)
      return &format;
  return nullptr;
}

void* refuse(StringSlice path, const char* reason) {
  KIVO_LOG_ERROR("Image file refused (%s): %s", reason, path.c_str());
  return nullptr;
}

}  // namespace

void* loadStbImage(StringSlice path, int channels, StbSampleDepth depth, int32_t* width,
                   int32_t* height) {
  const sp<KivoData> file = KivoData::makeWithContentsOfFile(path);
  if (!file)
    return nullptr;
  const uint8_t* bytes = file->bytes();
  const size_t length = size_t(file->length());
  if (length > size_t(INT_MAX))
    return refuse(path, "file too large");
  const StbFormat* format = recogniseFormat(bytes, length);
  if (!format)
    return refuse(path, "unknown format");
  if (format->structureFits && !format->structureFits(bytes, length))
    return refuse(path, format->damage);

  int fileWidth = 0;
  int fileHeight = 0;
  int fileChannels = 0;
  if (!stbi_info_from_memory(bytes, int(length), &fileWidth, &fileHeight, &fileChannels))
    return refuse(path, "unreadable header");
  const bool sixteenBit = stbi_is_16_bit_from_memory(bytes, int(length)) != 0;
  // stb's binary PGM/PPM reader sizes its 16-bit pixels as if they were
  // 8-bit, so it cannot be given such a file at all.
  if (sixteenBit && (format->isPnm || depth == StbSampleDepth::k8))
    return refuse(path, "16-bit samples not supported");
  if (depth == StbSampleDepth::k16 && (channels != 1 || fileChannels != 1))
    return refuse(path, "not a grey image");
  const int bytesPerSample = depth == StbSampleDepth::k16 ? 2 : 1;
  if (fileWidth <= 0 || fileHeight <= 0 ||
      KivoImageBase::checkedByteCount(fileWidth, fileHeight, channels * bytesPerSample) < 0)
    return refuse(path, "image too large");
  if (int64_t(fileWidth) * fileHeight > int64_t(length) * format->pixelsPerByte)
    return refuse(path, "size larger than the file can hold");

  int loadedWidth = 0;
  int loadedHeight = 0;
  void* pixels = nullptr;
  if (depth == StbSampleDepth::k16)
    pixels = stbi_load_16_from_memory(bytes, int(length), &loadedWidth, &loadedHeight,
                                      &fileChannels, channels);
  else
    pixels = stbi_load_from_memory(bytes, int(length), &loadedWidth, &loadedHeight, &fileChannels,
                                   channels);
  if (!pixels)
    return refuse(path, "undecodable pixels");
  if (loadedWidth != fileWidth || loadedHeight != fileHeight) {
    stbi_image_free(pixels);
    return refuse(path, "inconsistent size");
  }
  *width = loadedWidth;
  *height = loadedHeight;
  return pixels;
}

}  // namespace kivo

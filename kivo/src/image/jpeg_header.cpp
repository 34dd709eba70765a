#include "image/jpeg_header.h"

namespace kivo {
namespace {

constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;

// The start-of-frame markers 0xC0 to 0xCF, but for the Huffman tables
// (0xC4), the reserved extension (0xC8) and the arithmetic conditioning
// (0xCC), which share their range.
bool isStartOfFrame(uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers with no length after them: the temporary marker, the restarts
// and a start of image.
bool standsAlone(uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= kStartOfImage);
}

}  // namespace

bool readJpegHeaderClaim(const void* data, size_t size, uint32_t* width, uint32_t* height) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (!bytes || size < 2 || bytes[0] != 0xFF || bytes[1] != kStartOfImage)
    return false;
  const auto bigEndian = [bytes](size_t at) { return uint32_t(bytes[at]) << 8 | bytes[at + 1]; };
  size_t at = 2;
  for (;;) {
    while (at < size && bytes[at] != 0xFF)
      ++at;
    while (at < size && bytes[at] == 0xFF)
      ++at;
    if (at >= size)
      return false;
    const uint8_t marker = bytes[at++];
    // 0xFF 0x00 is a stuffed byte of data, not a marker.
    if (marker == 0x00 || standsAlone(marker))
      continue;
    if (marker == kStartOfScan || marker == kEndOfImage)
      return false;
    if (size - at < 2)
      return false;
    const size_t length = bigEndian(at);
    if (isStartOfFrame(marker)) {
      // The length (counting itself), the sample precision, then the
      // height and the width.
      if (length < 7 || size - at < 7)
        return false;
      *height = bigEndian(at + 3);
      *width = bigEndian(at + 5);
      return true;
    }
    // A length below its own two bytes skips just them, as in libjpeg.
    at += length < 2 ? 2 : length;
  }
}

}  // namespace kivo

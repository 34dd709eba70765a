#include "image/png_chunk_overrun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kivo {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The longest data PNG allows a chunk.
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;

uint32_t bigEndianAt(const uint8_t* at) {
  return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

// Walks the chunk headers of a PNG of `size` bytes; `readAt(offset, out,
// count)` copies the bytes at `offset` and gives how many of the `count`
// there were.
template <class ReadAt>
PngChunkOverrun walkChunks(uint64_t size, ReadAt&& readAt) {
  uint8_t header[8];
  if (readAt(0, header, 8) != 8 || std::memcmp(header, kSignature, 8) != 0)
    return PngChunkOverrun::None;
  bool imageData = false;
  // Each chunk: length (4), type (4), data, CRC (4).
  for (uint64_t at = 8;;) {
    if (readAt(at, header, 8) != 8 || std::memcmp(header + 4, "IEND", 4) == 0)
      return PngChunkOverrun::None;
    imageData = imageData || std::memcmp(header + 4, "IDAT", 4) == 0;
    const uint32_t length = bigEndianAt(header);
    if (length > kMaxChunkLength || length > size - at - 8)
      return imageData ? PngChunkOverrun::FromImageData : PngChunkOverrun::BeforeImageData;
    at += 12 + uint64_t(length);
  }
}

// The bytes of a file read through a window of a few hundred bytes: the
// headers of small chunks share one read, and of a large chunk's data no
// more than the window is read.
class FileWindow {
 public:
  explicit FileWindow(int descriptor) : _descriptor(descriptor) {}

  size_t readAt(uint64_t offset, uint8_t* out, size_t count) {
    if (offset < _start || offset - _start + count > _filled)
      _fill(offset);
    const size_t from = size_t(offset - _start);
    const size_t copied = std::min(count, _filled - from);
    std::memcpy(out, _bytes + from, copied);
    return copied;
  }

 private:
  void _fill(uint64_t offset) {
    _start = offset;
    _filled = 0;
    while (_filled < sizeof _bytes) {
      const ssize_t read =
          ::pread(_descriptor, _bytes + _filled, sizeof _bytes - _filled, off_t(offset + _filled));
      if (read < 0 && errno == EINTR)
        continue;
      if (read <= 0)
        return;
      _filled += size_t(read);
    }
  }

  int _descriptor;
  uint64_t _start = 0;
  size_t _filled = 0;
  uint8_t _bytes[512];
};

}  // namespace

PngChunkOverrun pngChunkOverrun(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (!bytes)
    return PngChunkOverrun::None;
  return walkChunks(size, [bytes, size](uint64_t offset, uint8_t* out, size_t count) {
    if (offset >= size)
      return size_t(0);
    const size_t copied = std::min(count, size - size_t(offset));
    std::memcpy(out, bytes + offset, copied);
    return copied;
  });
}

PngChunkOverrun pngFileChunkOverrun(int descriptor) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    return PngChunkOverrun::None;
  FileWindow window(descriptor);
  return walkChunks(uint64_t(status.st_size),
                    [&window](uint64_t offset, uint8_t* out, size_t count) {
                      return window.readAt(offset, out, count);
                    });
}

}  // namespace kivo

#pragma once
// The size a JPEG claims in its frame header, read without decoding
// anything, so that callers can refuse a picture too large for libjpeg, or
// for them, before any decoder sees it.

#include <cstddef>
#include <cstdint>

namespace kivo {

// The longest side libjpeg reads (its JPEG_MAX_DIMENSION): it refuses a
// frame header that claims more, though the format allows 65,535.
constexpr int kMaxJpegSide = 65500;

// The width and height the first frame header (a start-of-frame marker of
// any coding process) of the `size` bytes at `data` claims, as written: 0
// and sides above kMaxJpegSide included. The segments before it are walked
// as libjpeg walks them: bytes between segments and fill bytes (0xFF)
// before a marker are skipped, markers that stand alone (restarts) carry no
// length. False when the bytes do not start with the start-of-image marker,
// or when a scan or the end of the image comes, or the bytes end, before a
// frame header's sides.
bool readJpegHeaderClaim(const void* data, size_t size, uint32_t* width, uint32_t* height);

}  // namespace kivo

#pragma once
// PNG reading and writing over libpng. Readers return 8-bit samples, rows
// top first with no padding; the readers of whole images cut 16-bit samples
// to their high byte (the row reader rounds them, see readPngRgbaRows) and
// grey depths 1, 2 and 4 are widened to 8. A PNG is read only as the colour
// type the caller asks for; palette images are never read.
//
// Errors never escape: a libpng error ends the call with a null or false
// result and a line on stdout or stderr. Images whose pixels would exceed
// INT32_MAX bytes are refused before any pixel memory is taken, so a small
// file that claims a huge size costs nothing. A file with a chunk whose
// length claims more data than the bytes hold, which every reader refuses
// anyway, is refused before libpng takes the memory the chunk claims
// (png_chunk_overrun.h). The readers of whole images end at libpng's
// benign errors (such as an ancillary chunk longer than 8 MiB) as at any
// other error, so no chunk of theirs takes more; the row reader takes them
// as Qt's PNG reader does (see readPngRgbaRows): a text chunk its bytes
// hold is read whole at any length, and only what a compressed chunk
// inflates to is kept within 8 MiB.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kivo {

class WorkProgress;

// libpng colour types accepted by the readers and writers.
enum PngColorType : int {
  kPngGray = 0,
  kPngRgb = 2,
  kPngGrayAlpha = 4,
  kPngRgba = 6,
};

// Gives the buffer for `byteCount` bytes of pixels, or null to refuse.
using PngAllocator = std::function<void*(size_t byteCount)>;

// Reads from the file at `path` when it is not null, otherwise from the
// `size` bytes at `data`. Returns the buffer the allocator gave, filled, and
// sets *width and *height; null on any failure (the allocator's buffer, if
// one was taken, then holds no image and stays the caller's to free).
void* readPng(const char* path, const void* data, size_t size, int pngColorType, int* width,
              int* height, const PngAllocator& allocate);

// The size a PNG in memory claims in its header, read without decoding
// anything, so that callers can refuse a huge image before reading it.
// False when the bytes do not start with the PNG signature and an IHDR
// chunk, or the size is 0 or above 2^31 - 1.
bool readPngHeaderSize(const void* data, size_t size, int* width, int* height);
// The same claim as written, whatever it is: 0 and sides above 2^31 - 1
// (which libpng refuses to read) included. False only when the bytes do not
// start with the PNG signature and an IHDR chunk.
bool readPngHeaderClaim(const void* data, size_t size, uint32_t* width, uint32_t* height);

// Where the pixels of a row handed out by readPngRgbaRows lie in the image:
// pixel i at column firstX + i * xStep of row y.
struct PngRowPlace {
  int y;
  int firstX;
  int xStep;
  int count;
};
// Takes the `place.count` RGBA pixels of one row (4 bytes each), valid
// during the call only.
using PngRowSink = std::function<void(const PngRowPlace& place, const uint8_t* rgba)>;

// Reads the PNG of `size` bytes at `data` as 8-bit RGBA, whatever its colour
// type and depth: palettes and grey expanded, a transparent colour key made
// transparent, 16-bit samples rounded (below), alpha 255 where the image has
// none. Each row goes to `sink` as it is decoded, so no memory of
// the whole image is taken: a reader that shrinks the picture while it comes
// holds a row. An interlaced image hands out the rows of its seven passes in
// turn, each pixel once. Sets *width and *height before the first row.
// False on any libpng error (the rows handed out before stay handed out),
// a side above kMaxPngRowsSide included, and before the first row for a
// chunk whose data runs past the bytes.
//
// The rows show a camera's picture as Qt's PNG reader shows it, so libpng
// is set up as Qt sets it up: its benign errors only warn, as libpng's
// reads do by default, and the image data is inflated with zlib's largest
// window whatever window its stream declares, so that a stream that
// declares too small a window ("invalid distance too far back") still
// reads. Where libpng alone would take a file otherwise, the rows take it
// as Qt's reader does: the chunks after the image data are checked (a
// second palette or an unknown critical chunk there ends the read), yet a
// file whose last CRC is cut short reads, as if it ended with IEND's; a
// palette or a grey of up to 8 bits is coloured as Qt colours it, a
// palette index past the palette's entries as the first entry (index 1 of
// a 1-bit picture white), and a transparent grey value that the bit depth
// cannot hold makes no pixel transparent. 16-bit samples, which Qt keeps
// until it has premultiplied them by their alpha and scaled the picture,
// come in the colours Qt then shows: each sample is the nearest of 256
// levels (0x12FF is 0x13), and a colour under an alpha between 0 and 65535
// is premultiplied at 16 bits, rounded as Qt rounds it, before it is
// brought to 8 bits; it is handed out as the colour that, premultiplied by
// the alpha's level, gives that. (A 16-bit RGB picture with a transparent
// colour, which Qt's reader misreads, is read as libpng reads it.) Its
// sides are bound as Qt's are, by libpng's default limit of a million
// pixels, which this reader sets whatever libpng was built with: libpng
// then holds two rows of at most 8 MB each (16-bit RGBA), and this reader
// one of 4 MB, or 8 MB for 16-bit samples, which are brought to 8 bits
// where they are decoded; 24 MB in all at most.
constexpr int kMaxPngRowsSide = 1000000;
bool readPngRgbaRows(const void* data, size_t size, int* width, int* height,
                     const PngRowSink& sink);

// Grey (colour type 0) and RGB (colour type 2) readers. The plain forms
// return a malloc block the caller frees; the vector forms resize `out` to
// the pixels and return false on failure.
uint8_t* readGrayPngFromMemory(const void* data, size_t size, int* width, int* height);
bool readGrayPngFromMemoryToVector(const void* data, size_t size, int* width, int* height,
                                   std::vector<uint8_t>* out);
uint8_t* readRgbPngFromMemory(const void* data, size_t size, int* width, int* height);
bool readRgbPngFromMemoryToVector(const void* data, size_t size, int* width, int* height,
                                  std::vector<uint8_t>* out);
uint8_t* readGrayPngFile(const char* path, int* width, int* height);
bool readGrayPngFileToVector(const char* path, int* width, int* height, std::vector<uint8_t>* out);
uint8_t* readRgbPngFile(const char* path, int* width, int* height);
bool readRgbPngFileToVector(const char* path, int* width, int* height, std::vector<uint8_t>* out);

// Appends a PNG of bit depth 8 in the given colour type to `out`: rows of
// width * bytes-per-pixel bytes, the buffer's first row first, or its last
// row first when bottomRowFirst is set. False, with `out` as it was, for an
// unsupported colour type, a refused size or a libpng error.
bool writePng(int width, int height, const void* pixels, int pngColorType,
              std::vector<uint8_t>* out, bool bottomRowFirst);
// How hard the grey writer works at a small file. Thorough is libpng's own
// choice: each row filtered five ways to keep the best, zlib's default
// level. Quick takes rows unfiltered and zlib's run-length strategy: about
// five times faster on a map's long runs of equal cells, for a file a few
// times larger (a few megabytes for 2^28 cells). Fast filters each row by
// its difference from the row above only, at zlib's fastest level: on a
// picture of varied levels (a costmap's costs) a third faster than five
// filters at that level, for a file as small; unfiltered rows would be more
// than twice its size.
enum class PngEffort { Thorough, Quick, Fast };

// `progress`, when given, hears how far the rows have come and may stop the
// write: false then, with `out` as it was. `rowBytes`, when not 0, is the
// distance from one row's first pixel to the next one's (at least `width`):
// a row padded as QImage pads it.
bool writeGrayPng(int width, int height, const void* pixels, std::vector<uint8_t>* out,
                  bool bottomRowFirst, WorkProgress* progress = nullptr,
                  PngEffort effort = PngEffort::Thorough, size_t rowBytes = 0);
bool writeRgbPng(int width, int height, const void* pixels, std::vector<uint8_t>* out,
                 bool bottomRowFirst);
// A grey PNG of bit depth 4 from 8-bit pixels: each pixel keeps its high
// nibble; two pixels share a byte, the first in the high half. An odd width
// leaves the low half of each row's last byte 0.
bool writeGray4Png(int width, int height, const void* pixels, std::vector<uint8_t>* out,
                   bool bottomRowFirst);

}  // namespace kivo

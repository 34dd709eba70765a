// The PNG writers of png_codec.h.
//
// As in the reader, libpng reports errors by longjmp back to the setjmp in
// writePngImage, which holds no object with a destructor; png_write_end is
// called there, on the success path only. The caller owns and frees the
// libpng structures and the packing row after the jump or the return.

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>

#include "image/kivo_image_base.h"
#include "image/png_codec.h"
#include "progress/work_progress.h"

namespace kivo {
namespace {

// png_create_write_struct compares this with the linked library's own version and gives null when
// the two are incompatible.
constexpr char kPngVersion[] = "1.6.37";

struct WriteJob {
  png_structp png;
  png_infop info;
  const uint8_t* pixels;
  int width;
  int height;
  int colorType;
  int bitDepth;
  size_t sourceRowBytes;
  bool bottomRowFirst;
  // Only for bit depth 4: one packed row.
  uint8_t* packedRow;
  // Hears of every few hundred rows; may stop the write.
  WorkProgress* progress;
  PngEffort effort;
};

// libpng calls this for each piece of output; the vector arrives as the I/O pointer that
// writeImage sets.
void appendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    out->insert(out->end(), data, data + length);
  } catch (...) {
    appended = false;
  }
  // png_error leaves by longjmp, so it is raised only after the catch block has ended; jumping out
  // of the handler would skip the end of the exception's handling.
  if (!appended)
    png_error(png, "Out of memory");
}

void flushNothing(png_structp) {}

// Counts the bytes of a source pixel at 8 bits a channel, which also holds for 4-bit output, since
// that is packed from 8-bit grey. Zero marks a type that writeImage refuses.
int bytesPerPixelOfType(int colorType) {
  switch (colorType) {
    case kPngGray:
      return 1;
    case kPngRgb:
      return 3;
    case kPngGrayAlpha:
      return 2;
    case kPngRgba:
      return 4;
    default:
      return 0;
  }
}

// Keeps the high four bits of each grey byte, the left pixel in the high half, without rounding.
// Three pixels 0xAB, 0xCD, 0xEF become 0xAC, 0xE0.
void packGray4Row(const uint8_t* source, int width, uint8_t* packed) {
  for (int x = 0; x + 1 < width; x += 2)
    packed[x / 2] = uint8_t((source[x] & 0xF0) | (source[x + 1] >> 4));
  // An odd width leaves one pixel without a partner; its byte gets a zero low half.
  if (width & 1)
    packed[width / 2] = uint8_t(source[width - 1] & 0xF0);
}

bool writePngImage(WriteJob* job) {
  // Any libpng error below, including one raised by appendToVector, resumes here with a nonzero
  // result.
  if (setjmp(png_jmpbuf(job->png))) {
    std::fprintf(stderr, "Error during png creation\n");
    return false;
  }
  png_set_IHDR(job->png, job->info, png_uint_32(job->width), png_uint_32(job->height),
               job->bitDepth, job->colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Thorough matches neither branch and keeps libpng's defaults. The settings must be in place
  // before the first row is compressed.
  if (job->effort == PngEffort::Quick) {
    png_set_filter(job->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(job->png, Z_RLE);
  } else if (job->effort == PngEffort::Fast) {
    png_set_filter(job->png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(job->png, 1);
  }
  png_write_info(job->png, job->info);
  for (int i = 0; i < job->height; ++i) {
    // Progress is told before rows 0, 256, 512 and so on, so a 600-row image reports three times
    // and never its full height. A stop returns without png_write_end, and writeImage then drops
    // the partial output.
    if (i % 256 == 0 && !reportProgress(job->progress, uint64_t(i), uint64_t(job->height)))
      return false;
    // PNG stores the top row first, so a bottom-up source is read backwards: with height 3, the
    // rows come as 2, 1, 0.
    const int y = job->bottomRowFirst ? job->height - 1 - i : i;
    const uint8_t* source = job->pixels + size_t(y) * job->sourceRowBytes;
    if (job->packedRow) {
      packGray4Row(source, job->width, job->packedRow);
      png_write_row(job->png, job->packedRow);
    } else {
      png_write_row(job->png, source);
    }
  }
  png_write_end(job->png, nullptr);
  return true;
}

bool writeImage(int width, int height, const void* pixels, int colorType, int bitDepth,
                std::vector<uint8_t>* out, bool bottomRowFirst, WorkProgress* progress = nullptr,
                PngEffort effort = PngEffort::Thorough, size_t rowBytes = 0) {
  const int bytesPerPixel = bytesPerPixelOfType(colorType);
  if (bytesPerPixel == 0) {
    std::printf("Color type is not supported\n");
    return false;
  }
  if (width <= 0 || height <= 0 || !pixels || !out ||
      KivoImageBase::checkedByteCount(width, height, bytesPerPixel) < 0)
    return false;
  const size_t pixelRowBytes = size_t(width) * size_t(bytesPerPixel);
  // A rowBytes of zero means tightly packed rows. Otherwise it may include padding but not be
  // shorter than the pixels: RGB at width 10 needs 30 bytes, so 32 passes and 20 is refused.
  if (rowBytes != 0 && rowBytes < pixelRowBytes)
    return false;

  WriteJob job{};
  job.pixels = static_cast<const uint8_t*>(pixels);
  job.width = width;
  job.height = height;
  job.colorType = colorType;
  job.bitDepth = bitDepth;
  job.sourceRowBytes = rowBytes != 0 ? rowBytes : pixelRowBytes;
  job.bottomRowFirst = bottomRowFirst;
  job.progress = progress;
  job.effort = effort;

  job.png = png_create_write_struct(kPngVersion, nullptr, nullptr, nullptr);
  if (!job.png) {
    std::fprintf(stderr, "Could not allocate write struct\n");
    return false;
  }
  job.info = png_create_info_struct(job.png);
  if (!job.info) {
    std::fprintf(stderr, "Could not allocate info struct\n");
    png_destroy_write_struct(&job.png, nullptr);
    return false;
  }
  bool ok = true;
  if (bitDepth == 4) {
    // Room for two pixels a byte, with the spare byte covering an odd width. The pointer stays
    // null at 8 bits, which is how writePngImage knows to pass source rows straight through.
    job.packedRow = static_cast<uint8_t*>(std::calloc(size_t(width) / 2 + 1, 1));
    ok = job.packedRow != nullptr;
  }
  // The PNG is appended to whatever the vector already holds, so a failure must cut back to this
  // size, not to empty.
  const size_t originalSize = out->size();
  if (ok) {
    png_set_write_fn(job.png, out, appendToVector, flushNothing);
    ok = writePngImage(&job);
  }
  // Reached after success, error and stop alike, so the structures and the row are released once,
  // here.
  png_destroy_write_struct(&job.png, &job.info);
  std::free(job.packedRow);
  // A half-written PNG is of no use to anyone: leave the output as it was.
  if (!ok)
    out->resize(originalSize);
  return ok;
}

}  // namespace

bool writePng(int width, int height, const void* pixels, int pngColorType,
              std::vector<uint8_t>* out, bool bottomRowFirst) {
  return writeImage(width, height, pixels, pngColorType, 8, out, bottomRowFirst);
}

bool writeGrayPng(int width, int height, const void* pixels, std::vector<uint8_t>* out,
                  bool bottomRowFirst, WorkProgress* progress, PngEffort effort, size_t rowBytes) {
  return writeImage(width, height, pixels, kPngGray, 8, out, bottomRowFirst, progress, effort,
                    rowBytes);
}

bool writeRgbPng(int width, int height, const void* pixels, std::vector<uint8_t>* out,
                 bool bottomRowFirst) {
  return writePng(width, height, pixels, kPngRgb, out, bottomRowFirst);
}

// The source is still one byte per pixel; only the file holds 4-bit samples.
bool writeGray4Png(int width, int height, const void* pixels, std::vector<uint8_t>* out,
                   bool bottomRowFirst) {
  return writeImage(width, height, pixels, kPngGray, 4, out, bottomRowFirst);
}

}  // namespace kivo

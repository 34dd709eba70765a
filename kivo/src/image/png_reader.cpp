// The PNG readers of png_codec.h.
//
// libpng reports errors by longjmp back to the setjmp in readPngImage or
// readPngRows. Those functions therefore hold no object with a destructor
// and keep every value that must survive the jump in the ReadJob they are
// given (a row's sink runs between libpng calls and is done before the next
// one); the caller owns the libpng structures, the file, the row buffers and
// the pixel buffer and releases them on every path after the jump or the
// return.

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "image/kivo_image_base.h"
#include "image/png_chunk_overrun.h"
#include "image/png_codec.h"

namespace kivo {
namespace {

constexpr char kPngVersion[] = "1.6.37";
// The most memory one ancillary chunk may take while a PNG is read.
constexpr png_alloc_size_t kChunkMallocMax = 8 * 1024 * 1024;

// The CRC of an IEND chunk, which has no data.
constexpr uint8_t kEndChunkCrc[4] = {0xAE, 0x42, 0x60, 0x82};

struct MemoryInput {
  const uint8_t* data;
  size_t size;
  size_t position;
  // Set while the chunks after the image data are read by a reader that
  // lends a file the end it lacks (readPngRgbaRows).
  bool lendEndCrc;
};

// Everything _readPngImage reads or fills: plain data only.
struct ReadJob {
  png_structp png;
  png_infop info;
  FILE* file;
  MemoryInput input;
  // Where the first chunk whose data runs past the bytes lies, if any.
  PngChunkOverrun overrun;
  int requestedType;
  const PngAllocator* allocate;
  png_bytep* rows;
  void* pixels;
  int width;
  int height;
  // readPngRgbaRows only: where each row goes, the row it is decoded into,
  // and the caller's size, set before the first row. The chunks after the
  // image data are read into endInfo. A picture coloured through a table
  // is decoded into `indices`, a byte a pixel, and coloured from
  // `colours`, RGBA a byte each. A picture of 16-bit samples is decoded
  // into `row` as 16-bit RGBA and brought to 8 bits there (`deep`).
  const PngRowSink* sink;
  png_bytep row;
  bool deep;
  int* callerWidth;
  int* callerHeight;
  png_infop endInfo;
  png_bytep indices;
  uint8_t colours[256][4];
};

void readFromMemory(png_structp png, png_bytep target, png_size_t length) {
  auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
  // Qt's reader takes a file whose last CRC is cut short (some writers'
  // files) as if it ended with IEND's: any read of 4 bytes after the image
  // data that fewer than 4 bytes remain for.
  if (input->lendEndCrc && length == 4 && input->size - input->position < 4) {
    std::memcpy(target, kEndChunkCrc, sizeof kEndChunkCrc);
    input->position = input->size;
    return;
  }
  if (input->size - input->position < length)
    png_error(png, "Not enough data in the buffer");
  std::memcpy(target, input->data + input->position, length);
  input->position += length;
}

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

// Ends a read that has come to a chunk whose data runs past the bytes
// (png_chunk_overrun.h) as libpng's read of that chunk would end it, but
// before libpng takes and clears the memory the chunk claims: a chunk
// before the image data where the header would be read, one from it on
// once what the header tells has been judged as ever, before any pixel
// memory or row is taken. Gives false.
bool refuseOverrun() {
  std::printf("Error during PNG read\n");
  return false;
}

bool readPngImage(ReadJob* job) {
  if (setjmp(png_jmpbuf(job->png))) {
    std::printf("Error during PNG read\n");
    return false;
  }
  if (job->overrun == PngChunkOverrun::BeforeImageData)
    return refuseOverrun();
  png_read_info(job->png, job->info);
  const png_uint_32 width = png_get_image_width(job->png, job->info);
  const png_uint_32 height = png_get_image_height(job->png, job->info);
  const int colorType = png_get_color_type(job->png, job->info);
  const int bitDepth = png_get_bit_depth(job->png, job->info);
  if (colorType != job->requestedType) {
    std::printf("Input image color type is not the given type\n");
    return false;
  }
  const int bytesPerPixel = bytesPerPixelOfType(colorType);
  if (bytesPerPixel == 0) {
    std::printf("Input image color type is not supported\n");
    return false;
  }
  // The header alone decides the pixel memory: a file of a few bytes may
  // claim any size, so the size is checked before anything is taken.
  const int64_t byteCount = KivoImageBase::checkedByteCount(width, height, bytesPerPixel);
  if (byteCount <= 0) {
    std::printf("Input image size %ux%u is not supported\n", unsigned(width), unsigned(height));
    return false;
  }
  if (bitDepth == 16)
    png_set_strip_16(job->png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
    png_set_expand_gray_1_2_4_to_8(job->png);
  png_set_interlace_handling(job->png);
  png_read_update_info(job->png, job->info);
  const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
  if (png_get_rowbytes(job->png, job->info) != rowBytes) {
    std::printf("Input image color type is not supported\n");
    return false;
  }
  if (job->overrun != PngChunkOverrun::None)
    return refuseOverrun();

  job->pixels = (*job->allocate)(size_t(byteCount));
  job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (!job->pixels || !job->rows) {
    std::printf("Error during PNG read\n");
    return false;
  }
  for (png_uint_32 y = 0; y < height; ++y)
    job->rows[y] = static_cast<png_bytep>(job->pixels) + y * rowBytes;
  png_read_image(job->png, job->rows);
  png_read_end(job->png, nullptr);
  job->width = int(width);
  job->height = int(height);
  return true;
}

// Whether Qt's reader colours the image through a table of its own rather
// than through libpng's expansion: palettes, and grey of up to 8 bits.
bool coloursThroughTable(png_structp png, png_infop info) {
  const int colorType = png_get_color_type(png, info);
  return colorType == PNG_COLOR_TYPE_PALETTE ||
         (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) <= 8);
}

// Fills job->colours as Qt's reader fills the colour table of an image
// that coloursThroughTable takes. A palette index past the palette's
// entries takes the first entry's colour, as Qt sets such indices to 0,
// but index 1 of a 1-bit image, which Qt leaves white. A grey value is
// spread over 0 to 255, and the value a transparency chunk names is
// transparent only when the bit depth holds it (libpng would keep the
// value's low bits and make other pixels transparent).
void fillColourTable(ReadJob* job) {
  const int bitDepth = png_get_bit_depth(job->png, job->info);
  png_bytep transAlpha = nullptr;
  int transCount = 0;
  png_color_16p transColour = nullptr;
  const bool hasTrans =
      png_get_tRNS(job->png, job->info, &transAlpha, &transCount, &transColour) != 0;
  const auto set = [job](int i, int red, int green, int blue, int alpha) {
    job->colours[i][0] = uint8_t(red);
    job->colours[i][1] = uint8_t(green);
    job->colours[i][2] = uint8_t(blue);
    job->colours[i][3] = uint8_t(alpha);
  };
  if (png_get_color_type(job->png, job->info) == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int entries = 0;
    png_get_PLTE(job->png, job->info, &palette, &entries);
    for (int i = 0; i < entries; ++i) {
      const int alpha = hasTrans && transAlpha && i < transCount ? transAlpha[i] : 255;
      set(i, palette[i].red, palette[i].green, palette[i].blue, alpha);
    }
    for (int i = entries; i < 256; ++i)
      std::memcpy(job->colours[i], job->colours[0], 4);
    if (bitDepth == 1 && entries < 2)
      set(1, 255, 255, 255, 255);
    return;
  }
  const int values = 1 << bitDepth;
  for (int i = 0; i < values; ++i) {
    const int grey = i * 255 / (values - 1);
    set(i, grey, grey, grey, 255);
  }
  if (hasTrans && transColour && transColour->gray < values)
    job->colours[transColour->gray][3] = 0;
}

// Asks libpng for RGBA rows, 8-bit or, for 16-bit samples, 16-bit
// (job->deep), or for a byte a pixel to colour through job->colours,
// whatever the image holds.
void requestRgba(ReadJob* job) {
  png_structp png = job->png;
  png_infop info = job->info;
  if (coloursThroughTable(png, info)) {
    png_set_packing(png);
    fillColourTable(job);
    return;
  }
  const int colorType = png_get_color_type(png, info);
  job->deep = png_get_bit_depth(png, info) == 16;
  png_set_expand(png);
  if (!(colorType & PNG_COLOR_MASK_COLOR))
    png_set_gray_to_rgb(png);
  // Rows that the expansion gave an alpha channel (a tRNS chunk) keep it.
  // An 8-bit filler is the low byte.
  if (!(colorType & PNG_COLOR_MASK_ALPHA))
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
}

// A 16-bit sample to the nearest of 256 levels (v * 255 / 65535, rounded).
inline uint32_t toEightBits(uint32_t sample) {
  return (sample * 255 + 32895) >> 16;
}

// A 16-bit colour premultiplied by a 16-bit alpha as Qt premultiplies it:
// its division by 65535 rounds otherwise than an exact one for a few dozen
// of the 2^32 pairs.
inline uint32_t premultipliedAsQt(uint32_t colour, uint32_t alpha) {
  const uint32_t product = colour * alpha;
  return (product + (product >> 16) + 0x8000) >> 16;
}

// Brings `count` pixels of 16-bit RGBA (big-endian, as libpng gives them)
// at `row` to 8-bit RGBA in the same memory, in the colours Qt shows such a
// picture in: Qt keeps the 16 bits, premultiplies them by alpha before it
// scales the picture, and rounds each sample to 8 bits only then. A colour
// under an alpha between 0 and 65535 is therefore premultiplied at 16 bits
// and rounded, and handed out as the 8-bit colour that, premultiplied by
// the rounded alpha (as RgbaShrinker does), gives that rounded colour.
void narrowDeepRow(png_bytep row, png_uint_32 count) {
  for (png_uint_32 i = 0; i < count; ++i) {
    const png_bytep in = row + 8 * size_t(i);
    uint32_t samples[4];
    for (int c = 0; c < 4; ++c)
      samples[c] = uint32_t(in[2 * c]) << 8 | in[2 * c + 1];
    // Pixel i's 4 bytes, written once its 8 are read, end before pixel
    // i + 1's 8 start.
    const png_bytep out = row + 4 * size_t(i);
    const uint32_t alpha = samples[3];
    const uint32_t shownAlpha = toEightBits(alpha);
    out[3] = uint8_t(shownAlpha);
    if (alpha == 0xFFFF) {
      for (int c = 0; c < 3; ++c)
        out[c] = uint8_t(toEightBits(samples[c]));
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      const uint32_t premultiplied = toEightBits(premultipliedAsQt(samples[c], alpha));
      out[c] = shownAlpha == 0 ? 0 : uint8_t((premultiplied * 255 + shownAlpha / 2) / shownAlpha);
    }
  }
}

// Decodes row after row into job->row and hands each to job->sink. Without
// libpng's interlace handling, which would need the whole image, the rows
// of an interlaced image come pass by pass at their own width.
bool readPngRows(ReadJob* job) {
  if (setjmp(png_jmpbuf(job->png))) {
    std::printf("Error during PNG read\n");
    return false;
  }
  // libpng's default limits, which Qt's reader meets, set whatever libpng
  // was built with: they bound the memory of a row.
  png_set_user_limits(job->png, kMaxPngRowsSide, kMaxPngRowsSide);
  if (job->overrun == PngChunkOverrun::BeforeImageData)
    return refuseOverrun();
  png_read_info(job->png, job->info);
  const png_uint_32 width = png_get_image_width(job->png, job->info);
  const png_uint_32 height = png_get_image_height(job->png, job->info);
  const bool throughTable = coloursThroughTable(job->png, job->info);
  requestRgba(job);
  png_read_update_info(job->png, job->info);
  const size_t rgbaBytes = job->deep ? 8 : 4;
  if (png_get_rowbytes(job->png, job->info) != size_t(width) * (throughTable ? 1 : rgbaBytes)) {
    std::printf("Input image color type is not supported\n");
    return false;
  }
  if (job->overrun != PngChunkOverrun::None)
    return refuseOverrun();
  job->row = static_cast<png_bytep>(std::malloc(size_t(width) * rgbaBytes));
  if (throughTable)
    job->indices = static_cast<png_bytep>(std::malloc(width));
  if (!job->row || (throughTable && !job->indices)) {
    std::printf("Error during PNG read\n");
    return false;
  }
  *job->callerWidth = int(width);
  *job->callerHeight = int(height);
  const bool interlaced = png_get_interlace_type(job->png, job->info) == PNG_INTERLACE_ADAM7;
  for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
    const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
    const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
    // libpng skips the passes an image too small has no pixels in.
    if (rows == 0 || columns == 0)
      continue;
    for (png_uint_32 r = 0; r < rows; ++r) {
      if (throughTable) {
        png_read_row(job->png, job->indices, nullptr);
        for (png_uint_32 i = 0; i < columns; ++i)
          std::memcpy(job->row + 4 * i, job->colours[job->indices[i]], 4);
      } else {
        png_read_row(job->png, job->row, nullptr);
        if (job->deep)
          narrowDeepRow(job->row, columns);
      }
      const PngRowPlace place =
          interlaced ? PngRowPlace{int(PNG_PASS_START_ROW(pass) + (r << PNG_PASS_ROW_SHIFT(pass))),
                                   int(PNG_PASS_START_COL(pass)), 1 << PNG_PASS_COL_SHIFT(pass),
                                   int(columns)}
                     : PngRowPlace{int(r), 0, 1, int(columns)};
      (*job->sink)(place, job->row);
    }
  }
  // The chunks after the image data are read as Qt reads them, into an
  // info of their own: a second palette or an unknown critical chunk there
  // ends the read, and a last CRC cut short does not.
  job->input.lendEndCrc = true;
  png_read_end(job->png, job->endInfo);
  return true;
}

// Releases what a ReadJob holds, whatever the way out of readPng.
struct ReadJobCleanup {
  ReadJob* job;
  ~ReadJobCleanup() {
    if (job->png)
      png_destroy_read_struct(&job->png, job->info ? &job->info : nullptr,
                              job->endInfo ? &job->endInfo : nullptr);
    if (job->file)
      std::fclose(job->file);
    std::free(job->rows);
    std::free(job->row);
    std::free(job->indices);
  }
};

uint8_t* readToMalloc(const char* path, const void* data, size_t size, int colorType, int* width,
                      int* height) {
  void* block = nullptr;
  const PngAllocator allocate = [&block](size_t byteCount) {
    block = std::malloc(byteCount);
    return block;
  };
  void* pixels = readPng(path, data, size, colorType, width, height, allocate);
  if (!pixels)
    std::free(block);
  return static_cast<uint8_t*>(pixels);
}

bool readToVector(const char* path, const void* data, size_t size, int colorType, int* width,
                  int* height, std::vector<uint8_t>* out) {
  const PngAllocator allocate = [out](size_t byteCount) -> void* {
    try {
      out->resize(byteCount);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return out->data();
  };
  return readPng(path, data, size, colorType, width, height, allocate) != nullptr;
}

// How a read takes libpng's benign errors.
enum class BenignErrors {
  // As errors: a damaged map file ends the read.
  End,
  // As Qt's PNG reader takes them (png_codec.h, readPngRgbaRows).
  AsQtReads,
};

// Opens the file or the memory input of `job` and makes its libpng
// structures; false, with a line on stdout, when it cannot.
bool startRead(ReadJob* job, const char* path, BenignErrors benignErrors) {
  if (path) {
    job->file = std::fopen(path, "rb");
    if (!job->file) {
      std::printf("Error opening file %s\n", path);
      return false;
    }
  }
  // Walked before libpng reads a byte: the stream is left where it was.
  job->overrun = job->file ? pngFileChunkOverrun(fileno(job->file))
                           : pngChunkOverrun(job->input.data, job->input.size);
  job->png = png_create_read_struct(kPngVersion, nullptr, nullptr, nullptr);
  if (!job->png) {
    std::printf("Error creating PNG read struct\n");
    return false;
  }
  job->info = png_create_info_struct(job->png);
  if (!job->info) {
    std::printf("Error creating PNG info struct\n");
    return false;
  }
  if (benignErrors == BenignErrors::End) {
    // A damaged file must end the read, not be worked around: libpng's
    // benign errors include a chunk longer than the bound below, which,
    // tolerated, would first take and clear whatever the chunk claims.
    png_set_benign_errors(job->png, 0);
  } else {
    // A picture shows whatever Qt's reader shows of it, on either side of
    // the size that Qt decodes whole. Qt keeps libpng's read default, where
    // benign errors only warn, and has zlib inflate with its largest
    // window, which a stream that declares a smaller one still needs.
    png_set_option(job->png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
  }
  // Ancillary chunks (text, profiles) are kept to a few megabytes where
  // benign errors end the read; where they warn, a longer text chunk is
  // read whole, as Qt reads it, and only what a compressed chunk inflates
  // to is kept within. The pixels stream through and are bounded by the
  // header check instead.
  png_set_chunk_malloc_max(job->png, kChunkMallocMax);
  if (job->file)
    png_init_io(job->png, job->file);
  else
    png_set_read_fn(job->png, &job->input, readFromMemory);
  return true;
}

}  // namespace

void* readPng(const char* path, const void* data, size_t size, int pngColorType, int* width,
              int* height, const PngAllocator& allocate) {
  ReadJob job{};
  job.input = MemoryInput{static_cast<const uint8_t*>(data), data ? size : 0, 0, false};
  job.requestedType = pngColorType;
  job.allocate = &allocate;
  ReadJobCleanup cleanup{&job};
  if (!startRead(&job, path, BenignErrors::End) || !readPngImage(&job))
    return nullptr;
  *width = job.width;
  *height = job.height;
  return job.pixels;
}

bool readPngRgbaRows(const void* data, size_t size, int* width, int* height,
                     const PngRowSink& sink) {
  ReadJob job{};
  job.input = MemoryInput{static_cast<const uint8_t*>(data), data ? size : 0, 0, false};
  job.sink = &sink;
  job.callerWidth = width;
  job.callerHeight = height;
  ReadJobCleanup cleanup{&job};
  if (!startRead(&job, nullptr, BenignErrors::AsQtReads))
    return false;
  job.endInfo = png_create_info_struct(job.png);
  if (!job.endInfo) {
    std::printf("Error creating PNG info struct\n");
    return false;
  }
  return readPngRows(&job);
}

bool readPngHeaderClaim(const void* data, size_t size, uint32_t* width, uint32_t* height) {
  // Signature (8 bytes), then the IHDR chunk: length 13, "IHDR", width and
  // height as big-endian 32-bit values.
  static const uint8_t kHeader[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                      0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (!bytes || size < 24 || std::memcmp(bytes, kHeader, sizeof kHeader) != 0)
    return false;
  const auto bigEndian = [](const uint8_t* at) {
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
  };
  *width = bigEndian(bytes + 16);
  *height = bigEndian(bytes + 20);
  return true;
}

bool readPngHeaderSize(const void* data, size_t size, int* width, int* height) {
  uint32_t w = 0;
  uint32_t h = 0;
  if (!readPngHeaderClaim(data, size, &w, &h) || w == 0 || h == 0 || w > 0x7FFFFFFFu ||
      h > 0x7FFFFFFFu)
    return false;
  *width = int(w);
  *height = int(h);
  return true;
}

uint8_t* readGrayPngFromMemory(const void* data, size_t size, int* width, int* height) {
  return readToMalloc(nullptr, data, size, kPngGray, width, height);
}

bool readGrayPngFromMemoryToVector(const void* data, size_t size, int* width, int* height,
                                   std::vector<uint8_t>* out) {
  return readToVector(nullptr, data, size, kPngGray, width, height, out);
}

uint8_t* readRgbPngFromMemory(const void* data, size_t size, int* width, int* height) {
  return readToMalloc(nullptr, data, size, kPngRgb, width, height);
}

bool readRgbPngFromMemoryToVector(const void* data, size_t size, int* width, int* height,
                                  std::vector<uint8_t>* out) {
  return readToVector(nullptr, data, size, kPngRgb, width, height, out);
}

uint8_t* readGrayPngFile(const char* path, int* width, int* height) {
  return readToMalloc(path, nullptr, 0, kPngGray, width, height);
}

bool readGrayPngFileToVector(const char* path, int* width, int* height, std::vector<uint8_t>* out) {
  return readToVector(path, nullptr, 0, kPngGray, width, height, out);
}

uint8_t* readRgbPngFile(const char* path, int* width, int* height) {
  return readToMalloc(path, nullptr, 0, kPngRgb, width, height);
}

bool readRgbPngFileToVector(const char* path, int* width, int* height, std::vector<uint8_t>* out) {
  return readToVector(path, nullptr, 0, kPngRgb, width, height, out);
}

}  // namespace kivo

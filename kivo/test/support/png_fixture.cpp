/*
 * Makes PNG files in memory through libpng, reads their stored rows back, and edits finished files
 * chunk by chunk. The editing functions take the file by value and return the changed copy, so one
 * fixture can serve several variants. They find their place by a fixed header offset or by walking
 * the chunk lengths, and the walk relies on those lengths being true. Edits that break a length
 * therefore come last. Failures are thrown as std::runtime_error, except in the two reading
 * functions, which return an empty result.
 */
#include "support/png_fixture.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kivo_test {
namespace {

// The io pointer is the output vector given to png_set_write_fn, which grows with each piece
// libpng hands over.
void append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Does nothing, as the bytes are already in the vector, but has to exist: for a null flush libpng
// uses its own, which takes the io pointer for a FILE.
void flush(png_structp) {}

// The reading side's io pointer. It borrows the bytes, and position never passes their size.
struct Input {
  const std::vector<uint8_t>* bytes;
  size_t position;
};

void consume(png_structp png, png_bytep target, png_size_t length) {
  auto* input = static_cast<Input*>(png_get_io_ptr(png));
  // Comparing with what is left cannot overflow, as position + length could. png_error does not
  // return, so the copy below runs only when enough bytes remain.
  if (input->bytes->size() - input->position < length)
    png_error(png, "short fixture");
  std::memcpy(target, input->bytes->data() + input->position, length);
  input->position += length;
}

uint32_t crc32(const uint8_t* bytes, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    // The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
    // constant is mixed in only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putBigEndian(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

uint32_t bigEndianAt(const uint8_t* at) {
  // Each byte is widened before its shift: left as a promoted int, a first byte of 0x80 or more
  // would be shifted into the sign bit.
  return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

// Length, type, data and the CRC over type and data.
std::vector<uint8_t> chunk(const char* type, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes(8 + data.size() + 4);
  putBigEndian(bytes.data(), uint32_t(data.size()));
  // Copies exactly four characters and no terminator, so type must have at least four.
  std::memcpy(bytes.data() + 4, type, 4);
  std::copy(data.begin(), data.end(), bytes.begin() + 8);
  putBigEndian(bytes.data() + 8 + data.size(), crc32(bytes.data() + 4, 4 + data.size()));
  return bytes;
}

// Where the first chunk of `type` starts, after the signature.
size_t chunkAt(const std::vector<uint8_t>& png, const char* type) {
  size_t at = 8;
  // 12 bytes are the smallest chunk, one without data, so the length and type read below lie
  // inside the file.
  while (at + 12 <= png.size()) {
    if (std::memcmp(png.data() + at + 4, type, 4) == 0)
      return at;
    // Steps over length, type, data and CRC: from IHDR at 8, with 13 bytes of data, to 8 + 12 + 13
    // = 33.
    at += 12 + size_t(bigEndianAt(png.data() + at));
  }
  throw std::runtime_error(std::string("a PNG without a chunk ") + type);
}

}  // namespace

std::vector<uint8_t> makePng(int width, int height, int colorType, int bitDepth,
                             const std::vector<std::vector<uint8_t>>& rows, bool interlaced,
                             const std::vector<uint8_t>& paletteAlpha) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point, where setjmp then returns nonzero.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the fixture");
  }
  png_set_write_fn(png, &out, append, flush);
  // Sides past what libpng reads by default are written too, so that tests
  // can show they are refused.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[2] = {{0, 0, 0}, {255, 255, 255}};
  if (colorType == PNG_COLOR_TYPE_PALETTE)
    png_set_PLTE(png, info, palette, 2);
  if (colorType == PNG_COLOR_TYPE_PALETTE && !paletteAlpha.empty())
    png_set_tRNS(png, info, paletteAlpha.data(), int(paletteAlpha.size()), nullptr);
  // Writes out the header and the palette chunks set so far, so those calls have to come before it
  // and the rows after it.
  png_write_info(png, info);
  // libpng takes the whole rows once a pass and picks each pass's pixels.
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  // Adam7 takes seven passes, each over all rows; a plain image takes one.
  for (int pass = 0; pass < passes; ++pass) {
    for (const std::vector<uint8_t>& row : rows)
      png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::vector<uint8_t>> readRawRows(const std::vector<uint8_t>& bytes, int* width,
                                              int* height, int* colorType, int* bitDepth) {
  std::vector<std::vector<uint8_t>> rows;
  Input input{&bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    // The four header fields may have been set before the error, so only the empty result tells
    // that reading failed.
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
  }
  // Must come before png_read_info, which already draws the signature and header through consume.
  png_set_read_fn(png, &input, consume);
  png_read_info(png, info);
  *width = int(png_get_image_width(png, info));
  *height = int(png_get_image_height(png, info));
  *colorType = png_get_color_type(png, info);
  *bitDepth = png_get_bit_depth(png, info);
  // Without transforms this is the packed size: three grey pixels of 4 bits take 12 bits, so 2
  // bytes.
  const size_t rowBytes = png_get_rowbytes(png, info);
  rows.assign(size_t(*height), std::vector<uint8_t>(rowBytes));
  for (std::vector<uint8_t>& row : rows)
    png_read_row(png, row.data(), nullptr);
  // Reads on to IEND, so a file that ends after its last row but before that chunk still gives an
  // empty result.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return rows;
}

std::vector<uint8_t> withHeaderSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
  // Signature (8), then the IHDR chunk: length (4), "IHDR" (4), width (4),
  // height (4), five one-byte fields, CRC over type and data.
  if (png.size() < 33 || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
    throw std::runtime_error("not a PNG with a leading IHDR");
  // The width lies at 8 + 4 + 4 = 16 and the height four bytes later. The image data stays as it
  // was and no longer matches the header.
  putBigEndian(png.data() + 16, width);
  putBigEndian(png.data() + 20, height);
  // The CRC covers 17 bytes, the type and 13 bytes of data from offset 12, and is stored right
  // behind them at 29.
  putBigEndian(png.data() + 29, crc32(png.data() + 12, 17));
  return png;
}

std::vector<uint8_t> withChunkAfterHeader(std::vector<uint8_t> png, const char* type,
                                          const std::vector<uint8_t>& data) {
  if (png.size() < 33 || std::memcmp(png.data() + 12, "IHDR", 4) != 0)
    throw std::runtime_error("not a PNG with a leading IHDR");
  const std::vector<uint8_t> inserted = chunk(type, data);
  // 33 is the first byte after IHDR: 8 of signature, then 4 + 4 + 13 + 4.
  png.insert(png.begin() + 33, inserted.begin(), inserted.end());
  return png;
}

std::vector<uint8_t> withChunkBeforeEnd(std::vector<uint8_t> png, const char* type,
                                        const std::vector<uint8_t>& data) {
  const std::vector<uint8_t> inserted = chunk(type, data);
  png.insert(png.begin() + long(chunkAt(png, "IEND")), inserted.begin(), inserted.end());
  return png;
}

std::vector<uint8_t> withChunkData(std::vector<uint8_t> png, const char* type,
                                   const std::vector<uint8_t>& data) {
  const size_t at = chunkAt(png, type);
  const std::vector<uint8_t> replacement = chunk(type, data);
  const auto first = png.begin() + long(at);
  // Removes the whole old chunk, its length read before anything moves. Erasing invalidates the
  // iterator, so the insertion below starts again from begin().
  png.erase(first, first + 12 + long(bigEndianAt(png.data() + at)));
  png.insert(png.begin() + long(at), replacement.begin(), replacement.end());
  return png;
}

std::vector<uint8_t> withClaimedLength(std::vector<uint8_t> png, const char* type,
                                       uint32_t length) {
  const size_t at = chunkAt(png, type);
  // Keeps length, type and data, and drops the CRC and all later chunks. The true length is needed
  // for this cut, so the claimed one is written only afterwards. A chunk at 33 with 4 bytes of
  // data leaves a file of 45 bytes.
  png.resize(at + 8 + size_t(bigEndianAt(png.data() + at)));
  putBigEndian(png.data() + at, length);
  return png;
}

std::vector<uint8_t> withDeclaredZlibWindow(std::vector<uint8_t> png, int windowBits) {
  // Chunks after the signature: length (4), type (4), data, CRC over type
  // and data (4). The zlib stream's two header bytes open the first IDAT:
  // CMF, whose high nibble is the window's log2 less 8, then FLG, whose low
  // five bits make CMF * 256 + FLG a multiple of 31.
  size_t at = 8;
  while (at + 12 <= png.size()) {
    const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 |
                            uint32_t(png[at + 2]) << 8 | png[at + 3];
    uint8_t* type = png.data() + at + 4;
    // An IDAT of fewer than two bytes cannot hold both header bytes and is passed over.
    if (std::memcmp(type, "IDAT", 4) == 0 && length >= 2) {
      uint8_t* stream = type + 4;
      stream[0] = uint8_t((windowBits - 8) << 4 | (stream[0] & 0x0F));
      // Clears the five check bits and keeps the upper three, which the sum below must include.
      stream[1] &= 0xE0;
      // The outer remainder turns 31 into 0 when the sum already fits. With windowBits 8, a CMF of
      // 0x08 and a FLG of 0x80 left, 2176 % 31 is 6, so 25 is added and 0x0899, or 2201, is 71 *
      // 31.
      stream[1] = uint8_t(stream[1] + (31 - (stream[0] * 256 + stream[1]) % 31) % 31);
      // Comes last, as the CRC covers the two changed bytes; it lies right after the chunk's data.
      putBigEndian(stream + length, crc32(type, 4 + size_t(length)));
      return png;
    }
    at += 12 + size_t(length);
  }
  throw std::runtime_error("a PNG without image data");
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!file)
    throw std::runtime_error("could not write " + path);
}

// A file that cannot be opened gives an empty vector and no exception, unlike a failed write.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(file),
                              std::istreambuf_iterator<char>());
}

}  // namespace kivo_test

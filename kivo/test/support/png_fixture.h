#pragma once
// PNG fixtures for the image tests, made directly with libpng so that they
// do not depend on the library's own writer, plus byte-level helpers for
// corrupting them.

#include <cstdint>
#include <string>
#include <vector>

namespace kivo_test {

// A PNG written by libpng: `rows` holds height rows of already packed
// samples in the file's own layout (for bit depth 16, big-endian samples;
// below 8, packed bits). Colour type 3 has a palette of two entries, black
// and white, with the alpha of each entry in `paletteAlpha` when it is not
// empty (a tRNS chunk). `interlaced` writes the rows in Adam7's passes.
// Sides above libpng's default reading limit of 1,000,000 are written too.
std::vector<uint8_t> makePng(int width, int height, int colorType, int bitDepth,
                             const std::vector<std::vector<uint8_t>>& rows, bool interlaced = false,
                             const std::vector<uint8_t>& paletteAlpha = {});

// Decodes a PNG with libpng without any transform: the rows exactly as
// stored (bit depth 4 stays packed). Empty on failure. Sets the header
// fields that are asked for.
std::vector<std::vector<uint8_t>> readRawRows(const std::vector<uint8_t>& png, int* width,
                                              int* height, int* colorType, int* bitDepth);

// The IHDR chunk's width and height replaced, with its CRC recomputed.
std::vector<uint8_t> withHeaderSize(std::vector<uint8_t> png, uint32_t width, uint32_t height);

// A chunk of `type` (four letters) holding `data`, with its CRC, inserted
// right after the IHDR chunk.
std::vector<uint8_t> withChunkAfterHeader(std::vector<uint8_t> png, const char* type,
                                          const std::vector<uint8_t>& data);

// A chunk of `type` holding `data`, with its CRC, inserted right before
// the IEND chunk.
std::vector<uint8_t> withChunkBeforeEnd(std::vector<uint8_t> png, const char* type,
                                        const std::vector<uint8_t>& data);

// The first chunk of `type` made to hold `data`, with its CRC recomputed.
std::vector<uint8_t> withChunkData(std::vector<uint8_t> png, const char* type,
                                   const std::vector<uint8_t>& data);

// The first chunk of `type` made to claim `length` bytes of data, and the
// bytes cut right after the data it holds: a file cut short inside a
// chunk, or one whose length field lies. Put the chunk in place first
// (withChunkAfterHeader, withChunkBeforeEnd).
std::vector<uint8_t> withClaimedLength(std::vector<uint8_t> png, const char* type, uint32_t length);

// The zlib stream of the image data made to declare a window of
// 2^windowBits bytes (8 to 15), the data as it was deflated and every CRC
// right: a stream deflated with a larger window then refers further back
// than it says it may, as some writers' files do.
std::vector<uint8_t> withDeclaredZlibWindow(std::vector<uint8_t> png, int windowBits);

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);

}  // namespace kivo_test

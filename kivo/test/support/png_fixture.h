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

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::string& path);

}  // namespace kivo_test

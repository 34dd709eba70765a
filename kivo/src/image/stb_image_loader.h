#pragma once
// The guarded door to stb_image for the RGBA and 16-bit grey images.
//
// stb_image trusts the sizes a file claims and some of its decoders write
// out of bounds on damaged input, so a file is checked before stb decodes
// anything: the whole file is read once, its format is recognised by its
// signature (PNG, JPEG, GIF, BMP, PSD, binary PGM/PPM; anything else is
// refused), a JPEG's Huffman tables must fit stb's room for them and each
// chunk of a PNG must hold the data its length claims (stb takes memory on
// either claim unchecked), the size stb reports must fit the same
// INT32_MAX byte cap as the PNG reader and must be one the file's real
// length can describe, and the samples must be ones the target image holds
// exactly (no 16-bit samples in an 8-bit image, no colour in a grey one). A
// refusal gives null and logs one error line naming the reason and the
// file.

#include <cstdint>

#include "string/string_slice.h"

namespace kivo {

enum class StbSampleDepth {
  k8,   // 8-bit samples; 16-bit files are refused
  k16,  // 16-bit samples; 8-bit files are widened exactly (v * 257)
};

// Loads the file at `path` as `channels` channels of the given depth
// (1 channel only for k16). Returns a malloc block of
// width * height * channels samples that the caller adopts or frees, and
// sets *width and *height; null on any failure or refusal.
void* loadStbImage(StringSlice path, int channels, StbSampleDepth depth, int32_t* width,
                   int32_t* height);

}  // namespace kivo

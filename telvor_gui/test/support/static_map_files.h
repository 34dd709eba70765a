#pragma once
// Static map files written by tests into their working folder: grey PNG
// images from rows of pixels, text files, and PNG headers that claim a size
// without any pixel data behind it.

#include <cstdint>
#include <string>
#include <vector>

namespace telvor_test {

// An 8-bit grey PNG, `pixels` row by row with the top row first; fails the
// test when it cannot be written.
void writeGreyPng(const std::string& path, int width, int height,
                  const std::vector<uint8_t>& pixels);
void writeTextFile(const std::string& path, const std::string& text);
std::string readTextFile(const std::string& path);

// The PNG signature and a valid IHDR chunk (8-bit grey) for the size, and
// nothing after it: a file that lies about the image it holds.
std::string pngHeaderClaiming(uint32_t width, uint32_t height);

}  // namespace telvor_test

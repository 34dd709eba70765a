#pragma once
// Small grids written as rows of characters, top row (highest y) first:
// '.' free (0), 'i' inscribed (253), '#' lethal (254), '?' unknown (255),
// '1' to '9' the costs 10 to 90. Reading a grid back renders any other cost
// as '*'.

#include <cstdint>
#include <string>
#include <vector>

#include "costmap/costmap_2d.h"

namespace quor {
namespace test {

uint8_t costOfChar(char c);
char charOfCost(uint8_t cost);

Costmap2D gridFromRows(const std::vector<std::string>& rows, float resolution = 1.0f,
                       float originX = 0.0f, float originY = 0.0f, uint8_t defaultCost = 0);
std::vector<std::string> rowsOfGrid(const Costmap2D& grid);

// Row-major bytes (first row first) of an image given as rows of
// characters, and back.
std::vector<uint8_t> pixelsFromRows(const std::vector<std::string>& rows);
std::vector<std::string> rowsOfPixels(const std::vector<uint8_t>& pixels, int width);

}  // namespace test
}  // namespace quor

/*
 * Converts between character pictures and cost bytes through one shared pair of mappings. The grid
 * functions flip vertically between string order and y, while the pixel functions keep the order
 * as given. A cost shown as '*' reads back as 1, so such a round trip loses the value.
 */
#include "support/grid_rows.h"

namespace quor {
namespace test {

uint8_t costOfChar(char c) {
  switch (c) {
    case '.':
      return 0;
    case 'i':
      return 253;
    case '#':
      return 254;
    case '?':
      return 255;
    default:
      // '7' gives 70; '0', '*' and any other character give 1.
      if (c >= '1' && c <= '9')
        return uint8_t((c - '0') * 10);
      return 1;
  }
}

char charOfCost(uint8_t cost) {
  switch (cost) {
    case 0:
      return '.';
    case 253:
      return 'i';
    case 254:
      return '#';
    case 255:
      return '?';
    default:
      // Zero is handled above, so this yields '1' to '9': 40 gives '4', 100 gives '*'.
      if (cost % 10 == 0 && cost <= 90)
        return char('0' + cost / 10);
      return '*';
  }
}

Costmap2D gridFromRows(const std::vector<std::string>& rows, float resolution, float originX,
                       float originY, uint8_t defaultCost) {
  const int height = int(rows.size());
  // The first row sets the width; later rows must be at least as long, since they are indexed
  // without a check.
  const int width = rows.empty() ? 0 : int(rows[0].size());
  Costmap2D grid(width, height, resolution, originX, originY, defaultCost);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x)
      grid.setCost(x, height - 1 - row, costOfChar(rows[size_t(row)][size_t(x)]));
  return grid;
}

std::vector<std::string> rowsOfGrid(const Costmap2D& grid) {
  std::vector<std::string> rows;
  for (int y = grid.sizeY() - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < grid.sizeX(); ++x)
      row += charOfCost(grid.getCost(x, y));
    rows.push_back(row);
  }
  return rows;
}

std::vector<uint8_t> pixelsFromRows(const std::vector<std::string>& rows) {
  std::vector<uint8_t> pixels;
  for (const std::string& row : rows)
    for (char c : row)
      pixels.push_back(costOfChar(c));
  return pixels;
}

std::vector<std::string> rowsOfPixels(const std::vector<uint8_t>& pixels, int width) {
  std::vector<std::string> rows;
  // An incomplete last row is dropped: 7 pixels at width 3 give two rows. The width must not be 0,
  // or `start` would never advance.
  for (size_t start = 0; start + size_t(width) <= pixels.size(); start += size_t(width)) {
    std::string row;
    for (int x = 0; x < width; ++x)
      row += charOfCost(pixels[start + size_t(x)]);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace test
}  // namespace quor

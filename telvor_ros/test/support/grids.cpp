#include "support/grids.h"

namespace quor_test {

namespace {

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
      return uint8_t((c - '0') * 10);
  }
}

}  // namespace

std::shared_ptr<quor::Costmap2D> gridFromRows(const std::vector<std::string>& rows,
                                              float resolution, float originX, float originY) {
  const int height = int(rows.size());
  const int width = rows.empty() ? 0 : int(rows[0].size());
  auto grid = std::make_shared<quor::Costmap2D>(width, height, resolution, originX, originY, 0);
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x)
      grid->setCost(x, height - 1 - row, costOfChar(rows[size_t(row)][size_t(x)]));
  }
  return grid;
}

std::shared_ptr<quor::Costmap2D> mapWithWallAndDoor(int sizeX, int sizeY, int wallX0, int wallX1,
                                                    int doorY0, int doorY1) {
  auto grid = std::make_shared<quor::Costmap2D>(sizeX, sizeY, 0.05f, 0.0f, 0.0f, 0);
  for (int y = 0; y < sizeY; ++y) {
    if (y >= doorY0 && y < doorY1)
      continue;
    for (int x = wallX0; x < wallX1; ++x)
      grid->setCost(x, y, 254);
  }
  return grid;
}

}  // namespace quor_test

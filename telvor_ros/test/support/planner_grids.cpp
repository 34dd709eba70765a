/*
 * Builds costmaps for planner tests from character drawings, a single cost or a generated pattern
 * of rooms, and measures polylines. Grids start at a base cost and cells are then overwritten
 * through the cost setter.
 */
#include "support/planner_grids.h"

#include <cmath>

namespace quor {
namespace test {

uint8_t plannerCostOfChar(char c) {
  switch (c) {
    case '.':
      return 0;
    case 'a':
      return 251;
    case 'b':
      return 252;
    case 'i':
      return 253;
    case '#':
      return 254;
    case '?':
      return 255;
    default:
      if (c >= '1' && c <= '9')
        return uint8_t((c - '0') * 10);
      // Any other character, '0' and a space included, gives cost 1 rather than an error.
      return 1;
  }
}

Costmap2D plannerGrid(const std::vector<std::string>& rows, float resolution, float originX,
                      float originY) {
  const int height = int(rows.size());
  // The first row sets the width, so each later row must be at least as long.
  const int width = rows.empty() ? 0 : int(rows[0].size());
  Costmap2D grid(width, height, resolution, originX, originY, 0);
  for (int row = 0; row < height; ++row)
    for (int x = 0; x < width; ++x)
      grid.setCost(x, height - 1 - row, plannerCostOfChar(rows[size_t(row)][size_t(x)]));
  return grid;
}

Costmap2D uniformGrid(int sizeX, int sizeY, uint8_t cost, float resolution, float originX,
                      float originY) {
  return Costmap2D(sizeX, sizeY, resolution, originX, originY, cost);
}

Costmap2D roomsGrid(int sizeX, int sizeY, int roomCells, int doorCells, float resolution) {
  Costmap2D grid(sizeX, sizeY, resolution, 0.0f, 0.0f, 0);
  const int pitch = roomCells + 1;
  for (int y = 0; y < sizeY; ++y) {
    for (int x = 0; x < sizeX; ++x) {
      const bool edge = x == 0 || y == 0 || x == sizeX - 1 || y == sizeY - 1;
      const bool wallX = x % pitch == 0;
      const bool wallY = y % pitch == 0;
      // Doorways sit in the middle of each room's side.
      const int alongX = x % pitch;
      const int alongY = y % pitch;
      // With roomCells 9 and doorCells 3 this is 3 + 1 = 4, so offsets 4 to 6 of the room's 1 to 9
      // are open.
      const int doorStart = (roomCells - doorCells) / 2 + 1;
      const bool doorOnVerticalWall = alongY >= doorStart && alongY < doorStart + doorCells;
      const bool doorOnHorizontalWall = alongX >= doorStart && alongX < doorStart + doorCells;
      // Later steps only ever set this to true, so no doorway opens the outer edge.
      bool wall = edge;
      if (wallX && !wallY && !doorOnVerticalWall)
        wall = true;
      if (wallY && !wallX && !doorOnHorizontalWall)
        wall = true;
      // Wall crossings stay closed whatever the door offsets are.
      if (wallX && wallY)
        wall = true;
      if (wall)
        grid.setCost(x, y, 254);
    }
  }
  return grid;
}

float pathLength(const std::vector<kivo::Point2>& points) {
  // Zero or one point skips the loop and gives 0.
  float length = 0.0f;
  for (size_t i = 1; i < points.size(); ++i)
    length += (points[i] - points[i - 1]).length();
  return length;
}

}  // namespace test
}  // namespace quor

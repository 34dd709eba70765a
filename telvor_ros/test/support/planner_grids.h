#pragma once
// Small planning grids written as rows of characters, top row (highest y)
// first: '.' free (0), 'i' inscribed (253), '#' lethal (254), '?' unknown
// (255), '1' to '9' the costs 10 to 90, 'a' 251 and 'b' 252.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "geometry/point2.h"

namespace quor {
namespace test {

uint8_t plannerCostOfChar(char c);

Costmap2D plannerGrid(const std::vector<std::string>& rows, float resolution = 1.0f,
                      float originX = 0.0f, float originY = 0.0f);

// A sizeX x sizeY grid of one cost.
Costmap2D uniformGrid(int sizeX, int sizeY, uint8_t cost, float resolution = 1.0f,
                      float originX = 0.0f, float originY = 0.0f);

// Rooms of roomCells x roomCells cells separated by one-cell lethal walls,
// each wall pierced by a doorway of doorCells cells in its middle; the outer
// edge of the map is a wall as well.
Costmap2D roomsGrid(int sizeX, int sizeY, int roomCells, int doorCells, float resolution = 0.05f);

// Polyline length.
float pathLength(const std::vector<kivo::Point2>& points);

}  // namespace test
}  // namespace quor

namespace kivo {

// Readable points in test failure messages.
inline void PrintTo(const Point2& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}

}  // namespace kivo

#pragma once
// Small grids for the planner-library tests, written as rows of characters
// with the top row (highest y) first: '.' free (0), 'i' inscribed (253),
// '#' lethal (254), '?' unknown (255), '1' to '9' the costs 10 to 90.

#include <memory>
#include <string>
#include <vector>

#include "costmap/costmap_2d.h"

namespace quor_test {

std::shared_ptr<quor::Costmap2D> gridFromRows(const std::vector<std::string>& rows,
                                              float resolution, float originX = 0.0f,
                                              float originY = 0.0f);

// A free sizeX x sizeY map at resolution 0.05 m and origin (0, 0) with a
// lethal wall over the columns wallX0..wallX1-1, open for the rows
// doorY0..doorY1-1.
std::shared_ptr<quor::Costmap2D> mapWithWallAndDoor(int sizeX, int sizeY, int wallX0, int wallX1,
                                                    int doorY0, int doorY1);

}  // namespace quor_test

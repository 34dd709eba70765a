/*
 * Makes shared test costmaps by delegating character rows to the planner grid helper or by drawing
 * a lethal wall with a gap.
 */
#include "support/grids.h"

#include "support/planner_grids.h"

namespace quor_test {

std::shared_ptr<quor::Costmap2D> gridFromRows(const std::vector<std::string>& rows,
                                              float resolution, float originX, float originY) {
  return std::make_shared<quor::Costmap2D>(
      quor::test::plannerGrid(rows, resolution, originX, originY));
}

std::shared_ptr<quor::Costmap2D> mapWithWallAndDoor(int sizeX, int sizeY, int wallX0, int wallX1,
                                                    int doorY0, int doorY1) {
  auto grid = std::make_shared<quor::Costmap2D>(sizeX, sizeY, 0.05f, 0.0f, 0.0f, 0);
  for (int y = 0; y < sizeY; ++y) {
    // The door range is half-open: doorY0 2 and doorY1 4 free rows 2 and 3.
    if (y >= doorY0 && y < doorY1)
      continue;
    for (int x = wallX0; x < wallX1; ++x)
      grid->setCost(x, y, 254);
  }
  return grid;
}

}  // namespace quor_test

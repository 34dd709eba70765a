/*
 * Rasterises a polygon's outline, separates inside from outside with a flood fill, and turns the
 * outline into a ring of inscribed cost on the unknown side. The order matters: the lethal outline
 * has to be closed before floodFill runs, since it is what stops the fill, and the ring has to be
 * complete before the inflation, which uses its cells as sources.
 */
#include "builders/polygon_costmap_builder.h"

#include <cmath>
#include <vector>

#include "builders/builder_support.h"
#include "builders/footprint_geometry.h"
#include "inflation/inflation_cost_functions.h"

namespace quor {

namespace {

// Depth-first fill over the eight neighbours of cells holding the start
// cell's value. The outline is four-connected, so the fill cannot slip
// through it diagonally.
void floodFill(Costmap2D* grid, int startX, int startY, uint8_t value) {
  const uint8_t target = grid->getCost(startX, startY);
  // Without this return, filled cells would still match the target and be pushed again without
  // end.
  if (target == value)
    return;
  const int width = grid->sizeX();
  const int height = grid->sizeY();
  uint8_t* cells = grid->costs();
  std::vector<int64_t> stack;
  stack.push_back(int64_t(startY) * width + startX);
  cells[stack.back()] = value;
  while (!stack.empty()) {
    const int64_t index = stack.back();
    stack.pop_back();
    const int x = int(index % width);
    const int y = int(index / width);
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx;
        const int ny = y + dy;
        if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height)
          continue;
        const int64_t next = int64_t(ny) * width + nx;
        if (cells[next] != target)
          continue;
        // Marked when pushed, not when popped, so a cell enters the stack at most once. The
        // explicit stack also keeps large areas from exhausting the call stack.
        cells[next] = value;
        stack.push_back(next);
      }
    }
  }
}

}  // namespace

std::shared_ptr<Costmap2D> makeFootprintCostmap(const PolygonCostmapInput& input) {
  const float res = input.resolution;
  if (!input.points || input.count < 3 || !(res > 0.0f) ||
      !builders::allFinite(input.points, input.count))
    return nullptr;
  const kivo::Box2 box = polygonBoundingBox(input.points, input.count);
  if (!builders::isFiniteBox(box))
    return nullptr;
  int64_t x0, y0, x1, y1;
  if (!builders::floorToCell(box.minX / res, &x0) || !builders::floorToCell(box.minY / res, &y0) ||
      !builders::floorToCell(box.maxX / res, &x1) || !builders::floorToCell(box.maxY / res, &y1))
    return nullptr;
  x0 -= 2;
  y0 -= 2;
  // x1 and y1 become exclusive ends here, as the size is x1 - x0: a polygon over cells 0 to 4
  // gives x0 = -2 and x1 = 7, which is 9 cells with 2 spare on either side.
  x1 += 3;
  y1 += 3;
  // Only a free outside can take inflated cost, so only then does the grid grow: radius 0.5 at
  // resolution 0.25 adds 2 cells per side.
  if (input.unknownInside && input.inflationRadius > 0.0f) {
    int64_t h = 0;
    if (!builders::floorToCell(input.inflationRadius / res, &h))
      return nullptr;
    x0 -= h;
    y0 -= h;
    x1 += h;
    y1 += h;
  }
  // The whole grid starts with the value meant for the inside; the fill from the corner then
  // overwrites the outside.
  const uint8_t outsideStart = input.unknownInside ? kUnknownCost : kFreeCost;
  std::shared_ptr<Costmap2D> grid = builders::makeBuiltGrid(x1 - x0, y1 - y0, res, float(x0) * res,
                                                            float(y0) * res, outsideStart);
  if (!grid)
    return nullptr;

  for (int32_t i = 0; i < input.count; ++i)
    builders::writeSegmentCells(grid.get(), input.points[i], input.points[(i + 1) % input.count],
                                kLethalCost);

  // Cell (0, 0) lies in the margin, outside the polygon.
  floodFill(grid.get(), 0, 0, input.unknownInside ? kFreeCost : kUnknownCost);

  const int width = grid->sizeX();
  const int height = grid->sizeY();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (grid->getCost(x, y) != kLethalCost)
        continue;
      // Changing the grid during the scan is sound: a converted cell is neither lethal nor
      // unknown, so it is not handled twice, and outline cells still ahead stay lethal until their
      // turn. The ring falls just inside the outline when the inside is unknown, otherwise just
      // outside it.
      grid->setCost(x, y, kFreeCost);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if ((dx != 0 || dy != 0) && grid->getCost(x + dx, y + dy) == kUnknownCost &&
              grid->contains(x + dx, y + dy))
            grid->setCost(x + dx, y + dy, kInscribedCost);
    }
  }

  // A radius of 0 or below skips this step and leaves the ring at kInscribedCost.
  if (input.inflationRadius > 0.0f)
    builders::inflateWholeGrid(grid.get(),
                               {res, input.inflationRadius, 0.0f, input.costScalingFactor},
                               InflationCostFunction(), kInscribedCost);
  return grid;
}

}  // namespace quor

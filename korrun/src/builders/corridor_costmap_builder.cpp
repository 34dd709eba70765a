#include "builders/corridor_costmap_builder.h"

#include <cstdlib>
#include <cstring>

#include "builders/builder_support.h"
#include "builders/footprint_geometry.h"
#include "inflation/inflation_cost_functions.h"

namespace quor {

namespace {

// Bresenham with one diagonal step allowed: the longer difference is the
// dominant axis, the error starts at half its length, and every step that
// lets the error (grown by the minor length) reach the dominant length
// moves along the minor axis too. The final cell is visited after the
// steps.
template <class Visit>
void walkLine8(int x0, int y0, int x1, int y1, Visit&& visit) {
  const int64_t dx = int64_t(x1) - x0;
  const int64_t dy = int64_t(y1) - y0;
  const int64_t adx = std::llabs(dx);
  const int64_t ady = std::llabs(dy);
  const int stepX = dx > 0 ? 1 : -1;
  const int stepY = dy > 0 ? 1 : -1;
  const bool alongX = adx >= ady;
  const int64_t dominant = alongX ? adx : ady;
  const int64_t minor = alongX ? ady : adx;
  int64_t error = dominant / 2;
  int x = x0;
  int y = y0;
  for (int64_t step = 0; step < dominant; ++step) {
    visit(x, y);
    if (alongX)
      x += stepX;
    else
      y += stepY;
    error += minor;
    if (error >= dominant) {
      if (alongX)
        y += stepY;
      else
        x += stepX;
      error -= dominant;
    }
  }
  visit(x, y);
}

}  // namespace

std::shared_ptr<Costmap2D> makePolylineCostmap(const PolylineCostmapInput& input) {
  const CostmapInflatorParams& params = input.params;
  const float res = params.resolution;
  const float radius = params.inflationRadius;
  if (!input.points || input.count <= 0 || !(res > 0.0f) || !(radius > 0.0f) ||
      !builders::allFinite(input.points, input.count))
    return nullptr;
  const kivo::Box2 box = polygonBoundingBox(input.points, input.count);
  if (!builders::isFiniteBox(box))
    return nullptr;
  int64_t x0, y0, x1, y1;
  if (!builders::floorToCell((box.minX - radius) / res, &x0) ||
      !builders::floorToCell((box.minY - radius) / res, &y0) ||
      !builders::floorToCell((box.maxX + radius) / res, &x1) ||
      !builders::floorToCell((box.maxY + radius) / res, &y1))
    return nullptr;
  std::shared_ptr<Costmap2D> grid = builders::makeBuiltGrid(
      x1 - x0 + 5, y1 - y0 + 5, res, float(x0 - 2) * res, float(y0 - 2) * res, kUnknownCost);
  if (!grid)
    return nullptr;
  std::memset(grid->costs(), kInscribedCost, size_t(grid->cellCount()));

  auto clear = [&](int x, int y) { grid->setCost(x, y, kFreeCost); };
  int previousX = 0;
  int previousY = 0;
  // The grid encloses every point with a margin, so each lies inside it.
  grid->worldToMap(input.points[0].x, input.points[0].y, &previousX, &previousY);
  clear(previousX, previousY);
  for (int32_t i = 1; i < input.count; ++i) {
    int x = 0;
    int y = 0;
    grid->worldToMap(input.points[i].x, input.points[i].y, &x, &y);
    walkLine8(previousX, previousY, x, y, clear);
    previousX = x;
    previousY = y;
  }

  builders::inflateWholeGrid(grid.get(), params, risingInflationCost253, kFreeCost);
  return grid;
}

}  // namespace quor

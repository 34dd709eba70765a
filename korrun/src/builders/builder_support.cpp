/*
 * Helpers for building costmaps: tests of input geometry, creation of grids within a cell limit,
 * drawing of segments and inflation of a whole grid. Bad sizes and values are reported through
 * null or false, so callers must look at the result. Both segment writers convert world points to
 * cell coordinates and share one cell walk.
 */
#include "builders/builder_support.h"

#include <cmath>

#include "costmap/cell_math.h"
#include "image/kivo_image_u8.h"
#include "inflation/costmap_inflator.h"

namespace quor {
namespace builders {

// A count of 0 gives true without reading points.
bool allFinite(const kivo::Point2* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y))
      return false;
  return true;
}

// A box without width or height passes, as equal limits are allowed.
bool isFiniteBox(const kivo::Box2& box) {
  return std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) &&
         std::isfinite(box.maxY) && box.minX <= box.maxX && box.minY <= box.maxY;
}

// Rounds down, so -0.5 gives -1 where a plain cast would give 0. The limits are those of a 32-bit
// int, the upper one exclusive because float cannot hold 2147483647. The negated test also refuses
// NaN, and *cell is left alone on failure.
bool floorToCell(float value, int64_t* cell) {
  const float floored = std::floor(value);
  if (!(floored >= -2147483648.0f && floored < 2147483648.0f))
    return false;
  *cell = int64_t(floored);
  return true;
}

std::shared_ptr<Costmap2D> makeBuiltGrid(int64_t sizeX, int64_t sizeY, float resolution,
                                         float originX, float originY, uint8_t defaultCost,
                                         AuxLayer aux) {
  // Each side is tested first, so the product is formed only from sides within the limit.
  if (sizeX <= 0 || sizeY <= 0 || sizeX > kMaxBuiltCells || sizeY > kMaxBuiltCells ||
      sizeX * sizeY > kMaxBuiltCells)
    return nullptr;
  if (aux == AuxLayer::without)
    return Costmap2D::makeWithoutAux(int(sizeX), int(sizeY), resolution, originX, originY,
                                     defaultCost);
  return std::make_shared<Costmap2D>(int(sizeX), int(sizeY), resolution, originX, originY,
                                     defaultCost);
}

namespace {

void walk(Costmap2D* grid, kivo::Point2 a, kivo::Point2 b, uint8_t cost) {
  cellmath::walkSegmentCells(a.x, a.y, b.x, b.y,
                             [&](int32_t x, int32_t y) { grid->setCost(x, y, cost); });
}

// Keeps the fraction: with origin 1 and resolution 0.05, x = 1.12 becomes 2.4, inside cell 2.
kivo::Point2 toCells(const Costmap2D& grid, kivo::Point2 p) {
  return {(p.x - grid.originX()) / grid.resolution(), (p.y - grid.originY()) / grid.resolution()};
}

}  // namespace

// Neither clips nor tests for finite ends; that is left to the caller.
void writeSegmentCells(Costmap2D* grid, kivo::Point2 a, kivo::Point2 b, uint8_t cost) {
  walk(grid, toCells(*grid, a), toCells(*grid, b), cost);
}

void writeClippedSegmentCells(Costmap2D* grid, kivo::Point2 a, kivo::Point2 b, uint8_t cost) {
  kivo::Point2 start = toCells(*grid, a);
  kivo::Point2 end = toCells(*grid, b);
  // Tested after the conversion, so an overflow in the division is caught as well as bad input.
  if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) ||
      !std::isfinite(end.y))
    return;
  // The inset keeps clipped ends inside the outer cells: on a grid 100 cells wide, x = 100 would
  // floor to cell 100, but 99.99 falls in cell 99.
  const kivo::Box2 box{0.01f, 0.01f, float(grid->sizeX()) - 0.01f, float(grid->sizeY()) - 0.01f};
  if (!box.clipSegment(&start, &end))
    return;
  walk(grid, start, end, cost);
}

bool inflateWholeGrid(Costmap2D* grid, const CostmapInflatorParams& params,
                      InflationCostFunction costFunction, uint8_t sourceCost,
                      kivo::WorkProgress* progress) {
  // The inflator works on the grid's own bytes through an image view.
  sp<KivoImageU8> view = KivoImageU8::makeWithPixels(grid->costs(), grid->sizeX(), grid->sizeY());
  // Without a view the grid keeps its costs and the result is still true.
  if (!view)
    return true;
  CostmapInflator inflator(params, std::move(costFunction));
  inflator.setSourceCost(sourceCost);
  inflator.setProgress(progress);
  return inflator.inflate(view.get(), {0, 0, grid->sizeX(), grid->sizeY()});
}

}  // namespace builders
}  // namespace quor

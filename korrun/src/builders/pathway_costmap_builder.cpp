/*
 * Lays free lines along the pathways in a grid that starts at the highest graded cost, then
 * inflates from those lines so that the cost rises with distance. The grid copies the reference's
 * geometry when one is given and is otherwise fitted around the box of all points. All pathways
 * are drawn before the single inflation, which takes every free cell as a source; the starting
 * fill must therefore differ from kFreeCost.
 */
#include "builders/pathway_costmap_builder.h"

#include <algorithm>
#include <cmath>

#include "builders/builder_support.h"
#include "builders/footprint_geometry.h"
#include "inflation/inflation_cost_functions.h"

namespace quor {

std::shared_ptr<Costmap2D> makePathwayCostmap(const PathwayCostmapInput& input) {
  // A list without a single point gives no costmap, with or without a
  // reference: there is nothing to lay a pathway along.
  kivo::Box2 box;
  for (const PathwayCostmapInput::Pathway& pathway : input.pathways)
    if (pathway.points && pathway.count > 0)
      box.expand(polygonBoundingBox(pathway.points, pathway.count));
  if (box.isEmpty())
    return nullptr;

  std::shared_ptr<Costmap2D> grid;
  if (input.reference) {
    const Costmap2D& reference = *input.reference;
    if (!(reference.resolution() > 0.0f))
      return nullptr;
    grid = builders::makeBuiltGrid(reference.sizeX(), reference.sizeY(), reference.resolution(),
                                   reference.originX(), reference.originY(), kMaxGradedCost,
                                   builders::AuxLayer::without);
  } else {
    const float res = input.resolution;
    if (!(res > 0.0f) || !builders::isFiniteBox(box))
      return nullptr;
    int64_t minX, minY, maxX, maxY;
    if (!builders::floorToCell(box.minX / res, &minX) ||
        !builders::floorToCell(box.minY / res, &minY) ||
        !builders::floorToCell(box.maxX / res, &maxX) ||
        !builders::floorToCell(box.maxY / res, &maxY))
      return nullptr;
    // A negative radius adds no margin rather than cutting into the
    // pathways.
    const float margin = std::trunc(std::max(input.inflationRadius / res, 0.0f));
    // Refuses NaN, infinite and huge margins before the cast to an integer, which is undefined for
    // values that do not fit.
    if (!(margin < 2147483648.0f))
      return nullptr;
    const int64_t o = int64_t(margin);
    // The margin is in whole cells, rounded down: radius 0.6 at resolution 0.25 gives o = 2, so
    // pathways over cells 0 to 9 get a width of 14 from cell -2.
    grid = builders::makeBuiltGrid(maxX - minX + 1 + 2 * o, maxY - minY + 1 + 2 * o, res,
                                   float(minX - o) * res, float(minY - o) * res, kMaxGradedCost,
                                   builders::AuxLayer::without);
  }
  if (!grid)
    return nullptr;

  for (const PathwayCostmapInput::Pathway& pathway : input.pathways) {
    // A single point has already widened the box, and so a fitted grid, but it has no segment to
    // draw.
    if (!pathway.points || pathway.count < 2)
      continue;
    for (int32_t i = 1; i < pathway.count; ++i)
      builders::writeClippedSegmentCells(grid.get(), pathway.points[i - 1], pathway.points[i],
                                         kFreeCost);
  }

  builders::inflateWholeGrid(
      grid.get(), {grid->resolution(), input.inflationRadius, input.inscribedRadius, 2.0f},
      risingInflationCost252, kFreeCost);
  return grid;
}

}  // namespace quor

#pragma once
// Steps shared by the costmap builders: making a grid of a checked size,
// writing segments into it, and inflating it in place.

#include <cstdint>
#include <memory>

#include "costmap/costmap_2d.h"
#include "geometry/box2.h"
#include "geometry/point2.h"
#include "inflation/costmap_inflator_params.h"
#include "progress/work_progress.h"

namespace quor {
namespace builders {

// Builders refuse geometry that would need a grid of more cells than this
// (2^28, the largest map the system handles) with an empty result, instead
// of trying to allocate it.
constexpr int64_t kMaxBuiltCells = int64_t(1) << 28;

// True when every coordinate of the points is a finite number.
bool allFinite(const kivo::Point2* points, int32_t count);

// True when every edge of the box is a finite number.
bool isFiniteBox(const kivo::Box2& box);

// floor(value); false when value is not finite or lies outside the int32
// range.
bool floorToCell(float value, int64_t* cell);

// Whether a built grid carries the aux layer besides its costs.
enum class AuxLayer { with, without };

// A grid of the given size and origin filled with defaultCost; null when a
// size is not positive or the cell count exceeds kMaxBuiltCells.
std::shared_ptr<Costmap2D> makeBuiltGrid(int64_t sizeX, int64_t sizeY, float resolution,
                                         float originX, float originY, uint8_t defaultCost,
                                         AuxLayer aux = AuxLayer::with);

// Writes cost into the cells the world segment a-b crosses, walked in
// fractional cells. The clipped form first clips the segment to
// [0.01, size - 0.01] in cells and writes nothing when no part is left.
void writeSegmentCells(Costmap2D* grid, kivo::Point2 a, kivo::Point2 b, uint8_t cost);
void writeClippedSegmentCells(Costmap2D* grid, kivo::Point2 a, kivo::Point2 b, uint8_t cost);

// Inflates every cell of the grid in place from the cells holding
// sourceCost, reporting to `progress` when given (see
// CostmapInflator::setProgress); false when it asked the inflation to stop,
// the grid then half inflated.
bool inflateWholeGrid(Costmap2D* grid, const CostmapInflatorParams& params,
                      InflationCostFunction costFunction, uint8_t sourceCost,
                      kivo::WorkProgress* progress = nullptr);

}  // namespace builders
}  // namespace quor

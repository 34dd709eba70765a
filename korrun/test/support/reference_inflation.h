#pragma once
// A plain, slow inflation that follows the propagation rules literally:
// one std::map from float distance to the cells queued at it, every offer
// queued, the map walked in key order while it grows. The inflator's tests
// compare its bytes with this one on many inputs.

#include <cstdint>

#include "costmap/cell_window.h"
#include "inflation/costmap_inflator_params.h"

namespace quor {
namespace test {

void referenceInflate(uint8_t* pixels, int width, int height, const CellWindow& window,
                      const CostmapInflatorParams& params,
                      const InflationCostFunction& costFunction, uint8_t sourceCost);

}  // namespace test
}  // namespace quor

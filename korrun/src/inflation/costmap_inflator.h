#pragma once
// CostmapInflator: turns obstacle cells into a planning costmap. Every cell
// within the inflation radius of a source cell (a cell holding the source
// cost, 254 unless set otherwise) gets a cost that depends on its distance,
// in cells, to the source it was reached from.
//
// Inflation works in place on an 8-bit image; costmaps are inflated through
// a KivoImageU8 view of their own cost bytes (makeWithPixels), so no copy is
// made. The image's rows are taken as the grid's rows; orientation does not
// matter to the distances.
//
// Distances propagate as a wavefront ordered by exact float distance: a
// cell is processed once, at the smallest distance at which a neighbour
// offered it, and takes the source of that neighbour. Cells of one distance
// are processed in the order they were reached (seeds row by row, then
// neighbours left, below, right, above). The result is thus the classic
// four-neighbour propagation, not an exact Euclidean transform.
//
// The cost of a cell is the cost rule at its distance. With a cost function
// the rule's value replaces the pixel; with the built-in rule the pixel
// keeps the higher of old and new cost, except that an unknown pixel (255)
// takes a new cost of 253 or 254.
//
// Distance-dependent work is done once per inflator: two kernels hold the
// distance and the cost for every cell offset up to the radius + 1. An
// inflator is used by one thread at a time; it may live on the stack or be
// made with kivo::makeObject.

#include <cstdint>
#include <memory>

#include "costmap/cell_window.h"
#include "costmap/cost_values.h"
#include "inflation/costmap_inflator_params.h"
#include "object/kivo_object.h"
#include "progress/work_progress.h"

class KivoImageU8;

namespace quor {

class CostmapInflator : public KivoObject {
 public:
  // Radii above this many cells are treated as this many: a wider kernel
  // would only cost memory, since no realistic robot or map needs it.
  static constexpr int32_t kMaxCellInflationRadius = 1024;

  explicit CostmapInflator(const CostmapInflatorParams& params,
                           InflationCostFunction costFunction = InflationCostFunction());
  ~CostmapInflator() override;

  // The cost value that marks source cells; 254 after construction.
  void setSourceCost(uint8_t cost);
  uint8_t sourceCost() const;
  const CostmapInflatorParams& params() const;
  // trunc(inflationRadius / resolution); 0 for a resolution not above 0 or a
  // negative radius.
  int32_t cellInflationRadius() const;

  // Inflations from now on report how far they have come to `progress`,
  // null for none. When it asks to stop, the inflation ends at that report
  // and returns false, leaving the pixels half inflated: the caller drops
  // them.
  void setProgress(kivo::WorkProgress* progress);

  // Inflates the image in place. Sources are looked for in the window (in
  // pixels) grown by the radius on every side and clipped to the image;
  // propagation is not limited to it. Pass {0, 0, width, height} for the
  // whole image. An image without source pixels is left unchanged. False
  // only when the progress asked it to stop.
  bool inflate(KivoImageU8* image, const CellWindow& window);
  // The same on width * height bytes in row-major order.
  bool inflatePixels(uint8_t* pixels, int32_t width, int32_t height, const CellWindow& window);
  // Inflates an owning copy of the source (pixels and user values); the
  // source is unchanged. Null when the copy cannot be made or the progress
  // asked the inflation to stop.
  sp<KivoImageU8> inflateToImage(const KivoImageU8& source, const CellWindow& window);
  // The cost rule at one distance in cells.
  CostValue computeCost(float distanceInCells) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace quor

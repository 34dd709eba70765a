#include "distance_map/costmap_collision_marker.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "costmap/cell_math.h"
#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "distance_map/cell_bits.h"
#include "distance_map/lethal_seed_walk.h"
#include "distance_map/wavefront.h"
#include "image/kivo_image.h"
#include "progress/assign_in_spans.h"
#include "progress/progress_counter.h"
#include "progress/progress_stage.h"
#include "string/string_slice.h"

namespace quor {

namespace {

class MarkerPolicy {
 public:
  using Key = float;

  MarkerPolicy(const CostmapCollisionMarker& marker, const Costmap2D& costmap, uint8_t* marks)
      : _marker(marker), _costmap(costmap), _marks(marks), _kernelSize(marker.kernelSize()) {}

  bool neighbourKey(int64_t dx, int64_t dy, Key* key) const {
    dx = dx < 0 ? -dx : dx;
    dy = dy < 0 ? -dy : dy;
    if (dx >= _kernelSize || dy >= _kernelSize)
      return false;
    const MarkerKernelEntry& entry = _marker.kernelAt(int(dy), int(dx));
    if (entry.mark == 0)
      return false;
    *key = entry.distance;
    return true;
  }
  int64_t maxSourceOffset() const { return _kernelSize - 1; }
  WavefrontVisit visit(const WavefrontCell& cell, int64_t index, Key) {
    const int dx = std::abs(cell.x - cell.sourceX);
    const int dy = std::abs(cell.y - cell.sourceY);
    _marks[index] = std::max(_marks[index], _marker.kernelAt(dy, dx).mark);
    return WavefrontVisit::kSpread;
  }
  // A lethal cell offered during the seed pass is a seed still to come: on a
  // grid that is nearly all lethal, queueing those offers would hold several
  // entries per cell of the grid.
  bool isPendingSeed(int32_t boxX, int32_t boxY, int64_t) const {
    const int64_t x = int64_t(boxX) + _marker.minX();
    const int64_t y = int64_t(boxY) + _marker.minY();
    return x >= 0 && y >= 0 && x < _costmap.sizeX() && y < _costmap.sizeY() &&
           _costmap.costs()[y * _costmap.sizeX() + x] == kLethalCost;
  }
  bool claim(int64_t, Key) { return true; }

 private:
  const CostmapCollisionMarker& _marker;
  const Costmap2D& _costmap;
  uint8_t* _marks;
  int32_t _kernelSize;
};

// Counted without a branch per cell, so that the loop is vectorised: a
// whole site has hundreds of millions of cells.
int32_t lethalCellsInRow(const uint8_t* row, int32_t sizeX) {
  int32_t count = 0;
  for (int32_t x = 0; x < sizeX; ++x)
    count += row[x] == kLethalCost ? 1 : 0;
  return count;
}

// Both only for a row that holds a lethal cell.
int32_t firstLethal(const uint8_t* row, int32_t sizeX) {
  return int32_t(static_cast<const uint8_t*>(std::memchr(row, kLethalCost, size_t(sizeX))) - row);
}

int32_t lastLethal(const uint8_t* row, int32_t sizeX) {
  int32_t x = sizeX - 1;
  while (row[x] != kLethalCost)
    --x;
  return x;
}

}  // namespace

CostmapCollisionMarker::CostmapCollisionMarker(const MarkerParams& params, const Costmap2D& costmap,
                                               kivo::WorkProgress* progress)
    : _resolution(params.resolution),
      _inscribedRadius(params.inscribedRadius),
      _circumscribedRadius(params.circumscribedRadius),
      _inscribedRadiusCells(params.inscribedRadius / params.resolution),
      _circumscribedRadiusCells(params.circumscribedRadius / params.resolution) {
  const float size = std::ceil(_circumscribedRadiusCells) + 3.0f;
  _kernelSize = size >= 3.0f && std::isfinite(size)
                    ? std::min(cellmath::truncToInt(size), kMaxKernelSize)
                    : 3;
  buildKernel();
  // The look through the whole grid, then the marking.
  kivo::ProgressStage collecting(progress, 0, 200, 1000);
  kivo::ProgressStage marking(progress, 200, 1000, 1000);
  _findLethalBox(costmap, collecting.get());
  if (_lethalCellCount > 0)
    _markCells(costmap, marking.get());
}

uint8_t CostmapCollisionMarker::kernelClass(int dx, int dy) const {
  const float distance = std::hypot(float(dx), float(dy));
  if (dx == 0 && dy == 0)
    return 3;
  if (distance < _inscribedRadiusCells)
    return 2;
  // Measured from the corner of the cell nearest to the obstacle: the cell
  // is marked when any part of it may lie inside the circumscribed circle.
  const float nearCorner =
      std::hypot(float(std::max(std::abs(dx) - 1, 0)), float(std::max(std::abs(dy) - 1, 0)));
  if (nearCorner <= _circumscribedRadiusCells)
    return 1;
  return 0;
}

void CostmapCollisionMarker::buildKernel() {
  const size_t k = size_t(_kernelSize);
  _kernel.reset(new MarkerKernelEntry[k * k]);
  for (int32_t i = 0; i < _kernelSize; ++i) {
    for (int32_t j = 0; j < _kernelSize; ++j) {
      MarkerKernelEntry& entry = _kernel[size_t(i) * k + size_t(j)];
      entry.distance = std::hypot(float(j), float(i));
      entry.mark = kernelClass(j, i);
    }
  }
}

void CostmapCollisionMarker::_findLethalBox(const Costmap2D& costmap,
                                            kivo::WorkProgress* progress) {
  _lethalCellCount = 0;
  _minX = _minY = _maxX = _maxY = 0;
  kivo::ProgressCounter rows(progress, uint64_t(std::max(costmap.sizeY(), 0)));
  const uint8_t* costs = costmap.costs();
  int32_t minX = INT32_MAX;
  int32_t minY = INT32_MAX;
  int32_t maxX = INT32_MIN;
  int32_t maxY = INT32_MIN;
  for (int32_t y = 0; costs && y < costmap.sizeY(); ++y) {
    if (!rows.step()) {
      // Stopped: no box, so that no mark is ever read.
      _lethalCellCount = 0;
      return;
    }
    const uint8_t* row = costs + int64_t(y) * costmap.sizeX();
    const int32_t count = lethalCellsInRow(row, costmap.sizeX());
    if (count == 0)
      continue;
    _lethalCellCount += count;
    minX = std::min(minX, firstLethal(row, costmap.sizeX()));
    maxX = std::max(maxX, lastLethal(row, costmap.sizeX()));
    minY = std::min(minY, y);
    maxY = y;
  }
  if (_lethalCellCount == 0)
    return;
  _minX = minX - _kernelSize + 1;
  _minY = minY - _kernelSize + 1;
  _maxX = maxX + _kernelSize;
  _maxY = maxY + _kernelSize;
}

void CostmapCollisionMarker::_markCells(const Costmap2D& costmap, kivo::WorkProgress* progress) {
  const int32_t width = _maxX - _minX;
  const int32_t height = _maxY - _minY;
  // The box of a whole site holds hundreds of megabytes of marks: they are
  // cleared a span at a time, with a report after each.
  constexpr size_t kFillSpan = size_t(16) << 20;
  if (!kivo::assignInSpans(&_marks, size_t(int64_t(width) * height), uint8_t(0), kFillSpan,
                           [progress] { return kivo::reportProgress(progress, 0, 1000); })) {
    // Stopped: no box, so that no mark is ever read.
    _marks.clear();
    _minX = _minY = _maxX = _maxY = 0;
    return;
  }
  if (_marks.empty())
    return;
  CellBits processed(int64_t(width) * height);
  MarkerPolicy policy(*this, costmap, _marks.data());
  Wavefront<MarkerPolicy> wavefront(width, height, &processed, &policy);
  // No key passes the far corner of the kernel.
  wavefront.setProgress(progress, std::hypot(float(_kernelSize), float(_kernelSize)));
  // The seeds are the lethal cells row by row, read from the grid again
  // rather than kept: a whole site may have hundreds of millions of them.
  const int32_t firstRow = _minY + _kernelSize - 1;
  const int32_t endRow = _maxY - _kernelSize + 1;
  wavefront.run([&](auto emit, auto emitEnclosed, auto rowPassed) {
    walkLethalSeeds(costmap, firstRow, endRow, -_minX, -_minY, emit, emitEnclosed, rowPassed);
  });
}

uint8_t CostmapCollisionMarker::valueAt(int x, int y) const {
  if (x < _minX || x >= _maxX || y < _minY || y >= _maxY)
    return 0;
  return _marks[size_t(int64_t(x - _minX) + int64_t(_maxX - _minX) * (y - _minY))];
}

bool CostmapCollisionMarker::saveDebugImage(const StringSlice& path) const {
  const int32_t width = _maxX - _minX;
  const int32_t height = _maxY - _minY;
  sp<KivoImage> image = KivoImage::makeWithSize(width, height);
  if (!image)
    return false;
  static const uint8_t kColours[5][4] = {{255, 255, 255, 255},
                                         {128, 255, 128, 255},
                                         {255, 192, 192, 255},
                                         {255, 0, 0, 255},
                                         {192, 192, 192, 255}};
  for (int32_t r = 0; r < height; ++r) {
    uint8_t* pixel = image->row(height - 1 - r);
    const uint8_t* marks = _marks.data() + size_t(r) * size_t(width);
    for (int32_t x = 0; x < width; ++x, pixel += 4)
      std::copy(kColours[std::min<int>(marks[x], 4)], kColours[std::min<int>(marks[x], 4)] + 4,
                pixel);
  }
  return image->savePng(path);
}

}  // namespace quor

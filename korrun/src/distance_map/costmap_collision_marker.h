#pragma once
// quor::CostmapCollisionMarker: per grid cell around the lethal cells
// (cost 254), a mark that tells the collision detector what a robot centred
// in that cell meets, whatever its heading:
//   3  the cell itself is lethal;
//   2  a lethal cell's centre is closer than the inscribed radius: a
//      collision for sure;
//   1  the footprint may touch a lethal cell: the exact test decides;
//   0  no lethal cell is near enough to matter (also everywhere outside
//      the marked box).
// A cell's mark comes from the lethal cell that reached it first in the
// shared wavefront (see wavefront.h), keyed by the distance in cells.
//
// The marks cover only the box of the lethal cells grown by the kernel
// size, in costmap cells; the box may reach beyond the costmap. Radii are
// in metres. Built completely by the constructor and only read afterwards.

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/point2.h"
#include "progress/work_progress.h"

class StringSlice;

namespace quor {

class Costmap2D;

struct MarkerParams {
  float resolution = 0.0f;  // metres per cell
  float inscribedRadius = 0.0f;
  float circumscribedRadius = 0.0f;
};

struct MarkerKernelEntry {
  uint8_t mark = 0;
  float distance = 0.0f;  // cells
};

class CostmapCollisionMarker {
 public:
  // The largest kernel made: radii of up to 1024 cells. A marker whose
  // circumscribed radius needs more would mark too little to be trusted;
  // fitsKernel tells beforehand.
  static constexpr int32_t kMaxKernelSize = 1027;
  static bool fitsKernel(const MarkerParams& params) {
    const float size = std::ceil(params.circumscribedRadius / params.resolution) + 3.0f;
    return size <= float(kMaxKernelSize);
  }

  // Computes the kernel and marks the cells around the costmap's lethal
  // cells. The resolution must be above 0 (the collision detector makes no
  // marker otherwise). `progress`, when given, hears how far the marking has
  // come and may stop it: the marks are then unfinished, for the caller to
  // drop.
  CostmapCollisionMarker(const MarkerParams& params, const Costmap2D& costmap,
                         kivo::WorkProgress* progress = nullptr);

  // The mark of a costmap cell; 0 outside the marked box.
  uint8_t valueAt(int x, int y) const;
  // The box as an RGBA PNG, y upward (box row r is image row H - 1 - r):
  // white 0, light green 1, pink 2, red 3. False when the image cannot be
  // made or written (an empty box included).
  bool saveDebugImage(const StringSlice& path) const;

  // The mark rule for one cell offset from a lethal cell, computed rather
  // than looked up.
  uint8_t kernelClass(int dx, int dy) const;
  // Recomputes the kernel from the radii.
  void buildKernel();

  float resolution() const { return _resolution; }
  float inscribedRadius() const { return _inscribedRadius; }
  float circumscribedRadius() const { return _circumscribedRadius; }
  float inscribedRadiusCells() const { return _inscribedRadiusCells; }
  float circumscribedRadiusCells() const { return _circumscribedRadiusCells; }
  // ceil(circumscribedRadiusCells) + 3: every offset that can be marked.
  int32_t kernelSize() const { return _kernelSize; }
  const MarkerKernelEntry& kernelAt(int row, int column) const {
    return _kernel[size_t(row) * size_t(_kernelSize) + size_t(column)];
  }
  // How many lethal cells the costmap had.
  int64_t lethalCellCount() const { return _lethalCellCount; }
  // The marked box in costmap cells, upper bounds exclusive; all 0 without
  // lethal cells.
  int32_t minX() const { return _minX; }
  int32_t minY() const { return _minY; }
  int32_t maxX() const { return _maxX; }
  int32_t maxY() const { return _maxY; }

 private:
  // Counts the lethal cells and sets the box around them.
  void _findLethalBox(const Costmap2D& costmap, kivo::WorkProgress* progress);
  // Marks the box from the lethal cells of the costmap.
  void _markCells(const Costmap2D& costmap, kivo::WorkProgress* progress);

  float _resolution;
  float _inscribedRadius;
  float _circumscribedRadius;
  float _inscribedRadiusCells;
  float _circumscribedRadiusCells;
  int32_t _kernelSize;
  std::unique_ptr<MarkerKernelEntry[]> _kernel;
  int64_t _lethalCellCount = 0;
  int32_t _minX = 0;
  int32_t _minY = 0;
  int32_t _maxX = 0;
  int32_t _maxY = 0;
  std::vector<uint8_t> _marks;
};

}  // namespace quor

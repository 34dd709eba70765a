#pragma once
// quor::PrePlacedFootprint: the span lists of one footprint at one
// resolution, computed in advance for every half-cell position and every
// 2-degree heading, so that a collision test at any pose costs a table
// lookup and a shifted copy of a few spans instead of trigonometry and
// rasterising.
//
// There are 2 x 2 sub-cells and 180 heading bins, 720 span lists in all.
// Entry (subX, subY, bin) holds the spans, in the cells of a grid whose
// origin is the world origin and whose cell size is the resolution, of the
// footprint placed at the centre of sub-cell (subX, subY) of world cell
// (0, 0) with heading (bin + 0.5) * 2 degrees. The answer at a pose is thus
// exact only up to a quarter cell and one degree; toPrePlacedPose tells
// which pose it was computed for.
//
// The footprint is given in the robot's own frame with its y axis along the
// heading (metres). Read-only after construction and safe to share between
// threads; calc writes only the caller's vector and the process-wide time of
// the last out-of-range report.

#include <cstdint>
#include <memory>
#include <vector>

#include "collision/cell_span.h"
#include "geometry/point2.h"
#include "geometry/pose2.h"

namespace quor {

class Costmap2D;

class PrePlacedFootprint {
 public:
  static constexpr int32_t kSubCellsPerAxis = 2;
  static constexpr int32_t kHeadingBins = 180;
  static constexpr int32_t kEntryCount = kSubCellsPerAxis * kSubCellsPerAxis * kHeadingBins;

  // A pose's entry coordinates; an entry exists only when subX and subY lie
  // in 0..1 and bin in 0..179.
  struct Index {
    int32_t subX = 0;
    int32_t subY = 0;
    int32_t bin = 0;
  };

  // Builds all 720 span lists for the footprint at the resolution (metres
  // per cell).
  PrePlacedFootprint(const std::vector<kivo::Point2>& footprint, float resolution);
  virtual ~PrePlacedFootprint();
  PrePlacedFootprint(const PrePlacedFootprint&) = delete;
  PrePlacedFootprint& operator=(const PrePlacedFootprint&) = delete;

  float costmapResolution() const { return m_costmapResolution; }
  int32_t subCellsPerAxis() const { return _subCellsPerAxis; }
  int32_t headingBins() const { return _headingBins; }
  int32_t entryCount() const { return _entryCount; }

  // The pose's world cell (floor of metres / resolution, written to cell)
  // and its sub-cell and heading bin. A coordinate a hair below a cell
  // boundary can give sub-cell 2, and a heading a hair below a full turn
  // bin 180; such indexes have no entry.
  Index indexOf(const kivo::Pose2& pose, int cell[2]) const;
  // Entry index (subX * 2 + subY) * 180 + bin of an index.
  static int32_t entryIndexOf(const Index& index);
  // The snapped pose that calc answers for: the centre of the pose's
  // sub-cell and the middle of its heading bin (in [0, 2 pi)).
  kivo::Pose2 toPrePlacedPose(const kivo::Pose2& pose) const;

  // Replaces out by the footprint's spans at the pose in the grid's cells,
  // clipped to the grid. False with out empty when out or grid is null, when
  // the grid's resolution is not exactly the one the spans were made for, or
  // when the pose has no entry (a sub-cell or heading index out of range);
  // the last case is reported through the logger at level error, at most
  // once per 10 s in the whole process.
  bool calc(const Costmap2D* grid, const kivo::Pose2& pose, std::vector<CellSpan>* out) const;

  // The spans of one entry, in world cells around cell (0, 0); empty for an
  // entry index outside 0..719.
  const CellSpan* entrySpans(int32_t entryIndex, int32_t* count) const;

 private:
  struct Entry {
    std::unique_ptr<CellSpan[]> spans;
    int32_t count = 0;
  };

  void _reportOutOfRange(int32_t entryIndex, const kivo::Pose2& pose) const;

  float m_costmapResolution;
  int32_t _subCellsPerAxis = kSubCellsPerAxis;
  int32_t _headingBins = kHeadingBins;
  std::unique_ptr<Entry[]> _entries;
  int32_t _entryCount = kEntryCount;
};

}  // namespace quor

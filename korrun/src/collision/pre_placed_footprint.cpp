#include "collision/pre_placed_footprint.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "builders/footprint_geometry.h"
#include "collision/span_rasterizer.h"
#include "costmap/cell_math.h"
#include "costmap/costmap_2d.h"
#include "geometry/angle.h"
#include "log/logger.h"
#include "time/clock.h"

namespace quor {

namespace {

constexpr int64_t kReportIntervalNs = 10000000000LL;

// Time of the last out-of-range report on kivo::clockNowNs, shared by every
// pre-placed footprint of the process; 0 lets the first one through.
std::atomic<int64_t> gLastOutOfRangeReportNs{0};

// The report names the place the message has always carried, so log
// readers that search for it keep finding it.
constexpr const char* kReportFile = "korrun/src/collision/pre_placed_footprint";
constexpr int kReportLine = 49;
constexpr const char* kReportFunction = "quor::PrePlacedFootprint::calc";

}  // namespace

PrePlacedFootprint::PrePlacedFootprint(const std::vector<kivo::Point2>& footprint, float resolution)
    : m_costmapResolution(resolution), _entries(new Entry[kEntryCount]) {
  std::vector<kivo::Point2> placed;
  std::vector<kivo::Point2i> outline;
  std::vector<CellSpan> spans;
  for (int32_t subX = 0; subX < _subCellsPerAxis; ++subX) {
    for (int32_t subY = 0; subY < _subCellsPerAxis; ++subY) {
      for (int32_t bin = 0; bin < _headingBins; ++bin) {
        const float x = (float(subX) + 0.5f) * resolution / 2.0f;
        const float y = (float(subY) + 0.5f) * resolution / 2.0f;
        // The footprint's y axis points along the heading: its own frame is
        // turned a quarter turn against the pose's heading.
        const float yaw = (float(bin) + 0.5f) * 6.2831855f / 180.0f - 1.5707964f;
        transformFootprint(x, y, yaw, footprint, &placed);
        rasterizeSpansUnclipped(&outline, 0.0f, 0.0f, resolution, placed.data(), int(placed.size()),
                                &spans);
        Entry& entry = _entries[entryIndexOf({subX, subY, bin})];
        entry.count = int32_t(spans.size());
        entry.spans.reset(new CellSpan[spans.size()]);
        std::copy(spans.begin(), spans.end(), entry.spans.get());
      }
    }
  }
}

PrePlacedFootprint::~PrePlacedFootprint() = default;

int32_t PrePlacedFootprint::entryIndexOf(const Index& index) {
  const int64_t entry =
      (int64_t(index.subX) * kSubCellsPerAxis + index.subY) * kHeadingBins + index.bin;
  return cellmath::clampToInt(entry);
}

PrePlacedFootprint::Index PrePlacedFootprint::indexOf(const kivo::Pose2& pose, int cell[2]) const {
  const float r = m_costmapResolution;
  const float fx = pose.x / r;
  const float fy = pose.y / r;
  const float cellX = std::floor(fx);
  const float cellY = std::floor(fy);
  cell[0] = cellmath::truncToInt(cellX);
  cell[1] = cellmath::truncToInt(cellY);
  Index index;
  index.subX = cellmath::truncToInt((fx - cellX) * 2.0f);
  index.subY = cellmath::truncToInt((fy - cellY) * 2.0f);
  index.bin =
      cellmath::truncToInt(180.0f * (kivo::normalizeAnglePositive(pose.theta) / 6.2831855f));
  return index;
}

kivo::Pose2 PrePlacedFootprint::toPrePlacedPose(const kivo::Pose2& pose) const {
  int cell[2];
  const Index index = indexOf(pose, cell);
  const float r = m_costmapResolution;
  kivo::Pose2 snapped;
  snapped.x = float(cell[0]) * r + (float(index.subX) + 0.5f) * r / 2.0f;
  snapped.y = float(cell[1]) * r + (float(index.subY) + 0.5f) * r / 2.0f;
  snapped.theta = (float(index.bin) + 0.5f) * 6.2831855f / 180.0f;
  return snapped;
}

bool PrePlacedFootprint::calc(const Costmap2D* grid, const kivo::Pose2& pose,
                              std::vector<CellSpan>* out) const {
  if (!out)
    return false;
  out->clear();
  if (!grid || grid->resolution() != m_costmapResolution)
    return false;

  int cell[2];
  const Index index = indexOf(pose, cell);
  int gx = 0;
  int gy = 0;
  grid->worldToMapNoBounds(m_costmapResolution / 2.0f, m_costmapResolution / 2.0f, &gx, &gy);

  // Each index is checked on its own: a sub-cell of 2 or a bin of 180 can
  // give an entry index inside the table that belongs to another sub-cell.
  const int32_t entryIndex = entryIndexOf(index);
  if (index.subX < 0 || index.subX >= _subCellsPerAxis || index.subY < 0 ||
      index.subY >= _subCellsPerAxis || index.bin < 0 || index.bin >= _headingBins) {
    _reportOutOfRange(entryIndex, pose);
    return false;
  }

  const Entry& entry = _entries[entryIndex];
  const int64_t sizeX = grid->sizeX();
  const int64_t sizeY = grid->sizeY();
  const int64_t shiftX = int64_t(cell[0]) + gx;
  const int64_t shiftY = int64_t(cell[1]) + gy;
  for (int32_t i = 0; i < entry.count; ++i) {
    const CellSpan& span = entry.spans[i];
    const int64_t row = shiftY + span.row;
    if (row < 0 || row >= sizeY)
      continue;
    const int64_t from = std::max<int64_t>(shiftX + span.firstColumn, 0);
    const int64_t to = std::min<int64_t>(shiftX + span.firstColumn + span.length, sizeX);
    if (from < to)
      out->push_back({int32_t(row), int32_t(from), int32_t(to - from)});
  }
  return true;
}

const CellSpan* PrePlacedFootprint::entrySpans(int32_t entryIndex, int32_t* count) const {
  if (entryIndex < 0 || entryIndex >= _entryCount) {
    *count = 0;
    return nullptr;
  }
  *count = _entries[entryIndex].count;
  return _entries[entryIndex].spans.get();
}

void PrePlacedFootprint::_reportOutOfRange(int32_t entryIndex, const kivo::Pose2& pose) const {
  const int64_t now = kivo::clockNowNs();
  int64_t last = gLastOutOfRangeReportNs.load();
  // The throttle runs whether or not the logger prints: a call made while
  // the threshold hides errors still counts as a report.
  if (now - last <= kReportIntervalNs ||
      !gLastOutOfRangeReportNs.compare_exchange_strong(last, now))
    return;
  if (kivo::gLogThreshold <= kivo::kLogError) {
    kivo::logPrintf(kivo::kLogError, kReportFile, kReportLine, kReportFunction,
                    "index(%d) is out-of-range [0, %d), pose=(%f,%f,%f), m_costmapResolution=%f",
                    entryIndex, _entryCount, double(pose.x), double(pose.y), double(pose.theta),
                    double(m_costmapResolution));
  }
}

}  // namespace quor

/*
 * Turns a polygon into row spans in three steps: trace the edges into outline cells, sort those by
 * row and column, then join each row's first and last cell into one span. The clipped and
 * unclipped variants share these steps and differ only in what they do with each row's extent. The
 * caller's scratch vector carries the outline between the steps.
 */
#include "collision/span_rasterizer.h"

#include <algorithm>
#include <cmath>

#include "costmap/cell_math.h"
#include "costmap/costmap_2d.h"

namespace quor {

namespace {

bool rowThenColumn(const kivo::Point2i& a, const kivo::Point2i& b) {
  return a.y < b.y || (a.y == b.y && a.x < b.x);
}

// Calls emit(row, smallestColumn, largestColumn) for each row of the sorted
// outline.
template <class Emit>
void forEachRowRun(const std::vector<kivo::Point2i>& sorted, Emit&& emit) {
  // Relies on the sort order: cells of a row are adjacent, with the smallest column first and the
  // largest last. Columns 2, 3 and 7 in row 5 give one call (5, 2, 7).
  size_t i = 0;
  while (i < sorted.size()) {
    const int32_t row = sorted[i].y;
    const int32_t first = sorted[i].x;
    size_t j = i + 1;
    while (j < sorted.size() && sorted[j].y == row)
      ++j;
    emit(row, first, sorted[j - 1].x);
    i = j;
  }
}

void traceAndSort(std::vector<kivo::Point2i>* scratch, float originX, float originY,
                  float resolution, const kivo::Point2* points, int count) {
  // Tracing follows the edges, so a row's cells arrive scattered; sorting brings them together.
  tracePolygonOutline(originX, originY, resolution, points, count, scratch);
  std::sort(scratch->begin(), scratch->end(), rowThenColumn);
}

}  // namespace

void tracePolygonOutline(float originX, float originY, float resolution, const kivo::Point2* points,
                         int count, std::vector<kivo::Point2i>* out) {
  out->clear();
  if (!points || count <= 0 || !(resolution > 0.0f))
    return;
  const float inv = 1.0f / resolution;
  // A vertex that is not a finite number of cells would make the cell walk
  // run across the whole int32 range; such a polygon covers nothing.
  for (int i = 0; i < count; ++i) {
    // Tested after scaling, because a finite coordinate can still overflow to infinity when
    // multiplied by the inverse resolution.
    if (!std::isfinite((points[i].x - originX) * inv) ||
        !std::isfinite((points[i].y - originY) * inv))
      return;
  }
  for (int i = 0; i < count; ++i) {
    const kivo::Point2& a = points[i];
    // Index 0 follows the last vertex and closes the ring. With a count of 1 the edge runs from
    // the point to itself, and its only cell is dropped below.
    const kivo::Point2& b = points[i + 1 < count ? i + 1 : 0];
    cellmath::walkSegmentCells((a.x - originX) * inv, (a.y - originY) * inv, (b.x - originX) * inv,
                               (b.y - originY) * inv, [out](int32_t x, int32_t y) {
                                 out->push_back({x, y});
                               });
    // The end cell is the next edge's start cell: drop it so every vertex
    // cell is listed once.
    out->pop_back();
  }
}

void rasterizeFootprintSpans(std::vector<kivo::Point2i>* scratch, const Costmap2D& grid,
                             const kivo::Point2* points, int count, std::vector<CellSpan>* out) {
  out->clear();
  traceAndSort(scratch, grid.originX(), grid.originY(), grid.resolution(), points, count);
  const int32_t sizeX = grid.sizeX();
  const int32_t sizeY = grid.sizeY();
  forEachRowRun(*scratch, [&](int32_t row, int32_t smallest, int32_t largest) {
    if (row < 0 || row >= sizeY)
      return;
    // In a grid 10 wide, columns -2 to 3 become 0 to 3, length 4; columns -5 to -3 end before they
    // start and give no span.
    const int32_t first = std::max(smallest, 0);
    const int32_t last = std::min(largest, sizeX - 1);
    if (last >= first)
      out->push_back({row, first, last - first + 1});
  });
}

void rasterizeSpansUnclipped(std::vector<kivo::Point2i>* scratch, float originX, float originY,
                             float resolution, const kivo::Point2* points, int count,
                             std::vector<CellSpan>* out) {
  out->clear();
  traceAndSort(scratch, originX, originY, resolution, points, count);
  forEachRowRun(*scratch, [out](int32_t row, int32_t smallest, int32_t largest) {
    // Subtracts in 64 bits, since the difference of two int32 columns can overflow.
    out->push_back({row, smallest, int32_t(int64_t(largest) - smallest + 1)});
  });
}

}  // namespace quor

// quor::Costmap2D::fillPolygon lives beside the grid but rests on the span
// rasteriser of the collision code, so that a filled polygon covers exactly
// the cells a footprint test at the same place would look at.

#include <vector>

#include "collision/cell_span.h"
#include "collision/span_rasterizer.h"
#include "costmap/costmap_2d.h"

namespace quor {

void Costmap2D::fillPolygon(const kivo::Point2* points, int count, uint8_t cost, uint8_t auxBits) {
  std::vector<kivo::Point2i> outline;
  std::vector<CellSpan> spans;
  rasterizeFootprintSpans(&outline, *this, points, count, &spans);
  for (const CellSpan& span : spans) {
    const int64_t start = int64_t(span.row) * _sizeX + span.firstColumn;
    for (int64_t i = start; i < start + span.length; ++i) {
      _costs[size_t(i)] = cost;
      if (_hasAuxLayer)
        _aux[size_t(i)] |= auxBits;
    }
  }
}

}  // namespace quor

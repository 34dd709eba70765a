#pragma once
// Readable gtest output for the collision code's value types.

#include <ostream>

#include "collision/cell_span.h"
#include "geometry/point2.h"

namespace quor {
inline void PrintTo(const CellSpan& span, std::ostream* os) {
  *os << "{row " << span.row << ", from " << span.firstColumn << ", length " << span.length << "}";
}
}  // namespace quor

namespace kivo {
inline void PrintTo(const Point2i& p, std::ostream* os) {
  *os << "(" << p.x << ", " << p.y << ")";
}
}  // namespace kivo

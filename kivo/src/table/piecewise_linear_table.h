#pragma once
// PiecewiseLinearTable: a function y(x) given by points sorted by x (not
// checked), linear between neighbouring points and constant beyond the ends.

#include <vector>

#include "geometry/point2.h"

namespace kivo {

struct PiecewiseLinearTable {
  std::vector<Point2> points;

  // 0 for an empty table; the first y below the first x; the last y at or
  // beyond the last x; otherwise the line between the points around x.
  // The search compares with less-than, so NaN falls past the end: last y.
  float valueAt(float x) const;
};

}  // namespace kivo

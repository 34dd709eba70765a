#include "table/piecewise_linear_table.h"

#include <algorithm>

namespace kivo {

float PiecewiseLinearTable::valueAt(float x) const {
  if (points.empty())
    return 0;
  // The first point whose x is greater than the argument.
  const auto above = std::upper_bound(points.begin(), points.end(), x,
                                      [](float value, const Point2& p) { return value < p.x; });
  if (above == points.begin())
    return points.front().y;
  if (above == points.end())
    return points.back().y;
  const Point2 a = *(above - 1);
  const Point2 b = *above;
  return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
}

}  // namespace kivo

#pragma once
// ResampledTable: a piecewise-linear function (as PiecewiseLinearTable)
// sampled at a fixed step from the first point's x, for lookups without a
// search. Sample i is the function at first.x + i * step, for i below
// ceil((last.x - first.x) / step), so the last sample lies before the last
// point's x.

#include <vector>

#include "geometry/point2.h"

namespace kivo {

class ResampledTable {
 public:
  // Largest number of samples a table takes; more is taken for a runaway
  // step and gives an empty table.
  static constexpr int kMaxValues = 1 << 24;

  // points sorted by x. No points, a step that is not a positive finite
  // number, or more than kMaxValues samples give an empty table.
  ResampledTable(const std::vector<Point2>& points, float step);
  ResampledTable(ResampledTable&& other) noexcept = default;
  ResampledTable& operator=(ResampledTable&& other) noexcept = default;

  Point2 first() const { return _first; }
  Point2 last() const { return _last; }
  float inverseStep() const { return _inverseStep; }
  const std::vector<float>& values() const { return _values; }

  // The first y below the first x, the last y at or beyond the last x, and
  // between them the line between the two samples around x (the last sample
  // joined to the last point). 0 for an empty table.
  float valueAt(float x) const;

 private:
  Point2 _first;
  Point2 _last;
  float _inverseStep = 0;
  std::vector<float> _values;
};

}  // namespace kivo

/*
 * Samples the function once in the constructor, so that a lookup gets its index from one
 * multiplication instead of a search.
 */
#include "table/resampled_table.h"

#include <cmath>

#include "table/piecewise_linear_table.h"

namespace kivo {

ResampledTable::ResampledTable(const std::vector<Point2>& points, float step) {
  if (points.empty() || !(step > 0) || !std::isfinite(step))
    return;
  _first = points.front();
  _last = points.back();
  _inverseStep = 1 / step;
  const float samples = std::ceil((_last.x - _first.x) / step);
  // The negated test also catches a NaN count, and it runs before the conversion to int, which
  // could not hold a huge value. The assignment then clears the fields set above.
  if (!(samples <= float(kMaxValues))) {
    *this = ResampledTable({}, 0);
    return;
  }
  const int count = samples > 0 ? int(samples) : 0;
  const PiecewiseLinearTable function{points};
  _values.resize(size_t(count));
  for (int i = 0; i < count; ++i)
    _values[size_t(i)] = function.valueAt(_first.x + float(i) * step);
}

float ResampledTable::valueAt(float x) const {
  // A positive inverse step without samples means the points span no width, as with a single
  // point.
  if (_values.empty())
    return _inverseStep > 0 ? _first.y : 0;
  if (x < _first.x)
    return _first.y;
  // Negated so that NaN returns here and never reaches the conversion to size_t.
  if (!(x < _last.x))
    return _last.y;
  const float position = (x - _first.x) * _inverseStep;
  const size_t index = size_t(position);
  // Rounding can lift an x just below the last point to an index past the samples.
  if (index >= _values.size())
    return _last.y;
  const float fraction = position - float(index);
  if (index + 1 < _values.size())
    return _values[index] + (_values[index + 1] - _values[index]) * fraction;
  // Between the last sample and the last point.
  const float sampleX = _first.x + float(index) / _inverseStep;
  const float span = _last.x - sampleX;
  if (!(span > 0))
    return _last.y;
  // With points (0, 0) and (2.5, 5) and step 1 the last sample is 4 at x = 2, so x = 2.25 gives 4
  // + 1 * 0.25 / 0.5 = 4.5.
  return _values[index] + (_last.y - _values[index]) * (x - sampleX) / span;
}

}  // namespace kivo

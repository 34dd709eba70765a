#pragma once
// The straight distance between two cells, in cells, as a float.

#include <cmath>
#include <cstdint>

namespace quor {

// hypot(dx, dy) for whole cell offsets, the same float std::hypot gives:
// dx * dx + dy * dy is exact in double, and rounding the double square root
// to float gives the correctly rounded result (the double has more than
// twice the float's precision). Cheaper than the library call in the
// searches' inner loops.
inline float cellHypot(int32_t dx, int32_t dy) {
  const double x = double(dx);
  const double y = double(dy);
  return float(std::sqrt(x * x + y * y));
}

}  // namespace quor

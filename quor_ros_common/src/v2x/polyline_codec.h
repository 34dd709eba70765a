#pragma once
// The point lists of the robot trend: the first point as two 24-bit two's
// complement millimetre values, every further point as two int16
// millimetre steps from the previous one. The count travels separately.

#include <cstddef>
#include <vector>

#include "geometry/point2.h"

class BitReader;
class BitWriter;

namespace quor {

// Reads count points into out (cleared first). False when one is missing.
bool readTrendPolyline(BitReader& reader, size_t count, std::vector<kivo::Point2>* out);
// Moves past count points without reading them; false, without moving,
// when one is missing (where readTrendPolyline fails).
bool skipTrendPolyline(BitReader& reader, size_t count);

// Writes the first count points. Coordinates round half away from zero;
// each step is taken from the running millimetre position already written,
// so rounding errors do not add up. Steps beyond the int16 range wrap.
void writeTrendPolyline(BitWriter& writer, const std::vector<kivo::Point2>& points, size_t count);

}  // namespace quor

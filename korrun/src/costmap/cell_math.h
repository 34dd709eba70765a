#pragma once
// Float-to-cell conversions shared by the grid and the builders. They
// truncate or floor in single precision like the rest of the cell
// arithmetic, but saturate instead of overflowing: a coordinate far outside
// any grid (or not a number) becomes a cell far outside it, never undefined
// behaviour.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quor {
namespace cellmath {

// (int) value, saturated to the int32 range; not-a-number gives INT32_MAX,
// which every bounds test treats as outside.
inline int32_t truncToInt(float value) {
  if (!(value < 2147483648.0f))
    return INT32_MAX;
  if (value <= -2147483648.0f)
    return INT32_MIN;
  return int32_t(value);
}

inline int32_t floorToInt(float value) {
  return truncToInt(std::floor(value));
}

inline int32_t clampToInt(int64_t value) {
  if (value > INT32_MAX)
    return INT32_MAX;
  if (value < INT32_MIN)
    return INT32_MIN;
  return int32_t(value);
}

// Walks the cells a segment crosses, from the cell floor(start) to the cell
// floor(end), in fractional cell coordinates. n = |dcolumns| + |drows| - 1
// steps follow the start cell, each to the column or row whose boundary the
// segment meets first (a row on ties); the end cell comes last unless it is
// the start cell. visit(int x, int y) is called for every cell in order.
// A segment with an end that is not a finite number visits nothing.
template <class Visit>
void walkSegmentCells(float startX, float startY, float endX, float endY, Visit&& visit) {
  if (!std::isfinite(startX) || !std::isfinite(startY) || !std::isfinite(endX) ||
      !std::isfinite(endY))
    return;
  int32_t x = floorToInt(startX);
  int32_t y = floorToInt(startY);
  const int32_t endCellX = floorToInt(endX);
  const int32_t endCellY = floorToInt(endY);
  const float dx = endX - startX;
  const float dy = endY - startY;
  const int32_t stepX = dx > 0.0f ? 1 : -1;
  const int32_t stepY = dy > 0.0f ? 1 : -1;
  float tMaxX = FLT_MAX;
  float tMaxY = FLT_MAX;
  float tDeltaX = FLT_MAX;
  float tDeltaY = FLT_MAX;
  if (dx > 0.0f)
    tMaxX = (std::floor(startX) + 1.0f - startX) / dx;
  else if (dx < 0.0f)
    tMaxX = (std::floor(startX) - startX) / dx;
  if (dy > 0.0f)
    tMaxY = (std::floor(startY) + 1.0f - startY) / dy;
  else if (dy < 0.0f)
    tMaxY = (std::floor(startY) - startY) / dy;
  if (dx != 0.0f)
    tDeltaX = 1.0f / std::fabs(dx);
  if (dy != 0.0f)
    tDeltaY = 1.0f / std::fabs(dy);

  int64_t n = std::llabs(int64_t(endCellX) - x) + std::llabs(int64_t(endCellY) - y) - 1;
  visit(x, y);
  if (n < 0)
    return;
  for (; n > 0; --n) {
    if (tMaxY <= tMaxX) {
      y += stepY;
      tMaxY += tDeltaY;
    } else {
      x += stepX;
      tMaxX += tDeltaX;
    }
    visit(x, y);
  }
  visit(endCellX, endCellY);
}

// Walks a four-connected line (no diagonal steps) of |dx| + |dy| + 1 cells
// from (x0, y0) to (x1, y1), both included; on an error tie the row step
// comes first. visit(int x, int y) is called for every cell in order.
template <class Visit>
void walkLine4(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit&& visit) {
  const int64_t adx = std::llabs(int64_t(x1) - x0);
  const int64_t ady = std::llabs(int64_t(y1) - y0);
  const int32_t stepX = x1 > x0 ? 1 : -1;
  const int32_t stepY = y1 > y0 ? 1 : -1;
  int64_t error = adx - ady;
  int32_t x = x0;
  int32_t y = y0;
  for (int64_t steps = adx + ady; steps > 0; --steps) {
    visit(x, y);
    if (error <= 0) {
      y += stepY;
      error += 2 * adx;
    } else {
      x += stepX;
      error -= 2 * ady;
    }
  }
  visit(x, y);
}

}  // namespace cellmath
}  // namespace quor

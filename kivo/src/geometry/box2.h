#pragma once
// Axis-aligned boxes and segment clipping.
//
// `kivo::Box2` (float metres) has inclusive max edges. A default box is the
// empty box {+FLT_MAX, +FLT_MAX, -FLT_MAX, -FLT_MAX}, which every `expand`
// turns into the box of what it was given.
//
// `kivo::Box2i` (int32 cells) has exclusive max edges: it holds the cells
// minX <= x < maxX, minY <= y < maxY.
//
// Clipping (Cohen-Sutherland) moves the ends of a segment in place onto the
// box and returns false when no part of the segment lies in the box; a
// segment wholly to one side is rejected with both ends untouched.

#include <cfloat>
#include <cstdint>

#include "geometry/point2.h"

namespace kivo {

struct Box2 {
  float minX = FLT_MAX;
  float minY = FLT_MAX;
  float maxX = -FLT_MAX;
  float maxY = -FLT_MAX;

  static constexpr Box2 empty() { return {}; }

  // True when the box holds no point (also for the default box).
  bool isEmpty() const { return !(minX <= maxX && minY <= maxY); }
  float width() const { return maxX - minX; }
  float height() const { return maxY - minY; }
  // Edges count as inside.
  bool contains(Point2 p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
  void expand(Point2 p);
  void expand(const Box2& other);

  // See clipSegmentToBox.
  bool clipSegment(Point2* a, Point2* b) const;
};

struct Box2i {
  int32_t minX = 0;
  int32_t minY = 0;
  int32_t maxX = 0;
  int32_t maxY = 0;

  bool isEmpty() const { return maxX <= minX || maxY <= minY; }
  int32_t width() const { return maxX - minX; }
  int32_t height() const { return maxY - minY; }
  bool contains(Point2i p) const { return p.x >= minX && p.x < maxX && p.y >= minY && p.y < maxY; }

  // See clipSegmentToBoxI.
  bool clipSegment(Point2i* a, Point2i* b) const;
};

constexpr bool operator==(const Box2& a, const Box2& b) {
  return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}
constexpr bool operator==(const Box2i& a, const Box2i& b) {
  return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

// Clips the segment a-b to the box, moving the ends in place. Returns false
// when nothing of the segment lies in the box (an empty box holds nothing).
bool clipSegmentToBox(const Box2& box, Point2* a, Point2* b);

// The integer form: ends that leave the box are moved to minX/minY or to
// maxX - 1/maxY - 1 (the last cell inside), with truncating interpolation.
bool clipSegmentToBoxI(const Box2i& box, Point2i* a, Point2i* b);

}  // namespace kivo

#include "geometry/box2.h"

#include <algorithm>

namespace kivo {

namespace {

constexpr int kLeft = 1;
constexpr int kRight = 2;
constexpr int kBelow = 4;
constexpr int kAbove = 8;

// Each move puts one coordinate exactly on an edge, so in exact arithmetic
// an end needs at most two moves; the cap only guards against rounding
// bouncing a float end between two edges forever.
constexpr int kMaxMoves = 16;

int outcode(const Box2& box, Point2 p) {
  int code = 0;
  if (p.x < box.minX)
    code |= kLeft;
  else if (p.x > box.maxX)
    code |= kRight;
  if (p.y < box.minY)
    code |= kBelow;
  else if (p.y > box.maxY)
    code |= kAbove;
  return code;
}

int outcode(const Box2i& box, Point2i p) {
  int code = 0;
  if (p.x < box.minX)
    code |= kLeft;
  else if (p.x >= box.maxX)
    code |= kRight;
  if (p.y < box.minY)
    code |= kBelow;
  else if (p.y >= box.maxY)
    code |= kAbove;
  return code;
}

}  // namespace

void Box2::expand(Point2 p) {
  minX = std::min(minX, p.x);
  minY = std::min(minY, p.y);
  maxX = std::max(maxX, p.x);
  maxY = std::max(maxY, p.y);
}

void Box2::expand(const Box2& other) {
  minX = std::min(minX, other.minX);
  minY = std::min(minY, other.minY);
  maxX = std::max(maxX, other.maxX);
  maxY = std::max(maxY, other.maxY);
}

bool Box2::clipSegment(Point2* a, Point2* b) const {
  return clipSegmentToBox(*this, a, b);
}

bool Box2i::clipSegment(Point2i* a, Point2i* b) const {
  return clipSegmentToBoxI(*this, a, b);
}

bool clipSegmentToBox(const Box2& box, Point2* a, Point2* b) {
  if (box.isEmpty())
    return false;
  int codeA = outcode(box, *a);
  int codeB = outcode(box, *b);
  for (int moves = 0; codeA != 0 || codeB != 0; ++moves) {
    if ((codeA & codeB) != 0 || moves == kMaxMoves)
      return false;
    const bool moveA = codeA != 0;
    const int code = moveA ? codeA : codeB;
    Point2 p;
    // The divisions cannot be by zero: an end outside an edge has a partner
    // that is not outside the same edge, so their coordinates differ.
    if (code & (kLeft | kRight)) {
      p.x = (code & kLeft) ? box.minX : box.maxX;
      p.y = (p.x - a->x) * (b->y - a->y) / (b->x - a->x) + a->y;
    } else {
      p.y = (code & kBelow) ? box.minY : box.maxY;
      p.x = (b->x - a->x) * (p.y - a->y) / (b->y - a->y) + a->x;
    }
    if (moveA) {
      *a = p;
      codeA = outcode(box, *a);
    } else {
      *b = p;
      codeB = outcode(box, *b);
    }
  }
  return true;
}

bool clipSegmentToBoxI(const Box2i& box, Point2i* a, Point2i* b) {
  if (box.isEmpty())
    return false;
  int codeA = outcode(box, *a);
  int codeB = outcode(box, *b);
  for (int moves = 0; codeA != 0 || codeB != 0; ++moves) {
    if ((codeA & codeB) != 0 || moves == kMaxMoves)
      return false;
    const bool moveA = codeA != 0;
    const int code = moveA ? codeA : codeB;
    Point2i p;
    // 64-bit products: cell coordinates of far-apart ends overflow int32.
    if (code & (kLeft | kRight)) {
      p.x = (code & kLeft) ? box.minX : box.maxX - 1;
      p.y = static_cast<int32_t>(
          (int64_t{p.x} - a->x) * (int64_t{b->y} - a->y) / (int64_t{b->x} - a->x) + a->y);
    } else {
      p.y = (code & kBelow) ? box.minY : box.maxY - 1;
      p.x = static_cast<int32_t>(
          (int64_t{b->x} - a->x) * (int64_t{p.y} - a->y) / (int64_t{b->y} - a->y) + a->x);
    }
    if (moveA) {
      *a = p;
      codeA = outcode(box, *a);
    } else {
      *b = p;
      codeB = outcode(box, *b);
    }
  }
  return true;
}

}  // namespace kivo

#pragma once
// Planar points: `kivo::Point2` (float metres, the vertex type of polylines,
// polygons, footprints and routes) and `kivo::Point2i` (int32 cells, also used
// as an image size of width and height). Plain values, trivially copyable, so
// arrays of them may be copied with memcpy and kept in malloc'd storage.

#include <cmath>
#include <cstdint>

namespace kivo {

struct Point2 {
  float x = 0.0f;
  float y = 0.0f;

  float length() const { return std::sqrt(x * x + y * y); }
};

constexpr Point2 operator+(Point2 a, Point2 b) {
  return {a.x + b.x, a.y + b.y};
}
constexpr Point2 operator-(Point2 a, Point2 b) {
  return {a.x - b.x, a.y - b.y};
}
constexpr Point2 operator*(Point2 a, float s) {
  return {a.x * s, a.y * s};
}
constexpr Point2 operator*(float s, Point2 a) {
  return {a.x * s, a.y * s};
}
constexpr bool operator==(Point2 a, Point2 b) {
  return a.x == b.x && a.y == b.y;
}
constexpr bool operator!=(Point2 a, Point2 b) {
  return !(a == b);
}
constexpr float dot(Point2 a, Point2 b) {
  return a.x * b.x + a.y * b.y;
}
// z of the 3-D cross product: positive when b lies counter-clockwise of a.
constexpr float cross(Point2 a, Point2 b) {
  return a.x * b.y - a.y * b.x;
}

struct Point2i {
  int32_t x = 0;
  int32_t y = 0;
};

constexpr Point2i operator+(Point2i a, Point2i b) {
  return {a.x + b.x, a.y + b.y};
}
constexpr Point2i operator-(Point2i a, Point2i b) {
  return {a.x - b.x, a.y - b.y};
}
constexpr bool operator==(Point2i a, Point2i b) {
  return a.x == b.x && a.y == b.y;
}
constexpr bool operator!=(Point2i a, Point2i b) {
  return !(a == b);
}

static_assert(sizeof(Point2) == 8 && sizeof(Point2i) == 8, "points are two packed 4-byte fields");

}  // namespace kivo

/*
 * Checks a simplifier that keeps both ends of a point run and adds the point farthest from the
 * current chord while it exceeds the tolerance and the point limit allows. simplify() moves the
 * kept points to the front of the caller's array and returns their number; the object remembers
 * which indexes were kept, so compact() can repeat the selection on a parallel array. The helpers
 * build exact inputs, and a pseudo-random route checks the tolerance as a general property.
 */
#include "polyline/polyline_simplifier.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/distance.h"

namespace {

using kivo::Point2;
using kivo::PolylineSimplifier;
using Points = std::vector<Point2>;

// Gives count evenly spaced points including both ends. The count must be at least 2, because the
// step divides by count - 1.
Points line(Point2 from, Point2 to, int count) {
  Points points;
  for (int i = 0; i < count; ++i) {
    // Multiply before dividing: whole-numbered steps stay exact.
    points.push_back({from.x + (to.x - from.x) * float(i) / float(count - 1),
                      from.y + (to.y - from.y) * float(i) / float(count - 1)});
  }
  return points;
}

// Joins runs of points, dropping the repeated joint.
Points join(std::initializer_list<Points> runs) {
  Points out;
  // Every run after the first skips its first point, which equals the last point of the run before
  // it. Two runs of 11 points thus give 21, and no later run may be empty.
  for (const Points& run : runs)
    out.insert(out.end(), run.begin() + (out.empty() ? 0 : 1), run.end());
  return out;
}

// Takes the points by value because simplify() overwrites its input; what lies behind the kept
// count is leftover and is cut off.
Points simplified(Points points, float tolerance, int maxPoints = INT_MAX) {
  PolylineSimplifier simplifier;
  const int kept = simplifier.simplify(points.data(), int(points.size()), tolerance, maxPoints);
  points.resize(size_t(kept));
  return points;
}

bool operator==(const Points& a, const Points& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i])
      return false;
  }
  return true;
}

TEST(PolylineSimplifier, AxisAlignedLines) {
  const Points straight = line({0, 0}, {99, 0}, 100);
  const Points corner = join({line({0, 0}, {10, 0}, 11), line({10, 0}, {10, 10}, 11)});
  const Points u =
      join({line({0, 10}, {0, 0}, 11), line({0, 0}, {10, 0}, 11), line({10, 0}, {10, 10}, 11)});
  const Points step = join(
      {line({0, 0}, {5, 0}, 6), line({5, 0}, {5, 0.05f}, 2), line({5, 0.05f}, {10, 0.05f}, 6)});
  struct Case {
    const char* why;
    Points points;
    float tolerance;
    int maxPoints;
    Points expected;
  };
  // In the u every bottom point is 10 away from the first chord, so with room for one inner point
  // the lowest index, (0, 0), wins. In the step both inner corners lie about 0.025 from the chord,
  // between the two tolerances 0.01 and 0.1.
  const Case cases[] = {
      {"straight line, tolerance 0", straight, 0, INT_MAX, {{0, 0}, {99, 0}}},
      {"straight line, tolerance 1", straight, 1, INT_MAX, {{0, 0}, {99, 0}}},
      {"vertical line", line({3, -64}, {3, 64}, 129), 0, INT_MAX, {{3, -64}, {3, 64}}},
      {"corner kept", corner, 0.1f, INT_MAX, {{0, 0}, {10, 0}, {10, 10}}},
      {"u keeps both corners", u, 0.1f, INT_MAX, {{0, 10}, {0, 0}, {10, 0}, {10, 10}}},
      {"u limited to 3 points keeps the first farthest corner",
       u,
       0.1f,
       3,
       {{0, 10}, {0, 0}, {10, 10}}},
      {"corner with max 2 points", corner, 0, 2, {{0, 0}, {10, 10}}},
      {"small step below tolerance goes", step, 0.1f, INT_MAX, {{0, 0}, {10, 0.05f}}},
      {"small step above tolerance stays",
       step,
       0.01f,
       INT_MAX,
       {{0, 0}, {5, 0}, {5, 0.05f}, {10, 0.05f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_TRUE(simplified(c.points, c.tolerance, c.maxPoints) == c.expected);
  }
}

TEST(PolylineSimplifier, TiesGoToTheLowestIndex) {
  // Both middle points are 1 away from the chord, and the limit of 3 leaves room for only one.
  const Points plateau = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};
  EXPECT_TRUE(simplified(plateau, 0.1f, 3) == (Points{{0, 0}, {1, 1}, {3, 0}}));
}

TEST(PolylineSimplifier, ShortInputsAreReturnedUnchanged) {
  PolylineSimplifier simplifier;
  Points two = {{0, 0}, {5, 5}};
  EXPECT_EQ(simplifier.simplify(two.data(), 2, 0, 2), 2);
  EXPECT_EQ(simplifier.simplify(nullptr, 0, 0, 10), 0);
  Points three = {{0, 0}, {1, 0}, {2, 0}};
  // The limit of 1 is below the two ends, which stay anyway, so the result can exceed maxPoints.
  EXPECT_EQ(simplifier.simplify(three.data(), 3, 0, 1), 2);  // ends are always kept
}

TEST(PolylineSimplifier, NegativeToleranceActsAsZeroAndEnds) {
  const Points straight = line({0, 0}, {0, 50}, 51);
  // Points on the line have distance 0, which is greater than -1, so without treating the
  // tolerance as 0 they would all be kept.
  EXPECT_TRUE(simplified(straight, -1, INT_MAX) == (Points{{0, 0}, {0, 50}}));
  const Points corner = join({line({0, 0}, {4, 0}, 5), line({4, 0}, {4, 4}, 5)});
  EXPECT_TRUE(simplified(corner, -1, INT_MAX) == (Points{{0, 0}, {4, 0}, {4, 4}}));
}

TEST(PolylineSimplifier, DroppedPointsLieWithinToleranceOfTheirChord) {
  // A deterministic wandering route.
  Points route;
  uint32_t seed = 12345;
  float x = 0, y = 0, heading = 0;
  for (int i = 0; i < 2000; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on each run.
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly and scale to [0, 1), so the heading turns by -0.3 to 0.3
    // radians per step.
    heading += (float(seed >> 8) / float(1 << 24) - 0.5f) * 0.6f;
    x += 0.05f * std::cos(heading);
    y += 0.05f * std::sin(heading);
    route.push_back({x, y});
  }
  const float tolerance = 0.05f;
  Points points = route;
  PolylineSimplifier simplifier;
  const int kept = simplifier.simplify(points.data(), int(points.size()), tolerance, INT_MAX);
  ASSERT_GT(kept, 2);
  ASSERT_LT(kept, int(route.size()) / 4);
  // Walk the original route along the kept points (they are a subsequence).
  size_t k = 0;
  // k is the index of the next kept point, so a dropped point belongs to the chord from k - 1 to
  // k. The first route point is always kept and moves k to 1 before any chord is needed; at the
  // last kept point k stays put to remain in range.
  for (size_t i = 0; i < route.size(); ++i) {
    if (route[i] == points[k]) {
      if (k + 1 < size_t(kept))
        ++k;
      continue;
    }
    ASSERT_GT(k, 0u);
    EXPECT_LE(kivo::distanceToSegment(route[i], points[k - 1], points[k]), tolerance) << i;
  }
  EXPECT_EQ(points[size_t(kept) - 1], route.back());

  // The simplifier is reused: a second, shorter call starts from clean bits.
  Points corner = join({line({0, 0}, {3, 0}, 4), line({3, 0}, {3, 3}, 4)});
  EXPECT_EQ(simplifier.simplify(corner.data(), int(corner.size()), 0.1f, INT_MAX), 3);
  EXPECT_EQ(corner[1], (Point2{3, 0}));
  EXPECT_EQ(corner[2], (Point2{3, 3}));
}

TEST(PolylineSimplifier, CompactAppliesTheLastKeepBitsToAnotherArray) {
  PolylineSimplifier simplifier;
  Points corner = join({line({0, 0}, {3, 0}, 4), line({3, 0}, {3, 3}, 4)});
  // The copy must be taken before simplify() compacts the original. compact() then uses the
  // remembered indexes, so its array needs the same length and order.
  Points copy = corner;
  ASSERT_EQ(simplifier.simplify(corner.data(), int(corner.size()), 0.1f, INT_MAX), 3);
  EXPECT_EQ(simplifier.compact(copy.data(), int(copy.size())), 3);
  EXPECT_EQ(copy[0], corner[0]);
  EXPECT_EQ(copy[1], corner[1]);
  EXPECT_EQ(copy[2], corner[2]);
}

}  // namespace

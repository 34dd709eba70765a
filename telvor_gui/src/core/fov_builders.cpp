/*
 * Turns a robot footprint into the vertex list of a field of view. Builders reduce the footprint
 * to its extremes with readInputs, directly or through another builder, and hand their corners to
 * finish, which stores them with the fill flag. Each list goes down the right side first and comes
 * back along the left in mirrored order, so the edges join into one outline.
 */
#include "core/fov_builders.h"

#include <cmath>
#include <initializer_list>

namespace {

using kivo::Point2;

// What every field of view is built from.
struct FovInputs {
  float xmax = 0.0f;
  float xmin = 0.0f;
  float front = 0.0f;  // Y: the footprint's greatest y plus 0.03 m
  float width = 0.0f;  // W: xmax - xmin
};

bool readInputs(const Point2* points, int count, std::vector<Point2>* fov, FovInputs* in) {
  // Emptied before the check, so a refused call leaves no earlier polygon behind.
  fov->clear();
  if (!points || count <= 0) {
    return false;
  }
  // The extremes start from the first vertex and not from 0, which would be a false extreme for a
  // footprint wholly on one side of an axis.
  float xmax = points[0].x;
  float xmin = points[0].x;
  float ymax = points[0].y;
  for (int i = 1; i < count; ++i) {
    xmax = std::fmax(xmax, points[i].x);
    xmin = std::fmin(xmin, points[i].x);
    ymax = std::fmax(ymax, points[i].y);
  }
  // For x from -0.3 to 0.3 and a greatest y of 0.4, front becomes 0.43 and width 0.6.
  in->xmax = xmax;
  in->xmin = xmin;
  in->front = ymax + 0.03f;
  in->width = xmax - xmin;
  return true;
}

bool finish(std::initializer_list<Point2> vertices, bool fill, std::vector<Point2>* fov,
            bool* fillUnknown) {
  fov->assign(vertices);
  *fillUnknown = fill;
  return true;
}

// The tip of an ear: 1.2 m out at 0.8 rad, (0.83605, 0.86083).
Point2 earTip() {
  const float angle = 0.8f;
  return {1.2f * std::cos(angle), 1.2f * std::sin(angle)};
}

// The far corner of the normal field of view: 8 m out along atan2(8, 4),
// (3.57771, 7.15542).
Point2 farCorner() {
  // The 8 m are measured along the ray, so the corner is not (4, 8).
  const float angle = float(std::atan2(8.0, 4.0));
  return {8.0f * std::cos(angle), 8.0f * std::sin(angle)};
}

// The shared shape of simplified and small-ear: front, ears of the given
// tip, and a 0.2 m wide tail 10 m long behind the robot.
bool buildEaredFov(const Point2* points, int count, Point2 ear, std::vector<Point2>* fov,
                   bool* fillUnknown) {
  FovInputs in;
  if (!readInputs(points, count, fov, &in)) {
    return false;
  }
  // The front corners take xmax and xmin separately, so an off-centre footprint shifts them, while
  // ears and tail stay mirrored about x = 0.
  return finish({{0.0f, 0.0f},
                 {in.xmax, in.front},
                 {in.xmax + 0.4f, in.front},
                 ear,
                 {1.0f, 0.0f},
                 {0.1f, -1.0f},
                 {0.1f, -10.0f},
                 {-0.1f, -10.0f},
                 {-0.1f, -1.0f},
                 {-1.0f, 0.0f},
                 {-ear.x, ear.y},
                 {in.xmin - 0.4f, in.front},
                 {in.xmin, in.front}},
                true, fov, fillUnknown);
}

}  // namespace

bool buildNormalFov(const Point2* points, int count, std::vector<Point2>* fov, bool* fillUnknown) {
  FovInputs in;
  if (!readInputs(points, count, fov, &in)) {
    return false;
  }
  const Point2 far = farCorner();
  // With x from -0.3 to 0.3 and front 0.43, the right side runs (0.3, 0), (0.3, 0.43), (0.7,
  // 0.43), (3.58, 7.16).
  return finish({{in.xmax, 0.0f},
                 {in.xmax, in.front},
                 {in.xmax + 0.4f, in.front},
                 far,
                 {-far.x, far.y},
                 {in.xmin - 0.4f, in.front},
                 {in.xmin, in.front},
                 {in.xmin, 0.0f},
                 {in.xmax, 0.0f}},
                false, fov, fillUnknown);
}

bool buildExpandedFov(const Point2* points, int count, std::vector<Point2>* fov,
                      bool* fillUnknown) {
  FovInputs in;
  if (!readInputs(points, count, fov, &in)) {
    return false;
  }
  const Point2 ear = earTip();
  // From the right ear the outline goes down to y = -10, round a square from -10 to 10 on both
  // axes, and back up 0.2 m further left. The ears and the strip between the two descents are
  // thereby cut out of the square. buildNewExpandedFov edits the first and last vertices, so both
  // must stay the footprint's sides at y = 0.
  return finish({{in.xmax, 0.0f},
                 {in.xmax, in.front},
                 {in.xmax + 0.4f, in.front},
                 ear,
                 {1.0f, 0.0f},
                 {0.1f, -1.0f},
                 {0.1f, -10.0f},
                 {10.0f, -10.0f},
                 {10.0f, 10.0f},
                 {-10.0f, 10.0f},
                 {-10.0f, -10.0f},
                 {-0.1f, -10.0f},
                 {-0.1f, -1.0f},
                 {-1.0f, 0.0f},
                 {-ear.x, ear.y},
                 {in.xmin - 0.4f, in.front},
                 {in.xmin, in.front},
                 {in.xmin, 0.0f}},
                false, fov, fillUnknown);
}

bool buildNewExpandedFov(const Point2* points, int count, std::vector<Point2>* fov,
                         bool* fillUnknown) {
  // The expanded outline, starting at the robot's origin instead of the
  // footprint's sides.
  if (!buildExpandedFov(points, count, fov, fillUnknown)) {
    return false;
  }
  // (xmax, 0) becomes the origin and the closing (xmin, 0) goes, which leaves 17 of the 18
  // vertices; the fill flag stays false.
  fov->front() = {0.0f, 0.0f};
  fov->pop_back();
  return true;
}

bool buildSimplifiedFov(const Point2* points, int count, std::vector<Point2>* fov,
                        bool* fillUnknown) {
  return buildEaredFov(points, count, earTip(), fov, fillUnknown);
}

bool buildSmallEarFov(const Point2* points, int count, std::vector<Point2>* fov,
                      bool* fillUnknown) {
  const Point2 ear = earTip();
  // Only the height is halved: the tip moves from (0.836, 0.861) to (0.836, 0.430).
  return buildEaredFov(points, count, {ear.x, ear.y / 2.0f}, fov, fillUnknown);
}

bool buildEarlessFov(const Point2* points, int count, std::vector<Point2>* fov, bool* fillUnknown) {
  FovInputs in;
  if (!readInputs(points, count, fov, &in)) {
    return false;
  }
  const float y = in.front;
  // With front 0.43 the right corners are (0.43, 0.43) and (0.83, 0.43), the first on the 45
  // degree diagonal. The footprint's x does not enter, so the shape is symmetric even when the
  // footprint is not.
  return finish({{0.0f, 0.0f},
                 {y, y},
                 {y + 0.4f, y},
                 {1.0f, 0.0f},
                 {0.1f, -1.0f},
                 {0.1f, -10.0f},
                 {-0.1f, -10.0f},
                 {-0.1f, -1.0f},
                 {-1.0f, 0.0f},
                 {-y - 0.4f, y},
                 {-y, y}},
                true, fov, fillUnknown);
}

bool buildWrenchFov(const Point2* points, int count, std::vector<Point2>* fov, bool* fillUnknown) {
  FovInputs in;
  if (!readInputs(points, count, fov, &in)) {
    return false;
  }
  const float y = in.front;
  const float w = in.width;
  // Each jaw is a triangle with its base on y = 0. With front 0.43 and width 0.6 the right one
  // runs from (0.43, 0) up to (0.58, 0.43) and down to (0.73, 0).
  return finish({{0.0f, 0.0f},
                 {y, 0.0f},
                 {y + w / 4.0f, y},
                 {y + w / 2.0f, 0.0f},
                 {0.1f, -1.0f},
                 {0.1f, -10.0f},
                 {-0.1f, -10.0f},
                 {-0.1f, -1.0f},
                 {-y - w / 2.0f, 0.0f},
                 {-y - w / 4.0f, y},
                 {-y, 0.0f}},
                true, fov, fillUnknown);
}

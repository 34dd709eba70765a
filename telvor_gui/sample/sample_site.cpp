/*
 * Builds a made-up floor plan as a grey-level grid and works out how a robot moves over it. The
 * SampleSite constructor does the drawing in a fixed order, since later fills overwrite earlier
 * ones: outer wall, corridor walls, corridors, doors, furniture. The corridor lines and rooms it
 * records on the way then feed the overlay features, the map document and the routes. SampleDrive
 * turns a list of rooms into timed legs along such routes, and its queries look up the leg for a
 * time and interpolate on it. Nothing changes after construction, so queries may come in any
 * order.
 */
#include "sample_site.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

namespace telvor_sample {
namespace {

// blocksAt lets a beam pass through kFree alone, so both kWall and kUnknown stop it.
constexpr uint8_t kFree = 254;
constexpr uint8_t kWall = 0;
constexpr uint8_t kUnknown = 128;

// These lengths are whole multiples of the 0.05 m cell, so a 0.15 m wall is exactly three cells.
// _fill rounds edges to cell borders, so a length off that grid would be drawn thicker or thinner
// than stated.
constexpr double kMargin = 0.5;          // unknown band around the building
constexpr double kOuterWall = 0.2;       // outer wall thickness
constexpr double kCorridorHalf = 1.5;    // corridors are 3 m wide
constexpr double kInnerWall = 0.15;      // room walls
constexpr double kDoorHalf = 0.6;        // doors are 1.2 m wide
constexpr double kRowSpacing = 14.0;     // between horizontal corridors
constexpr double kColumnSpacing = 18.0;  // between vertical corridors

// Three decimals put coordinates to the millimetre; 3.7 becomes "3.700".
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string pointText(double x, double y) {
  return "[" + number(x) + "," + number(y) + "]";
}

// `properties` must already be a JSON object, as it goes in unquoted. Nothing is escaped here, so
// ids and names must not contain quotes or backslashes.
std::string pointFeature(const std::string& id, const std::string& properties, double x, double y) {
  return R"({"type":"Feature","id":")" + id + R"(","properties":)" + properties +
         R"(,"geometry":{"type":"Point","coordinates":)" + pointText(x, y) + "}}";
}

// GeoJSON wants a polygon ring closed, so the loop runs one step past the end and the modulo
// brings back the first point: four corners give five positions. The ring must not be empty, or
// the modulo would divide by zero. The outer bracket is the polygon's list of rings, here just
// one.
std::string ringText(const std::vector<Point>& ring) {
  std::string text = "[[";
  for (size_t i = 0; i <= ring.size(); ++i) {
    const Point& p = ring[i % ring.size()];
    text += (i ? "," : "") + pointText(p.x, p.y);
  }
  return text + "]]";
}

std::string lineText(const std::vector<Point>& line) {
  std::string text = "[";
  for (size_t i = 0; i < line.size(); ++i)
    text += (i ? "," : "") + pointText(line[i].x, line[i].y);
  return text + "]";
}

double distance(const Point& a, const Point& b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

// Appends `p` unless it repeats the last point.
void append(std::vector<Point>* points, const Point& p) {
  // Dropping repeats keeps zero-length segments out of routes, which would have no direction to
  // drive in. Only the last point is compared, so a route may still return to an earlier place.
  if (points->empty() || distance(points->back(), p) > 1e-9)
    points->push_back(p);
}

}  // namespace

// Raising both sides to 400 cells (20 m) leaves room for at least one corridor each way and so for
// four rooms, which the features below draw on.
SampleSite::SampleSite(int width, int height)
    : _width(std::max(width, 400)),
      _height(std::max(height, 400)),
      _originX(-10.0),
      _originY(-5.0),
      _cells(size_t(_width) * size_t(_height), kUnknown) {
  // The inside of the outer wall. For 1280 × 960 cells it spans x from -9.3 to 53.3 and y from
  // -4.3 to 42.3.
  const double left = _originX + kMargin + kOuterWall;
  const double bottom = _originY + kMargin + kOuterWall;
  const double right = _originX + _width * kCellSize - kMargin - kOuterWall;
  const double top = _originY + _height * kCellSize - kMargin - kOuterWall;
  // Filling the whole building with wall and then its inside with free leaves a ring four cells
  // thick. The band outside it keeps the unknown grey the grid started with.
  _fill(left - kOuterWall, bottom - kOuterWall, right + kOuterWall, top + kOuterWall, kWall);
  _fill(left, bottom, right, top, kFree);

  // Stopping 5 m short of the far wall leaves at least 3.35 m for the last row of rooms. At 960
  // cells high the corridors lie at y = 3.7, 17.7 and 31.7.
  for (double y = bottom + 8.0; y <= top - 5.0; y += kRowSpacing)
    _rowCorridors.push_back(y);
  for (double x = left + 9.0; x <= right - 5.0; x += kColumnSpacing)
    _columnCorridors.push_back(x);

  // Walls along both sides of every corridor, then the corridors carved
  // through them, so that crossings are open.
  for (double y : _rowCorridors) {
    _fill(left, y - kCorridorHalf - kInnerWall, right, y - kCorridorHalf, kWall);
    _fill(left, y + kCorridorHalf, right, y + kCorridorHalf + kInnerWall, kWall);
  }
  for (double x : _columnCorridors) {
    _fill(x - kCorridorHalf - kInnerWall, bottom, x - kCorridorHalf, top, kWall);
    _fill(x + kCorridorHalf, bottom, x + kCorridorHalf + kInnerWall, top, kWall);
  }
  for (double y : _rowCorridors)
    _fill(left, y - kCorridorHalf, right, y + kCorridorHalf, kFree);
  for (double x : _columnCorridors)
    _fill(x - kCorridorHalf, bottom, x + kCorridorHalf, top, kFree);

  // Rooms fill what lies between the corridors.
  std::vector<std::pair<double, double>> spansX;
  std::vector<std::pair<double, double>> spansY;
  // Each span ends at the near wall of a corridor and the next starts beyond its far wall, so n
  // corridors give n + 1 spans. With corridors at x = -0.3, 17.7 and 35.7 the first two spans are
  // -9.3 to -1.95 and 1.35 to 16.05.
  double from = left;
  for (double x : _columnCorridors) {
    spansX.push_back({from, x - kCorridorHalf - kInnerWall});
    from = x + kCorridorHalf + kInnerWall;
  }
  spansX.push_back({from, right});
  from = bottom;
  for (double y : _rowCorridors) {
    spansY.push_back({from, y - kCorridorHalf - kInnerWall});
    from = y + kCorridorHalf + kInnerWall;
  }
  spansY.push_back({from, top});

  // Rooms are stored row by row from the bottom left, so a room's index is row × columns + column.
  // The feature code below picks rooms by index and depends on this order.
  for (size_t row = 0; row < spansY.size(); ++row) {
    for (size_t column = 0; column < spansX.size(); ++column) {
      Room room;
      room.x0 = spansX[column].first;
      room.x1 = spansX[column].second;
      room.y0 = spansY[row].first;
      room.y1 = spansY[row].second;
      const double cx = 0.5 * (room.x0 + room.x1);
      // The door faces the corridor below, or above for the bottom row.
      if (row > 0) {
        const double corridor = _rowCorridors[row - 1];
        // The extra 0.01 m overlaps the wall on both sides but is less than half a cell, so
        // rounding does not widen the gap.
        _fill(cx - kDoorHalf, room.y0 - kInnerWall - 0.01, cx + kDoorHalf, room.y0 + 0.01, kFree);
        // This is the point on the corridor's centre line, not in the doorway; routeBetween takes
        // the corridor's y from it.
        room.door = {cx, corridor};
      } else if (!_rowCorridors.empty()) {
        // The bottom two rows thus share the first corridor, and routes between them need no
        // column corridor.
        const double corridor = _rowCorridors[0];
        _fill(cx - kDoorHalf, room.y1 - 0.01, cx + kDoorHalf, room.y1 + kInnerWall + 0.01, kFree);
        room.door = {cx, corridor};
      }
      // Tables in the corners away from the door line, and a shelf.
      const double w = room.x1 - room.x0;
      const double h = room.y1 - room.y0;
      _fill(room.x0 + 1.5, room.y0 + 1.5, room.x0 + 2.3, room.y0 + 2.3, kWall);
      _fill(room.x1 - 2.3, room.y1 - 2.3, room.x1 - 1.5, room.y1 - 1.5, kWall);
      // Smaller rooms go without a shelf; at the default size the first column is only 7.35 m wide
      // and gets none.
      if (w > 8.0 && h > 6.0)
        _fill(room.x0 + 0.3, room.y0 + 0.3 * h, room.x0 + 0.8, room.y0 + 0.7 * h, kWall);
      _rooms.push_back(room);
    }
  }

  // Features: two chargers against room walls, rack points in a room,
  // waypoints on the first corridor.
  const size_t chargerRooms[] = {1, _rooms.size() / 2};
  // The index is capped at the last room. With 16 rooms the chargers go to rooms 1 and 8.
  for (size_t k = 0; k < 2; ++k) {
    const Room& room = _rooms[std::min(chargerRooms[k], _rooms.size() - 1)];
    const double cx = 0.5 * (room.x0 + room.x1) + 2.5;
    // Against the wall opposite the door, facing into the room.
    const bool doorBelow = room.door.y < room.y0;
    // A door below puts the charger 0.4 m under the top wall, facing down; otherwise it stands 0.4
    // m above the bottom wall, facing up.
    const Pose pose{cx, doorBelow ? room.y1 - 0.4 : room.y0 + 0.4,
                    doorBelow ? -M_PI / 2 : M_PI / 2};
    _chargers.push_back(
        {"charger-" + std::to_string(k + 1), "Charger " + std::to_string(k + 1), pose});
  }
  const Room& rackRoom = _rooms[std::min<size_t>(2, _rooms.size() - 1)];
  for (int k = 0; k < 3; ++k) {
    const Pose pose{rackRoom.x0 + 2.0 + 1.5 * k, 0.5 * (rackRoom.y0 + rackRoom.y1) + 2.5, M_PI / 2};
    _rackPoints.push_back({"rack-" + std::to_string(k + 1), "", pose});
  }
  if (!_rowCorridors.empty()) {
    for (size_t k = 0; k < _columnCorridors.size() && k < 12; ++k) {
      _waypoints.push_back({"waypoint-" + std::to_string(k + 1),
                            "Crossing " + std::to_string(k + 1),
                            {_columnCorridors[k], _rowCorridors[0], 0.0}});
    }
  }
}

// Rounds each edge to the nearest cell border and fills the half-open range between, so rectangles
// sharing an edge neither overlap nor leave a gap. Parts outside the grid are clipped, and the max
// with cx0 turns a reversed range into an empty one.
void SampleSite::_fill(double x0, double y0, double x1, double y1, uint8_t grey) {
  const int cx0 = std::max(0, int(std::floor((x0 - _originX) / kCellSize + 0.5)));
  const int cy0 = std::max(0, int(std::floor((y0 - _originY) / kCellSize + 0.5)));
  const int cx1 = std::min(_width, int(std::floor((x1 - _originX) / kCellSize + 0.5)));
  const int cy1 = std::min(_height, int(std::floor((y1 - _originY) / kCellSize + 0.5)));
  for (int y = cy0; y < cy1; ++y)
    std::fill(
        _cells.begin() + std::ptrdiff_t(size_t(y) * size_t(_width) + size_t(cx0)),
        _cells.begin() + std::ptrdiff_t(size_t(y) * size_t(_width) + size_t(std::max(cx0, cx1))),
        grey);
}

bool SampleSite::blocksAt(double x, double y) const {
  const double fx = (x - _originX) / kCellSize;
  const double fy = (y - _originY) / kCellSize;
  // Tested before the casts below, since a negative value cannot be converted to size_t.
  if (fx < 0 || fy < 0 || fx >= _width || fy >= _height)
    return true;
  return _cells[size_t(fy) * size_t(_width) + size_t(fx)] != kFree;
}

// Samples the ray every 0.05 m and returns the distance of the first blocked sample, so a hit at
// step 40 gives 2 m. The start point itself is not tested, and a ray can slip past a corner that
// lies between two samples.
double SampleSite::rayLength(double x, double y, double angle, double maxRange) const {
  const double dx = std::cos(angle) * kCellSize;
  const double dy = std::sin(angle) * kCellSize;
  const int steps = int(maxRange / kCellSize);
  for (int i = 1; i <= steps; ++i) {
    if (blocksAt(x + dx * i, y + dy * i))
      return i * kCellSize;
  }
  return maxRange;
}

std::string SampleSite::mapDocument() const {
  std::vector<std::string> features;
  for (const SiteFeature& c : _chargers) {
    // Poses hold radians but the document takes degrees: -π/2 is written as -90.000.
    features.push_back(pointFeature(c.id,
                                    R"({"type":"9","name":")" + c.name + R"(","yaw":)" +
                                        number(c.pose.yaw * 180.0 / M_PI) + "}",
                                    c.pose.x, c.pose.y));
  }
  for (const SiteFeature& r : _rackPoints) {
    features.push_back(
        pointFeature(r.id, R"({"type":"34","yaw":)" + number(r.pose.yaw * 180.0 / M_PI) + "}",
                     r.pose.x, r.pose.y));
  }
  for (const SiteFeature& w : _waypoints) {
    features.push_back(pointFeature(w.id, R"({"type":"25","name":")" + w.name + R"(","yaw":0})",
                                    w.pose.x, w.pose.y));
  }
  const auto polygon = [](const std::string& id, const std::string& type,
                          const std::vector<Point>& ring) {
    return R"({"type":"Feature","id":")" + id + R"(","properties":{"regionType":")" + type +
           R"("},"geometry":{"type":"Polygon","coordinates":)" + ringText(ring) + "}}";
  };
  const auto line = [](const std::string& id, const std::string& type,
                       const std::vector<Point>& points) {
    return R"({"type":"Feature","id":")" + id + R"(","properties":{"lineType":")" + type +
           R"("},"geometry":{"type":"LineString","coordinates":)" + lineText(points) + "}}";
  };
  if (!_rowCorridors.empty() && !_columnCorridors.empty()) {
    // Slow down where the first corridors cross.
    const double x = _columnCorridors[0];
    const double y = _rowCorridors[0];
    features.push_back(polygon("slow-zone-1", "2",
                               {{x - 3, y - 3}, {x + 3, y - 3}, {x + 3, y + 3}, {x - 3, y + 3}}));
    features.push_back(line("guide-line-1", "3",
                            {{_columnCorridors[0] + 3, y}, {_columnCorridors.back() - 3, y}}));
  }
  if (_rooms.size() > 3) {
    const Room& r = _rooms[3];
    features.push_back(polygon("keep-out-1", "1",
                               {{r.x1 - 4, r.y0 + 0.5},
                                {r.x1 - 0.5, r.y0 + 0.5},
                                {r.x1 - 0.5, r.y0 + 3},
                                {r.x1 - 4, r.y0 + 3}}));
    features.push_back(line("virtual-wall-1", "2", {{r.x0 + 1, r.y1 - 3}, {r.x0 + 5, r.y1 - 3}}));
  }
  std::string joined;
  for (size_t i = 0; i < features.size(); ++i)
    joined += (i ? "," : "") + features[i];
  return std::string(R"({"name":")") + kMapName + R"(","uid":")" + kMapUid +
         R"(","overlays":{"type":"FeatureCollection","features":[)" + joined + "]}}";
}

// Keeps the y of `from` and moves only along x. On a tie the corridor further left wins, because
// the comparison is strict.
Point SampleSite::_nearestCrossing(const Point& from) const {
  double best = _columnCorridors.empty() ? from.x : _columnCorridors[0];
  for (double x : _columnCorridors) {
    if (std::fabs(x - from.x) < std::fabs(best - from.x))
      best = x;
  }
  return {best, from.y};
}

// Indices past the last room wrap around. At the default size, room 0 to room 9 goes from (-5.625,
// -1.125) up to y = 3.7, along to x = -0.3, up to y = 17.7, along to x = 8.7 and into the room at
// y = 24.7. A route from a room to itself goes out to the corridor and back.
std::vector<Point> SampleSite::routeBetween(int fromRoom, int toRoom) const {
  const Room& a = _rooms[size_t(fromRoom) % _rooms.size()];
  const Room& b = _rooms[size_t(toRoom) % _rooms.size()];
  std::vector<Point> points;
  append(&points, a.centre());
  append(&points, {a.centre().x, a.door.y});
  if (std::fabs(a.door.y - b.door.y) > 1e-9) {
    // Along the first corridor to the column corridor nearest the middle,
    // up or down it to the other corridor.
    const Point middle{0.5 * (a.door.x + b.door.x), a.door.y};
    const Point crossing = _nearestCrossing(middle);
    append(&points, crossing);
    append(&points, {crossing.x, b.door.y});
  }
  append(&points, {b.centre().x, b.door.y});
  append(&points, b.centre());
  return points;
}

// The last leg leads back to the first room, so the drive repeats without a jump. `rooms` must not
// be empty and `speed` must be above zero, as the leg lookup needs a leg and the times are divided
// by the speed.
SampleDrive::SampleDrive(const SampleSite& site, const std::vector<int>& rooms, double speed,
                         double pauseSeconds)
    : _speed(speed), _pause(pauseSeconds) {
  double start = 0;
  for (size_t i = 0; i < rooms.size(); ++i) {
    Leg leg;
    leg.points = site.routeBetween(rooms[i], rooms[(i + 1) % rooms.size()]);
    double along = 0;
    for (size_t k = 0; k < leg.points.size(); ++k) {
      if (k > 0)
        along += distance(leg.points[k - 1], leg.points[k]);
      leg.along.push_back(along);
    }
    leg.start = start;
    leg.driveSeconds = along / speed;
    // The pause counts towards the leg that ends at the goal, so the next leg starts only after
    // it.
    start += leg.driveSeconds + pauseSeconds;
    _legs.push_back(std::move(leg));
  }
  _cycleSeconds = start;
}

// Times before the start count as 0, and later ones are folded into one cycle. The result refers
// to an element of _legs, which legAt relies on to get the index by subtracting pointers.
const SampleDrive::Leg& SampleDrive::_legAt(double t, double* intoLeg) const {
  const double inCycle = std::fmod(std::max(t, 0.0), _cycleSeconds);
  size_t i = 0;
  while (i + 1 < _legs.size() && _legs[i + 1].start <= inCycle)
    ++i;
  *intoLeg = inCycle - _legs[i].start;
  return _legs[i];
}

int SampleDrive::legAt(double t) const {
  double into = 0;
  const Leg& leg = _legAt(t, &into);
  // Whole cycles already driven keep the number rising: with three legs in a 60 s cycle, t = 130
  // is two cycles and 10 s, so the count is 6 plus the leg's index.
  const int cycles = int(std::max(t, 0.0) / _cycleSeconds);
  return cycles * int(_legs.size()) + int(&leg - _legs.data());
}

bool SampleDrive::pausedAt(double t) const {
  double into = 0;
  const Leg& leg = _legAt(t, &into);
  return into >= leg.driveSeconds;
}

Pose SampleDrive::poseAt(double t) const {
  double into = 0;
  const Leg& leg = _legAt(t, &into);
  // Capping the time at driveSeconds holds the robot at the goal during the pause, still facing
  // the way it arrived.
  const double s = std::min(into, leg.driveSeconds) * _speed;
  // Finds the segment containing s. With points at 0, 5 and 15 m and s = 8, k becomes 2 and f is 3
  // / 10. Exactly on a corner the arriving segment is used, so the yaw turns at once just after
  // it.
  size_t k = 1;
  while (k + 1 < leg.points.size() && leg.along[k] < s)
    ++k;
  const Point& a = leg.points[k - 1];
  const Point& b = leg.points[std::min(k, leg.points.size() - 1)];
  const double length = leg.along[std::min(k, leg.along.size() - 1)] - leg.along[k - 1];
  const double f = length > 0 ? std::clamp((s - leg.along[k - 1]) / length, 0.0, 1.0) : 0.0;
  return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), std::atan2(b.y - a.y, b.x - a.x)};
}

std::vector<Point> SampleDrive::pathAhead(double t, double metres) const {
  double into = 0;
  const Leg& leg = _legAt(t, &into);
  const double s = std::min(into, leg.driveSeconds) * _speed;
  const Pose here = poseAt(t);
  std::vector<Point> path{{here.x, here.y}};
  for (size_t k = 0; k < leg.points.size(); ++k) {
    // along[0] is 0 and s is never negative, so the first point is always skipped and k - 1 below
    // is valid. At a goal only the current position remains.
    if (leg.along[k] <= s)
      continue;
    if (leg.along[k] - s > metres) {
      const Point& a = leg.points[k - 1];
      const Point& b = leg.points[k];
      // Cuts the segment where `metres` run out. With points at 0, 5 and 15 m, s = 3 and metres =
      // 4, the path ends at 7 m, a fifth of the way along the second segment.
      const double f = (s + metres - leg.along[k - 1]) / (leg.along[k] - leg.along[k - 1]);
      append(&path, {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)});
      break;
    }
    append(&path, leg.points[k]);
  }
  return path;
}

}  // namespace telvor_sample

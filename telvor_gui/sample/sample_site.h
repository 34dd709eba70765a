#pragma once
// SampleSite: the floor of a made-up indoor site on which the sample data
// lives: a grid of 3 m corridors with walled rooms between them, one door
// from each room to the corridor beside it, furniture in the rooms, and
// the map's overlay features (chargers, waypoints, rack points, a slow and
// a no-passing zone, a virtual wall and a guide line). The grid is made at
// 0.05 m cells, row 0 at the map origin; positions are map-frame metres.
//
// Robots drive from room to room along the corridor centre lines: a
// SampleRoute is such a polyline, and a SampleDrive walks it at constant
// speed, stopping a few seconds at every goal. Everything is a
// deterministic function of the size, so the same call makes the same site.

#include <cstdint>
#include <string>
#include <vector>

namespace telvor_sample {

constexpr double kCellSize = 0.05;  // metres

struct Point {
  double x = 0;
  double y = 0;
};

struct Pose {
  double x = 0;
  double y = 0;
  double yaw = 0;  // radians
};

// A room: its inside (walls excluded) and the point on the corridor centre
// line in front of its door.
struct Room {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Point door;
  Point centre() const { return {0.5 * (x0 + x1), 0.5 * (y0 + y1)}; }
};

// A named point feature of the overlays.
struct SiteFeature {
  std::string id;
  std::string name;
  Pose pose;
};

class SampleSite {
 public:
  // A site of width × height cells (each at least 400); smaller sizes are
  // raised to 400.
  SampleSite(int width, int height);

  int width() const { return _width; }
  int height() const { return _height; }
  double originX() const { return _originX; }
  double originY() const { return _originY; }
  // Grey levels row by row from the origin: 254 free, 0 wall, 128 unknown.
  const std::vector<uint8_t>& cells() const { return _cells; }
  // True for a cell a lidar beam stops at (walls, furniture, outside).
  bool blocksAt(double x, double y) const;
  // How far a ray from (x, y) in direction `angle` (radians) travels, in
  // steps of a cell, before it meets a blocking cell; `maxRange` when it
  // meets none.
  double rayLength(double x, double y, double angle, double maxRange) const;

  const std::vector<Room>& rooms() const { return _rooms; }
  const std::vector<SiteFeature>& chargers() const { return _chargers; }
  const std::vector<SiteFeature>& rackPoints() const { return _rackPoints; }

  // The map document: name, uid and the GeoJSON overlays.
  std::string mapDocument() const;
  static constexpr const char* kMapName = "sample floor 1";
  static constexpr const char* kMapUid = "5a3e1f0c7b2d4e6f";

  // The corridor route from the centre of one room to another.
  std::vector<Point> routeBetween(int fromRoom, int toRoom) const;

 private:
  void _fill(double x0, double y0, double x1, double y1, uint8_t grey);
  Point _nearestCrossing(const Point& from) const;

  int _width;
  int _height;
  double _originX;
  double _originY;
  std::vector<uint8_t> _cells;
  std::vector<double> _rowCorridors;     // y of each horizontal corridor's centre line
  std::vector<double> _columnCorridors;  // x of each vertical corridor's centre line
  std::vector<Room> _rooms;
  std::vector<SiteFeature> _chargers;
  std::vector<SiteFeature> _rackPoints;
  std::vector<SiteFeature> _waypoints;
};

// A robot's day: from room to room in the given order (repeated), at
// `speed` m/s, pausing `pauseSeconds` at each goal.
class SampleDrive {
 public:
  SampleDrive(const SampleSite& site, const std::vector<int>& rooms, double speed,
              double pauseSeconds);

  // Where the robot is at `t` seconds from the start.
  Pose poseAt(double t) const;
  // True while it stands at a goal.
  bool pausedAt(double t) const;
  // Number of the goal it drives to (or stands at) at `t`, from 0.
  int legAt(double t) const;
  // The rest of its current leg from its pose at `t`, at most `metres` long.
  std::vector<Point> pathAhead(double t, double metres) const;
  double speed() const { return _speed; }

 private:
  struct Leg {
    std::vector<Point> points;
    std::vector<double> along;  // distance from the leg's start to each point
    double start = 0;           // seconds
    double driveSeconds = 0;
  };
  const Leg& _legAt(double t, double* intoLeg) const;

  std::vector<Leg> _legs;
  double _speed;
  double _pause;
  double _cycleSeconds = 0;
};

}  // namespace telvor_sample

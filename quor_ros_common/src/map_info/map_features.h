#pragma once
// The feature records of a map's semantic overlays (quor::MapInfo).
//
// Positions are map coordinates in metres, angles radians. Shapes are shared
// KivoPolyline objects: a polygon and every record derived from it refer to
// one polyline. Records derived from polygons begin with the three fields of
// MapPolygon, so they derive from it; in them speedLimit stays empty. The
// planner library reads these layouts of objects made by the program, so the
// field order is fixed.

#include <cmath>
#include <cstdint>
#include <vector>

#include "geometry/pose2.h"
#include "object/some.h"
#include "object/sp.h"
#include "polyline/kivo_polyline.h"
#include "string/string_slice.h"

namespace quor {

// A line feature; polyline is open.
struct MapPolyline {
  int32_t type = 0;  // MapPolylineType
  sp<KivoPolyline> polyline;
};

// One polygon ring; area is closed. speedLimit is the "speed" property.
struct MapPolygon {
  int32_t type = 0;  // MapPolygonType
  sp<KivoPolyline> area;
  Some<float> speedLimit;
};

// A point of interest.
struct MapPoi {
  StringSlice id;
  int32_t type = 0;  // MapPoiType
  kivo::Pose2 pose{};
  std::vector<kivo::Point2> matchPoints;
  StringSlice barcodeId;
  float dockOrientation = NAN;    // radians; NaN when absent
  int32_t dockMoveDirection = 0;  // DockMoveDirection
  StringSlice rollerMac;
  Some<kivo::Pose2> barcodeRelativePose;
  int32_t dockViaDirection = 0;              // RobotAlignDirection
  int32_t preferredRobotAlignDirection = 0;  // RobotAlignDirection
  bool enforcePullOut = false;
};

// A charger point. areaGenerated is true when area is the default
// rectangle rather than a charging zone of the document.
struct ChargerFeatureGeo {
  StringSlice id;
  StringSlice name;
  kivo::Pose2 pose{};
  sp<KivoPolyline> area;
  bool areaGenerated = false;
};

// A rack point; copies of its point-of-interest values.
struct RackPointFeatureGeo {
  StringSlice id;
  kivo::Pose2 pose{};
  int32_t dockMoveDirection = 0;
  int32_t preferredRobotAlignDirection = 0;
  int32_t dockViaDirection = 0;
  bool enforcePullOut = false;
};

// An elevator zone with the point where the robot stands and the device
// that controls the elevator door.
struct ElevatorFeatureGeo : MapPolygon {
  kivo::Point2 standPoint{};
  StringSlice deviceId;
  bool detectionEnabled = true;
};

// An automatic door or gate zone; deviceId is its "mac".
struct IotAreaFeatureGeo : MapPolygon {
  StringSlice name;
  StringSlice deviceId;
  int32_t subtype = 0;  // IotAreaSubtype
};

// A rack zone with the patrol path and the rack points that lie inside it.
struct RackAreaFeatureGeo : MapPolygon {
  StringSlice id;
  sp<KivoPolyline> path;  // null when none
  std::vector<RackPointFeatureGeo> rackPoints;
};

// A zone where depth-camera obstacles of one type are restricted.
struct DepthRestrictedZoneGeo : MapPolygon {
  int32_t obstacleType = 0;
};

}  // namespace quor

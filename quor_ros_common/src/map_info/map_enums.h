#pragma once
// The enumerations of the map-info document and their text functions.
//
// The document carries every type as the decimal text of its value; a value
// outside an enumeration is kept unchanged in the int32 fields of the
// records, so the enumerations here only name the known values. Stored map
// files use these words as they stand ("charingPile" included).

#include <cstdint>

class StringSlice;

namespace quor {

// Property "type" of a point feature. 24 and 35 are not used.
enum class MapPoiType : int32_t {
  none = 0,
  fastfood = 1,
  beverageStore = 2,
  otherCatering = 3,
  company = 4,
  residence = 5,
  elevator = 6,
  autoGate = 7,
  autoDoor = 8,
  charingPile = 9,
  standbyPoint = 10,
  tableNumber = 11,
  privateRoom = 12,
  barCounter = 13,
  packingArea = 14,
  outlet = 15,
  lobby = 16,
  restaurant = 17,
  store = 18,
  reception = 19,
  houseNumber = 20,
  roomNumber = 21,
  servicePositionNumber = 22,
  cabinet = 23,
  waypoint = 25,
  disinfectPoint = 26,
  exchangePoint = 27,
  waitForElevatorPoint = 28,
  dispatchPoint = 29,
  distributionStation = 30,
  pickUpMaterialPoint = 31,
  sendMaterialPoint = 32,
  reclaimPoint = 33,
  rackPoint = 34,
  dockingPoint = 36,
  barcode = 37,
};

// Property "regionType" of a polygon feature.
enum class MapPolygonType : int32_t {
  none = 0,
  noPassingZone = 1,
  slowMovingZone = 2,
  elevatorZone = 3,
  autoGateZone = 4,
  autoDoorZone = 5,
  dropRiskZone = 6,
  slopeZone = 7,
  laserRestrictedZone = 8,
  narrowZone = 9,
  exclusiveZone = 10,
  restaurantZone = 11,
  passableZone = 12,
  chargingZone = 13,
  longTunnelExitZone = 14,
  depthRestrictedZone = 15,
  alongCentralLineZone = 16,
  rackZone = 17,
  tarPit = 18,
  dynamicZone = 19,
};

// Property "lineType" of a line feature.
enum class MapPolylineType : int32_t {
  none = 0,
  virtualTrack = 1,
  virtualWall = 2,
  guideLine = 3,
  patrolPath = 4,
};

// Member "type" of a feature's geometry. Only point, lineString and polygon
// are read; the multi-geometries are reported as not supported.
enum class GeometryType : int32_t {
  none = 0,
  point = 1,
  lineString = 2,
  polygon = 3,
  multiPoint = 4,
  multiLineString = 5,
  multiPolygon = 6,
};

// Which way a robot moves when it docks at a point. 0 has no text.
enum class DockMoveDirection : int32_t {
  none = 0,
  forward = 1,
  backward = 2,
};

// The side a robot aligns with, or passes by, at a point. 0 has no text;
// the text of autoAlign is "auto" (a keyword in C++).
enum class RobotAlignDirection : int32_t {
  none = 0,
  autoAlign = 1,
  front = 2,
  left = 3,
  right = 4,
  back = 5,
};

}  // namespace quor

// What an IoT-controlled door or gate area announces.
enum class IotAreaSubtype : int32_t {
  auto_door = 0,
  arrival_notice = 1,
  stay_notice = 2,
};

// Parse functions take a NUL-terminated text (null reads as no match) and
// give the value whose text matches, 0 when none does. Geometry names match
// without regard to ASCII case, the others exactly.
quor::GeometryType parseGeometryType(const char* text);
quor::DockMoveDirection parseDockMoveDirection(const char* text);
quor::RobotAlignDirection parseRobotAlignDirection(const char* text);

// Name functions give the value's text, "unknown" for a value without one
// (0 of the dock and align directions included).
const char* geometryTypeName(int value);
const char* dockMoveDirectionName(int value);
const char* robotAlignDirectionName(int value);

// The subtype whose name equals the text exactly; auto_door (0) when none
// does, also for a text that differs only in letter case.
IotAreaSubtype parseIotAreaSubtype(const StringSlice& text);
// "auto_door", "arrival_notice", "stay_notice" for 0 to 2; "none" otherwise.
const char* iotAreaSubtypeName(int32_t value);

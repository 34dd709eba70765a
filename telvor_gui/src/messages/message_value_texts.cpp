/*
 * Turns numeric codes from robot messages and map overlays into display text, and message colours
 * into QColor. Each enum-like code has a constant table, and its public function is a thin call to
 * one shared linear lookup. The elevator and gate texts go through a common helper that reports
 * the first entry with a nonzero state, using the same lookup for its label. Nothing here keeps
 * mutable state, so the functions can be called in any order.
 */
#include "messages/message_value_texts.h"

#include <cmath>
#include <limits>

#include <quor_msgs/elevator_occupancy_status.h>
#include <quor_msgs/gate_features.h>
#include <std_msgs/ColorRGBA.h>

#include <QColor>
#include "map_info/map_enums.h"

namespace telvor_gui {
namespace {

// One row of a lookup table. Rows are found by value and not by position, so codes may have gaps.
struct ValueText {
  int32_t value;
  // Read as Latin-1 on lookup, so a label outside that character set would come out garbled.
  const char* text;
};

// N is deduced from the array, so a table can grow without a count to update. The tables are short
// enough for a plain scan, and if a value were listed twice the earlier row would win.
template <size_t N>
QString lookUp(const ValueText (&table)[N], int32_t value) {
  for (const ValueText& entry : table) {
    if (entry.value == value) {
      return QString::fromLatin1(entry.text);
    }
  }
  // The brackets set an unlisted code apart from a listed one whose own label is "UNKNOWN".
  return QStringLiteral("[unknown]");
}

// Codes 7 and 8 have no row and therefore read "[unknown]".
const ValueText kMoveActionTypes[] = {
    {0, "NONE"},
    {1, "STANDARD"},
    {2, "CHARGE"},
    {3, "DOCK_WITH_CONVEYER"},
    {4, "APPROACH_CONVEYER"},
    {5, "LEAVE_CONVEYER"},
    {6, "ALONG_GIVEN_ROUTE"},
    {9, "NO_EVASION"},
    {10, "RETURN_TO_ELEVATOR_WAITING_POINT"},
    {11, "ENTER_ELEVATOR"},
    {12, "LEAVE_ELEVATOR"},
    {13, "PULL_OVER"},
    {14, "ALONG_CENTRAL_LINE"},
    {15, "ALIGN_WITH_RACK"},
    {16, "TO_UNLOAD_POINT"},
    {17, "FOLLOW"},
};

const ValueText kMoveStates[] = {
    {0, "NONE"},      {1, "IDLE"},   {2, "MOVING"},    {3, "OSCILLATING"},
    {4, "SUCCEEDED"}, {5, "FAILED"}, {6, "CANCELLED"},
};

const ValueText kStuckStates[] = {{0, "NONE"}, {1, "MOVE_STUCK"}, {2, "TARGET_SPIN_STUCK"}};

// The codes jump from 1106 to 1199, and anything between them reads "[unknown]".
const ValueText kProgressStuckReasons[] = {
    {0, "NONE"},
    {1101, "VIRTUAL_WALL"},
    {1102, "IMPASSABLE_AREA"},
    {1103, "EMERGENCY_BUTTON"},
    {1104, "NOT_IN_AUTO_MODE"},
    {1105, "POSITION_RELIABLE"},
    {1106, "FATAL_ALERT"},
    {1199, "OTHER"},
};

const ValueText kRackViaDirections[] = {{0, "UNKNOWN"}, {1, "AUTO"},  {2, "FRONT"},
                                        {3, "LEFT"},    {4, "RIGHT"}, {5, "BACK"}};

const ValueText kSlamModes[] = {{0, "INACTIVE"}, {1, "SLAM"}, {2, "POSITIONING"}};

const ValueText kCollideDirections[] = {{0, "NONE"}, {1, "FRONT"}, {2, "BACK"}};

// Here 0 gives "UNKNOWN", a state the table lists, whereas 3 gives "[unknown]".
const ValueText kPowerSwitchStates[] = {{0, "UNKNOWN"}, {1, "ON"}, {2, "OFF"}};

const ValueText kPowerSupplyStatuses[] = {
    {0, "UNKNOWN"}, {1, "CHARGING"}, {2, "DISCHARGING"}, {3, "NOT_CHARGING"}, {4, "FULL"}};

// Codes come in blocks with gaps, so 19 or 514 finds no row. The barcode detection error appears
// as both 702 and 801; only the suffix of the latter tells the two texts apart.
const ValueText kPlanningFailReasons[] = {
    {0, "NONE"},
    {1, "UNKNOWN"},
    {2, "GET_MAP_FAILED"},
    {3, "STARTING_POINT_OUT_OF_MAP"},
    {4, "ENDING_POINT_OUT_OF_MAP"},
    {5, "STARTING_POINT_NOT_IN_GROUND"},
    {6, "ENDING_POINT_NOT_IN_GROUND"},
    {7, "STARTING_EQUAL_ENDING"},
    {8, "CALCULATE_GLOBAL_PATH_EXTENDED_DATA_ERROR"},
    {9, "CALCULATION_FAILED"},
    {10, "CALCULATION_TIMEOUT"},
    {11, "NO_GLOBAL_PATH"},
    {12, "NOT_GRAB_START_INDEX_ON_GLOBAL_PATH"},
    {13, "NOT_GRAB_END_INDEX_ON_GLOBAL_PATH"},
    {14, "PLANNING_TIMEOUT"},
    {15, "MOVE_TIMEOUT"},
    {16, "CONTROL_COSTMAP_ERROR"},
    {17, "POWER_CABLE_CONNECTED"},
    {18, "ROTATE_TIMEOUT"},
    {100, "CHARGE_RETRY_COUNT_EXCEEDED"},
    {101, "CHARGE_DOCK_DETECTION_ERROR"},
    {102, "CHARGE_DOCK_SIGNAL_ERROR"},
    {103, "INVALID_CHARGE_DOCK"},
    {104, "ALREADY_IN_CHARGING"},
    {105, "NO_CHARGE_CURRENT"},
    {200, "INVALID_CABINET_POS"},
    {201, "CABINET_DETECTION_ERROR"},
    {202, "NO_DOCK_WITH_CONVEYER"},
    {203, "NO_APPROACH_CONVEYER"},
    {300, "ELEVATOR_POINT_OCCUPIED"},
    {301, "ELEVATOR_CLOSED"},
    {302, "ELEVATOR_POINT_OBSCURED_TIMEOUT"},
    {303, "ELEVATOR_POINT_OCCUPANCY_DETECTION_TIMEOUT"},
    {304, "ELEVATOR_ENTER_PROGRESS_UPDATE_TIMEOUT"},
    {400, "INVALID_TRACK_POINTS"},
    {401, "TOO_FAR_FROM_START_OF_TRACK"},
    {500, "INVALID_RACK_DETECTION_POS"},
    {501, "RACK_DETECTION_ERROR"},
    {502, "RACK_RETRY_COUNT_EXCEEDED"},
    {503, "UNLOAD_POINT_OCCUPIED"},
    {504, "UNLOAD_POINT_UNREACHABLE"},
    {505, "RACK_MOVED"},
    {506, "JACK_IN_UP_STATE"},
    {507, "INVALID_RACK_AREA_ID"},
    {508, "INVALID_RACK_AREA"},
    {509, "UNKNOWN_RACK_SPACE_STATE"},
    {510, "NO_RACK_IN_RACK_AREA"},
    {511, "ALIGN_FAILED_IN_RACK_AREA"},
    {512, "NO_FREE_SPACE_IN_RACK_AREA"},
    {513, "FAILED_TO_UNLOAD_IN_RACK_AREA"},
    {600, "FOLLOW_FAILED"},
    {700, "POI_DETECTION_ERROR"},
    {701, "POI_UNREACHABLE"},
    {702, "BARCODE_DETECTION_ERROR"},
    {800, "INVALID_BARCODE_DETECTION_POS, DEPRECATED"},
    {801, "BARCODE_DETECTION_ERROR, DEPRECATED"},
    {802, "BARCODE_UNREACHABLE, DEPRECATED"},
    {1000, "PLATFORM_ALERT_ERROR"},
    {1001, "SERVICE_CALL_ERROR"},
    {1002, "INTERNAL_ERROR"},
    {1003, "MAP_CHANGED"},
    {1004, "MOVE_ACTION_TYPE_DEPRECATED"},
};

// The map-overlay kinds: stored map files carry these names ("charingPile"
// included), so they stay as they stand.
using Poi = quor::MapPoiType;
using Polygon = quor::MapPolygonType;
using Polyline = quor::MapPolylineType;

// Values are taken from the enum, so renumbering it carries over by itself. A new enumerator still
// needs its own row, or it shows as "[unknown]".
const ValueText kMapPoiTypes[] = {
    {int32_t(Poi::none), "none"},
    {int32_t(Poi::fastfood), "fastfood"},
    {int32_t(Poi::beverageStore), "beverageStore"},
    {int32_t(Poi::otherCatering), "otherCatering"},
    {int32_t(Poi::company), "company"},
    {int32_t(Poi::residence), "residence"},
    {int32_t(Poi::elevator), "elevator"},
    {int32_t(Poi::autoGate), "autoGate"},
    {int32_t(Poi::autoDoor), "autoDoor"},
    {int32_t(Poi::charingPile), "charingPile"},
    {int32_t(Poi::standbyPoint), "standbyPoint"},
    {int32_t(Poi::tableNumber), "tableNumber"},
    {int32_t(Poi::privateRoom), "privateRoom"},
    {int32_t(Poi::barCounter), "barCounter"},
    {int32_t(Poi::packingArea), "packingArea"},
    {int32_t(Poi::outlet), "outlet"},
    {int32_t(Poi::lobby), "lobby"},
    {int32_t(Poi::restaurant), "restaurant"},
    {int32_t(Poi::store), "store"},
    {int32_t(Poi::reception), "reception"},
    {int32_t(Poi::houseNumber), "houseNumber"},
    {int32_t(Poi::roomNumber), "roomNumber"},
    {int32_t(Poi::servicePositionNumber), "servicePositionNumber"},
    {int32_t(Poi::cabinet), "cabinet"},
    {int32_t(Poi::waypoint), "waypoint"},
    {int32_t(Poi::disinfectPoint), "disinfectPoint"},
    {int32_t(Poi::exchangePoint), "exchangePoint"},
    {int32_t(Poi::waitForElevatorPoint), "waitForElevatorPoint"},
    {int32_t(Poi::dispatchPoint), "dispatchPoint"},
    {int32_t(Poi::distributionStation), "distributionStation"},
    {int32_t(Poi::pickUpMaterialPoint), "pickUpMaterialPoint"},
    {int32_t(Poi::sendMaterialPoint), "sendMaterialPoint"},
    {int32_t(Poi::reclaimPoint), "reclaimPoint"},
    {int32_t(Poi::rackPoint), "rackPoint"},
    {int32_t(Poi::dockingPoint), "dockingPoint"},
    {int32_t(Poi::barcode), "barcode"},
};

const ValueText kMapPolygonTypes[] = {
    {int32_t(Polygon::none), "none"},
    {int32_t(Polygon::noPassingZone), "noPassingZone"},
    {int32_t(Polygon::slowMovingZone), "slowMovingZone"},
    {int32_t(Polygon::elevatorZone), "elevatorZone"},
    {int32_t(Polygon::autoGateZone), "autoGateZone"},
    {int32_t(Polygon::autoDoorZone), "autoDoorZone"},
    {int32_t(Polygon::dropRiskZone), "dropRiskZone"},
    {int32_t(Polygon::slopeZone), "slopeZone"},
    {int32_t(Polygon::laserRestrictedZone), "laserRestrictedZone"},
    {int32_t(Polygon::narrowZone), "narrowZone"},
    {int32_t(Polygon::exclusiveZone), "exclusiveZone"},
    {int32_t(Polygon::restaurantZone), "restaurantZone"},
    {int32_t(Polygon::passableZone), "passableZone"},
    {int32_t(Polygon::chargingZone), "chargingZone"},
    {int32_t(Polygon::longTunnelExitZone), "longTunnelExitZone"},
    {int32_t(Polygon::depthRestrictedZone), "depthRestrictedZone"},
    {int32_t(Polygon::alongCentralLineZone), "alongCentralLineZone"},
    {int32_t(Polygon::rackZone), "rackZone"},
    {int32_t(Polygon::tarPit), "tarPit"},
    {int32_t(Polygon::dynamicZone), "dynamicZone"},
};

const ValueText kMapPolylineTypes[] = {{int32_t(Polyline::none), "none"},
                                       {int32_t(Polyline::virtualTrack), "virtualTrack"},
                                       {int32_t(Polyline::virtualWall), "virtualWall"},
                                       {int32_t(Polyline::guideLine), "guideLine"},
                                       {int32_t(Polyline::patrolPath), "patrolPath"}};

// There is no row for 0 because statusLine skips that state before it looks anything up.
const ValueText kElevatorOccupancyStates[] = {{1, "OCCUPIED"}, {2, "FREE"}, {3, "OBSCURED"}};

const ValueText kGateStates[] = {{1, "OPEN"}, {2, "CLOSED"}};

// The state and name lists run in parallel but may differ in length.
template <size_t N, class Names, class States>
QString statusLine(const ValueText (&table)[N], const Names& names, const States& states) {
  // Only the first nonzero state is reported and later ones are ignored. States {0, 2} with the
  // single name "A" skip index 0 and, in the gate table, give "CLOSED (2), No name".
  for (size_t i = 0; i < states.size(); ++i) {
    const int32_t state = states[i];
    if (state == 0) {
      continue;
    }
    // The index is checked against the names separately, since the loop is bounded by the states
    // alone. The explicit length means the name needs no terminating NUL.
    const QString name = i < names.size() ? QString::fromUtf8(names[i].data(), int(names[i].size()))
                                          : QStringLiteral("No name");
    // The name is substituted last: a "%1" inside it would otherwise be taken for a placeholder by
    // a following arg(). The number stays visible even when its label is "[unknown]".
    return QStringLiteral("%1 (%2), %3").arg(lookUp(table, state)).arg(state).arg(name);
  }
  // Reached for an empty state list as well as for one holding nothing but zeros.
  return QStringLiteral("ALL UNKNOWN");
}

// Scales a 0..1 channel to 0..255 and truncates: 1.0 gives 255, and 0.5 gives 127.5 and so 127.
int colorChannel(float value) {
  const float scaled = value * 255.0f;
  // NaN would pass both range tests below and reach the cast, which is undefined for it. Testing
  // the scaled value also catches a finite input whose product overflows to infinity.
  if (!std::isfinite(scaled)) {
    return 0;
  }
  // Out-of-range values are passed on as they are (QColor then reports them),
  // but a float beyond int's range cannot be truncated at all.
  if (scaled >= float(std::numeric_limits<int>::max())) {
    // As a float, int's maximum rounds up to 2147483648, which int cannot hold; the comparison
    // therefore has to include equality.
    return std::numeric_limits<int>::max();
  }
  if (scaled <= float(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return int(scaled);
}

}  // namespace

QString moveActionTypeText(int32_t value) {
  return lookUp(kMoveActionTypes, value);
}
QString moveStateText(int32_t value) {
  return lookUp(kMoveStates, value);
}
QString stuckStateText(int32_t value) {
  return lookUp(kStuckStates, value);
}
QString progressStuckReasonText(int32_t value) {
  return lookUp(kProgressStuckReasons, value);
}
QString rackViaDirectionText(int32_t value) {
  return lookUp(kRackViaDirections, value);
}
QString slamModeText(int32_t value) {
  return lookUp(kSlamModes, value);
}
QString collideDirectionText(int32_t value) {
  return lookUp(kCollideDirections, value);
}
QString powerSwitchStateText(int32_t value) {
  return lookUp(kPowerSwitchStates, value);
}
QString powerSupplyStatusText(int32_t value) {
  return lookUp(kPowerSupplyStatuses, value);
}
QString planningFailReasonText(int32_t value) {
  return lookUp(kPlanningFailReasons, value);
}
QString mapPoiTypeText(int32_t value) {
  return lookUp(kMapPoiTypes, value);
}
QString mapPolygonTypeText(int32_t value) {
  return lookUp(kMapPolygonTypes, value);
}
QString mapPolylineTypeText(int32_t value) {
  return lookUp(kMapPolylineTypes, value);
}

// "N/A" means there is no message at all, while "ALL UNKNOWN" means one is there but has no
// nonzero state.
QString elevatorOccupancyText(const quor_msgs::ElevatorOccupancyStatus* message) {
  if (!message) {
    return QStringLiteral("N/A");
  }
  return statusLine(kElevatorOccupancyStates, message->names, message->statuses);
}

QString gateStatesText(const quor_msgs::GateFeatures* message) {
  if (!message) {
    return QStringLiteral("N/A");
  }
  return statusLine(kGateStates, message->names, message->states);
}

// The colour is taken by value, so the dimming below never touches the caller's message.
QColor colorRgbaToQColor(std_msgs::ColorRGBA color) {
  // Pure white and pure yellow would vanish on the light map: draw them at
  // half brightness. The test is for exact equality on purpose.
  if (color.r == 1.0f && color.g == 1.0f && color.b == 1.0f) {
    // White ends up as 127, 127, 127 after scaling; alpha is left as sent.
    color.r = color.g = color.b = 0.5f;
  } else if (color.r == 1.0f && color.g == 1.0f && color.b == 0.0f) {
    // Blue is already 0 in this branch, so yellow becomes 127, 127, 0.
    color.r = color.g = 0.5f;
  }
  // Alpha goes through the same scaling as the colours, so an alpha of 0 yields a fully
  // transparent colour.
  return QColor(colorChannel(color.r), colorChannel(color.g), colorChannel(color.b),
                colorChannel(color.a));
}

}  // namespace telvor_gui

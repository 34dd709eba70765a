#pragma once
// Display texts of the enumerations that the robot's messages carry, the
// one-line status texts of the gate and elevator-occupancy messages, the
// conversion of a message colour into a display colour (the move command's
// given route becomes route points in given_route.h). QColor is only declared
// here: include <QColor> where the colour is used.
//
// Every value-to-text function returns its table's text, or "[unknown]" for
// a value the table does not list. All functions are pure and may be called
// from any thread.

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "messages/message_fwd.h"

class QColor;

namespace std_msgs {
template <class ContainerAllocator>
struct ColorRGBA_;
typedef ColorRGBA_<std::allocator<void>> ColorRGBA;
}  // namespace std_msgs

namespace telvor_gui {

QString moveActionTypeText(int32_t value);
QString moveStateText(int32_t value);
QString stuckStateText(int32_t value);
QString progressStuckReasonText(int32_t value);
QString rackViaDirectionText(int32_t value);
QString slamModeText(int32_t value);
QString collideDirectionText(int32_t value);
QString powerSwitchStateText(int32_t value);
// The power_supply_status byte of sensor_msgs/BatteryState.
QString powerSupplyStatusText(int32_t value);
QString planningFailReasonText(int32_t value);
QString mapPoiTypeText(int32_t value);
QString mapPolygonTypeText(int32_t value);
QString mapPolylineTypeText(int32_t value);

// "N/A" for null; "%1 (%2), %3" (state text, state number, name or "No name")
// for the first entry whose state is not 0; "ALL UNKNOWN" when there is none.
QString elevatorOccupancyText(const quor_msgs::ElevatorOccupancyStatus* message);
QString gateStatesText(const quor_msgs::GateFeatures* message);

// Each component times 255, truncated toward zero; pure white and pure yellow
// are first dimmed to half so they stay visible on the light map. Components
// are not clamped to 0..1, but a non-finite one counts as 0.
QColor colorRgbaToQColor(std_msgs::ColorRGBA color);

}  // namespace telvor_gui

#pragma once
// DashboardItem: one line the dashboard can show for a navigation frame,
// and the fixed table of them (dashboardItems()). Ids, in table order:
//   1 "Velocity"            "/odom": "%1 m/s, %2 rad/s", the twist's linear
//                           y (the robot's forward axis) and angular z;
//   2 "Emergency button"    PRESSED (in red) or UNPRESSED;
//   3 "Wheel control mode"  the mode text, in red unless it is "auto";
//   4 "Move task"           "/planning_state": action id and move state;
//   5 "Battery"             status, percent, volts, amperes;
//   6 "Alerts"              the alert codes, the red codes in red; "No";
//                           of more than kDashboardMaxAlertCodes only the
//                           first ones, after "first 64 of N shown: ";
//   7 (no caption)          the frame's time and its offset in the bag.
// Items 1 to 6 read "N/A" when the frame holds no message of their topic.
//
// Value texts are rich text: every text taken from the bag is escaped, so
// a mode text holding markup is shown as written.
//
// The table is built on first use and never changes; GUI thread.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quor {
struct NaviFrame;
}  // namespace quor

// Measured with the dashboard benchmark: each alert code costs the line
// 12 to 20 us of rich-text layout and painting. 64 codes take 1 to 1.5 ms
// and already make a line wider than the map view, while a robot reports a
// few alerts at a time.
constexpr size_t kDashboardMaxAlertCodes = 64;

struct DashboardItem {
  int32_t id = 0;
  // Shown before the value as "caption : value"; empty for none.
  QString caption;
  std::function<QString(const quor::NaviFrame& frame)> text;
};

const std::vector<DashboardItem>& dashboardItems();

// The alert codes written in red, in the order they are searched.
const std::vector<int32_t>& dashboardRedAlertCodes();

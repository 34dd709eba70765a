/*
 * Holds the table of dashboard lines and the functions that write their values. Each function
 * takes one message from the frame, answers kNotAvailable when it is null, and otherwise formats a
 * few of its fields. The results are rich text, so a function that shows text from a message has
 * to escape it itself. The functions share no changing state and can be called in any order.
 */
#include "dialogs/dashboard_item.h"

#include <nav_msgs/Odometry.h>
#include <quor_msgs/alerts.h>
#include <quor_msgs/wheel_state.h>
#include <sensor_msgs/BatteryState.h>

#include <QStringList>
#include <algorithm>

#include "core/shown_part.h"
#include "dialogs/cell_text.h"
#include "messages/message_value_texts.h"
#include "messages/planning_state.h"
#include "tools/navi_frame.h"
#include "tools/time_text.h"

namespace {

const QString kNotAvailable = QStringLiteral("N/A");

// Puts the text into the markup as it is; a caller with text from a message escapes it first.
QString red(const QString& text) {
  return QStringLiteral("<font color='red'>%1</font>").arg(text);
}

QString velocityText(const quor::NaviFrame& frame) {
  const auto odom = frame.odom;
  if (!odom)
    return kNotAvailable;
  return QStringLiteral("%1 m/s, %2 rad/s")
      .arg(QString::number(odom->twist.twist.linear.y, 'f', 2),
           QString::number(odom->twist.twist.angular.z, 'f', 2));
}

QString emergencyButtonText(const quor::NaviFrame& frame) {
  const auto wheelState = frame.wheelState;
  if (!wheelState)
    return kNotAvailable;
  return wheelState->emergency_stop_pressed ? red(QStringLiteral("PRESSED"))
                                            : QStringLiteral("UNPRESSED");
}

QString wheelControlModeText(const quor::NaviFrame& frame) {
  const auto wheelState = frame.wheelState;
  if (!wheelState)
    return kNotAvailable;
  // The mode is the robot's own text: compared as written, shown escaped
  // and, when long, cut.
  const QString mode = cellText(sharedText(wheelState, wheelState->control_mode));
  // Compares the message's own text, not the shown one, which may be cut. This return needs no
  // escaping because the text is exactly "auto".
  if (wheelState->control_mode == "auto")
    return mode;
  // Escaped after the cut: the other way round, the cut could split an entity such as "&lt;". A
  // mode of 5000 characters shows the words on the cut and its first 4096.
  return red(mode.toHtmlEscaped());
}

QString moveTaskText(const quor::NaviFrame& frame) {
  const auto state = frame.planningState;
  if (!state)
    return kNotAvailable;
  return QStringLiteral("action_id=%1, %2 (%3)")
      .arg(QString::number(state->action_id), telvor_gui::moveStateText(state->move_state),
           QString::number(state->move_state));
}

QString batteryText(const quor::NaviFrame& frame) {
  const auto battery = frame.batteryState;
  if (!battery)
    return kNotAvailable;
  const int status = battery->power_supply_status;
  // The percentage is a fraction in the message: 0.85 reads 85%.
  return QStringLiteral("%1 (%2), %3%, %4V, %5A")
      .arg(telvor_gui::powerSupplyStatusText(status), QString::number(status),
           QString::number(double(battery->percentage * 100.0f), 'f', 0),
           QString::number(double(battery->voltage), 'f', 1),
           QString::number(double(battery->current), 'f', 1));
}

QString alertsText(const quor::NaviFrame& frame) {
  // Loaded once, so that the null test, the count and the codes all come from the same message.
  const auto alerts = frame.alerts.load();
  if (!alerts)
    return kNotAvailable;
  if (alerts->alerts.empty())
    return QStringLiteral("No");
  const std::vector<int32_t>& redCodes = dashboardRedAlertCodes();
  const size_t total = alerts->alerts.size();
  // With 100 alerts the loop formats 64 codes and the words in front name both numbers; with 64 or
  // fewer the list stands alone.
  const size_t shown = std::min(total, kDashboardMaxAlertCodes);
  QStringList codes;
  for (size_t i = 0; i < shown; ++i) {
    const int32_t value = alerts->alerts[i].code;
    const QString code = QString::number(value);
    // The color depends on the code alone; a code that occurs twice in the message is listed
    // twice.
    const bool isRed = std::find(redCodes.begin(), redCodes.end(), value) != redCodes.end();
    codes << (isRed ? red(code) : code);
  }
  // The words on what is left out come first: the codes run past the
  // map view's edge.
  const QString list = codes.join(QStringLiteral(", "));
  return shown < total ? firstShownText(shown, total) + QStringLiteral(": ") + list : list;
}

QString frameTimeText(const quor::NaviFrame& frame) {
  // The offset has four decimals: 12.5 reads 12.5000s.
  return QStringLiteral("%1 (%2s)")
      .arg(quor::formatStamp(frame.stamp), QString::number(frame.relativeStamp, 'f', 4));
}

}  // namespace

const std::vector<int32_t>& dashboardRedAlertCodes() {
  static const std::vector<int32_t> codes = {1002, 1011, 2001, 2002, 3001, 4001, 4008, 5001, 7002};
  return codes;
}

const std::vector<DashboardItem>& dashboardItems() {
  // The ids are what the dashboard searches for, so they must stay unique: of two equal ones only
  // the first would be found.
  static const std::vector<DashboardItem> items = {
      {1, QStringLiteral("Velocity"), velocityText},
      {2, QStringLiteral("Emergency button"), emergencyButtonText},
      {3, QStringLiteral("Wheel control mode"), wheelControlModeText},
      {4, QStringLiteral("Move task"), moveTaskText},
      {5, QStringLiteral("Battery"), batteryText},
      {6, QStringLiteral("Alerts"), alertsText},
      {7, QString(), frameTimeText},
  };
  return items;
}

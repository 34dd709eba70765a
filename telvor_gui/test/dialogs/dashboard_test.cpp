/*
 * Checks how a NaviFrame becomes the rich text that a Dashboard shows. Frames are built by hand
 * from shared messages, and a field left unset stands for a message that has not arrived. The item
 * tests look up one entry of dashboardItems() by id and compare the text it makes from a frame.
 * The widget tests then pass a frame to showFrame and compare the joined lines, the box around
 * them and the size, including what remains after a null frame or an empty item list.
 */
#include "dialogs/dashboard.h"

#include <gtest/gtest.h>

#include <nav_msgs/Odometry.h>
#include <quor_msgs/alerts.h>
#include <quor_msgs/wheel_state.h>
#include <sensor_msgs/BatteryState.h>
#include <QStringList>
#include <boost/make_shared.hpp>

#include "dialogs/dashboard_item.h"
#include "messages/planning_state.h"
#include "tools/navi_frame.h"

namespace {

boost::shared_ptr<quor_msgs::WheelState> wheelState(const std::string& mode, bool pressed) {
  auto state = boost::make_shared<quor_msgs::WheelState>();
  state->control_mode = mode;
  state->emergency_stop_pressed = pressed;
  return state;
}

boost::shared_ptr<quor_msgs::Alerts> alerts(const std::vector<int32_t>& codes) {
  auto message = boost::make_shared<quor_msgs::Alerts>();
  for (int32_t code : codes) {
    quor_msgs::AlertItem item;
    item.code = code;
    message->alerts.push_back(item);
  }
  return message;
}

// A frame holding every message the dashboard reads.
quor::NaviFrame fullFrame() {
  quor::NaviFrame frame;
  // 1700000000 s is 2023-11-14 22:13:20 UTC, and the nanoseconds appear as .123. The relative
  // stamp 12.34567 is rounded to 12.3457.
  frame.stamp = ros::Time(1700000000, 123456789);
  frame.relativeStamp = 12.34567;
  auto odom = boost::make_shared<nav_msgs::Odometry>();
  // Differs from the y value on purpose: an item reading x would show 9.00 m/s instead of the
  // expected 0.50 m/s.
  odom->twist.twist.linear.x = 9.0;
  odom->twist.twist.linear.y = 0.5;
  odom->twist.twist.angular.z = -0.25;
  frame.odom = odom;
  frame.wheelState = wheelState("<b>manual</b>", true);
  auto planning = boost::make_shared<telvor_gui::PlanningState>();
  planning->action_id = 7;
  planning->move_state = 2;
  frame.planningState = planning;
  auto battery = boost::make_shared<sensor_msgs::BatteryState>();
  battery->power_supply_status = 2;
  // A fraction, shown as a rounded percentage: 0.856 gives 86%. The voltage and current below keep
  // one decimal, so 24.31 gives 24.3V and -1.26 gives -1.3A.
  battery->percentage = 0.856f;
  battery->voltage = 24.31f;
  battery->current = -1.26f;
  frame.batteryState = battery;
  frame.alerts = alerts({2001, 42});
  return frame;
}

// Returns a text no item is expected to give when the id is not listed, so a removed item fails
// the comparison with a readable message.
QString itemText(int32_t id, const quor::NaviFrame& frame) {
  for (const DashboardItem& item : dashboardItems())
    if (item.id == id)
      return item.text(frame);
  return QStringLiteral("(no item)");
}

TEST(Dashboard, EachItemsValueText) {
  const quor::NaviFrame full = fullFrame();
  quor::NaviFrame autoMode;
  autoMode.wheelState = wheelState("auto", false);
  // An alerts message with no entries reads "No", whereas a frame without the message reads "N/A".
  autoMode.alerts = alerts({});
  quor::NaviFrame upperAuto;
  upperAuto.wheelState = wheelState("AUTO", false);
  quor::NaviFrame redCodes;
  // 7002 is still red and 7003 is plain, which pins the upper edge of the red codes.
  redCodes.alerts = alerts({1002, 7002, 7003});
  quor::NaviFrame longMode;
  longMode.wheelState = wheelState(std::string(5000, 'm'), false);
  const quor::NaviFrame empty;
  struct Case {
    const char* why;
    // Points at the frames declared above, which must outlive the table.
    const quor::NaviFrame* frame;
    int32_t id;
    QString text;
  };
  const Case cases[] = {
      {"velocity is the y component", &full, 1, "0.50 m/s, -0.25 rad/s"},
      {"pressed", &full, 2, "<font color='red'>PRESSED</font>"},
      {"unpressed", &autoMode, 2, "UNPRESSED"},
      {"bag markup escaped", &full, 3, "<font color='red'>&lt;b&gt;manual&lt;/b&gt;</font>"},
      {"auto plain", &autoMode, 3, "auto"},
      {"AUTO is not auto", &upperAuto, 3, "<font color='red'>AUTO</font>"},
      {"a mode as long as a message, cut", &longMode, 3,
       QStringLiteral("<font color='red'>first 4096 of 5000 characters shown: %1\u2026</font>")
           .arg(QString(4096, QLatin1Char('m')))},
      {"move task", &full, 4, "action_id=7, MOVING (2)"},
      {"battery", &full, 5, "DISCHARGING (2), 86%, 24.3V, -1.3A"},
      {"red then plain code", &full, 6, "<font color='red'>2001</font>, 42"},
      {"first and last red codes", &redCodes, 6,
       "<font color='red'>1002</font>, <font color='red'>7002</font>, 7003"},
      {"no alert", &autoMode, 6, "No"},
      {"frame time", &full, 7, "2023-11-14 22:13:20.123 (12.3457s)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(itemText(c.id, *c.frame), c.text);
  }
  // Id 7 is left out because its text comes from the frame's own stamps, so it has a value even
  // when no message is set.
  for (int32_t id = 1; id <= 6; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(itemText(id, empty), "N/A");
  }
}

// Alerts as many as a message can hold: the line lists the first codes up
// to the bound and says how many it left out.
TEST(Dashboard, AlertsLineStopsAtTheBoundAndSaysSo) {
  const size_t bound = kDashboardMaxAlertCodes;
  struct Case {
    const char* why;
    size_t alerts;
    QString head;
  };
  // The words come first: the line runs past the map view's edge.
  const Case cases[] = {
      {"at the bound: every code", bound, QStringLiteral("1000")},
      {"one past it: the first ones", bound + 1,
       QStringLiteral("first %1 of %2 shown: 1000").arg(bound).arg(bound + 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<int32_t> codes(c.alerts);
    // Consecutive codes from 1000 let a listed code tell its position: the last one shown must be
    // 1000 + bound - 1. Both ends are compared as plain numbers, so neither may be a code shown in
    // red.
    for (size_t i = 0; i < c.alerts; ++i)
      codes[i] = int32_t(1000 + i);
    quor::NaviFrame frame;
    frame.alerts = alerts(codes);
    const QString text = itemText(6, frame);
    // The words before the first code hold no ", ", so they stay joined to it and the number of
    // pieces equals the number of codes listed, bound in both cases.
    const QStringList listed = text.split(QStringLiteral(", "));
    ASSERT_EQ(size_t(listed.size()), bound);
    EXPECT_EQ(listed.front(), c.head);
    EXPECT_EQ(listed.back(), QString::number(1000 + bound - 1));
  }
}

TEST(Dashboard, ShowsTheFrameTimeThenTheItemsInABox) {
  QWidget view;
  // Declared after its parent so that it is destroyed first and leaves the parent's child list; in
  // the other order the parent would delete an object on the stack.
  Dashboard dashboard(&view);
  const quor::NaviFrame frame = fullFrame();
  dashboard.showFrame(&frame);
  EXPECT_EQ(dashboard.text(),
            "2023-11-14 22:13:20.123 (12.3457s)<br>"
            "Velocity : 0.50 m/s, -0.25 rad/s<br>"
            "Emergency button : <font color='red'>PRESSED</font><br>"
            "Wheel control mode : <font color='red'>&lt;b&gt;manual&lt;/b&gt;</font><br>"
            "Move task : action_id=7, MOVING (2)<br>"
            "Battery : DISCHARGING (2), 86%, 24.3V, -1.3A<br>"
            "Alerts : <font color='red'>2001</font>, 42");
  EXPECT_EQ(dashboard.frameShape(), QFrame::Box);
  EXPECT_EQ(dashboard.parentWidget(), &view);
  EXPECT_EQ(dashboard.margin(), 10);
  EXPECT_EQ(dashboard.styleSheet(), "background-color: rgba(255, 255, 255, 204);");
  const QSize shown = dashboard.size();
  // Fitted to seven lines of text.
  EXPECT_GT(shown.width(), 200);
  // Only a lower limit, since the exact size depends on the font.
  EXPECT_GT(shown.height(), 7 * dashboard.fontMetrics().height());

  // A null frame clears the text and the box but keeps the size fitted to the last frame.
  dashboard.showFrame(nullptr);
  EXPECT_EQ(dashboard.text(), "");
  EXPECT_EQ(dashboard.frameShape(), QFrame::NoFrame);
  EXPECT_EQ(dashboard.size(), shown);
}

TEST(Dashboard, UnknownIdsAreSkippedAndAnEmptyListGivesAnEmptyBox) {
  Dashboard dashboard;
  const quor::NaviFrame empty;
  // Lines follow the order of this list, not of the ids: 9 matches no item and leaves no blank
  // line, then velocity comes before the time. The frame's zero stamp reads as the start of 1970.
  dashboard.setItems({9, 1, 7});
  dashboard.showFrame(&empty);
  EXPECT_EQ(dashboard.text(), "Velocity : N/A<br>1970-01-01 00:00:00.000 (0.0000s)");
  dashboard.setItems({});
  dashboard.showFrame(&empty);
  EXPECT_EQ(dashboard.text(), "");
  // With a frame but no items the box stays, unlike after a null frame.
  EXPECT_EQ(dashboard.frameShape(), QFrame::Box);
}

}  // namespace

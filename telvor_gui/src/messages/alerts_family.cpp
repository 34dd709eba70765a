/*
 * Copies the older alert layouts into quor_msgs::Alerts; the three message converters share
 * convertAlertList(), which passes each alert through convertAlertItemV1().
 */
#include "messages/alerts_family.h"

#include <quor_msgs/alerts.h>

#include "messages/alerts_layouts.h"

namespace telvor_gui {
namespace {

void convertAlertList(std::vector<quor_msgs::AlertItem>& out, const std::vector<AlertItemV1>& in) {
  // Emptied first, so alerts already in a reused `out` do not mix with the new ones.
  out.clear();
  out.reserve(in.size());
  for (const AlertItemV1& item : in) {
    convertAlertItemV1(out.emplace_back(), item);
  }
}

}  // namespace

void convertAlertItemV1(quor_msgs::AlertItem& out, const AlertItemV1& in) {
  out.code = in.code;
  out.level = in.level;
  out.msg = in.msg;
  out.app_only = false;
}

void convertAlertsV1(quor_msgs::Alerts& out, const AlertsV1& in) {
  // AlertsV1 has neither stamp nor text, so both keep whatever `out` held before.
  convertAlertList(out.alerts, in.alerts);
}

void convertAlertsV2(quor_msgs::Alerts& out, const AlertsV2& in) {
  out.stamp = in.stamp;
  convertAlertList(out.alerts, in.alerts);
}

void convertAlertsV3(quor_msgs::Alerts& out, const AlertsV3& in) {
  out.stamp = in.stamp;
  out.text = in.text;
  convertAlertList(out.alerts, in.alerts);
}

StringSlice alertsFormatText(MessageFormat format) {
  return messageFormatText(format, kAlertsFormatLatest);
}

}  // namespace telvor_gui

#pragma once
// The alerts family: converters of the older layouts into the stored form
// quor_msgs::Alerts, and the label of its MessageFormat values. The family
// has no predicate function: `app_only` is meaningful only at
// kAlertsFormatLatest. The reader is AlertsReader (alerts_reader.h).

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace quor_msgs {
struct AlertItem;
}  // namespace quor_msgs

namespace telvor_gui {

constexpr MessageFormat kAlertsFormatV1 = 2;
constexpr MessageFormat kAlertsFormatV2 = 3;
constexpr MessageFormat kAlertsFormatV3 = 4;
constexpr MessageFormat kAlertsFormatLatest = 5;

// Copies code, level and msg; app_only becomes false.
void convertAlertItemV1(quor_msgs::AlertItem& out, const AlertItemV1& in);

// Each fills a zero-initialised `out`: the fields the layout has are copied,
// the list is emptied and then gets one converted alert per input alert.
void convertAlertsV1(quor_msgs::Alerts& out, const AlertsV1& in);
void convertAlertsV2(quor_msgs::Alerts& out, const AlertsV2& in);
void convertAlertsV3(quor_msgs::Alerts& out, const AlertsV3& in);

// "none", "incompatible", "old v1" to "old v3", "latest", else "[unknown]".
StringSlice alertsFormatText(MessageFormat format);

}  // namespace telvor_gui

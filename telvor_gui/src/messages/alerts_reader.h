#pragma once
// AlertsReader: the reader of "/alerts". After the current layout the older
// layouts are tried from the oldest up; each MD5 text names one layout, so
// the order changes no result.

#include <quor_msgs/alerts.h>

#include "messages/alerts_family.h"
#include "messages/alerts_layouts.h"
#include "messages/message_family_reader.h"

namespace telvor_gui {

using AlertsReader =
    MessageFamily<quor_msgs::Alerts, StoredLayout<quor_msgs::Alerts, kAlertsFormatLatest>,
                  ConvertedLayout<AlertsV1, kAlertsFormatV1, &convertAlertsV1>,
                  ConvertedLayout<AlertsV2, kAlertsFormatV2, &convertAlertsV2>,
                  ConvertedLayout<AlertsV3, kAlertsFormatV3, &convertAlertsV3>>;

}  // namespace telvor_gui

#pragma once
// DetectedRackReader: the reader of "/detected_features/racks_v2".
//
// The family keeps two slots: the main slot holds the in-memory form that
// the current layout and V7 to V2 are converted into; the oldest layout V1,
// too different to convert, is kept as decoded in a slot of its own. Each
// slot has the receive time of the record that filled it; the one format
// value follows the last record that matched (so after a V1 record it is 2
// while the main slot may still hold an earlier message).
//
// Layouts are tried in the order latest, V7, V6, V5, V4, V3_1, V3, V2, V1,
// the first match winning. A record of none of them changes nothing, not
// even the format value, and is reported as unmatched. Decode errors pass
// out unchanged and leave the slots as they were.

#include <string>
#include <utility>
#include <vector>

#include <ros/time.h>
#include <boost/shared_ptr.hpp>

#include "messages/detected_rack_family.h"
#include "messages/message_format.h"
#include "messages/message_fwd.h"

namespace telvor_gui {

struct DetectedRackSlots {
  boost::shared_ptr<const DetectedRackMsg> rack;
  ros::Time rackStamp;
  boost::shared_ptr<const DetectedRackMsgV1> rackV1;
  ros::Time rackV1Stamp;
  MessageFormat format = kMessageFormatNone;
};

struct DetectedRackReader {
  // kFamilyReadStored when a layout matched, else kFamilyReadUnmatched.
  static int read(const rosbag::MessageInstance& record, DetectedRackSlots& slots);

  // The layouts' ROS data-type names and values, in the order they are tried.
  static std::vector<std::pair<std::string, MessageFormat>> layoutOrder();
};

}  // namespace telvor_gui

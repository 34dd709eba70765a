/*
 * Fills the two slots from a bag record and lists the layouts in the order they are tried. read
 * goes through the main-slot layouts first and turns to V1 only when none of them matched. Both
 * functions draw on the one type list MainSlot, which keeps the listed order and the tried order
 * the same.
 */
#include "messages/detected_rack_reader.h"

#include <quor_msgs/detected_rack_msg.h>

#include "messages/detected_rack_layouts.h"
#include "messages/detected_rack_msg.h"
#include "messages/message_family_reader.h"

namespace telvor_gui {
namespace {

// The layouts converted into the main slot, tried in order. Unlike a plain
// MessageFamily, a miss here leaves the slot and the value untouched.
template <class... Layouts>
struct MainSlotLayouts {
  static bool tryRead(const rosbag::MessageInstance& record,
                      boost::shared_ptr<const DetectedRackMsg>& rack, MessageFormat& format) {
    // The fold over || stops at the first layout that returns true, so the order of the type list
    // is the order of trial.
    return (Layouts::template tryRead<DetectedRackMsg>(record, rack, format) || ...);
  }

  static std::vector<std::pair<std::string, MessageFormat>> order() {
    return {{ros::message_traits::DataType<typename Layouts::Type>::value(), Layouts::kFormat}...};
  }
};

using MainSlot = MainSlotLayouts<
    ConvertedLayout<quor_msgs::DetectedRackMsg, kDetectedRackFormatLatest, &convertDetectedRackMsg>,
    ConvertedLayout<DetectedRackMsgV7, kDetectedRackFormatV7, &convertDetectedRackMsgV7>,
    ConvertedLayout<DetectedRackMsgV6, kDetectedRackFormatV6, &convertDetectedRackMsgV6>,
    ConvertedLayout<DetectedRackMsgV5, kDetectedRackFormatV5, &convertDetectedRackMsgV5>,
    ConvertedLayout<DetectedRackMsgV4, kDetectedRackFormatV4, &convertDetectedRackMsgV4>,
    ConvertedLayout<DetectedRackMsgV3_1, kDetectedRackFormatV3_1, &convertDetectedRackMsgV3_1>,
    ConvertedLayout<DetectedRackMsgV3, kDetectedRackFormatV3, &convertDetectedRackMsgV3>,
    ConvertedLayout<DetectedRackMsgV2, kDetectedRackFormatV2, &convertDetectedRackMsgV2>>;

}  // namespace

int DetectedRackReader::read(const rosbag::MessageInstance& record, DetectedRackSlots& slots) {
  if (MainSlot::tryRead(record, slots.rack, slots.format)) {
    // Set only after tryRead has returned, so a decode error thrown there leaves the old stamp
    // with the old message.
    slots.rackStamp = record.getTime();
    return kFamilyReadStored;
  }
  // instantiate gives null when the MD5 differs; if decoding throws, no slot has been written yet.
  if (boost::shared_ptr<DetectedRackMsgV1> old = record.instantiate<DetectedRackMsgV1>()) {
    slots.rackV1 = old;
    slots.rackV1Stamp = record.getTime();
    slots.format = kDetectedRackFormatV1;
    return kFamilyReadStored;
  }
  return kFamilyReadUnmatched;
}

std::vector<std::pair<std::string, MessageFormat>> DetectedRackReader::layoutOrder() {
  std::vector<std::pair<std::string, MessageFormat>> order = MainSlot::order();
  // V1 is not part of MainSlot, so it is added by hand as the ninth and last entry, matching the
  // last attempt in read.
  order.emplace_back(ros::message_traits::DataType<DetectedRackMsgV1>::value(),
                     kDetectedRackFormatV1);
  return order;
}

}  // namespace telvor_gui

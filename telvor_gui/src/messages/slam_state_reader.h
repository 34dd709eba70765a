#pragma once
// SlamStateReader: the reader of "/slam/state": the current layout, then V1.

#include <quor_msgs/slam_state.h>

#include "messages/message_family_reader.h"
#include "messages/slam_state_family.h"
#include "messages/slam_state_layouts.h"

namespace telvor_gui {

using SlamStateReader =
    MessageFamily<quor_msgs::SlamState, StoredLayout<quor_msgs::SlamState, kSlamStateFormatLatest>,
                  ConvertedLayout<SlamStateV1, kSlamStateFormatV1, &convertSlamStateV1>>;

}  // namespace telvor_gui

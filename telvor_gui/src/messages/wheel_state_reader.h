#pragma once
// WheelStateReader: the reader of "/wheel_control/wheel_state": the current
// layout, then V2, then V1.

#include <quor_msgs/wheel_state.h>

#include "messages/message_family_reader.h"
#include "messages/wheel_state_family.h"
#include "messages/wheel_state_layouts.h"

namespace telvor_gui {

using WheelStateReader =
    MessageFamily<quor_msgs::WheelState,
                  StoredLayout<quor_msgs::WheelState, kWheelStateFormatLatest>,
                  ConvertedLayout<WheelStateV2, kWheelStateFormatV2, &convertWheelStateV2>,
                  ConvertedLayout<WheelStateV1, kWheelStateFormatV1, &convertWheelStateV1>>;

}  // namespace telvor_gui

#pragma once
// BaseboardStateReader: the reader of "/baseboard_state": the current layout,
// then V2, then V1.

#include <quor_msgs/baseboard_state.h>

#include "messages/baseboard_state_family.h"
#include "messages/baseboard_state_layouts.h"
#include "messages/message_family_reader.h"

namespace telvor_gui {

using BaseboardStateReader = MessageFamily<
    quor_msgs::BaseboardState, StoredLayout<quor_msgs::BaseboardState, kBaseboardStateFormatLatest>,
    ConvertedLayout<BaseboardStateV2, kBaseboardStateFormatV2, &convertBaseboardStateV2>,
    ConvertedLayout<BaseboardStateV1, kBaseboardStateFormatV1, &convertBaseboardStateV1>>;

}  // namespace telvor_gui

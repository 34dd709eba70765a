#pragma once
// OdomStateReader: the reader of "/odom_state": the current layout, then V2,
// then V1.

#include "messages/message_family_reader.h"
#include "messages/odom_state.h"
#include "messages/odom_state_family.h"
#include "messages/odom_state_layouts.h"

namespace telvor_gui {

using OdomStateReader =
    MessageFamily<OdomState, StoredLayout<OdomState, kOdomStateFormatLatest>,
                  ConvertedLayout<OdomStateV2, kOdomStateFormatV2, &convertOdomStateV2>,
                  ConvertedLayout<OdomStateV1, kOdomStateFormatV1, &convertOdomStateV1>>;

}  // namespace telvor_gui

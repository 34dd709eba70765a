#pragma once
// MoveToReader: the reader of "/planning/move_to": the latest layout, then
// V7 down to V1.

#include <planning_ros/move_to.h>

#include "messages/message_family_reader.h"
#include "messages/move_to_family.h"
#include "messages/move_to_layouts.h"

namespace telvor_gui {

using MoveToReader =
    MessageFamily<planning_ros::MoveTo, StoredLayout<planning_ros::MoveTo, kMoveToFormatLatest>,
                  ConvertedLayout<MoveToV7, kMoveToFormatV7, &convertMoveToV7>,
                  ConvertedLayout<MoveToV6, kMoveToFormatV6, &convertMoveToV6>,
                  ConvertedLayout<MoveToV5, kMoveToFormatV5, &convertMoveToV5>,
                  ConvertedLayout<MoveToV4, kMoveToFormatV4, &convertMoveToV4>,
                  ConvertedLayout<MoveToV3, kMoveToFormatV3, &convertMoveToV3>,
                  ConvertedLayout<MoveToV2, kMoveToFormatV2, &convertMoveToV2>,
                  ConvertedLayout<MoveToV1, kMoveToFormatV1, &convertMoveToV1>>;

}  // namespace telvor_gui

#pragma once
// MapInfoReader: the reader of "/map/info": the current layout, then V2,
// then V1.

#include <quor_msgs/map_info.h>

#include "messages/map_info_family.h"
#include "messages/map_info_layouts.h"
#include "messages/message_family_reader.h"

namespace telvor_gui {

using MapInfoReader =
    MessageFamily<quor_msgs::MapInfo, StoredLayout<quor_msgs::MapInfo, kMapInfoFormatLatest>,
                  ConvertedLayout<MapInfoV2, kMapInfoFormatV2, &convertMapInfoV2>,
                  ConvertedLayout<MapInfoV1, kMapInfoFormatV1, &convertMapInfoV1>>;

}  // namespace telvor_gui

#pragma once
// MapImageReader: the reader of "/map_image": the current layout, then the
// older map image converted from its base64 text.

#include <quor_msgs/map_image_msg.h>
#include <quor_msgs/map_image_msg_v2.h>

#include "messages/map_image_family.h"
#include "messages/message_family_reader.h"

namespace telvor_gui {

using MapImageReader =
    MessageFamily<quor_msgs::MapImageMsgV2,
                  StoredLayout<quor_msgs::MapImageMsgV2, kMapImageFormatLatest>,
                  ConvertedLayout<quor_msgs::MapImageMsg, kMapImageFormatV1, &convertMapImageMsg>>;

}  // namespace telvor_gui

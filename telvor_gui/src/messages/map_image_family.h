#pragma once
// The map image family on "/map_image": the converter of the older map image
// (base64 text) into quor_msgs::MapImageMsgV2 (image bytes) and the label of
// its MessageFormat values. No predicate. The reader is MapImageReader
// (map_image_reader.h); turning an image into an occupancy grid is
// map_grid_conversions.h.

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace telvor_gui {

constexpr MessageFormat kMapImageFormatV1 = 2;
constexpr MessageFormat kMapImageFormatLatest = 3;

// Copies header, is_dynamic and metadata; encoding becomes 0 (PNG) and data
// the bytes of `image` decoded from base64, empty when the text does not
// decode (the image then decodes as no PNG). Cannot fail.
void convertMapImageMsg(quor_msgs::MapImageMsgV2& out, const quor_msgs::MapImageMsg& in);

// "none", "incompatible", "old v1", "latest", else "[unknown]".
StringSlice mapImageFormatText(MessageFormat format);

}  // namespace telvor_gui

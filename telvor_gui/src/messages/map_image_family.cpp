/*
 * Brings the older base64 map image into the stored form that MapImageReader hands out, and labels
 * the family's format values.
 */
#include "messages/map_image_family.h"

#include <quor_msgs/map_image_msg.h>
#include <quor_msgs/map_image_msg_v2.h>

#include "string/kivo_string.h"

namespace telvor_gui {

void convertMapImageMsg(quor_msgs::MapImageMsgV2& out, const quor_msgs::MapImageMsg& in) {
  out.header = in.header;
  out.is_dynamic = in.is_dynamic;
  out.metadata = in.metadata;
  out.encoding = quor_msgs::MapImageMsgV2::kEncodingPng;
  out.data.clear();
  sp<KivoString> decoded = KivoString::makeWithBase64Decoding(in.image.data(), in.image.size());
  // A null result and an empty one both leave `data` cleared, so no bytes of an earlier image
  // remain.
  if (decoded && decoded->length() > 0) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(decoded->data());
    out.data.assign(bytes, bytes + decoded->length());
  }
}

StringSlice mapImageFormatText(MessageFormat format) {
  return messageFormatText(format, kMapImageFormatLatest);
}

}  // namespace telvor_gui

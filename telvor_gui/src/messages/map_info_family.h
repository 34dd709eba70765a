#pragma once
// The map information family on "/map/info": converters of the older
// layouts into quor_msgs::MapInfo, the label of its MessageFormat values
// (the map page shows it as "message format") and its two predicates. The
// reader is MapInfoReader (map_info_reader.h).

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "string/string_slice.h"

namespace telvor_gui {

constexpr MessageFormat kMapInfoFormatV1 = 2;
constexpr MessageFormat kMapInfoFormatV2 = 3;
constexpr MessageFormat kMapInfoFormatLatest = 4;

// Copy load time, name, resolution, width, height, origin and overlays (V2
// also uid); what the layout lacks stays empty or 0.
void convertMapInfoV1(quor_msgs::MapInfo& out, const MapInfoV1& in);
void convertMapInfoV2(quor_msgs::MapInfo& out, const MapInfoV2& in);

// "none", "incompatible", "old v1", "old v2", "latest", else "[unknown]".
StringSlice mapInfoFormatText(MessageFormat format);

// uid: old v2 and latest.
bool mapInfoHasUid(MessageFormat format);
// map_version and overlays_version: latest only.
bool mapInfoHasVersions(MessageFormat format);

}  // namespace telvor_gui

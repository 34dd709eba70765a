#pragma once
// Writing a map message and its map-info message as the JSON and PNG pair
// that quor::StaticMapLoader reads: "<base>.json" describes the map and
// names "<base>.png", an 8-bit grey image whose top row is the map's last
// row. The raw map is saved with its overlays carried into the JSON; a
// painted map (zones already burnt into the cells) with empty overlays.
//
// Files are written through a temporary file beside the target and renamed
// when complete, so a failed write leaves what was there before. Nothing is
// logged; every failure is the false result.

#include "messages/message_fwd.h"
#include "progress/work_progress.h"

class QString;

namespace quor {

// Writes "<base>.json" and "<base>.png", base being the path without a
// trailing ".json" (case-sensitive). Both files replace the previous pair
// together or not at all: when the image cannot be put in place after the
// description, the previous description is put back (or the new one
// removed when there was none). False for a null message, an empty path,
// a map whose cells are fewer than width × height or whose numbers are not
// finite, or a failed write. `progress`, when given, hears how far the
// image has come and may stop the save before anything is replaced: false
// then too, with the files as they were.
bool saveStaticMap(const quor_msgs::MapMsgConstPtr& map, const quor_msgs::MapInfoConstPtr& mapInfo,
                   bool includeOverlays, const QString& path,
                   kivo::WorkProgress* progress = nullptr);

// The JSON alone, one line: name, uid, map_version, overlays_version, image
// (the image's file name), resolution, origin [x, y, 0.0], negate 0,
// occupied_thresh and free_thresh (truncated to integers), overlays; reals
// with at most 7 significant digits.
bool writeStaticMapJson(const quor_msgs::MapMsgConstPtr& map,
                        const quor_msgs::MapInfoConstPtr& mapInfo, bool includeOverlays,
                        const QString& jsonPath, const QString& imagePath);

// The image alone.
bool writeStaticMapPng(const quor_msgs::MapMsgConstPtr& map, const QString& imagePath);

}  // namespace quor

/*
 * Combines the verdict of the feature walk with that of the parser. The parser gets the text
 * without the parts the walk left out, or the original text when nothing was left out. If both
 * accept, the reading carries the map and the walk's counts; if both refuse, it carries the
 * parser's reason. If they differ, the parser's result for the full text decides.
 */
#include "map_info/map_info_reading.h"

#include <cstdio>

#include "json_node/json_node.h"
#include "map_info/feature_prefix.h"
#include "map_info/map_info.h"
#include "string/string_slice.h"

namespace quor {
namespace {

sp<MapInfo> parse(const char* text, size_t size, JsonParseError* error) {
  return MapInfo::makeWithStringSlice(StringSlice::makeUnowned(text, int32_t(size), false), error);
}

std::string errorText(const JsonParseError& error, const JsonPlace& place) {
  char where[96];
  std::snprintf(where, sizeof where, " (line %d, column %d)", place.line, place.column);
  return error.text + where;
}

}  // namespace

MapInfoReading readMapInfo(const char* text, size_t size, size_t maxFeatures) {
  return readWalkedMapInfo(text, size, mapFeaturePrefix(text, size, maxFeatures));
}

MapInfoReading readWalkedMapInfo(const char* text, size_t size, const MapFeaturePrefix& walk) {
  MapInfoReading reading;
  const bool whole = walk.leftOut.empty();
  const std::string cut = whole ? std::string() : textWithout(text, size, walk.leftOut);
  JsonParseError error;
  sp<MapInfo> mapInfo = whole ? parse(text, size, &error) : parse(cut.data(), cut.size(), &error);
  if (walk.sound && mapInfo) {
    reading.mapInfo = mapInfo;
    reading.features = walk.features;
    reading.kept = walk.kept;
    return reading;
  }
  if (!walk.sound && !mapInfo) {
    JsonPlace place{error.line, error.column, error.position};
    // The parser counted lines and columns in the shortened text, so its place is mapped back to
    // the original.
    reading.error = errorText(error, placeInWhole(text, walk.leftOut, place));
    return reading;
  }
  // The walk and the parser disagree, which no document is known to make
  // them do: the parser judges the whole document.
  if (!whole) {
    // Replaces both map and error, so the place used below already refers to the full text. The
    // counts stay 0 on this path.
    mapInfo = parse(text, size, &error);
  }
  if (mapInfo) {
    reading.mapInfo = mapInfo;
  } else {
    reading.error = errorText(error, JsonPlace{error.line, error.column, error.position});
  }
  return reading;
}

}  // namespace quor

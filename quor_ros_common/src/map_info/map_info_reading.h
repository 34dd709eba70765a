#pragma once
// readMapInfo: a map-info document read for a view that shows a bounded
// number of its features. The walk (map_info/feature_prefix.h) leaves the
// later features out, so that the parser builds the first ones only; a
// document the parser refuses gives no map but the parser's reason, placed
// in the whole document, whatever part of it the parser was given.
//
// No state; any thread (the parse logs through rosconsole).

#include <cstddef>
#include <string>

#include "object/sp.h"

namespace quor {

class MapInfo;
struct MapFeaturePrefix;

struct MapInfoReading {
  // Null when the document does not parse.
  sp<MapInfo> mapInfo;
  // The features of the whole document (elements of "features" under
  // "overlays"), and how many of the first of them `mapInfo` holds.
  size_t features = 0;
  size_t kept = 0;
  // Why the document does not parse: jansson's words and where in the
  // document, as "invalid token near 'tru' (line 1, column 22)"; empty
  // when it parses.
  std::string error;
};

MapInfoReading readMapInfo(const char* text, size_t size, size_t maxFeatures);

// The same reading of a text already walked by mapFeaturePrefix with the
// same maxFeatures (and not stopped), as by a caller that walked it with a
// progress: the same map, or the same reason in the same words.
MapInfoReading readWalkedMapInfo(const char* text, size_t size, const MapFeaturePrefix& walk);

}  // namespace quor

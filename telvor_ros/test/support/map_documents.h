#pragma once
// Map overlays for the planner-library tests, parsed from small map-info
// documents by the real reader.

#include <string>
#include <vector>

#include "map_info/map_info.h"

namespace quor_test {

// A line feature: lineType and the JSON of its point list, "[[0,0],[1,0]]".
std::string lineFeature(int lineType, const std::string& points);
// A polygon feature: regionType and the JSON of one closed ring,
// "[[0,0],[1,0],[1,1],[0,0]]".
std::string polygonFeature(int regionType, const std::string& ring);
// The overlays of a document holding these features; never null.
sp<quor::MapInfo> mapInfoWith(const std::vector<std::string>& features);

}  // namespace quor_test

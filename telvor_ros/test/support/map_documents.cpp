/*
 * Concatenates JSON text for single features, joins the fragments into one map document and hands
 * that to the map reader. Tests therefore get overlays that went through parsing.
 */
#include "support/map_documents.h"

#include <gtest/gtest.h>

namespace quor_test {

std::string lineFeature(int lineType, const std::string& points) {
  return R"({"type":"Feature","id":"line","properties":{"lineType":")" + std::to_string(lineType) +
         R"("},"geometry":{"type":"LineString","coordinates":)" + points + "}}";
}

std::string polygonFeature(int regionType, const std::string& ring) {
  return R"({"type":"Feature","id":"zone","properties":{"regionType":")" +
         std::to_string(regionType) + R"("},"geometry":{"type":"Polygon","coordinates":[)" + ring +
         "]}}";
}

sp<quor::MapInfo> mapInfoWith(const std::vector<std::string>& features) {
  std::string joined;
  // The comma precedes each feature but the first, so an empty list still gives a valid empty
  // array.
  for (size_t i = 0; i < features.size(); ++i)
    joined += (i ? "," : "") + features[i];
  const std::string document =
      R"({"name":"test map","uid":"map-1","overlays":{"type":"FeatureCollection","features":[)" +
      joined + "]}}";
  sp<quor::MapInfo> info = quor::MapInfo::makeWithStringSlice(StringSlice(document));
  EXPECT_TRUE(info) << document;
  return info;
}

}  // namespace quor_test

/*
 * Assembles map JSON by joining strings. The three feature builders all go through feature(),
 * which wraps id, properties and geometry, and mapDocument() joins the results into one
 * collection. Nothing is parsed or escaped, so ids and fragments must already be valid JSON text.
 */
#include "support/map_documents.h"

#include <cstdio>

namespace quor_test {

namespace {

std::string number(float v) {
  // Nine significant digits bring any finite float back exactly: 0.1f prints as 0.100000001.
  // Infinity and NaN would print as words that JSON does not allow.
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", double(v));
  return text;
}

std::string feature(const std::string& id, const std::string& properties,
                    const std::string& geometryType, const std::string& coordinates) {
  return R"({"type":"Feature","id":")" + id + R"(","properties":)" + properties +
         R"(,"geometry":{"type":")" + geometryType + R"(","coordinates":)" + coordinates + "}}";
}

}  // namespace

std::string mapDocument(const std::vector<std::string>& features) {
  std::string joined;
  for (size_t i = 0; i < features.size(); ++i)
    joined += (i ? "," : "") + features[i];
  return R"({"name":"test map","uid":"map-1","overlays":{"type":"FeatureCollection","features":[)" +
         joined + "]}}";
}

std::string pointFeature(const std::string& id, const std::string& properties, float x, float y) {
  return feature(id, properties, "Point", "[" + number(x) + "," + number(y) + "]");
}

std::string polygonFeature(const std::string& id, const std::string& properties,
                           const std::string& coordinates) {
  return feature(id, properties, "Polygon", coordinates);
}

std::string lineFeature(const std::string& id, const std::string& properties,
                        const std::string& coordinates) {
  return feature(id, properties, "LineString", coordinates);
}

std::string squareRing(float x0, float y0, float x1, float y1) {
  std::string a = "[" + number(x0) + "," + number(y0) + "]";
  std::string b = "[" + number(x1) + "," + number(y0) + "]";
  std::string c = "[" + number(x1) + "," + number(y1) + "]";
  std::string d = "[" + number(x0) + "," + number(y1) + "]";
  // Corner a comes twice because a GeoJSON ring ends on its first point.
  return "[[" + a + "," + b + "," + c + "," + d + "," + a + "]]";
}

}  // namespace quor_test

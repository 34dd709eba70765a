#pragma once
// Builders of small map-info documents for the map-overlay tests. Each
// returns JSON text; properties and coordinates are given as JSON text.

#include <string>
#include <vector>

namespace quor_test {

// {"name":"test map","uid":"map-1","overlays":{"type":"FeatureCollection",
//  "features":[<features joined by commas>]}}
std::string mapDocument(const std::vector<std::string>& features);

std::string pointFeature(const std::string& id, const std::string& properties, float x, float y);
// coordinates: the JSON of a ring list, e.g. "[[[0,0],[1,0],[1,1],[0,0]]]".
std::string polygonFeature(const std::string& id, const std::string& properties,
                           const std::string& coordinates);
// coordinates: the JSON of a point list, e.g. "[[0,0],[1,0]]".
std::string lineFeature(const std::string& id, const std::string& properties,
                        const std::string& coordinates);
// A closed square ring list "[[[x0,y0],[x1,y0],[x1,y1],[x0,y1],[x0,y0]]]".
std::string squareRing(float x0, float y0, float x1, float y1);

}  // namespace quor_test

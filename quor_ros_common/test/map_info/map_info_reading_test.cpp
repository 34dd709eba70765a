/*
 * Reads map documents with a limit on the number of features kept. A good document must report how
 * many features it holds while its map carries just the first ones. A refused document must give
 * no map, a feature count of zero and the same message, line and column as a parse of the whole
 * text.
 */
#include "map_info/map_info_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_node/json_node.h"
#include "map_info/map_info.h"
#include "support/map_documents.h"
#include "support/ros_log_capture.h"

namespace {

using quor_test::mapDocument;
using quor_test::pointFeature;

// The ids count up from p0, so an id in the result tells which feature of the document was kept.
std::vector<std::string> points(int count) {
  std::vector<std::string> features;
  for (int i = 0; i < count; ++i) {
    features.push_back(pointFeature("p" + std::to_string(i), R"({"type":"25"})", float(i), 1.0f));
  }
  return features;
}

quor::MapInfoReading read(const std::string& document, size_t maxFeatures) {
  return quor::readMapInfo(document.data(), document.size(), maxFeatures);
}

TEST(MapInfoReading, ReadsTheFirstFeaturesOfALongerDocument) {
  const quor::MapInfoReading reading = read(mapDocument(points(10)), 4);
  ASSERT_TRUE(reading.mapInfo);
  // The limit of 4 cuts what is stored, not what is counted: all ten features are seen.
  EXPECT_EQ(reading.features, 10u);
  EXPECT_EQ(reading.kept, 4u);
  EXPECT_TRUE(reading.error.empty());
  EXPECT_EQ(reading.mapInfo->name.toStdString(), "test map");
  ASSERT_EQ(reading.mapInfo->pois.size(), 4u);
  EXPECT_EQ(reading.mapInfo->pois[3].id.toStdString(), "p3");
}

// A document the parser refuses gives no map and the parser's own words,
// placed where the parser, reading the whole document, stops: wherever the
// fault lies against the features kept.
TEST(MapInfoReading, ADocumentTheParserRefusesGivesItsReason) {
  // The limit below is 2, so index 8 lies past the kept features and index 1 among them.
  std::vector<std::string> late = points(10);
  late[8] = "{\"id\":tru}";
  std::vector<std::string> early = points(10);
  early[1] = "[1,,2]";
  struct Case {
    const char* why;
    std::string document;
  };
  // The last row cuts off the final character of the document and appends a second uid with a new
  // closing brace. Its value is 2 to the power 64, one more than an unsigned 64-bit integer can
  // hold.
  const Case cases[] = {
      {"a fault past the features kept", mapDocument(late)},
      {"a fault among them", mapDocument(early)},
      {"a document cut short", mapDocument(points(10)).substr(0, 400)},
      {"a repeated member past them that is too large a number",
       mapDocument(points(10)).substr(0, mapDocument(points(10)).size() - 1) +
           R"(,"uid":18446744073709551616})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    quor_test::RosLogCapture log;
    JsonParseError whole;
    // The expected message comes from the parser itself, so the row need not spell out the wording
    // or position.
    ASSERT_FALSE(JsonNode::makeWithStringSlice(StringSlice(c.document), &whole));
    const quor::MapInfoReading reading = read(c.document, 2);
    EXPECT_FALSE(reading.mapInfo);
    EXPECT_EQ(reading.features, 0u);
    EXPECT_EQ(reading.error, whole.text + " (line " + std::to_string(whole.line) + ", column " +
                                 std::to_string(whole.column) + ")");
  }
}

}  // namespace

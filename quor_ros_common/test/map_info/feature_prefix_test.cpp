#include "map_info/feature_prefix.h"

#include <gtest/gtest.h>

#include <string>

#include "map_info/map_info.h"
#include "string/string_slice.h"

namespace {

quor::MapFeaturePrefix prefixOf(const std::string& text, size_t maxFeatures) {
  return quor::mapFeaturePrefix(text.data(), text.size(), maxFeatures);
}

TEST(MapFeaturePrefix, KeepsTheFirstFeaturesOfTheOverlays) {
  struct Case {
    const char* why;
    const char* document;
    size_t maxFeatures;
    size_t features;
    size_t kept;
    const char* text;  // "" when nothing is left out
  };
  const Case cases[] = {
      {"a third feature left out",
       R"({"name":"n","overlays":{"features":[{"id":"a"},{"id":"b"},{"id":"c"}]},"uid":"u"})", 2, 3,
       2, R"({"name":"n","overlays":{"features":[{"id":"a"},{"id":"b"}]},"uid":"u"})"},
      {"as many as asked for", R"({"overlays":{"features":[1,2]}})", 2, 2, 2, ""},
      {"fewer", R"({"overlays":{"features":[1]}})", 5, 1, 1, ""},
      {"none kept", R"({"overlays":{"type":"FeatureCollection","features":[ {"a":1} , 2 ]}})", 0, 2,
       0, R"({"overlays":{"type":"FeatureCollection","features":[]}})"},
      {"white space around the elements",
       "{ \"overlays\" : { \"features\" : [ 1 ,\n\t2 ,\r\n 3 ] } }\n", 1, 3, 1,
       "{ \"overlays\" : { \"features\" : [ 1] } }\n"},
      {"brackets, braces and quotes inside strings",
       R"({"overlays":{"features":[{"id":"]}\"[{,"},{"id":"x\\"},{"id":"y"}]}})", 2, 3, 2,
       R"({"overlays":{"features":[{"id":"]}\"[{,"},{"id":"x\\"}]}})"},
      {"nested arrays of a polygon",
       R"({"overlays":{"features":[{"c":[[[0,0],[1,0]],[[2,2]]]},{"c":[]},{"c":[[1]]}]}})", 1, 3, 1,
       R"({"overlays":{"features":[{"c":[[[0,0],[1,0]],[[2,2]]]}]}})"},
      {"features elsewhere are not the overlays'",
       R"({"features":[1,2,3],"overlays":{"properties":{"features":[1,2,3]}}})", 1, 0, 0, ""},
      {"no overlays", R"({"name":"n"})", 1, 0, 0, ""},
      {"overlays twice: both cut, the last counted",
       R"({"overlays":{"features":[1,2,3]},"overlays":{"features":[4,5]}})", 1, 2, 1,
       R"({"overlays":{"features":[1]},"overlays":{"features":[4]}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const quor::MapFeaturePrefix prefix = prefixOf(c.document, c.maxFeatures);
    EXPECT_TRUE(prefix.scanned);
    EXPECT_EQ(prefix.features, c.features);
    EXPECT_EQ(prefix.kept, c.kept);
    EXPECT_EQ(prefix.text, c.text);
  }
}

TEST(MapFeaturePrefix, LeavesWhatItCannotFollowToTheParser) {
  const char* const documents[] = {
      "",
      "not json",
      R"([{"overlays":{"features":[1,2]}}])",
      R"({"overlays":{"features":[1,2])",
      R"({"overlays":{"features":[1,2}})",
      R"({"overlays":{"features":[{"id":"open]}})",
      R"({"overlays":{"features":[1,,2]}})",
      R"({"overlays":{"features":[1,2]}} trailing)",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(document);
    const quor::MapFeaturePrefix prefix = prefixOf(document, 1);
    EXPECT_FALSE(prefix.scanned);
    EXPECT_TRUE(prefix.text.empty());
  }
}

TEST(MapFeaturePrefix, ThePrefixParsesIntoTheFirstFeatures) {
  std::string document = R"({"name":"floor","overlays":{"features":[)";
  for (int i = 0; i < 5; ++i) {
    document += std::string(i > 0 ? "," : "") + R"({"id":"p)" + std::to_string(i) +
                R"(","properties":{"type":"25"},"geometry":{"type":"Point","coordinates":[)" +
                std::to_string(i) + ",1]}}";
  }
  document += "]}}";
  const quor::MapFeaturePrefix prefix = prefixOf(document, 3);
  const sp<quor::MapInfo> info = quor::MapInfo::makeWithStringSlice(StringSlice(prefix.text));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name.toStdString(), "floor");
  ASSERT_EQ(info->pois.size(), 3u);
  EXPECT_EQ(info->pois[0].id.toStdString(), "p0");
  EXPECT_EQ(info->pois[2].id.toStdString(), "p2");
  EXPECT_EQ(info->pois[2].pose.x, 2.0f);
}

}  // namespace

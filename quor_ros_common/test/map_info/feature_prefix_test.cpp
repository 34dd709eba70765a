/*
 * Checks the walk that finds which bytes of a map document can be left out to keep only its first
 * features, with the program's own JSON parser as the reference. Most of the tests feed documents
 * to expectAgreement, which parses the whole text and the cut text and compares verdicts, counts,
 * kept values and the places of errors. The documents come from hand-written tables, from cutting
 * one text at each length, and from seeded random changes. Some tests also pin exact counts and
 * cut texts, and the last one covers progress reports and cancelling.
 */
#include "map_info/feature_prefix.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "json_node/json_node.h"
#include "log/logger.h"
#include "map_info/map_info.h"
#include "progress/work_progress.h"
#include "string/string_slice.h"

namespace {

using namespace std::string_literals;

// Hands over the size with the pointer, so that a document holding NUL bytes reaches the walk
// whole.
quor::MapFeaturePrefix prefixOf(const std::string& text, size_t maxFeatures) {
  return quor::mapFeaturePrefix(text.data(), text.size(), maxFeatures);
}

// Builds the cut text from the same leftOut ranges that placeInWhole later uses to carry an
// error's place back, so both rest on one description of the cut.
std::string cutText(const std::string& text, const quor::MapFeaturePrefix& prefix) {
  return quor::textWithout(text.data(), text.size(), prefix.leftOut);
}

// The program's parser on a text, quietly: its log line is not what these
// tests look at, and the fuzz loop would print thousands.
JsonNode parse(const std::string& text, JsonParseError* error) {
  // The threshold is a global, so the old value is put back after the parse; otherwise every later
  // message of the test program would be held to the raised one.
  const int threshold = kivo::gLogThreshold;
  kivo::gLogThreshold = kivo::kLogFatal + 1;
  // The length is narrowed to int32_t, so a text has to stay below 2 GiB. It is passed explicitly
  // because many documents here contain NUL bytes, at which a C string would end.
  JsonNode document = JsonNode::makeWithStringSlice(
      StringSlice::makeUnowned(text.data(), int32_t(text.size()), false), error);
  kivo::gLogThreshold = threshold;
  return document;
}

// The features array the map-info reader takes: "features" of "overlays",
// the last of each name, when it is an array.
JsonNode featuresOf(const JsonNode& document) {
  // The lookups are chained without checks in between; for a document that has no overlays, the
  // callers count on a result of size 0.
  return document.get("overlays").get("features").asArray();
}

// The walk against the parser on the whole document: the same verdict and
// count; a sound document cut keeps its first features unchanged; a
// refused one, cut as the walk says, is refused in the same words at the
// same place once placed in the whole.
// Where the walk says each kept feature lies: the parser reads each alone
// as the value it holds in the whole document.
void expectFeatureSpans(const std::string& document, const quor::MapFeaturePrefix& prefix,
                        size_t maxFeatures, const JsonNode& features) {
  // A second walk, this time noting where the features lie. Verdict, count and number of cuts have
  // to equal those of the first walk, so asking for spans may change nothing else.
  const quor::MapFeaturePrefix spans =
      quor::mapFeatureSpans(document.data(), document.size(), maxFeatures);
  EXPECT_EQ(spans.sound, prefix.sound);
  EXPECT_EQ(spans.features, prefix.features);
  EXPECT_EQ(spans.leftOut.size(), prefix.leftOut.size());
  EXPECT_TRUE(prefix.featureSpans.empty()) << "spans noted unasked";
  // One span is expected for each feature of the counted array, also past maxFeatures: [1,2,3]
  // with a bound of 1 still gives three. Asserted, because the loop below uses the span's index to
  // look up the feature.
  ASSERT_EQ(spans.featureSpans.size(), size_t(features.size()));
  for (size_t i = 0; i < spans.featureSpans.size(); ++i) {
    const quor::TextSpan span = spans.featureSpans[i];
    // Without JSON_DECODE_ANY jansson accepts only an object or an array at the top, and features
    // here may be plain values such as 1 or null. Text after the value is refused, so a span that
    // took in the following comma would fail.
    json_t* alone = json_loadb(document.data() + span.begin, span.end - span.begin,
                               JSON_DECODE_ANY, nullptr);
    EXPECT_TRUE(alone && json_equal(alone, features.at(int(i)).value())) << "feature " << i;
    // json_decref ignores a null pointer, so a span that did not parse needs no branch of its own.
    json_decref(alone);
  }
}

// Runs one document through both sides. A document the parser refuses is compared by its error and
// returns early; a sound one goes on to the counts, the spans, the kept features and finally
// everything around them.
void expectAgreement(const std::string& document, size_t maxFeatures) {
  JsonParseError wholeError;
  const JsonNode whole = parse(document, &wholeError);
  const quor::MapFeaturePrefix prefix = prefixOf(document, maxFeatures);
  // Asserted, since with differing verdicts neither branch below would compare like with like.
  ASSERT_EQ(prefix.sound, bool(whole)) << wholeError.text;
  const std::string cut = cutText(document, prefix);
  JsonParseError cutError;
  const JsonNode cutDocument = parse(cut, &cutError);
  if (!whole) {
    // A refused document reports no features, even when complete ones stand before the fault.
    EXPECT_EQ(prefix.features, 0u);
    // The cut must not remove the fault itself. Asserted, because cutError describes something
    // only when this parse failed.
    ASSERT_FALSE(cutDocument) << "the cut text parses";
    EXPECT_EQ(cutError.text, wholeError.text);
    // The cut text lacks the bytes left out, so the parser meets a later fault too early: behind
    // 30 dropped digits and commas its position is 30 too small. The original text is needed as
    // well as the ranges, because line and column depend on which characters were dropped, not
    // only on how many.
    const quor::JsonPlace place =
        quor::placeInWhole(document.data(), prefix.leftOut,
                           quor::JsonPlace{cutError.line, cutError.column, cutError.position});
    EXPECT_EQ(place.line, wholeError.line);
    EXPECT_EQ(place.column, wholeError.column);
    EXPECT_EQ(place.position, wholeError.position);
    return;
  }
  const JsonNode features = featuresOf(whole);
  EXPECT_EQ(prefix.features, size_t(features.size()));
  expectFeatureSpans(document, prefix, maxFeatures, features);
  // Three features with a bound of 100 keep 3, with a bound of 2 keep 2, with a bound of 0 none.
  EXPECT_EQ(prefix.kept, std::min(prefix.features, maxFeatures));
  ASSERT_TRUE(cutDocument) << cutError.text;
  const JsonNode keptFeatures = featuresOf(cutDocument);
  // Guards the loop below, which reads both arrays by the same index.
  ASSERT_EQ(size_t(keptFeatures.size()), prefix.kept);
  for (int i = 0; i < keptFeatures.size(); ++i) {
    EXPECT_TRUE(json_equal(keptFeatures.at(i).value(), features.at(i).value())) << i;
  }
  // Only features are left out: the rest of the document is as it was.
  const JsonNode wholeRest = JsonNode::adopt(json_deep_copy(whole.value()));
  // Both sides are copied before the removal, which changes a tree in place; features and
  // keptFeatures were taken from the originals.
  const JsonNode cutRest = JsonNode::adopt(json_deep_copy(cutDocument.value()));
  wholeRest.get("overlays").remove("features");
  cutRest.get("overlays").remove("features");
  EXPECT_TRUE(json_equal(wholeRest.value(), cutRest.value()));
}

// Writes count elements separated by commas, each '%' replaced by the element's index: features(2)
// gives {"id":"f0"},{"id":"f1"}. There are no brackets around them, so a caller can append further
// elements or a broken one.
std::string features(int count, const std::string& element = "{\"id\":\"f%\"}") {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string one = element;
    // Each search starts at the front again; the loop ends because the digits put in never contain
    // a '%'.
    for (size_t at = one.find('%'); at != std::string::npos; at = one.find('%')) {
      one.replace(at, 1, std::to_string(i));
    }
    text += (i ? "," : "") + one;
  }
  return text;
}

// The list goes in as raw text, neither escaped nor checked, which is how malformed lists such as
// 1,,2 get inside the features array.
std::string withFeatures(const std::string& list) {
  return R"({"name":"n","overlays":{"features":[)" + list + "]}}";
}

// Pins the numbers and the exact cut text for each case, which agreement with the parser alone
// would not do: a walk that dropped nothing from a refused document, for instance, would still
// agree with it.
TEST(MapFeaturePrefix, KeepsTheFirstFeaturesOfTheOverlays) {
  struct Case {
    const char* why;
    std::string document;
    size_t maxFeatures;
    // Counts all elements of the array that the parser ends up with, whether kept or left out.
    size_t features;
    size_t kept;
    const char* text;  // the text without what the walk leaves out
  };
  // A cut runs from the end of the last kept element to the closing bracket, so blanks, commas and
  // NUL bytes in between go too: [ 1 ,\n\t2 ,\r\n 3 ] with a bound of 1 becomes [ 1]. With a bound
  // of 0 it starts right after the opening bracket and leaves []. With two overlays each array is
  // cut by itself, but features and kept speak of the last one.
  const Case cases[] = {
      {"a third feature left out",
       R"({"name":"n","overlays":{"features":[{"id":"a"},{"id":"b"},{"id":"c"}]},"uid":"u"})", 2, 3,
       2, R"({"name":"n","overlays":{"features":[{"id":"a"},{"id":"b"}]},"uid":"u"})"},
      {"as many as asked for", R"({"overlays":{"features":[1,2]}})", 2, 2, 2,
       R"({"overlays":{"features":[1,2]}})"},
      {"fewer", R"({"overlays":{"features":[1]}})", 5, 1, 1, R"({"overlays":{"features":[1]}})"},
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
       R"({"features":[1,2,3],"overlays":{"properties":{"features":[1,2,3]}}})", 1, 0, 0,
       R"({"features":[1,2,3],"overlays":{"properties":{"features":[1,2,3]}}})"},
      {"no overlays", R"({"name":"n"})", 1, 0, 0, R"({"name":"n"})"},
      {"overlays twice: both cut, the last counted",
       R"({"overlays":{"features":[1,2,3]},"overlays":{"features":[4,5]}})", 1, 2, 1,
       R"({"overlays":{"features":[1]},"overlays":{"features":[4]}})"},
      {"an escaped name is the same name", R"({"\u006fverlays":{"f\u0065atures":[1,2,3]}})", 1, 3,
       1, R"({"\u006fverlays":{"f\u0065atures":[1]}})"},
      {"a NUL byte the parser skips after the last kept feature",
       "{\"overlays\":{\"features\":[1\0,2\0,3]}}"s, 1, 3, 1, R"({"overlays":{"features":[1]}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const quor::MapFeaturePrefix prefix = prefixOf(c.document, c.maxFeatures);
    EXPECT_TRUE(prefix.sound);
    EXPECT_EQ(prefix.features, c.features);
    EXPECT_EQ(prefix.kept, c.kept);
    EXPECT_EQ(cutText(c.document, prefix), c.text);
    expectAgreement(c.document, c.maxFeatures);
  }
}

// Takes the cut text on through the reader that builds a MapInfo, to show that it yields a usable
// map and not merely well-formed JSON.
TEST(MapFeaturePrefix, ThePrefixParsesIntoTheFirstFeatures) {
  std::string document = R"({"name":"floor","overlays":{"features":[)";
  for (int i = 0; i < 5; ++i) {
    document += std::string(i > 0 ? "," : "") + R"({"id":"p)" + std::to_string(i) +
                R"(","properties":{"type":"25"},"geometry":{"type":"Point","coordinates":[)" +
                std::to_string(i) + ",1]}}";
  }
  document += "]}}";
  // Five points are written and three kept. Element i carries i both in its id and as its first
  // coordinate, so the third has to come out as p2 with x equal to 2.
  const quor::MapFeaturePrefix prefix = prefixOf(document, 3);
  const sp<quor::MapInfo> info =
      quor::MapInfo::makeWithStringSlice(StringSlice(cutText(document, prefix)));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name.toStdString(), "floor");
  ASSERT_EQ(info->pois.size(), 3u);
  EXPECT_EQ(info->pois[0].id.toStdString(), "p0");
  EXPECT_EQ(info->pois[2].id.toStdString(), "p2");
  EXPECT_EQ(info->pois[2].pose.x, 2.0f);
}

// The count follows the parser's rule for a name given twice: the last
// value is kept, whatever it is.
TEST(MapFeaturePrefix, ANameGivenTwiceCountsItsLastValue) {
  struct Case {
    const char* why;
    const char* document;
    size_t features;
  };
  // A later value replaces the earlier one whole, objects are not merged: after three features, a
  // second overlays of {} leaves a count of 0. The order matters too, as null followed by an array
  // counts the array.
  const Case cases[] = {
      {"features then null", R"({"overlays":{"features":[1,2,3],"features":null}})", 0},
      {"features then a number", R"({"overlays":{"features":[1,2,3],"features":7}})", 0},
      {"features then a string", R"({"overlays":{"features":[1,2,3],"features":"x"}})", 0},
      {"features then an object", R"({"overlays":{"features":[1,2,3],"features":{"a":[1]}}})", 0},
      {"features then an empty array", R"({"overlays":{"features":[1,2,3],"features":[]}})", 0},
      {"features then an array", R"({"overlays":{"features":[1,2,3],"features":[[1,2]]}})", 1},
      {"null then features", R"({"overlays":{"features":null,"features":[1,2]}})", 2},
      {"escaped name later", R"({"overlays":{"features":[1,2,3],"f\u0065atures":false}})", 0},
      {"a second overlays without features", R"({"overlays":{"features":[1,2,3]},"overlays":{}})",
       0},
      {"a second overlays that is null", R"({"overlays":{"features":[1,2,3]},"overlays":null})", 0},
      {"a second overlays that is an array",
       R"({"overlays":{"features":[1,2,3]},"overlays":[{"features":[1]}]})", 0},
      {"a second overlays with other features",
       R"({"overlays":{"features":[1,2,3]},"name":"n","overlays":{"features":[4]}})", 1},
      {"overlays null then features", R"({"overlays":null,"overlays":{"features":[1,2]}})", 2},
      {"features kept past other members",
       R"({"overlays":{"features":[1,2,3],"type":"FeatureCollection"},"uid":"u"})", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The count must be the same for all three bounds: 1 and 2 cut an array of three, while 16 is
    // more than any array in the table holds.
    for (size_t maxFeatures : {1, 2, 16}) {
      SCOPED_TRACE(maxFeatures);
      const quor::MapFeaturePrefix prefix = prefixOf(c.document, maxFeatures);
      EXPECT_TRUE(prefix.sound);
      EXPECT_EQ(prefix.features, c.features);
      expectAgreement(c.document, maxFeatures);
    }
  }
}

// Documents of every kind the parser takes or refuses, each with the
// features before and past the bound of two.
TEST(MapFeaturePrefix, AgreesWithTheParserOnEveryDocument) {
  struct Case {
    // Strings of their own, not pointers, since many of the names and documents are put together
    // at run time.
    std::string why;
    std::string document;
  };
  const std::string sixFeatures = features(6);
  // Writes six features with value in place of the one at index at, the others being {"id":0},
  // {"id":1} and so on. Under a bound of 2, index 0 lies among the kept features and indexes 4 and
  // 5 past them.
  const auto inFeature = [](int at, const std::string& value) {
    std::string list;
    for (int i = 0; i < 6; ++i) {
      list += (i ? "," : "") + (i == at ? value : "{\"id\":" + std::to_string(i) + "}");
    }
    return withFeatures(list);
  };
  // No verdict is listed, since expectAgreement takes it from the parser; the two groups only help
  // the reader. Texts with NUL bytes need the s suffix, because a plain literal would end at the
  // first one. The literal with a NUL inside a number is split in two because \02 would be read as
  // a single octal escape.
  std::vector<Case> cases = {
      // Shapes the parser takes.
      {"an empty object", "{}"},
      {"an empty array", "[]"},
      {"a top-level array", R"([{"overlays":{"features":[1,2,3]}}])"},
      {"overlays an array", R"({"overlays":[{"features":[1,2,3]}]})"},
      {"features an object", R"({"overlays":{"features":{"a":[1,2,3]}}})"},
      {"features deeper", R"({"a":{"overlays":{"features":[1,2,3]}}})"},
      {"pretty printed",
       "{\r\n  \"overlays\": {\r\n    \"features\": [\r\n      1,\r\n      2,\r\n"
       "      3\r\n    ]\r\n  }\r\n}\r\n"},
      {"every kind of value", withFeatures(R"(1,-2,3.5,-0.25e-3,1E+2,true,false,null,"s",[],{},)"
                                           R"([[[0,0]]],{"a":{"b":[null]}})")},
      {"UTF-8 and escapes in values",
       withFeatures(R"("\u00e9\n\t\\\"\/\b\f\r","é€😀",{"k\ud83d\ude00":"\uD83D\uDE00"},"\u007f")")},
      {"names that are not features",
       R"({"overlays":{"featuresX":[1,2,3],"feature":[1],"Features":[1],"f\u0065atures ":[1]}})"},
      {"an escaped quote in a name", R"({"overlays":{"feat\"ures":[1,2,3]}})"},
      {"an escaped slash in a name", R"({"overlays":{"fe\/atures":[1,2,3]}})"},
      {"a non-ASCII name", R"({"overlays":{"féatures":[1,2,3],"features":[1]}})"},
      {"a surrogate pair in a name", R"({"overlays":{"\ud83d\ude00":[1,2,3],"features":[1]}})"},
      {"every character of a name escaped",
       R"({"\u006f\u0076\u0065\u0072\u006c\u0061\u0079\u0073":)"
       R"({"\u0066\u0065\u0061\u0074\u0075\u0072\u0065\u0073":[1,2,3]}})"},
      {"the largest integers", withFeatures("9223372036854775807,-9223372036854775808,0,-0")},
      {"the largest reals", withFeatures("1.7976931348623157e308,-1.7976931348623157e308,1e308,"
                                         "10e307,17976931348623157e292")},
      {"reals that underflow", withFeatures("1e-400,-4e-324,0e999999999999,0.000e400")},
      {"a long exponent", withFeatures("1e0000000000000000000000307,1e-99999999999999999999")},
      {"a NUL after a number", "{\"overlays\":{\"features\":[1\0,2,3\0]}}"s},
      {"a NUL after each literal", "{\"overlays\":{\"features\":[true\0,false\0,null\0]}}"s},
      {"a NUL after a member's number",
       "{\"a\":1\0,\"overlays\":{\"features\":[1,2,3]},\"b\":2\0}"s},
      {"a NUL after a real", "{\"overlays\":{\"features\":[1.5\0,2e3\0,3]}}"s},
      {"a NUL before white space", "{\"overlays\":{\"features\":[1\0 ,2,3 ]}}"s},
      // Shapes the parser refuses.
      {"an empty text", ""},
      {"white space only", " \n"},
      {"a top-level number", "1"},
      {"a top-level string", R"("a")"},
      {"a top-level literal", "true"},
      {"a byte order mark", "\xEF\xBB\xBF{}"},
      {"text after the document", R"({"a":1} x)"},
      {"a second document", R"({"a":1}{})"},
      {"a NUL after the document", "{}\0"s},
      {"two NULs after a number", "{\"overlays\":{\"features\":[1\0\0,2,3]}}"s},
      {"a NUL after a string", "{\"overlays\":{\"features\":[\"a\"\0,2,3]}}"s},
      {"a NUL after an opening bracket", "{\"overlays\":{\"features\":[\0 1,2,3]}}"s},
      {"a NUL after a comma", "{\"overlays\":{\"features\":[1,\0 2,3]}}"s},
      {"a NUL after a colon", "{\"a\":\0 1}"s},
      {"a NUL after a closing bracket", "{\"overlays\":{\"features\":[[1]\0,2,3]}}"s},
      {"a NUL after white space", "{\"overlays\":{\"features\":[1 \0,2,3]}}"s},
      {"a NUL inside a number",
       "{\"overlays\":{\"features\":[1\0"
       "2,3]}}"s},
      {"a NUL inside a string", "{\"overlays\":{\"features\":[\"a\0b\",2,3]}}"s},
      {"a NUL inside a name", "{\"a\0\":1}"s},
      {"an escaped NUL in a value", R"({"overlays":{"features":["\u0000",2,3]}})"},
      {"an escaped NUL in a name", R"({"overlays":{"features\u0000":[1,2,3]}})"},
      {"a lone high surrogate", R"({"overlays":{"features":["\ud83d",2,3]}})"},
      {"a lone low surrogate", R"({"overlays":{"features":["\ude00",2,3]}})"},
      {"a high surrogate before another escape", R"({"overlays":{"features":["\ud83d\u0041"]}})"},
      {"a high surrogate before a short escape", R"({"overlays":{"features":["\ud83d\n"]}})"},
      {"a surrogate pair the wrong way round", R"({"overlays":{"features":["\ude00\ud83d"]}})"},
      {"a lone surrogate in a name", R"({"\ud83d":1})"},
      {"a short \\u escape", R"({"a":"\u12"})"},
      {"a \\u escape that is not hex", R"({"a":"\u12G4"})"},
      {"an unknown escape", R"({"a":"\x41"})"},
      {"an escaped apostrophe", R"({"a":"\'"})"},
      {"a backslash at the end", "{\"a\":\"\\"},
      {"a raw tab in a string", "{\"a\":\"\t\"}"},
      {"a raw line break in a string", "{\"a\":\"\n\"}"},
      {"a raw control character in a string", "{\"a\":\"\x1f\"}"},
      {"a lone continuation byte", "{\"a\":\"\x80\"}"},
      {"a cut two-byte character", "{\"a\":\"\xC3\"}"},
      {"an overlong character", "{\"a\":\"\xC0\x80\"}"},
      {"an overlong three-byte character", "{\"a\":\"\xE0\x80\xAF\"}"},
      {"an encoded surrogate", "{\"a\":\"\xED\xA0\x80\"}"},
      {"a character past U+10FFFF", "{\"a\":\"\xF4\x90\x80\x80\"}"},
      {"a byte never in UTF-8", "{\"a\":\"\xF8\"}"},
      {"a character cut by the end", "{\"a\":\"\xF0\x9F\x98"},
      {"UTF-8 outside a string", "{\"a\":1,\xC3\xA9}"},
      {"a name that is not a string", R"({a:1})"},
      {"a number as a name", R"({1:1})"},
      {"a missing colon", R"({"a" 1})"},
      {"a missing comma", R"({"a":1 "b":2})"},
      {"a trailing comma in an object", R"({"a":1,})"},
      {"a trailing comma in an array", withFeatures("1,2,")},
      {"two commas", withFeatures("1,,2")},
      {"a leading comma", withFeatures(",1")},
      {"mismatched brackets", R"({"overlays":{"features":[1,2}})"},
      {"an unclosed string", R"({"overlays":{"features":[{"id":"open]}})"},
      {"too large an integer", withFeatures("9223372036854775808")},
      {"too large a negative integer", withFeatures("-9223372036854775809")},
      {"a twenty-digit integer", withFeatures("99999999999999999999")},
      {"a real past the largest", withFeatures("1.7976931348623159e308")},
      {"a real at 10^309", withFeatures("1e309")},
      {"a small mantissa with a large exponent", withFeatures("0.1e310")},
      {"a negative real past the largest", withFeatures("-2e308")},
      {"a long mantissa past the largest", withFeatures("1" + std::string(400, '0'))},
      {"a long mantissa that is a real", withFeatures("1" + std::string(400, '0') + ".0")},
      {"a huge exponent", withFeatures("1e99999999999999999999")},
      {"leading zeros", withFeatures("01")},
      {"negative leading zeros", withFeatures("-01")},
      {"a plus sign", withFeatures("+1")},
      {"a bare minus", withFeatures("-")},
      {"a minus before a space", withFeatures("- 1")},
      {"a point without digits", withFeatures("1.")},
      {"a point first", withFeatures(".5")},
      {"an exponent without digits", withFeatures("1e")},
      {"an exponent sign without digits", withFeatures("1e+")},
      {"hexadecimal", withFeatures("0x10")},
      {"a number then letters", withFeatures("1x")},
      {"a literal then a number", withFeatures("true1")},
      {"a cut literal", withFeatures("tru")},
      {"a literal too long", withFeatures("truex")},
      {"a capital literal", withFeatures("True")},
      {"NaN", withFeatures("NaN")},
      {"Infinity", withFeatures("-Infinity")},
      {"a bare word", withFeatures("abc")},
      {"single quotes", withFeatures("'a'")},
      {"a comment", withFeatures("1/*x*/")},
  };
  // The bad values of the list above, each in the first feature, in one
  // past the bound and in a member after the features.
  const char* const badValues[] = {"tru",
                                   "9223372036854775808",
                                   "1e309",
                                   "01",
                                   "\"\\u0000\"",
                                   "\"\\ud800\"",
                                   "\"\x80\"",
                                   "1 2",
                                   "[1,]",
                                   "{\"a\":1,}",
                                   "[1 2]",
                                   "{\"a\":1 \"b\":2}",
                                   "\"a raw tab in a string of some length:\t\""};
  // Each value gives six documents. A fault ahead of the cut keeps its place in the cut text,
  // while one behind it has to be carried back by placeInWhole. A fault in feature 4 lies past the
  // bound of two and must still survive the cut, as expectAgreement wants the cut text refused
  // with the same words.
  for (const char* value : badValues) {
    cases.push_back({"first feature " + std::string(value), inFeature(0, value)});
    cases.push_back({"a feature past the bound " + std::string(value), inFeature(4, value)});
    cases.push_back({"the last feature " + std::string(value), inFeature(5, value)});
    cases.push_back({"after the features " + std::string(value),
                     R"({"overlays":{"features":[)" + sixFeatures + R"(],"x":)" + value + "}}"});
    cases.push_back({"after the overlays " + std::string(value),
                     R"({"overlays":{"features":[)" + sixFeatures + R"(]},"x":)" + value + "}"});
    cases.push_back(
        {"before the features " + std::string(value),
         R"({"x":)" + std::string(value) + R"(,"overlays":{"features":[)" + sixFeatures + "]}}"});
  }
  // Nesting as deep as the parser goes, and one deeper.
  const size_t depth = JSON_PARSER_MAX_DEPTH;
  cases.push_back(
      {"arrays nested to the limit", std::string(depth, '[') + std::string(depth, ']')});
  cases.push_back(
      {"arrays nested past the limit", std::string(depth + 1, '[') + std::string(depth + 1, ']')});
  // A plain value counts as a level of its own: depth - 1 brackets around a 1 just reach the
  // limit, depth brackets around it exceed it, though the same brackets with nothing inside are
  // accepted.
  cases.push_back(
      {"a number at the limit", std::string(depth - 1, '[') + "1" + std::string(depth - 1, ']')});
  cases.push_back(
      {"a number past the limit", std::string(depth, '[') + "1" + std::string(depth, ']')});
  std::string objects;
  for (size_t i = 0; i < depth; ++i) {
    objects += "{\"a\":";
  }
  cases.push_back({"objects past the limit", objects + "1" + std::string(depth, '}')});
  // The root object, overlays and the features array already use three levels, so depth more
  // brackets go past the limit. They stand in the fourth feature, beyond a bound of 2.
  cases.push_back({"features nested past the limit",
                   withFeatures("1,2,3," + std::string(depth, '[') + std::string(depth, ']'))});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Covers the three kinds of cut: 0 keeps no feature, 2 cuts within the longer arrays, and 100
    // is more than any document here holds, so nothing has to be left out.
    for (size_t maxFeatures : {0, 2, 100}) {
      SCOPED_TRACE(maxFeatures);
      expectAgreement(c.document, maxFeatures);
    }
  }
}

// A raw control character in a string is refused wherever it falls: in the
// eight bytes the walk reads at a time or in the few left after the last
// eight near the end of the text; 0x1F, the last control character, and
// 0x01 alike, in names and in values, inside the features and out.
TEST(MapFeaturePrefix, ARawControlCharacterInAStringIsRefusedWhereverItFalls) {
  for (const char control : {'\x1F', '\x01'}) {
    // 20 characters: in the first two shapes, where two bytes follow the
    // string's, the last four are left after the last eight read at once.
    for (size_t at = 0; at < 20; ++at) {
      // In the first two shapes 22 bytes remain from the first character of the content to the
      // end: two reads of eight take characters 0 to 15, and 16 to 19 fall among the last six
      // bytes. In the other four shapes at least 26 bytes remain, so a third read of eight takes
      // those characters as well.
      std::string content(20, 'a');
      content[at] = control;
      const std::string quoted = "\"" + content + "\"";
      // The string stands in turn as an array element, a value, a name ahead of the overlays, a
      // feature, a value within a feature, and a name in a feature past the bound of two.
      const std::string documents[] = {
          "[" + quoted + "]",
          "{\"a\":" + quoted + "}",
          "{" + quoted + ":1,\"overlays\":{\"features\":[1,2,3]}}",
          withFeatures("1," + quoted + ",3"),
          withFeatures("{\"id\":" + quoted + "},2,3"),
          withFeatures("1,2,3,{" + quoted + ":1}"),
      };
      for (const std::string& document : documents) {
        // Prints the control character as an escape, so a failure shows where it sits.
        SCOPED_TRACE(testing::PrintToString(document));
        JsonParseError error;
        ASSERT_FALSE(parse(document, &error));
        // rfind with position 0 can match only at the very start, so this tests how the message
        // begins. It makes sure the parser refuses the document because of the control character
        // and not for some slip in the shape around it.
        EXPECT_EQ(error.text.rfind("control character", 0), 0u) << error.text;
        EXPECT_FALSE(prefixOf(document, 2).sound);
        for (size_t maxFeatures : {0, 2, 100}) {
          expectAgreement(document, maxFeatures);
        }
      }
    }
  }
}

// A fault far past the bound is found where the parser finds it, in its
// words: lines, columns of multi-byte characters and NUL bytes the parser
// skipped before it are counted as the parser counts them.
TEST(MapFeaturePrefix, AFaultPastTheBoundIsPlacedInTheWholeDocument) {
  // Each element holds characters of two, three and four bytes, where bytes and columns drift
  // apart, and two NUL bytes after numbers. All of that lies in the part left out, so it has to be
  // counted when a place is carried back.
  const std::string element = "{\"id\":\"f%\",\"name\":\"é€😀\",\"c\":[%\0,1.5\0]}"s;
  struct Case {
    const char* why;
    std::string document;
  };
  // In the document cut short, 700 bytes end in the fifteenth feature, after the first byte of its
  // four-byte character, so the text stops in the middle of a character and well past the bound of
  // three.
  const Case cases[] = {
      {"one line", withFeatures(features(40, element) + ",tru")},
      {"one feature a line", withFeatures(features(40, element + "\n") + ",tru")},
      {"a line break before the fault's line",
       withFeatures(features(40, element) + ",\n  {\"a\":tru}")},
      {"the fault in a later member",
       R"({"overlays":{"features":[)" + features(40, element + "\n") + "]},\"x\":[1,]}"},
      {"two arrays cut before the fault", R"({"overlays":{"features":[)" + features(40, element) +
                                              R"(],"features":[)" + features(40, element) +
                                              R"(]},"x":"\u0000"})"},
      {"a document cut short", withFeatures(features(40, element)).substr(0, 700)},
      {"a string cut short", withFeatures(features(40, element) + ",\"open")},
      {"a NUL the parser does not skip", withFeatures(features(40, element) + ",[1]\0"s)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const quor::MapFeaturePrefix prefix = prefixOf(c.document, 3);
    EXPECT_FALSE(prefix.sound);
    // Makes sure that something was cut ahead of the fault; with nothing left out the cut text
    // would equal the whole and the comparison of places would prove nothing.
    EXPECT_FALSE(prefix.leftOut.empty());
    expectAgreement(c.document, 3);
  }
}

// Every prefix of a document is judged as the parser judges it, and so is
// the document with each of its bytes taken out.
TEST(MapFeaturePrefix, AgreesWithTheParserOnEveryCutAndEveryByteLeftOut) {
  // Packs an escape, a two-byte character, NUL bytes, a real and literals into a short text; it is
  // kept short because the two loops below run the full comparison about twice for each of its
  // bytes.
  const std::string document =
      "{\"name\":\"é\",\"overlays\":{\"type\":\"FeatureCollection\",\"features\":[" +
      features(4, "{\"id\":\"\\u0066%\",\"c\":[%\0,-1.5e2],\"ok\":true}"s) + "]},\"uid\":null}";
  // Runs from the empty text up to and including the whole document, the one length at which it is
  // complete.
  for (size_t length = 0; length <= document.size(); ++length) {
    SCOPED_TRACE(length);
    expectAgreement(document.substr(0, length), 2);
  }
  for (size_t at = 0; at < document.size(); ++at) {
    SCOPED_TRACE(at);
    // Some of these stay sound and some do not: -1.5e2 without its minus is still a number,
    // without the 5 it is not. Both branches of expectAgreement are therefore used.
    expectAgreement(document.substr(0, at) + document.substr(at + 1), 2);
  }
}

// Valid documents changed at random, a byte at a time, from a fixed seed.
TEST(MapFeaturePrefix, AgreesWithTheParserOnMutatedDocuments) {
  // Used in turn by round. The second has a name features outside the overlays and two features
  // arrays inside, the third has white space in many places.
  const std::vector<std::string> seeds = {
      withFeatures(features(5, "{\"id\":\"f%\",\"c\":[%,2.5e-1],\"p\":{\"t\":\"\\u00e9\"}}")),
      "{\"f\\u0065atures\":1,\"overlays\":{\"features\":[1\0,true\0,\"😀\",[-0]],\"features\":[1,2,3]}}"s,
      "{\"overlays\" : {\r\n \"features\" : [ null , {\"a\" : [ ] } , 123456789 ]\n}\n}\n",
  };
  // Holds the characters JSON gives a meaning to, digits, the letters of the literals, and single
  // bytes of multi-byte characters, so that a change tends to touch the grammar or break a
  // character.
  const std::string alphabet =
      "{}[]\":,\\u0123456789-+.eEtrufalsn \n\t\x80\xC3\xA9\xED\xF0\x9F"s + std::string(1, '\0');
  // The standard fixes this engine's output for a given seed, so a test program meets the same
  // documents on each run and a failure can be repeated.
  std::mt19937 random(68);
  for (int round = 0; round < 20000; ++round) {
    std::string document = seeds[size_t(round) % seeds.size()];
    const int changes = 1 + int(random() % 3);
    // Stops once the erasures have emptied the text, since a remainder by its size would then
    // divide by zero.
    for (int change = 0; change < changes && !document.empty(); ++change) {
      const size_t at = random() % document.size();
      const char byte = alphabet[random() % alphabet.size()];
      switch (random() % 4) {
        case 0:
          document.insert(document.begin() + long(at), byte);
          break;
        case 1:
          document.erase(at, 1);
          break;
        case 2:
          document[at] = byte;
          break;
        default:
          // Copies a piece of up to eight bytes to another place, which can double a bracket, a
          // comma or part of a name. The piece is shorter when it starts near the end, where
          // substr stops.
          document.insert(at, document.substr(random() % document.size(), 1 + random() % 8));
          break;
      }
    }
    SCOPED_TRACE(testing::PrintToString(document));
    // Bounds of 0 to 3, so that cuts fall before, among and after the few features of the seeds.
    expectAgreement(document, random() % 4);
    // A failed ASSERT leaves only expectAgreement, not this test, so the loop has to look for
    // itself. It ends at the first document that disagrees instead of reporting many of the 20000.
    if (HasFailure()) {
      return;
    }
  }
}

// Listens to a walk, keeps each report for checking afterwards and can call the walk off after a
// chosen number of reports.
class StoppingProgress : public kivo::WorkProgress {
 public:
  bool onWorkProgress(uint64_t done, uint64_t total) override {
    reports.push_back(done);
    // The parameter hides the member of the same name, hence the this.
    this->total = total;
    // The current report is already in the list: with stopAfter at 2 the first call gives 1 < 2
    // and goes on, the second gives 2 < 2 and asks the walk to stop.
    return reports.size() < stopAfter;
  }
  std::vector<uint64_t> reports;
  uint64_t total = 0;
  // The default is a number no walk reaches, so a listener that is not told otherwise lets it
  // finish.
  size_t stopAfter = SIZE_MAX;
};

TEST(MapFeaturePrefix, ReportsItsProgressAndStopsWhenAsked) {
  // An element with a six-digit index takes 45 bytes with its comma, so the last 300000 make 13.5
  // million bytes; the shorter ones bring the text to about 17.8 million.
  const std::string document =
      withFeatures(features(400000, "[%,%,\"abcdefghijklmnopqrstuvwxyz\"]"));
  // The gap between reports may be up to 9 MiB, so the text has to be long enough for several of
  // them to come.
  ASSERT_GT(document.size(), size_t(16) << 20);
  StoppingProgress progress;
  quor::MapFeaturePrefix prefix =
      quor::mapFeaturePrefix(document.data(), document.size(), 5, &progress);
  EXPECT_TRUE(prefix.sound);
  EXPECT_EQ(prefix.features, 400000u);
  ASSERT_GE(progress.reports.size(), 3u);
  EXPECT_EQ(progress.total, document.size());
  // Reports must rise strictly, so none comes twice for the same byte count, and lie at most 9 MiB
  // apart, which limits how far a walk goes on before it can be called off.
  for (size_t i = 1; i < progress.reports.size(); ++i) {
    EXPECT_GT(progress.reports[i], progress.reports[i - 1]);
    EXPECT_LE(progress.reports[i] - progress.reports[i - 1], size_t(9) << 20);
  }

  // A fresh listener, because stopAfter is held against the number of reports it has stored.
  StoppingProgress stopping;
  stopping.stopAfter = 2;
  prefix = quor::mapFeaturePrefix(document.data(), document.size(), 5, &stopping);
  // A cancelled walk says not sound although the document is, so a caller has to look at cancelled
  // before taking sound as a verdict. Nothing found so far is handed out: the count is 0 and there
  // are no cuts.
  EXPECT_TRUE(prefix.cancelled);
  EXPECT_FALSE(prefix.sound);
  EXPECT_EQ(prefix.features, 0u);
  EXPECT_TRUE(prefix.leftOut.empty());
  // No further report may follow the one that was answered with false.
  EXPECT_EQ(stopping.reports.size(), 2u);
}

}  // namespace

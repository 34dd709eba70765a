/*
 * Checks JsonNode, a handle on a jansson value, from parsing and dotted lookup through typed
 * getters to editing and dumping. Lookups that find nothing give a null node, on which further
 * calls are still allowed, so the tests chain get, at and the getters without checking each step.
 * Getters return an optional answer that is empty when the type does not fit. The fixture collects
 * log lines, since a parse failure is reported by one line as well as by a null node. Nodes share
 * values instead of copying them, which the lifetime and building tests rely on.
 */
#include "json_node/json_node.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstring>
#include <string>
#include <vector>

#include "log/logger.h"
#include "support/png_fixture.h"

namespace {

class JsonNodeTest : public ::testing::Test {
 protected:
  // Static, so it has no `this`; the fixture's vector arrives through `context`.
  static void collect(const char* line, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(line);
  }
  void SetUp() override { kivo::setLogSink(collect, &lines); }
  // Unset before `lines` is destroyed, as the sink keeps a pointer to it.
  void TearDown() override { kivo::setLogSink(nullptr, nullptr); }

  std::vector<std::string> lines;
};

// Holds whole numbers next to reals (65 and 0.05), an array of mixed types and a chain of nested
// objects, so one document serves the lookup, array, lifetime and file tests.
const char kMap[] = R"({
  "resolution": 0.05,
  "origin": {"x": -12.5, "y": 3, "yaw": 0},
  "occupied_thresh": 65,
  "image": "map.png",
  "negate": false,
  "layers": [1, 2.0, "three", null],
  "deep": {"a": {"b": {"c": 7}}}
})";

TEST_F(JsonNodeTest, DottedPathsReachNestedMembers) {
  JsonNode map = JsonNode::makeWithCString(kMap);
  ASSERT_TRUE(map);
  struct Case {
    const char* path;
    bool found;
    double number;
  };
  // Empty parts between, before or after dots are skipped, so "origin..y" and ".origin.y." both
  // mean "origin.y". A path that tries to go on through a number finds nothing.
  const Case cases[] = {
      {"resolution", true, 0.05}, {"origin.x", true, -12.5}, {"origin..y", true, 3},
      {".origin.y.", true, 3},    {"deep.a.b.c", true, 7},   {"origin.z", false, 0},
      {"resolution.x", false, 0}, {"nothing.x", false, 0},   {"origin.x.y", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    JsonNode node = map.get(c.path);
    EXPECT_EQ(bool(node), c.found);
    if (c.found) {
      // None of the expected numbers is -1, so a getter that gives no answer fails here.
      // "origin.y" is the integer 3, which doubleValue accepts.
      EXPECT_EQ(node.doubleValue().valueOr(-1), c.number);
      EXPECT_EQ(map.rawGet(c.path), node.value());
    }
  }
  EXPECT_STREQ(map.child("image").stringValue().valueOr(""), "map.png");
  // A result is a node in its own right, so a path may be walked in pieces: "deep.a.b" and then
  // "c" equals "deep.a.b.c".
  EXPECT_EQ(map.get("deep.a.b").get("c").intValue().valueOr(0), 7);
  EXPECT_FALSE(JsonNode().get("origin"));
  EXPECT_TRUE(lines.empty());
}

TEST_F(JsonNodeTest, LongKeysAndPathsAreHandledSafely) {
  const std::string longKey(600, 'k');
  JsonNode doc = JsonNode::makeWithCString(("{\"" + longKey + "\": {\"x\": 1}}").c_str());
  ASSERT_TRUE(doc);
  // A key without dots is found whatever its length.
  EXPECT_TRUE(doc.get(longKey.c_str()));
  // A dotted path that does not fit the working copy finds nothing.
  EXPECT_FALSE(doc.get((longKey + ".x").c_str()));
  EXPECT_FALSE(doc.remove((longKey + ".x").c_str()));

  // Empty parts are skipped, so extra dots lengthen the path without changing its target: 505 + 5,
  // 505 + 6 and 505 + 7 characters. The longest dotted path accepted is 511, and the last one
  // fails for its length alone.
  std::string key(505, 'm');
  JsonNode fits = JsonNode::makeWithCString(("{\"" + key + "\": {\"xyzw\": 2}}").c_str());
  EXPECT_EQ(fits.get((key + ".xyzw").c_str()).intValue().valueOr(0), 2);   // 510 characters
  EXPECT_EQ(fits.get((key + "..xyzw").c_str()).intValue().valueOr(0), 2);  // 511
  EXPECT_FALSE(fits.get((key + "...xyzw").c_str()));                       // 512
}

TEST_F(JsonNodeTest, GettersAnswerOnlyForTheirOwnTypes) {
  JsonNode doc = JsonNode::makeWithCString(
      R"({"int": 2, "real": 2.0, "big": 4294967297, "neg": -4294967297, "t": true, "f": false,
          "zero": 0, "s": "text", "n": null, "huge": 9223372036854775807})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc.get("int").doubleValue().valueOr(0), 2.0);
  EXPECT_EQ(doc.get("int").floatValue().valueOr(0), 2.0f);
  // EXPECT_FALSE on a getter asks whether there is an answer, not whether the value is zero or
  // false. An integer widens to a real, but a real is never read as an integer, even when it is
  // whole like 2.0.
  EXPECT_FALSE(doc.get("real").int64Value());
  EXPECT_FALSE(doc.get("real").intValue());
  EXPECT_EQ(doc.get("real").doubleValue().valueOr(0), 2.0);
  // 32-bit getters keep the low 32 bits of the 64-bit value.
  EXPECT_EQ(doc.get("big").int64Value().valueOr(0), 4294967297LL);
  // 4294967297 is 2^32 + 1, whose low 32 bits are 1. The low halves of its negative and of 2^63 -
  // 1 are all ones, which read as -1.
  EXPECT_EQ(doc.get("big").intValue().valueOr(0), 1);
  EXPECT_EQ(doc.get("big").int32Value().valueOr(0), 1);
  EXPECT_EQ(doc.get("neg").intValue().valueOr(0), -1);
  EXPECT_EQ(doc.get("huge").intValue().valueOr(0), -1);
  EXPECT_EQ(doc.get("t").boolValue().valueOr(false), true);
  // The fallback is the opposite of the expected value, so a missing answer cannot pass for false.
  EXPECT_EQ(doc.get("f").boolValue().valueOr(true), false);
  EXPECT_FALSE(doc.get("zero").boolValue());
  EXPECT_FALSE(doc.get("s").doubleValue());
  EXPECT_FALSE(doc.get("t").intValue());
  EXPECT_FALSE(doc.get("int").stringValue());
  // A member holding JSON null exists, so its node is true, unlike that of a missing member, yet
  // the getters give no answer for it.
  EXPECT_TRUE(doc.get("n"));
  EXPECT_FALSE(doc.get("n").boolValue());
  EXPECT_FALSE(doc.get("n").stringValue());
  EXPECT_FALSE(JsonNode().doubleValue());
  EXPECT_FALSE(JsonNode().stringValue());
}

TEST_F(JsonNodeTest, ArraysIndexAndMeasure) {
  JsonNode map = JsonNode::makeWithCString(kMap);
  JsonNode layers = map.get("layers");
  ASSERT_EQ(layers.size(), 4);
  EXPECT_TRUE(layers.asArray());
  EXPECT_EQ(layers.at(0).intValue().valueOr(0), 1);
  EXPECT_STREQ(layers.at(2).stringValue().valueOr(""), "three");
  EXPECT_FALSE(layers.at(4));
  EXPECT_FALSE(layers.at(-1));
  // Only array elements are counted: this object has seven members and still measures 0.
  EXPECT_EQ(map.size(), 0);
  EXPECT_FALSE(map.at(0));
  EXPECT_FALSE(map.asArray());
}

TEST_F(JsonNodeTest, LookupResultsOutliveTheirDocument) {
  JsonNode origin;
  {
    // The document's node dies at the end of this block, so `origin` must keep its value alive by
    // itself.
    JsonNode map = JsonNode::makeWithCString(kMap);
    origin = map.get("origin");
  }
  EXPECT_EQ(origin.get("x").floatValue().valueOr(0), -12.5f);
  // The copy refers to the same value as `origin`; the move hands that on and leaves `copy` null.
  JsonNode copy = origin;
  JsonNode moved = std::move(copy);
  EXPECT_EQ(moved.value(), origin.value());
  EXPECT_TRUE(copy.isNull());
}

TEST_F(JsonNodeTest, ParseFailuresAreLoggedAndGiveNull) {
  const char* bad[] = {
      "{\"resolution\"",  // cut short
      "{\"a\": 1,}",      // trailing comma
      "",                 // nothing
      "42",               // top-level scalar
      "\"text\"",         // ditto
      "null",             // ditto
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // Cleared for each text so that the count below covers just these two parses, one line each.
    lines.clear();
    EXPECT_FALSE(JsonNode::makeWithCString(text));
    EXPECT_FALSE(JsonNode::makeWithStringSlice(StringSlice(text)));
    ASSERT_EQ(lines.size(), 2u);
    // The whole line is compared, so changing the message or the number in its prefix breaks this
    // test.
    for (const std::string& line : lines)
      EXPECT_EQ(line, "src/json_node(27): error: Failed to load JsonConfig from buffer.\n");
  }
  // A slice is parsed over its own bytes, not up to a NUL.
  EXPECT_TRUE(JsonNode::makeWithStringSlice(StringSlice::makeUnowned("[1]xyz", 3, false)));

  // The threshold is global. It silences the line but not the failure, and it has to be put back
  // or later tests that count lines would find none. EXPECT, unlike ASSERT, lets the test go on to
  // that step after a failure.
  kivo::gLogThreshold = kivo::kLogFatal;
  lines.clear();
  EXPECT_FALSE(JsonNode::makeWithCString("{"));
  EXPECT_TRUE(lines.empty());
  kivo::gLogThreshold = kivo::kLogWarning;
}

TEST_F(JsonNodeTest, FilesAreReadWhole) {
  // strlen leaves out the literal's closing NUL, so the file holds the JSON text alone.
  kivo_test::writeFile("map.json", std::vector<uint8_t>(kMap, kMap + std::strlen(kMap)));
  JsonNode map = JsonNode::makeWithContentsOfFile("map.json");
  ASSERT_TRUE(map);
  EXPECT_EQ(map.get("occupied_thresh").intValue().valueOr(0), 65);

  EXPECT_FALSE(JsonNode::makeWithContentsOfFile("absent.json"));
  EXPECT_TRUE(lines.empty());  // an unreadable file is not a parse failure

  // Cut off inside a key: the file can be read but not parsed, so this time one line is logged.
  kivo_test::writeFile("broken.json", {'{', '"'});
  EXPECT_FALSE(JsonNode::makeWithContentsOfFile("broken.json"));
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(JsonNodeTest, RemoveDeletesOnlyTheLastKeyOfAnExistingPath) {
  JsonNode doc = JsonNode::makeWithCString(R"({"a": {"b": 1, "c": 2}, "n": 5, "k": 0})");
  EXPECT_TRUE(doc.remove("a.b"));
  // Sorted keys give one fixed text to compare, whatever order the members are stored in: "k"
  // comes before "n" here although it was written after it.
  EXPECT_EQ(doc.dump(JSON_COMPACT | JSON_SORT_KEYS).toStdString(), R"({"a":{"c":2},"k":0,"n":5})");
  struct Case {
    const char* why;
    const char* path;
  };
  // "a.b" is a miss because it was removed just above. The dump after each miss shows that a
  // failed removal changes nothing.
  const Case misses[] = {
      {"missing last key", "a.b"}, {"missing middle key", "x.c"}, {"path through a number", "n.z"},
      {"only dots", ".."},         {"missing plain key", "zz"},
  };
  for (const Case& c : misses) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(doc.remove(c.path));
    EXPECT_EQ(doc.dump(JSON_COMPACT | JSON_SORT_KEYS).toStdString(),
              R"({"a":{"c":2},"k":0,"n":5})");
  }
  EXPECT_TRUE(doc.remove("k"));
  // The last part that is not empty names the victim, so this removes "c" from "a" and leaves "a"
  // behind as an empty object.
  EXPECT_TRUE(doc.remove(".a..c."));
  EXPECT_EQ(doc.dump(JSON_COMPACT | JSON_SORT_KEYS).toStdString(), R"({"a":{},"n":5})");
  EXPECT_FALSE(JsonNode().remove("a"));
}

TEST_F(JsonNodeTest, BuiltDocumentsDumpWithTheGivenFlags) {
  JsonNode doc = JsonNode::makeObject();
  // set and append return 0 on success and -1 when they refuse.
  EXPECT_EQ(doc.set("name", JsonNode::makeString("lab")), 0);
  EXPECT_EQ(doc.set("resolution", JsonNode::makeReal(0.05)), 0);
  JsonNode origin = JsonNode::makeArray();
  EXPECT_EQ(origin.append(JsonNode::makeReal(-12.345678912)), 0);
  EXPECT_EQ(origin.append(JsonNode::makeReal(1.0 / 3.0)), 0);
  EXPECT_EQ(origin.append(JsonNode::makeReal(0.0)), 0);
  EXPECT_EQ(doc.set("origin", origin), 0);
  EXPECT_EQ(doc.set("negate", JsonNode::makeInteger(0)), 0);
  EXPECT_EQ(doc.set("big", JsonNode::makeInteger(4294967297LL)), 0);
  EXPECT_EQ(doc.set("flag", JsonNode::makeBool(true)), 0);
  EXPECT_EQ(doc.set("raw", JsonNode::makeString("a\0b", 3)), 0);

  // The static-map writer's flags: reals with 7 significant digits.
  EXPECT_EQ(doc.dump(0x3800).toStdString(),
            "{\"name\": \"lab\", \"resolution\": 0.05, \"origin\": [-12.34568, 0.3333333, 0.0], "
            "\"negate\": 0, \"big\": 4294967297, \"flag\": true, \"raw\": \"a\\u0000b\"}");
  // Without a precision, reals get 17 significant digits, enough to read back the same double, so
  // 0.05 shows its rounding error. Members keep the order in which they were set.
  EXPECT_EQ(doc.dump(0).toStdString(),
            "{\"name\": \"lab\", \"resolution\": 0.050000000000000003, \"origin\": "
            "[-12.345678912, 0.33333333333333331, 0.0], \"negate\": 0, \"big\": 4294967297, "
            "\"flag\": true, \"raw\": \"a\\u0000b\"}");
  EXPECT_EQ(origin.dump(JSON_INDENT(2) | JSON_REAL_PRECISION(3)).toStdString(),
            "[\n  -12.3,\n  0.333,\n  0.0\n]");

  // The document shares `origin`: a change through one is seen by both.
  origin.append(JsonNode::makeInteger(9));
  // Three reals were there when `origin` was set; the fourth element is the 9 appended afterwards.
  EXPECT_EQ(doc.get("origin").size(), 4);

  // jansson reads "\u0000" back only when asked to, so drop it first.
  EXPECT_TRUE(doc.remove("raw"));
  sp<KivoString> text = doc.dumpString(JSON_COMPACT | JSON_SORT_KEYS);
  ASSERT_TRUE(text);
  JsonNode reread = JsonNode::makeWithStringSlice(StringSlice(text));
  EXPECT_EQ(reread.get("big").int64Value().valueOr(0), 4294967297LL);
  EXPECT_EQ(reread.get("origin").at(3).intValue().valueOr(0), 9);
}

TEST_F(JsonNodeTest, NullsAndWrongTargetsAreRefused) {
  // A null node dumps to an empty slice that still counts as NUL-terminated, whereas dumpString
  // gives a null pointer.
  EXPECT_EQ(JsonNode().dump(0).length(), 0);
  EXPECT_TRUE(JsonNode().dump(0).nulTerminated());
  EXPECT_FALSE(JsonNode().dumpString(0));
  // A bare scalar dumps only with JSON_ENCODE_ANY.
  EXPECT_EQ(JsonNode::makeInteger(3).dump(0).length(), 0);
  EXPECT_EQ(JsonNode::makeInteger(3).dump(JSON_ENCODE_ANY).toStdString(), "3");

  JsonNode doc = JsonNode::makeObject();
  // A null node is refused as a value and the key is not created, so a failed make call cannot
  // leave a half-set member.
  EXPECT_EQ(doc.set("missing", JsonNode()), -1);
  EXPECT_FALSE(doc.get("missing"));
  // append works on arrays and set on objects; the wrong kind of target, or a null one, gives -1.
  EXPECT_EQ(doc.append(JsonNode::makeInteger(1)), -1);
  EXPECT_EQ(JsonNode::makeArray().set("k", JsonNode::makeInteger(1)), -1);
  EXPECT_EQ(JsonNode().set("k", JsonNode::makeInteger(1)), -1);

  EXPECT_FALSE(JsonNode::makeString("\xFF\xFE", 2));  // not UTF-8
  // The division gives infinity, which JSON has no way to write, so no node is made.
  EXPECT_FALSE(JsonNode::makeReal(1.0 / 0.0));
}

}  // namespace

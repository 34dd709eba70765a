/*
 * Checks the functions that turn map text into enum values and raw integers back into names, then
 * the decimal readers for integers and reals. The parsers have no error result, so bad text must
 * come back as a fallback value, and these tests fix which one for each family. The name functions
 * take plain integers, so they are tried just outside their ranges as well.
 */
#include "map_info/map_enums.h"

#include <gtest/gtest.h>

#include "map_info/decimal_text.h"
#include "string/string_slice.h"

namespace {

TEST(MapEnums, GeometryTypesParseWithoutRegardToCase) {
  struct Case {
    const char* text;
    quor::GeometryType expected;
  };
  const Case cases[] = {
      {"Point", quor::GeometryType::point},
      {"point", quor::GeometryType::point},
      {"LINESTRING", quor::GeometryType::lineString},
      {"Polygon", quor::GeometryType::polygon},
      {"MultiPolygon", quor::GeometryType::multiPolygon},
      {"multipoint", quor::GeometryType::multiPoint},
      {"MultiLineString", quor::GeometryType::multiLineString},
      {"Circle", quor::GeometryType::none},
      {"", quor::GeometryType::none},
      {nullptr, quor::GeometryType::none},
  };
  for (const Case& c : cases) {
    // The null row gets a printable text for the trace only; the parser still receives the null
    // pointer.
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(parseGeometryType(c.text), c.expected);
  }
}

// Unlike geometry types, directions are case sensitive: "Forward" and "BACK" give none, just as
// empty text does.
TEST(MapEnums, DirectionsParseExactly) {
  EXPECT_EQ(parseDockMoveDirection("forward"), quor::DockMoveDirection::forward);
  EXPECT_EQ(parseDockMoveDirection("backward"), quor::DockMoveDirection::backward);
  EXPECT_EQ(parseDockMoveDirection("Forward"), quor::DockMoveDirection::none);
  EXPECT_EQ(parseRobotAlignDirection("auto"), quor::RobotAlignDirection::autoAlign);
  EXPECT_EQ(parseRobotAlignDirection("front"), quor::RobotAlignDirection::front);
  EXPECT_EQ(parseRobotAlignDirection("left"), quor::RobotAlignDirection::left);
  EXPECT_EQ(parseRobotAlignDirection("right"), quor::RobotAlignDirection::right);
  EXPECT_EQ(parseRobotAlignDirection("back"), quor::RobotAlignDirection::back);
  EXPECT_EQ(parseRobotAlignDirection("BACK"), quor::RobotAlignDirection::none);
  EXPECT_EQ(parseRobotAlignDirection(""), quor::RobotAlignDirection::none);
}

TEST(MapEnums, NameFunctionsGiveUnknownForValuesWithoutText) {
  EXPECT_STREQ(geometryTypeName(0), "none");
  EXPECT_STREQ(geometryTypeName(2), "lineString");
  EXPECT_STREQ(geometryTypeName(6), "multiPolygon");
  EXPECT_STREQ(geometryTypeName(7), "unknown");
  EXPECT_STREQ(geometryTypeName(-1), "unknown");
  // Zero has a name among geometry types but not among the two direction types, where it reads
  // "unknown".
  EXPECT_STREQ(dockMoveDirectionName(0), "unknown");
  EXPECT_STREQ(dockMoveDirectionName(2), "backward");
  EXPECT_STREQ(dockMoveDirectionName(3), "unknown");
  EXPECT_STREQ(robotAlignDirectionName(0), "unknown");
  EXPECT_STREQ(robotAlignDirectionName(1), "auto");
  EXPECT_STREQ(robotAlignDirectionName(5), "back");
  EXPECT_STREQ(robotAlignDirectionName(6), "unknown");
}

// An unrecognised subtype cannot be told from a real "auto_door" after parsing. A matching
// beginning is not enough either: "stay" does not select stay_notice.
TEST(MapEnums, IotAreaSubtypesMatchExactlyAndDefaultToAutoDoor) {
  EXPECT_EQ(parseIotAreaSubtype(StringSlice("arrival_notice")), IotAreaSubtype::arrival_notice);
  EXPECT_EQ(parseIotAreaSubtype(StringSlice("stay_notice")), IotAreaSubtype::stay_notice);
  EXPECT_EQ(parseIotAreaSubtype(StringSlice("auto_door")), IotAreaSubtype::auto_door);
  EXPECT_EQ(parseIotAreaSubtype(StringSlice("Arrival_Notice")), IotAreaSubtype::auto_door);
  EXPECT_EQ(parseIotAreaSubtype(StringSlice("stay")), IotAreaSubtype::auto_door);
  EXPECT_EQ(parseIotAreaSubtype(StringSlice()), IotAreaSubtype::auto_door);
  EXPECT_STREQ(iotAreaSubtypeName(0), "auto_door");
  EXPECT_STREQ(iotAreaSubtypeName(1), "arrival_notice");
  EXPECT_STREQ(iotAreaSubtypeName(2), "stay_notice");
  // Numbers outside the subtype range are named "none" here, not "unknown" as for the other enums.
  EXPECT_STREQ(iotAreaSubtypeName(3), "none");
  EXPECT_STREQ(iotAreaSubtypeName(-1), "none");
}

TEST(DecimalText, ReadsLikeAtoiAndSaturates) {
  struct Case {
    const char* text;
    int32_t expected;
  };
  // Reading stops at the first character that does not fit, so "9abc" gives 9, while "- 5" gives 0
  // because no digit follows the sign directly. 2147483648 is one more than INT32_MAX and is held
  // at that limit instead of wrapping to a negative number.
  const Case cases[] = {
      {"9", 9},
      {"9abc", 9},
      {"  \t-12", -12},
      {"+7", 7},
      {"", 0},
      {"abc", 0},
      {"- 5", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MAX},
      {"99999999999999999999", INT32_MAX},
      {"-99999999999999999999", INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(quor::decimalTextToInt(c.text), c.expected);
  }
  EXPECT_EQ(quor::decimalTextToInt(nullptr), 0);
  EXPECT_DOUBLE_EQ(quor::decimalTextToDouble("90"), 90.0);
  // The real reader also skips leading blanks and ignores the text after the number.
  EXPECT_DOUBLE_EQ(quor::decimalTextToDouble(" -12.5deg"), -12.5);
  EXPECT_DOUBLE_EQ(quor::decimalTextToDouble("x"), 0.0);
}

}  // namespace

/*
 * Feeds small map documents to the map reader and checks what comes out: the lists of points,
 * lines and polygons, and the special lists drawn from them, such as chargers, rack areas,
 * elevators and barcodes. The helpers at the top parse a text, compare outlines within a tolerance
 * and flatten a whole map into text, so that two parses can be compared as strings. Log lines
 * count as results too, so many tests hold a log capture open around the parse. Some tests write
 * files into the working directory, and some change logger levels that they must put back.
 */
#include "map_info/map_info.h"

#include <gtest/gtest.h>
#include <ros/console.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "log/logger.h"
#include "map_info/map_geometry.h"
#include "support/map_documents.h"
#include "support/ros_log_capture.h"

namespace {

using quor_test::lineFeature;
using quor_test::mapDocument;
using quor_test::pointFeature;
using quor_test::polygonFeature;
using quor_test::RosLogCapture;
using quor_test::squareRing;

using Texts = std::vector<std::string>;
using namespace std::string_literals;

// The result is null when the text is not JSON, so tests assert it before they read its lists.
sp<quor::MapInfo> parse(const std::string& text) {
  return quor::MapInfo::makeWithStringSlice(StringSlice(text));
}

std::string str(const StringSlice& slice) {
  return slice.toStdString();
}

// The polyline must not be null, as it is read at once; expectPoints and pointsText check that
// first.
std::vector<kivo::Point2> pointsOf(const sp<KivoPolyline>& polyline) {
  return std::vector<kivo::Point2>(polyline->points(), polyline->points() + polyline->count());
}

// A failed ASSERT leaves only this helper, and the calling test runs on. The sizes are asserted
// before the loop because it indexes the actual points by the expected count.
void expectPoints(const sp<KivoPolyline>& polyline, const std::vector<kivo::Point2>& expected) {
  ASSERT_TRUE(polyline);
  std::vector<kivo::Point2> actual = pointsOf(polyline);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(actual[i].x, expected[i].x, 1e-5);
    EXPECT_NEAR(actual[i].y, expected[i].y, 1e-5);
  }
}


// A missing polyline gives "-" and one without points gives empty text, so a comparison can tell
// the two apart.
std::string pointsText(const sp<KivoPolyline>& polyline) {
  if (!polyline)
    return "-";
  std::ostringstream out;
  for (const kivo::Point2& p : pointsOf(polyline))
    out << p.x << ',' << p.y << ';';
  return out.str();
}

// Streams print six significant digits by default, so two poses that differ only beyond that give
// the same text.
std::string poseText(const kivo::Pose2& pose) {
  std::ostringstream out;
  out << pose.x << ',' << pose.y << ',' << pose.theta;
  return out.str();
}

// Elevators, IoT areas, rack areas and depth zones are passed in here as plain polygons. What they
// hold beyond type, outline and speed limit has to be added by the caller.
std::string polygonText(const quor::MapPolygon& polygon) {
  return std::to_string(polygon.type) + " " + pointsText(polygon.area) + " " +
         (polygon.speedLimit ? std::to_string(polygon.speedLimit.value) : "-");
}

// Everything a parse fills, as text, for comparing two parses.
std::string describe(const quor::MapInfo& info) {
  // Comparing text also gets round NaN, which an absent dock orientation holds: NaN is never equal
  // to itself as a number, but it prints the same both times. A field that is not written here is
  // not compared by expectTextReadAsAWholeDocument.
  std::ostringstream out;
  out << str(info.name) << '|' << str(info.uid) << '|' << str(info.uidMd5) << '\n';
  for (const quor::MapPoi& poi : info.pois) {
    // Match points enter by their count alone; their coordinates are checked in the test of the
    // point properties.
    out << "poi " << str(poi.id) << ' ' << poi.type << ' ' << poseText(poi.pose) << ' '
        << poi.matchPoints.size() << ' ' << str(poi.barcodeId) << ' ' << poi.dockOrientation << ' '
        << poi.dockMoveDirection << ' ' << str(poi.rollerMac) << ' '
        << (poi.barcodeRelativePose ? poseText(poi.barcodeRelativePose.value) : "-") << ' '
        << poi.dockViaDirection << ' ' << poi.preferredRobotAlignDirection << ' '
        << poi.enforcePullOut << '\n';
  }
  for (const quor::MapPolyline& line : info.polylines)
    out << "line " << line.type << ' ' << pointsText(line.polyline) << '\n';
  for (const quor::MapPolygon& polygon : info.polygons)
    out << "polygon " << polygonText(polygon) << '\n';
  for (const quor::ChargerFeatureGeo& charger : info.chargers) {
    out << "charger " << str(charger.id) << ' ' << str(charger.name) << ' '
        << poseText(charger.pose) << ' ' << pointsText(charger.area) << ' '
        << charger.areaGenerated << '\n';
  }
  for (const quor::RackPointFeatureGeo& rack : info.rackPoints)
    out << "rack point " << str(rack.id) << ' ' << poseText(rack.pose) << '\n';
  for (const quor::ElevatorFeatureGeo& elevator : info.elevators) {
    out << "elevator " << polygonText(elevator) << ' ' << elevator.standPoint.x << ','
        << elevator.standPoint.y << ' ' << str(elevator.deviceId) << ' '
        << elevator.detectionEnabled << '\n';
  }
  for (const quor::IotAreaFeatureGeo& area : info.iotAreas) {
    out << "iot " << polygonText(area) << ' ' << str(area.name) << ' ' << str(area.deviceId)
        << ' ' << area.subtype << '\n';
  }
  for (const quor::RackAreaFeatureGeo& area : info.rackAreas) {
    out << "rack area " << polygonText(area) << ' ' << str(area.id) << ' '
        << pointsText(area.path) << ' ' << area.rackPoints.size() << '\n';
  }
  for (const quor::DepthRestrictedZoneGeo& zone : info.depthRestrictedZones)
    out << "depth " << polygonText(zone) << ' ' << zone.obstacleType << '\n';
  for (const quor::MapPolygon& zone : info.speedZones)
    out << "speed " << polygonText(zone) << '\n';
  for (const quor::MapPolygon& zone : info.dynamicZones)
    out << "dynamic " << polygonText(zone) << '\n';
  for (const kivo::Pose2& pose : info.cabinetPoses)
    out << "cabinet " << poseText(pose) << '\n';
  for (const quor::BarcodeGeo& barcode : info.barcodes)
    out << "barcode " << str(barcode.id) << ' ' << poseText(barcode.pose) << '\n';
  return out.str();
}

// A document read from a file is parsed whole, values and all; a text is
// parsed a feature at a time. Both must give the same map, the same log
// lines and the same verdict.
void expectTextReadAsAWholeDocument(const std::string& document) {
  // Each call overwrites the same file in the working directory. Binary mode keeps the bytes
  // exactly as given, which matters because some documents hold zero bytes, line breaks or broken
  // UTF-8.
  FILE* file = std::fopen("document.json", "wb");
  ASSERT_TRUE(file);
  std::fwrite(document.data(), 1, document.size(), file);
  // Closing flushes the buffered bytes, so this has to come before the reader opens the file by
  // name.
  std::fclose(file);
  RosLogCapture wholeLog;
  const sp<quor::MapInfo> whole = quor::MapInfo::makeWithFile(StringSlice("document.json"));
  const Texts wholeLines = wholeLog.texts();
  // One capture serves both parses. Without this clear, the second list would also hold the lines
  // of the first parse, and the comparison would fail for every document that logs anything.
  wholeLog.clear();
  const sp<quor::MapInfo> inParts = parse(document);
  EXPECT_EQ(wholeLog.texts(), wholeLines);
  // The verdicts are asserted to agree before the maps are described, so the check of one pointer
  // below covers both.
  ASSERT_EQ(bool(inParts), bool(whole));
  if (whole)
    EXPECT_EQ(describe(*inParts), describe(*whole));
}

TEST(MapInfo, TextThatIsNotJsonGivesNullAfterTheInfoLine) {
  RosLogCapture log;
  EXPECT_FALSE(parse("{resolution"));
  EXPECT_EQ(log.texts(), Texts{"INFO map info ``overlays`` is not json"});
}

TEST(MapInfo, DocumentsWithoutFeaturesKeepOnlyNameAndUid) {
  struct Case {
    const char* why;
    const char* json;
    const char* name;
    const char* uid;
    const char* uidMd5;
  };
  const char* mapMd5 = "9be794fb705d0af410545a4fd8616ad5";
  // A uid that is present but empty still gets a digest, while a uid of another type leaves the
  // digest text empty as well. The last row shows that a top level that is not an object is still
  // a valid document: it gives an empty map, not null.
  const Case cases[] = {
      {"no overlays", R"({"name":"lab","uid":"map-1"})", "lab", "map-1", mapMd5},
      {"features not an array", R"({"name":"lab","uid":"map-1","overlays":{"features":{}}})", "lab",
       "map-1", mapMd5},
      {"overlays not an object", R"({"name":"lab","uid":"map-1","overlays":[1]})", "lab", "map-1",
       mapMd5},
      {"empty uid digests no bytes", R"({"uid":""})", "", "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"members of other types count as absent", R"({"name":5,"uid":[]})", "", "", ""},
      {"a document that is no object", R"([1,2])", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RosLogCapture log;
    sp<quor::MapInfo> info = parse(c.json);
    ASSERT_TRUE(info);
    EXPECT_EQ(str(info->name), c.name);
    EXPECT_EQ(str(info->uid), c.uid);
    EXPECT_EQ(str(info->uidMd5), c.uidMd5);
    EXPECT_TRUE(info->pois.empty());
    EXPECT_TRUE(info->polygons.empty());
    // The scratch pointer is null once a parse has returned, also when the document had no
    // features to read.
    EXPECT_EQ(info->parseScratch, nullptr);
    // Missing features are no error, so nothing is logged, not even for members of the wrong type.
    EXPECT_TRUE(log.texts().empty());
  }
}

TEST(MapInfo, BadFeaturesAreLoggedAndSkippedWithoutEndingTheParse) {
  // The order matters, because the expected log lines below follow it. The only features here that
  // leave something in the map are the point without an id, "bad-ring" and "last".
  const std::string features[] = {
      R"({"id":"no-geometry","properties":{"type":"9"}})",
      R"({"id":"type-not-text","properties":{"type":"9"},"geometry":{"type":1,"coordinates":[0,0]}})",
      R"({"properties":{"type":"1"},"geometry":{"type":"Point","coordinates":[1,2]}})",
      R"({"id":"numeric-type","properties":{"type":9},"geometry":{"type":"Point","coordinates":[0,0]}})",
      R"({"id":"no-properties","geometry":{"type":"Point","coordinates":[0,0]}})",
      R"({"id":"no-line-type","properties":{},"geometry":{"type":"LineString","coordinates":[[0,0]]}})",
      R"({"id":"no-region-type","properties":{"regionType":1},"geometry":{"type":"Polygon","coordinates":[]}})",
      R"({"id":"multi","properties":{"regionType":"1"},"geometry":{"type":"MultiPolygon","coordinates":[]}})",
      R"({"id":"none","properties":{},"geometry":{"type":"none"}})",
      R"({"id":"point-no-coordinates","properties":{"type":"1"},"geometry":{"type":"Point"}})",
      R"({"id":"line-bad-coordinates","properties":{"lineType":"2"},"geometry":{"type":"LineString","coordinates":"x"}})",
      R"({"id":"polygon-no-coordinates","properties":{"regionType":"1"},"geometry":{"type":"Polygon"}})",
      R"({"id":"bad-ring","properties":{"regionType":"1"},"geometry":{"type":"Polygon","coordinates":[5,[[0,0],[1,0],[1,1]],{}]}})",
      pointFeature("last", R"({"type":"10"})", 3, 4),
  };
  RosLogCapture log;
  sp<quor::MapInfo> info =
      parse(mapDocument(std::vector<std::string>(std::begin(features), std::end(features))));
  ASSERT_TRUE(info);
  // There are fourteen features and fourteen lines, but not one for one: "bad-ring" logs two, for
  // its elements 0 and 2, and "last" logs none. The point type 9 given as a number counts as
  // having no value, since the type must be text.
  const Texts expected = {
      "ERROR geometry ``type`` has no value!",
      "ERROR geometry ``type`` has no value!",
      "WARN ``id`` has no value!",
      "WARN ``type`` has no value!",
      "WARN ``type`` has no value!",
      "WARN ``lineType`` has no value!",
      "WARN ``regionType`` has no value!",
      "WARN geometry ``type`` <MultiPolygon> is not support!",
      "WARN geometry ``type`` <none> is not support!",
      "ERROR point ``coordinates`` has no value!",
      "ERROR lineString ``coordinates`` has no value!",
      "ERROR polygon ``coordinates`` has no value!",
      "ERROR polygon ``coordinates`` element[0] has no value!",
      "ERROR polygon ``coordinates`` element[2] has no value!",
  };
  EXPECT_EQ(log.texts(), expected);
  // A missing id costs a warning but not the point, which is kept with an empty id. The other
  // points that were logged are dropped.
  ASSERT_EQ(info->pois.size(), 2u);
  EXPECT_EQ(str(info->pois[0].id), "");
  EXPECT_EQ(info->pois[0].pose.x, 1.0f);
  EXPECT_EQ(str(info->pois[1].id), "last");
  ASSERT_EQ(info->polygons.size(), 1u);
  // The good ring between two bad elements survives, so a bad ring is skipped by itself and does
  // not discard its polygon feature.
  expectPoints(info->polygons[0].area, {{0, 0}, {1, 0}, {1, 1}});
  EXPECT_TRUE(info->polylines.empty());
}

TEST(MapInfo, PointCarriesEveryProperty) {
  const std::string full = pointFeature("p1", R"({"type":"36","yaw":"90","dockOrientation":180,
      "dockMoveDirection":"backward","barcodeId":"D2_7","rollerMac":"aa:bb",
      "preferredRobotAlignDirection":"left","dockViaDirection":"back","enforcePullOut":true,
      "barcodeRelativePos":[0.5,-0.25],"barcodeRelativeOri":-90,
      "matchPoints":"AACAPwAAAEAAAGBAAACAwA=="})",
                                        1.5f, -2.0f);
  // This point holds near misses: a flag given as text, directions in the wrong case and match
  // points of the wrong length. Each one must leave its field at the default without costing the
  // point.
  const std::string plain = pointFeature("p2", R"({"type":"1","yaw":90,"enforcePullOut":"true",
      "dockMoveDirection":"Forward","preferredRobotAlignDirection":"AUTO",
      "matchPoints":"AACAPwAAAEAAAGBA","barcodeRelativePos":[1,2],"barcodeRelativeOri":90})",
                                         0, 0);
  // This point has a barcode id, so its relative pose fails on the three-element position alone.
  // Its geometry type is in lower case, which is accepted.
  const std::string odd =
      R"({"id":"p3","properties":{"type":"1","barcodeId":"x","barcodeRelativePos":[1,2,3],
      "barcodeRelativeOri":90,"matchPoints":"not base64!"},
      "geometry":{"type":"point","coordinates":["a"]}})";
  sp<quor::MapInfo> info = parse(mapDocument({full, plain, odd}));
  ASSERT_TRUE(info);
  ASSERT_EQ(info->pois.size(), 3u);

  const quor::MapPoi& a = info->pois[0];
  EXPECT_EQ(str(a.id), "p1");
  EXPECT_EQ(a.type, int32_t(quor::MapPoiType::dockingPoint));
  EXPECT_EQ(a.pose.x, 1.5f);
  EXPECT_EQ(a.pose.y, -2.0f);
  // Angles are given in degrees and kept in radians, so 90 becomes half of pi here and 180 becomes
  // pi below.
  EXPECT_FLOAT_EQ(a.pose.theta, 1.5707964f);
  EXPECT_FLOAT_EQ(a.dockOrientation, 3.1415927f);
  EXPECT_EQ(a.dockMoveDirection, int32_t(quor::DockMoveDirection::backward));
  EXPECT_EQ(str(a.barcodeId), "D2_7");
  EXPECT_EQ(str(a.rollerMac), "aa:bb");
  EXPECT_EQ(a.preferredRobotAlignDirection, int32_t(quor::RobotAlignDirection::left));
  EXPECT_EQ(a.dockViaDirection, int32_t(quor::RobotAlignDirection::back));
  EXPECT_TRUE(a.enforcePullOut);
  ASSERT_TRUE(a.barcodeRelativePose);
  EXPECT_EQ(a.barcodeRelativePose.value.x, 0.5f);
  EXPECT_EQ(a.barcodeRelativePose.value.y, -0.25f);
  EXPECT_FLOAT_EQ(a.barcodeRelativePose.value.theta, -1.5707964f);
  // The encoded text has 24 characters, two of them padding, which makes 16 bytes or 8 for each
  // point. The text of the second feature has 16 characters without padding, hence 12 bytes, or
  // one and a half points, and is refused as a whole.
  ASSERT_EQ(a.matchPoints.size(), 2u);
  EXPECT_EQ(a.matchPoints[0].x, 1.0f);
  EXPECT_EQ(a.matchPoints[0].y, 2.0f);
  EXPECT_EQ(a.matchPoints[1].x, 3.5f);
  EXPECT_EQ(a.matchPoints[1].y, -4.0f);

  // The string "90" and the number 90 give the very same heading.
  const quor::MapPoi& b = info->pois[1];
  EXPECT_EQ(b.pose.theta, a.pose.theta);
  EXPECT_FALSE(b.enforcePullOut);
  EXPECT_EQ(b.dockMoveDirection, 0);
  EXPECT_EQ(b.preferredRobotAlignDirection, 0);
  EXPECT_TRUE(b.matchPoints.empty()) << "12 bytes are no whole number of points";
  EXPECT_FALSE(b.barcodeRelativePose) << "only points with a barcode id carry it";
  // NaN marks an orientation that was not given, since 0 is a valid angle. It has to be tested
  // with isnan, because comparing with NaN is never true.
  EXPECT_TRUE(std::isnan(b.dockOrientation));
  EXPECT_TRUE(b.barcodeId.isEmpty());

  const quor::MapPoi& c = info->pois[2];
  // The coordinates are ["a"], so x is not a number and y is missing; both read as 0 and the point
  // is kept.
  EXPECT_EQ(c.pose.x, 0.0f);
  EXPECT_EQ(c.pose.y, 0.0f);
  EXPECT_EQ(c.pose.theta, 0.0f);
  EXPECT_TRUE(c.matchPoints.empty());
  EXPECT_FALSE(c.barcodeRelativePose) << "the position needs exactly two elements";
}

// Leading blanks are skipped and trailing text is ignored, so "9abc" is the charger type 9 and "
// 34" the rack point type 34. The last type is too large for 32 bits and is held at the upper
// limit.
TEST(MapInfo, PointTypesAreReadAsAtoiReadsThem) {
  sp<quor::MapInfo> info = parse(mapDocument({
      pointFeature("c1", R"({"type":"9abc","name":"dock A"})", 1, 1),
      pointFeature("r1", R"({"type":" 34","dockMoveDirection":"forward","enforcePullOut":true,
          "dockViaDirection":"front","preferredRobotAlignDirection":"right","yaw":"45"})",
                   2, 2),
      pointFeature("k1", R"({"type":"23","yaw":180})", 3, 3),
      pointFeature("x1", R"({"type":"99999999999"})", 4, 4),
  }));
  ASSERT_TRUE(info);
  ASSERT_EQ(info->chargers.size(), 1u);
  EXPECT_EQ(str(info->chargers[0].id), "c1");
  EXPECT_EQ(str(info->chargers[0].name), "dock A");
  EXPECT_EQ(info->chargers[0].pose.x, 1.0f);
  ASSERT_EQ(info->rackPoints.size(), 1u);
  const quor::RackPointFeatureGeo& rack = info->rackPoints[0];
  EXPECT_EQ(str(rack.id), "r1");
  EXPECT_EQ(rack.dockMoveDirection, 1);
  EXPECT_EQ(rack.dockViaDirection, int32_t(quor::RobotAlignDirection::front));
  EXPECT_EQ(rack.preferredRobotAlignDirection, int32_t(quor::RobotAlignDirection::right));
  EXPECT_TRUE(rack.enforcePullOut);
  // The factor is the number of radians in one degree, so 45 degrees come to about 0.785.
  EXPECT_FLOAT_EQ(rack.pose.theta, 45.0f * 0.017453292f);
  ASSERT_EQ(info->cabinetPoses.size(), 1u);
  EXPECT_EQ(info->cabinetPoses[0].x, 3.0f);
  // The special lists are additions: the charger, the rack point and the cabinet are also in the
  // general list, next to the point of unknown type.
  ASSERT_EQ(info->pois.size(), 4u);
  EXPECT_EQ(info->pois[3].type, INT32_MAX) << "values outside the enumeration are kept";
}

TEST(MapInfo, PolygonRingsCollapseRepeatedPointsAndKeepTheirClosingPoint) {
  sp<quor::MapInfo> info = parse(mapDocument(
      {polygonFeature("z", R"({"regionType":"1"})", "[[[0,0],[1,0],[1,0],[1,1],[0,0]]]")}));
  ASSERT_TRUE(info);
  ASSERT_EQ(info->polygons.size(), 1u);
  const quor::MapPolygon& polygon = info->polygons[0];
  EXPECT_EQ(polygon.type, int32_t(quor::MapPolygonType::noPassingZone));
  EXPECT_TRUE(polygon.area->isClosed());
  // Only neighbours are merged: the second [1,0] goes, leaving four of five points. The closing
  // [0,0] equals the first point but not the one before it, so it stays.
  expectPoints(polygon.area, {{0, 0}, {1, 0}, {1, 1}, {0, 0}});
  // Without a speed property the limit is absent rather than zero, and a zone of this type is then
  // not listed among the speed zones.
  EXPECT_FALSE(polygon.speedLimit);
  EXPECT_TRUE(info->speedZones.empty());
}

TEST(MapInfo, PolygonTypesFillTheirSpecialLists) {
  sp<quor::MapInfo> info = parse(mapDocument({
      polygonFeature("rack", R"({"regionType":"17","speed":0.5})",
                     "[[[0,0],[4,0],[4,4],[0,4],[0,0]],[[10,0],[14,0],[14,4],[10,4],[10,0]]]"),
      polygonFeature("slow", R"({"regionType":"2"})", squareRing(20, 0, 21, 1)),
      polygonFeature("slope", R"({"regionType":"7"})", squareRing(22, 0, 23, 1)),
      polygonFeature("dyn", R"({"regionType":"19"})", squareRing(24, 0, 25, 1)),
      polygonFeature("depth-text", R"({"regionType":"15","obstacleType":"3"})",
                     squareRing(26, 0, 27, 1)),
      polygonFeature("depth-int", R"({"regionType":"15","obstacleType":4})",
                     squareRing(28, 0, 29, 1)),
      polygonFeature("depth-real", R"({"regionType":"15","obstacleType":2.5})",
                     squareRing(30, 0, 31, 1)),
      polygonFeature("door", R"({"regionType":"5","mac":"m1","subtype":"stay_notice",
          "name":"door A"})",
                     squareRing(32, 0, 33, 1)),
      polygonFeature("gate", R"({"regionType":"4","mac":"m2"})", squareRing(34, 0, 35, 1)),
      polygonFeature("gate-bogus", R"({"regionType":"4","mac":"m3","subtype":"bogus"})",
                     squareRing(36, 0, 37, 1)),
      polygonFeature("door-without-mac", R"({"regionType":"5"})", squareRing(38, 0, 39, 1)),
  }));
  ASSERT_TRUE(info);
  // Eleven features give twelve polygons, because "rack" has two rings and each becomes a polygon
  // of its own. Every index after it is therefore one higher than the feature's place in the
  // document.
  ASSERT_EQ(info->polygons.size(), 12u);

  // Two rings: two polygons, two rack areas, one shape each.
  EXPECT_EQ(info->polygons[0].speedLimit, Some<float>(0.5f));
  EXPECT_EQ(info->polygons[1].speedLimit, Some<float>(0.5f));
  ASSERT_EQ(info->rackAreas.size(), 2u);
  EXPECT_EQ(str(info->rackAreas[0].id), "rack");
  EXPECT_EQ(str(info->rackAreas[1].id), "rack");
  EXPECT_EQ(info->rackAreas[0].type, 17);
  // The speed of 0.5 stays on the general polygon and is not carried over to the rack area.
  EXPECT_FALSE(info->rackAreas[0].speedLimit);
  // Comparing pointers instead of points shows that both entries refer to the same polyline
  // object, so a change made through one would be seen through the other.
  EXPECT_EQ(info->rackAreas[0].area.get(), info->polygons[0].area.get());
  EXPECT_EQ(info->rackAreas[1].area.get(), info->polygons[1].area.get());

  // The two rack rings carry a speed; slow-moving and slope zones always count.
  ASSERT_EQ(info->speedZones.size(), 4u);
  EXPECT_EQ(info->speedZones[2].type, 2);
  EXPECT_FALSE(info->speedZones[2].speedLimit);
  EXPECT_EQ(info->speedZones[3].type, 7);

  ASSERT_EQ(info->dynamicZones.size(), 1u);
  // Index 4 is "dyn": the two rack rings take 0 and 1, "slow" takes 2 and "slope" takes 3.
  EXPECT_EQ(info->dynamicZones[0].area.get(), info->polygons[4].area.get());

  // An obstacle type may be text or an integer. The real 2.5 is not rounded to 2 but gives 0, and
  // the zone is still listed.
  ASSERT_EQ(info->depthRestrictedZones.size(), 3u);
  EXPECT_EQ(info->depthRestrictedZones[0].obstacleType, 3);
  EXPECT_EQ(info->depthRestrictedZones[1].obstacleType, 4);
  EXPECT_EQ(info->depthRestrictedZones[2].obstacleType, 0) << "a real is no integer";

  // Four features have an IoT region type, but "door-without-mac" has no device to refer to and is
  // left out here. It remains in the general polygon list.
  ASSERT_EQ(info->iotAreas.size(), 3u);
  EXPECT_EQ(info->iotAreas[0].type, 5);
  EXPECT_EQ(str(info->iotAreas[0].name), "door A");
  EXPECT_EQ(str(info->iotAreas[0].deviceId), "m1");
  EXPECT_EQ(info->iotAreas[0].subtype, int32_t(IotAreaSubtype::stay_notice));
  EXPECT_EQ(info->iotAreas[1].type, 4);
  EXPECT_EQ(str(info->iotAreas[1].name), "");
  // A missing subtype and an unknown one end the same way, as auto_door.
  EXPECT_EQ(info->iotAreas[1].subtype, int32_t(IotAreaSubtype::auto_door));
  EXPECT_EQ(info->iotAreas[2].subtype, int32_t(IotAreaSubtype::auto_door));
}

TEST(MapInfo, LinesKeepDocumentOrderAndReadOddPointsAsZero) {
  sp<quor::MapInfo> info = parse(mapDocument({
      lineFeature("wall", R"({"lineType":"2"})", R"([[0,0],[1,2.5],"x",[3]])"),
      lineFeature("track", R"({"lineType":"1"})", "[]"),
  }));
  ASSERT_TRUE(info);
  ASSERT_EQ(info->polylines.size(), 2u);
  EXPECT_EQ(info->polylines[0].type, int32_t(quor::MapPolylineType::virtualWall));
  EXPECT_FALSE(info->polylines[0].polyline->isClosed());
  // A bad element is not dropped, so the line keeps its four points: "x" is no array and reads as
  // (0,0), and [3] lacks its second number and reads as (3,0).
  expectPoints(info->polylines[0].polyline, {{0, 0}, {1, 2.5f}, {0, 0}, {3, 0}});
  EXPECT_EQ(info->polylines[1].type, int32_t(quor::MapPolylineType::virtualTrack));
  // An empty coordinate array still makes a line, one with no points. That differs from
  // coordinates that are no array, which are logged and give no line at all.
  EXPECT_EQ(info->polylines[1].polyline->count(), 0);
}

TEST(MapInfo, ChargersTakeTheFirstFiveCornerZoneAroundThemOrTheDefaultArea) {
  sp<quor::MapInfo> info = parse(mapDocument({
      pointFeature("c1", R"({"type":"9"})", 0.5f, 0.5f),
      pointFeature("c2", R"({"type":"9"})", 0.6f, 0.6f),
      pointFeature("c3", R"({"type":"9","yaw":90})", 10.5f, 0.5f),
      polygonFeature("z1", R"({"regionType":"13"})", squareRing(0, 0, 1, 1)),
      polygonFeature("z2", R"({"regionType":"13"})", "[[[10,0],[11,0],[11,1],[10,1]]]"),
  }));
  ASSERT_TRUE(info);
  ASSERT_EQ(info->chargers.size(), 3u);
  const quor::ChargerFeatureGeo& c1 = info->chargers[0];
  // Both c1 and c2 stand inside z1, so document order decides who gets it. The charger shares the
  // outline of the polygon instead of copying it.
  EXPECT_EQ(c1.area.get(), info->polygons[0].area.get());
  EXPECT_FALSE(c1.areaGenerated);

  // The zone went to the first charger; the second gets the default area.
  const quor::ChargerFeatureGeo& c2 = info->chargers[1];
  EXPECT_TRUE(c2.areaGenerated);
  EXPECT_TRUE(c2.area->isClosed());
  // The default area is laid out from the charger's pose at (0.6, 0.6) with heading 0. The first
  // corner is 2 ahead and 1 to the right, at (2.6, -0.4), and the second is 0.5 behind, at (0.1,
  // -0.4).
  expectPoints(c2.area, {{2.6f, -0.4f}, {0.1f, -0.4f}, {0.1f, 1.6f}, {2.6f, 1.6f}});

  // A zone of four points is no charger area.
  const quor::ChargerFeatureGeo& c3 = info->chargers[2];
  EXPECT_TRUE(c3.areaGenerated);
  // A yaw of 90 degrees turns each offset before it is added. The first one, (2, -1), becomes (1,
  // 2) and lands at (11.5, 2.5), seen from the charger at (10.5, 0.5).
  expectPoints(c3.area, {{11.5f, 2.5f}, {11.5f, 0.0f}, {9.5f, 0.0f}, {9.5f, 2.5f}});
}

TEST(MapGeometry, DefaultChargerAreaAndReversedPose) {
  std::vector<kivo::Point2> corners;
  makeDefaultChargerArea(kivo::Pose2{0, 0, 0}, &corners);
  ASSERT_EQ(corners.size(), 4u);
  // At heading 0 the area reaches 2 ahead, 0.5 behind and 1 to either side. The corners are
  // compared by index, so their order, clockwise from the front right, is part of the check.
  const kivo::Point2 expected[] = {{2, -1}, {-0.5f, -1}, {-0.5f, 1}, {2, 1}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(corners[i].x, expected[i].x, 1e-5);
    EXPECT_NEAR(corners[i].y, expected[i].y, 1e-5);
  }

  kivo::Pose2 out;
  // The heading is half of pi, so a move of 2 goes along y, from (1, 2) to (1, 4). Half a turn is
  // then added to the heading, giving 4.712389, which is not wrapped to a negative angle. The same
  // value is returned and stored.
  float heading = movePoseAndReverse(kivo::Pose2{1, 2, 1.5707964f}, 2.0f, &out);
  EXPECT_NEAR(out.x, 1.0f, 1e-6);
  EXPECT_NEAR(out.y, 4.0f, 1e-6);
  EXPECT_FLOAT_EQ(out.theta, 4.712389f);
  EXPECT_EQ(heading, out.theta);
}

TEST(MapInfo, RackAreasTakeTheirRackPointsAndTheFirstPatrolPathInside) {
  sp<quor::MapInfo> info = parse(mapDocument({
      polygonFeature("R1", R"({"regionType":"17"})", squareRing(0, 0, 10, 10)),
      polygonFeature("R2", R"({"regionType":"17"})", squareRing(20, 0, 30, 10)),
      pointFeature("rp1", R"({"type":"34"})", 5, 5),
      pointFeature("rp2", R"({"type":"34"})", 25, 5),
      pointFeature("rp3", R"({"type":"34"})", 50, 50),
      pointFeature("rp4", R"({"type":"34"})", 6, 6),
      lineFeature("A", R"({"lineType":"4"})", "[[21,1],[29,1]]"),
      lineFeature("B", R"({"lineType":"4"})", "[[1,1],[9,9]]"),
  }));
  ASSERT_TRUE(info);
  ASSERT_EQ(info->rackAreas.size(), 2u);
  const quor::RackAreaFeatureGeo& r1 = info->rackAreas[0];
  const quor::RackAreaFeatureGeo& r2 = info->rackAreas[1];
  // Points are assigned by position and keep their document order. Both rp1 and rp4 lie in R1, rp2
  // lies in R2, and rp3 at (50, 50) lies in neither.
  ASSERT_EQ(r1.rackPoints.size(), 2u);
  EXPECT_EQ(str(r1.rackPoints[0].id), "rp1");
  EXPECT_EQ(str(r1.rackPoints[1].id), "rp4");
  ASSERT_EQ(r2.rackPoints.size(), 1u);
  EXPECT_EQ(str(r2.rackPoints[0].id), "rp2");
  EXPECT_EQ(info->rackPoints.size(), 4u) << "the list keeps every rack point";

  // A lay outside R1 and was dropped while R1 looked for its path.
  EXPECT_EQ(r1.path.get(), info->polylines[1].polyline.get());
  // A runs from (21,1) to (29,1), inside R2, but R1 is served first and has already used up the
  // lines as far as its own match. The order of areas and lines in the document thus affects which
  // area gets a path.
  EXPECT_FALSE(r2.path);
}

TEST(MapInfo, ElevatorsStandAtTheirDevicePointOrTheCentroid) {
  sp<quor::MapInfo> info = parse(mapDocument({
      polygonFeature("E1", R"({"regionType":"3"})", squareRing(0, 0, 4, 4)),
      polygonFeature("E2", R"({"regionType":"3"})", squareRing(10, 0, 14, 4)),
      polygonFeature("E3", R"({"regionType":"3"})", squareRing(20, 0, 24, 4)),
      pointFeature("d1", R"({"type":"6","deviceId":"dev1","enableDoor":"0"})", 1, 1),
      pointFeature("d1b", R"({"type":"6","deviceId":"dev1b"})", 2, 2),
      pointFeature("d3", R"({"type":"6","deviceId":"dev3","enableDoor":"1"})", 21, 1),
      pointFeature("far", R"({"type":"6","deviceId":"dev9","enableDoor":0})", 50, 50),
  }));
  ASSERT_TRUE(info);
  ASSERT_EQ(info->elevators.size(), 3u);
  const quor::ElevatorFeatureGeo& e1 = info->elevators[0];
  EXPECT_EQ(e1.type, 3);
  EXPECT_EQ(e1.area.get(), info->polygons[0].area.get());
  // Both d1 and d1b lie inside E1, and the first in the document wins. It supplies the stand point
  // as well as the device id.
  EXPECT_EQ(e1.standPoint, (kivo::Point2{1, 1}));
  EXPECT_EQ(str(e1.deviceId), "dev1");
  // The enableDoor value "0" of the matched device point turns detection off.
  EXPECT_FALSE(e1.detectionEnabled);
  const quor::ElevatorFeatureGeo& e2 = info->elevators[1];
  // No device point lies in E2, so it falls back to the centre of its outline: halfway from 10 to
  // 14 and from 0 to 4.
  EXPECT_NEAR(e2.standPoint.x, 12.0f, 1e-5);
  EXPECT_NEAR(e2.standPoint.y, 2.0f, 1e-5);
  EXPECT_TRUE(e2.deviceId.isEmpty());
  // Detection is on by default. The device id of E2 is empty, and each elevator point on this map
  // has an id, so none of them can switch it off; compare the next test.
  EXPECT_TRUE(e2.detectionEnabled);
  const quor::ElevatorFeatureGeo& e3 = info->elevators[2];
  EXPECT_EQ(str(e3.deviceId), "dev3");
  EXPECT_TRUE(e3.detectionEnabled);
}

TEST(MapInfo, ElevatorWithoutDeviceIsDisabledByAnAnonymousDisabledDoor) {
  // The empty device id of the zone matches the empty id of a disabled
  // elevator point elsewhere on the map.
  sp<quor::MapInfo> info = parse(mapDocument({
      polygonFeature("E", R"({"regionType":"3"})", squareRing(0, 0, 4, 4)),
      pointFeature("d", R"({"type":"6","enableDoor":"0"})", 50, 50),
  }));
  ASSERT_TRUE(info);
  // The point at (50, 50) is far outside the zone, so only the ids can connect the two.
  ASSERT_EQ(info->elevators.size(), 1u);
  EXPECT_TRUE(info->elevators[0].deviceId.isEmpty());
  EXPECT_FALSE(info->elevators[0].detectionEnabled);
}

TEST(MapInfo, EveryBarcodePointIsListedInDocumentOrder) {
  RosLogCapture log;
  sp<quor::MapInfo> info = parse(mapDocument({
      pointFeature("b1", R"({"type":"37","name":"west","barcodeId":"D2_15","yaw":90})", 7, 8),
      pointFeature("b2", R"({"type":"37","barcodeId":"D215"})", 9, 10),
      pointFeature("b3", R"({"type":"37"})", 11, 12),
  }));
  ASSERT_TRUE(info);
  ASSERT_EQ(info->barcodes.size(), 3u);
  EXPECT_EQ(str(info->barcodes[0].name), "west");
  // The id splits at the underscore, so "D2_15" gives the prefix "D2" and the number 15.
  EXPECT_EQ(str(info->barcodes[0].idPrefix), "D2");
  EXPECT_EQ(info->barcodes[0].idNumber, 15);
  EXPECT_EQ(info->barcodes[0].pose.x, 7.0f);
  EXPECT_FLOAT_EQ(info->barcodes[0].pose.theta, 1.5707964f);
  EXPECT_EQ(info->barcodes[1].pose.x, 9.0f);
  // An id that does not split is discarded, but the barcode keeps its place in the list with its
  // pose.
  EXPECT_TRUE(info->barcodes[1].id.isEmpty());
  EXPECT_EQ(info->barcodes[2].pose.x, 11.0f);
  // The third point has no id at all, so its warning ends right after the colon and the space.
  EXPECT_EQ(log.texts(), (Texts{"WARN invalid barcode id: D215", "WARN invalid barcode id: "}));
}

TEST(MapInfo, SecondParseAppendsListsButRebuildsChargersElevatorsAndBarcodes) {
  const std::string document = mapDocument({
      pointFeature("c", R"({"type":"9"})", 0.5f, 0.5f),
      pointFeature("b", R"({"type":"37","barcodeId":"D2_1"})", 0, 0),
      polygonFeature("E", R"({"regionType":"3"})", squareRing(0, 0, 4, 4)),
  });
  sp<quor::MapInfo> info = parse(document);
  ASSERT_TRUE(info);
  // The second parse goes into the same object, which still holds the results of the first.
  ASSERT_TRUE(info->parseStringSlice(StringSlice(document)));
  // One parse finds two points and one polygon, and a second one adds as many again. Chargers and
  // barcodes are made anew, so each stays at one.
  EXPECT_EQ(info->pois.size(), 4u);
  EXPECT_EQ(info->polygons.size(), 2u);
  EXPECT_EQ(info->chargers.size(), 1u);
  EXPECT_EQ(info->elevators.size(), 2u) << "one per elevator polygon in the list";
  EXPECT_EQ(info->barcodes.size(), 1u);
  // Text that is not JSON makes the method return false on an object that is already filled as
  // well.
  EXPECT_FALSE(info->parseStringSlice(StringSlice("not json")));
}

TEST(MapInfo, ATextIsReadAsTheParserReadsTheWholeDocument) {
  const std::string charger = pointFeature("c", R"({"type":"9","name":"dock"})", 0.5f, 0.5f);
  const std::string zone =
      polygonFeature("z", R"({"regionType":"13","speed":"0.3"})", squareRing(0, 0, 1, 1));
  const std::string wall = lineFeature("w", R"({"lineType":"2"})", "[[0,0],[2,0]]");
  // This document combines points, lines and polygons whose results depend on one another, such as
  // a charger in its zone, an elevator with its device and a rack area with point and path. A
  // feature lost or read twice should therefore show up in the description.
  const std::string rich = mapDocument({
      charger,
      zone,
      wall,
      pointFeature("b", R"({"type":"37","barcodeId":"D2_1","barcodeRelativeOri":90,)"
                        R"("barcodeRelativePos":[0.1,0.2]})",
                   3, 4),
      pointFeature("e", R"({"type":"6","deviceId":"lift","enableDoor":"0"})", 5, 5),
      polygonFeature("E", R"({"regionType":"3"})", squareRing(4, 4, 6, 6)),
      pointFeature("r", R"({"type":"34","dockMoveDirection":"1"})", 8, 8),
      polygonFeature("R", R"({"regionType":"17"})", squareRing(7, 7, 9, 9)),
      lineFeature("p", R"({"lineType":"4"})", "[[7.5,7.5],[8.5,8.5]]"),
      polygonFeature("s", R"({"regionType":"2","speed":"0.5"})", squareRing(2, 2, 3, 3)),
  });
  // These are shapes on which a reader working feature by feature could part from a whole parse:
  // repeated "features" or "overlays" members, names spelt with escapes, features at another
  // depth, elements that are no objects, and faults after good features. The rows do not say which
  // result is right, only that both ways must agree. The row with zero bytes is an ordinary string
  // literal with the s suffix, which keeps the text beyond the first zero.
  const std::vector<std::string> documents = {
      rich,
      R"({"name":"a","overlays":{"features":[)" + charger + R"(],"features":[)" + wall + "," +
          zone + "]}}",
      R"({"overlays":{"features":[)" + charger + R"(],"features":null},"name":"b"})",
      R"({"overlays":{"features":[)" + charger + R"(]},"overlays":{"features":[)" + zone +
          "]}}",
      R"({"overlays":{"features":[)" + charger + R"(]},"overlays":5})",
      R"({"overlays":{"f\u0065atures":[)" + wall + R"(]},"n\u0061me":"\u00e9"})",
      R"({"name":"x","features":[)" + charger + R"(],"overlays":{"a":{"features":[)" + zone +
          "]}}}",
      R"({"overlays":{"features":[1,"s",null,[)" + charger + "]," + wall + ",true,{}]}}",
      "{\"overlays\":{\"features\":[{\"id\":\"n\",\"properties\":{\"type\":\"1\"},"
      "\"geometry\":{\"type\":\"Point\",\"coordinates\":[1\0,2.5\0]}}\0]}}"s,
      R"({"overlays":{"features":[)" + charger + R"(,{"id":"t","x":tru}]}})",
      R"({"overlays":{"features":[)" + charger + "]}} x",
      R"({"overlays":{"features":[]}})",
      R"([{"overlays":{"features":[)" + charger + "]}}]",
      "",
  };
  for (size_t i = 0; i < documents.size(); ++i) {
    // PrintToString escapes unprintable bytes, so a document holding a zero byte still appears in
    // full in the failure message.
    SCOPED_TRACE(testing::PrintToString(documents[i]));
    expectTextReadAsAWholeDocument(documents[i]);
  }
  // The rich document changed at random, a byte at a time; thousands of
  // log lines would say nothing more, so the reader's logger is quiet.
  struct QuietReader {
    // This initializer runs before the constructor body, so it saves the threshold before the body
    // changes it.
    const int jsonThreshold = kivo::gLogThreshold;
    QuietReader() {
      setLevel(ros::console::levels::Fatal);
      // One above the fatal level leaves no message level that reaches the threshold.
      kivo::gLogThreshold = kivo::kLogFatal + 1;
    }
    ~QuietReader() {
      // The destructor undoes both settings when the test body ends, so later tests that check log
      // lines are not silenced. The ROS level returns to a fixed Info and the other threshold to
      // its saved value.
      setLevel(ros::console::levels::Info);
      kivo::gLogThreshold = jsonThreshold;
    }
    static void setLevel(ros::console::levels::Level level) {
      ros::console::set_logger_level("ros.unknown_package", level);
      // The ROS logging macros remember at each call site whether they are enabled, so a new level
      // takes effect there only after this call.
      ros::console::notifyLoggerLevelsChanged();
    }
  } quiet;
  // With a fixed seed, and with plain remainders in place of library distributions, each run tries
  // the same documents, and a failure can be repeated.
  std::mt19937 random(79);
  // The characters are chosen to hit the syntax: brackets, quotes, escapes, parts of numbers and
  // the letters of true, false and null. The two bytes of a UTF-8 letter are drawn singly, which
  // often leaves a broken sequence, and a zero byte is added at the end.
  const std::string alphabet = "{}[]\":,\\u019-.etrfalsn \n\xC3\xA9"s + std::string(1, '\0');
  // The loop stops at the first failure, so the report shows one document and not hundreds. A
  // failure among the fixed documents above skips it altogether.
  for (int round = 0; round < 1500 && !HasFailure(); ++round) {
    std::string document = rich;
    for (int change = 0; change < 2; ++change) {
      // The size is taken afresh for each change, because an insertion in the first one makes the
      // document longer.
      const size_t at = random() % document.size();
      const char byte = alphabet[random() % alphabet.size()];
      if (random() % 2 == 0)
        document[at] = byte;
      else
        document.insert(document.begin() + long(at), byte);
    }
    SCOPED_TRACE(testing::PrintToString(document));
    expectTextReadAsAWholeDocument(document);
  }
}

TEST(MapInfo, MakesFromAFile) {
  const std::string document = mapDocument({pointFeature("p", R"({"type":"1"})", 1, 2)});
  FILE* file = std::fopen("overlays.json", "wb");
  ASSERT_TRUE(file);
  std::fwrite(document.data(), 1, document.size(), file);
  std::fclose(file);
  sp<quor::MapInfo> info = quor::MapInfo::makeWithFile(StringSlice("overlays.json"));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->pois.size(), 1u);
  EXPECT_EQ(str(info->name), "test map");

  RosLogCapture log;
  // A file that cannot be read is reported in the same way as text that is not JSON: null and the
  // same info line.
  EXPECT_FALSE(quor::MapInfo::makeWithFile(StringSlice("missing.json")));
  EXPECT_EQ(log.texts(), Texts{"INFO map info ``overlays`` is not json"});
}

TEST(MapInfo, LogsUnderTheUnknownPackageLogger) {
  // Raising this one logger's level silences the reader's warnings: they
  // go through "ros.unknown_package".
  RosLogCapture log;
  // The feature below lacks both an id and coordinates. The first is worth a warning and the
  // second an error, so at this level only the error should come through.
  ros::console::set_logger_level("ros.unknown_package", ros::console::levels::Error);
  ros::console::notifyLoggerLevelsChanged();
  sp<quor::MapInfo> info =
      parse(mapDocument({R"({"properties":{"type":"1"},"geometry":{"type":"Point"}})"}));
  // The level is put back before the assertion, because a failed ASSERT_TRUE would leave the test
  // here and keep the logger at Error for the tests that follow.
  ros::console::set_logger_level("ros.unknown_package", ros::console::levels::Info);
  ros::console::notifyLoggerLevelsChanged();
  ASSERT_TRUE(info);
  EXPECT_EQ(log.texts(), Texts{"ERROR point ``coordinates`` has no value!"});
}

}  // namespace

/*
 * Checks how the center keeps its list of displayed robots and which signals it sends when they
 * change. V2X robots are encoded as messages, run through a tracker and handed over as snapshots,
 * while custom robots are added directly. RobotLog turns the center's signals into lines of text,
 * and take() empties it, so each check sees just what happened since the last one. A whole frame
 * is played as map uid, then V2X robots, then footprints. The steps inside a test build on each
 * other and cannot be reordered freely.
 */
#include "core/nearby_robot_center.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QStringList>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <quor_msgs/map_info.h>
#include <quor_msgs/nearby_robot_footprints.h>
#include <quor_msgs/uint8_array.h>
#include <boost/make_shared.hpp>

#include "core/data_center.h"
#include "core/robot_dimension.h"
#include "data/kivo_data.h"
#include "support/built_file.h"
#include "tools/v2x_nearby_robot_tracker.h"
#include "v2x/footprint_codec.h"
#include "v2x/robot_trend.h"

namespace {

const std::string kLibraryPath = telvor_test::builtFile("telvor_ros.dll");
const std::string kMapUid = "a1b2c3";
// Differs from kMapUid, so a robot that reports it is on another map and is drawn grey instead of
// green.
const std::string kOtherMapUid = "ffff00";

// Every signal of one center, in emission order, each with the robot's uid
// (its name when it has none).
class RobotLog : public QObject {
 public:
  // Hears only what is sent after it is made, so a test that creates it after its setup skips the
  // setup's signals. Having `this` as the receiver ends the connections together with the log.
  explicit RobotLog(NearbyRobotCenter& center) {
    connect(&center, &NearbyRobotCenter::robotAdded, this,
            [this](sp<DisplayRobot> robot) { _entries << "added " + label(robot.get()); });
    connect(&center, &NearbyRobotCenter::robotRemoved, this,
            [this](sp<DisplayRobot> robot) { _entries << "removed " + label(robot.get()); });
    connect(&center, &NearbyRobotCenter::keepSideCostmapChanged, this,
            [this] { _entries << "keepSideCostmapChanged"; });
    connect(&center, &NearbyRobotCenter::robotChanged, this,
            [this](DisplayRobot* robot) { _entries << "changed " + label(robot); });
  }
  // The entries so far, then forgets them.
  QStringList take() {
    QStringList entries = _entries;
    _entries.clear();
    return entries;
  }

 private:
  // Custom robots have no uid and appear by name, so two with the same name cannot be told apart
  // in the log.
  static QString label(const DisplayRobot* robot) {
    return robot->uid().isEmpty() ? robot->name() : robot->uid();
  }
  QStringList _entries;
};

// A "/v2x/inbound" message as a robot sends it, made by the V2X encoder.
quor_msgs::UInt8Array trendPayload(const std::string& uid, kivo::Point2 at, float heading,
                                   const std::string& mapUid, const std::string& digest,
                                   bool active = true) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->active = active;
  EXPECT_TRUE(trend->setUid(uid));
  EXPECT_TRUE(trend->setMapUid(mapUid));
  // An empty digest leaves the field unset, which makes a robot that names no footprint.
  if (!digest.empty()) {
    EXPECT_TRUE(trend->setFootprintDigest(digest));
  }
  trend->radius = 0.4f;
  // The first point is where the robot is shown; the second lies 0.5 m further along x, whatever
  // the heading. For {2.5, 0} the pose must come out at x = 2.5, not 3.0.
  trend->trend = {at, {at.x + 0.5f, at.y}};
  trend->heading = heading;
  const sp<KivoData> bytes = trend->encode();
  quor_msgs::UInt8Array message;
  message.data.assign(bytes->bytes(), bytes->bytes() + bytes->length());
  return message;
}

// The uid stands both in the field and in the overlays' JSON, so the two places agree.
boost::shared_ptr<const quor_msgs::MapInfo> mapInfoMessage(const std::string& uid) {
  auto message = boost::make_shared<quor_msgs::MapInfo>();
  message->uid = uid;
  message->overlays = R"({"name":"hall","uid":")" + uid + R"(","overlays":{"features":[]}})";
  return message;
}

// `values` is a flat list x, y, x, y and is passed on unchecked, so a test can also make an entry
// with an odd count.
quor_msgs::RobotFootprint footprintEntry(const std::string& digest, std::vector<float> values) {
  quor_msgs::RobotFootprint entry;
  entry.digest = digest;
  entry.footprint = std::move(values);
  return entry;
}

// Exact comparison, point by point: the same outline that starts at another corner is not equal,
// and neither is one with a NaN.
bool samePolygon(const std::vector<kivo::Point2>& a, const std::vector<kivo::Point2>& b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y)
      return false;
  }
  return true;
}

// Plain pointers in list order, so a test can check that a robot kept its object and its place,
// not just its values.
std::vector<DisplayRobot*> listed(const NearbyRobotCenter& center) {
  std::vector<DisplayRobot*> robots;
  for (const sp<DisplayRobot>& robot : center.robots())
    robots.push_back(robot.get());
  return robots;
}

// As a child of the model, the center lives no longer than the model does; the tests below use it
// only while their model exists.
TEST(NearbyRobotCenter, IsMadeByTheModelAsItsChild) {
  DataCenter model(kLibraryPath);
  ASSERT_NE(model.nearbyRobotCenter, nullptr);
  EXPECT_EQ(model.nearbyRobotCenter->parent(), &model);
  EXPECT_TRUE(model.nearbyRobotCenter->robots().empty());
  EXPECT_EQ(model.nearbyRobotCenter->keepSideCostmap(), nullptr);
}

// Follows one custom and two V2X robots from arrival to removal, on tracker times 100, 101, 105
// and 110.5 s. Each step expects the exact signals, in order, and starts from the state that the
// step before left behind.
TEST(NearbyRobotCenter, V2xRobotsFollowTheSnapshotsWithFootprintsByDigestAndColours) {
  DataCenter model(kLibraryPath);
  const auto mapInfo = mapInfoMessage(kMapUid);
  // The model's planning maps must know the map as well as the center's current uid, or A1 would
  // not be drawn green below.
  model.setStaticMap(nullptr, mapInfo, nullptr);
  NearbyRobotCenter& center = *model.nearbyRobotCenter;
  RobotLog log(center);

  const sp<DisplayRobot> custom = center.addCustomRobot({1.0f, 2.0f, 0.5f}, Qt::black);
  EXPECT_EQ(log.take(), QStringList({"added Custom Robot"}));
  EXPECT_EQ(custom->kind(), DisplayRobotKind::custom);
  EXPECT_EQ(custom->color(), QColor(Qt::black));

  // The footprints message carries the square of digest `digest` in two
  // entries: 7 values (the last one ignored) and one more point.
  const std::vector<kivo::Point2> square = {
      {-0.3f, -0.2f}, {0.3f, -0.2f}, {0.3f, 0.5f}, {-0.3f, 0.5f}};
  const std::string digest = calcFootprintDigest(square);
  ASSERT_EQ(digest.size(), 8u);
  auto footprints = boost::make_shared<quor_msgs::NearbyRobotFootprints>();
  // Entries of one digest are joined in order: the first gives three points and drops the 9.0, the
  // third adds (-0.3, 0.5), which makes the four corners of the square. The entry between them has
  // another digest and must not end the joining.
  footprints->footprints = {
      footprintEntry(digest, {-0.3f, -0.2f, 0.3f, -0.2f, 0.3f, 0.5f, 9.0f}),
      footprintEntry("0badf00d", {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f}),
      footprintEntry(digest, {-0.3f, 0.5f}),
  };

  quor::V2xNearbyRobotTracker tracker;
  const quor_msgs::UInt8Array robotA = trendPayload("A1", {2.5f, 0.0f}, 1.5f, kMapUid, digest);
  const auto first = tracker.update(ros::Time(100.0), &robotA);
  ASSERT_TRUE(first);
  center.setCurrentMapUid(mapInfo.get());
  center.setV2xRobots(first);
  EXPECT_EQ(log.take(), QStringList({"added A1"}));
  ASSERT_EQ(center.robots().size(), 2u);
  const sp<DisplayRobot> a = center.robots().back();
  EXPECT_EQ(a->kind(), DisplayRobotKind::v2x);
  EXPECT_EQ(a->name(), "V2X Robot");
  EXPECT_EQ(a->uid(), "A1");
  // The same object, not an equal one: the robot shares the trend held in the snapshot.
  EXPECT_EQ(a->trend().get(), (*first)[0].trend.get());
  EXPECT_EQ(a->pose().x, 2.5f);
  EXPECT_EQ(a->pose().y, 0.0f);
  // Compared with the decoded heading instead of 1.5, so the check does not depend on what the
  // encoding does to the value.
  EXPECT_EQ(a->pose().theta, (*first)[0].trend->heading);
  EXPECT_EQ(a->color(), QColor(Qt::darkGreen));
  // No footprints message yet: the polygon of the serial rule ("A": gaddo).
  EXPECT_TRUE(samePolygon(a->footprint(), builtInFootprint(FootprintKind::gaddo)));

  center.setNearbyRobotFootprints(footprints);
  EXPECT_EQ(log.take(), QStringList({"changed A1"}));
  EXPECT_TRUE(samePolygon(a->footprint(), square));
  // `none` marks a polygon that is not one of the built-in ones.
  EXPECT_EQ(a->footprintKind(), FootprintKind::none);
  // From -0.3 to 0.3 makes 0.6; the comparison leaves room for rounding in the subtraction.
  EXPECT_FLOAT_EQ(a->dimensions().extentX, 0.6f);
  EXPECT_FLOAT_EQ(a->dimensions().maxY, 0.5f);
  // The same message again finds the same polygon, so nothing is announced.
  center.setNearbyRobotFootprints(footprints);
  EXPECT_TRUE(log.take().isEmpty());

  // A second robot on another map; the first keeps its object and is told
  // about its new trend although nothing it shows changed. The newcomer's
  // footprint is found before it is announced.
  const quor_msgs::UInt8Array robotB =
      trendPayload("b2", {-1.5f, 4.0f}, 0.0f, kOtherMapUid, digest);
  const auto second = tracker.update(ros::Time(101.0), &robotB);
  center.setCurrentMapUid(mapInfo.get());
  center.setV2xRobots(second);
  center.setNearbyRobotFootprints(footprints);
  // A1 comes first for its new trend. b2 gets its polygon from the footprints kept from the frame
  // before, which is why its change precedes its arrival; the footprints call that follows then
  // finds nothing new.
  EXPECT_EQ(log.take(), QStringList({"changed A1", "changed b2", "added b2"}));
  ASSERT_EQ(center.robots().size(), 3u);
  const sp<DisplayRobot> b = center.robots().back();
  // The custom robot keeps its place in front, A1 is still the same object, and the newcomer goes
  // to the end.
  EXPECT_EQ(listed(center), (std::vector<DisplayRobot*>{custom.get(), a.get(), b.get()}));
  EXPECT_EQ(a->trend().get(), (*second)[0].trend.get());
  EXPECT_EQ(b->color(), QColor(Qt::darkGray));
  EXPECT_TRUE(samePolygon(b->footprint(), square));

  // Frames sharing one snapshot change nothing.
  center.setV2xRobots(second);
  EXPECT_TRUE(log.take().isEmpty());

  // b2 moves at 105 s; at 110.5 s A1 (last heard at 100 s) has expired.
  const quor_msgs::UInt8Array robotBMoved =
      trendPayload("b2", {-1.0f, 4.0f}, 0.0f, kOtherMapUid, digest);
  // The returned snapshot is not used; the call only lets the tracker note b2's new position and
  // time.
  tracker.update(ros::Time(105.0), &robotBMoved);
  // No payload, just a later time: A1 has been silent for 10.5 s and is dropped, b2 for 5.5 s and
  // stays.
  const auto third = tracker.update(ros::Time(110.5), nullptr);
  ASSERT_EQ(third->size(), 1u);
  center.setV2xRobots(third);
  // The removal comes before the updates. b2 appears twice because both its pose and its trend are
  // new; a new trend alone gave one entry for A1 above.
  EXPECT_EQ(log.take(), QStringList({"removed A1", "changed b2", "changed b2"}));
  EXPECT_EQ(listed(center), (std::vector<DisplayRobot*>{custom.get(), b.get()}));
  EXPECT_EQ(b->pose().x, -1.0f);

  // An empty snapshot and a null one remove every V2X robot, never the
  // custom one.
  center.setV2xRobots(std::make_shared<const std::vector<quor::V2xNearbyRobotRecord>>());
  EXPECT_EQ(log.take(), QStringList({"removed b2"}));
  center.setV2xRobots(nullptr);
  EXPECT_TRUE(log.take().isEmpty());
  EXPECT_EQ(listed(center), (std::vector<DisplayRobot*>{custom.get()}));

  // Removing works once per robot. A robot no longer listed and a null one both give false without
  // a signal; `custom` still holds its object, so the second call passes a valid pointer.
  EXPECT_TRUE(center.removeRobot(custom));
  EXPECT_EQ(log.take(), QStringList({"removed Custom Robot"}));
  EXPECT_FALSE(center.removeRobot(custom));
  EXPECT_FALSE(center.removeRobot(nullptr));
  EXPECT_TRUE(log.take().isEmpty());
  EXPECT_TRUE(center.robots().empty());
}

TEST(NearbyRobotCenter, FootprintOfTheSerialRuleStaysWithoutAMatchingEntry) {
  DataCenter model(kLibraryPath);
  NearbyRobotCenter& center = *model.nearbyRobotCenter;
  auto footprints = boost::make_shared<quor_msgs::NearbyRobotFootprints>();
  footprints->footprints = {footprintEntry("0badf00d", {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f})};
  // Set before there is any robot, so the polygons are looked up when the robots arrive.
  center.setNearbyRobotFootprints(footprints);

  quor::V2xNearbyRobotTracker tracker;
  const quor_msgs::UInt8Array noDigest = trendPayload("2201", {0.0f, 0.0f}, 0.0f, kMapUid, "");
  const quor_msgs::UInt8Array otherDigest =
      trendPayload("8803", {1.0f, 0.0f}, 0.0f, kMapUid, "12345678");
  tracker.update(ros::Time(50.0), &noDigest);
  // The tracker still holds the robot from the call before, so this one snapshot brings both.
  center.setV2xRobots(tracker.update(ros::Time(50.0), &otherDigest));
  ASSERT_EQ(center.robots().size(), 2u);
  // The serial decides when no entry fits: "2201" names no digest and gets jolva, "8803" names one
  // that the message lacks and gets kasto.
  EXPECT_TRUE(
      samePolygon(center.robots().front()->footprint(), builtInFootprint(FootprintKind::jolva)));
  EXPECT_TRUE(
      samePolygon(center.robots().back()->footprint(), builtInFootprint(FootprintKind::kasto)));
  // Without map info in the planning-map cache no V2X robot is on the map.
  for (const sp<DisplayRobot>& robot : center.robots())
    EXPECT_EQ(robot->color(), QColor(Qt::darkGray));
}

// The colour is worked out again when the text of the current map uid changes, not whenever a map
// or a message is replaced.
TEST(NearbyRobotCenter, MapUidChangesRecolourOnlyWhenTheUidChanged) {
  DataCenter model(kLibraryPath);
  const auto mapInfo = mapInfoMessage(kMapUid);
  model.setStaticMap(nullptr, mapInfo, nullptr);
  NearbyRobotCenter& center = *model.nearbyRobotCenter;
  const sp<DisplayRobot> custom = center.addCustomRobot({0.0f, 0.0f, 0.0f}, Qt::red);
  quor::V2xNearbyRobotTracker tracker;
  const quor_msgs::UInt8Array robotA = trendPayload("A1", {2.0f, 0.0f}, 0.0f, kMapUid, "");
  center.setCurrentMapUid(mapInfo.get());
  center.setV2xRobots(tracker.update(ros::Time(10.0), &robotA));
  const sp<DisplayRobot> a = center.robots().back();
  ASSERT_EQ(a->color(), QColor(Qt::darkGreen));
  // Made only now, so the arrivals above are not in the log.
  RobotLog log(center);

  // The planning maps now hold another map, but the frame's map uid is the
  // same text: nothing is recoloured.
  model.setStaticMap(nullptr, mapInfoMessage(kOtherMapUid), nullptr);
  // The message is a temporary that ends with this statement, so the pointer is good for this call
  // only. It is also another object than before with the same text, which shows that the text is
  // what counts.
  center.setCurrentMapUid(mapInfoMessage(kMapUid).get());
  EXPECT_TRUE(log.take().isEmpty());
  EXPECT_EQ(a->color(), QColor(Qt::darkGreen));

  // A frame without map info: the uid becomes absent and A1 turns grey.
  center.setCurrentMapUid(nullptr);
  // Only A1 is reported: the custom robot's colour does not depend on the map.
  EXPECT_EQ(log.take(), QStringList({"changed A1"}));
  EXPECT_EQ(a->color(), QColor(Qt::darkGray));
  center.setCurrentMapUid(nullptr);
  EXPECT_TRUE(log.take().isEmpty());
  EXPECT_EQ(custom->color(), QColor(Qt::red));
  // A custom robot counts as on the map even while the current uid is absent; a null robot never
  // does.
  EXPECT_TRUE(center.isRobotOnMap(custom.get()));
  EXPECT_FALSE(center.isRobotOnMap(nullptr));
}

// Goes through the setters with equal, changed and NaN values. Equal values must stay silent, so
// the exact number of entries matters as much as their text.
TEST(DisplayRobot, SettersAnnounceRealChangesThroughTheirCenter) {
  DataCenter model(kLibraryPath);
  NearbyRobotCenter& center = *model.nearbyRobotCenter;

  // A robot that belongs to no center tells nobody.
  const sp<DisplayRobot> loose = DisplayRobot::make();
  EXPECT_EQ(loose->kind(), DisplayRobotKind::none);
  EXPECT_FALSE(loose->color().isValid());
  EXPECT_EQ(loose->footprintKind(), FootprintKind::fremo);
  EXPECT_TRUE(samePolygon(loose->footprint(), builtInFootprint(FootprintKind::fremo)));
  RobotLog log(center);
  loose->setPose({1.0f, 1.0f, 1.0f});
  EXPECT_TRUE(log.take().isEmpty());

  const sp<DisplayRobot> robot = center.addCustomRobot({1.0f, 2.0f, 0.0f}, Qt::black);
  // Throws away the "added" entry, so that the next check can ask for an empty log.
  log.take();
  // These four calls repeat what addCustomRobot has set, which also shows the name and kind it
  // gives.
  robot->setPose({1.0f, 2.0f, 0.0f});
  robot->setColor(Qt::black);
  robot->setName("Custom Robot");
  robot->setKind(DisplayRobotKind::custom);
  EXPECT_TRUE(log.take().isEmpty());

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The first call is a real change from 1.0. The second repeats it, but NaN is not equal to
  // itself, so it counts as a change too; with the colour that makes three entries.
  robot->setPose({nan, 2.0f, 0.0f});
  robot->setPose({nan, 2.0f, 0.0f});
  robot->setColor(Qt::blue);
  EXPECT_EQ(log.take(),
            QStringList({"changed Custom Robot", "changed Custom Robot", "changed Custom Robot"}));

  robot->setFootprintKind(FootprintKind::kasto);
  EXPECT_EQ(robot->footprintKind(), FootprintKind::kasto);
  EXPECT_TRUE(samePolygon(robot->footprint(), builtInFootprint(FootprintKind::kasto)));
  // A separate RobotDimension of the same kind supplies the expected sizes, so no numbers of the
  // built-in polygon are repeated here.
  RobotDimension kasto;
  kasto.setFootprintKind(FootprintKind::kasto);
  EXPECT_EQ(robot->dimensions().extentX, kasto.dimensions().extentX);
  EXPECT_EQ(robot->dimensions().maxY, kasto.dimensions().maxY);

  // A polygon beside the origin is kept, but gives no dimensions.
  const std::vector<kivo::Point2> beside = {{1.0f, 1.0f}, {2.0f, 1.0f}, {2.0f, 2.0f}};
  robot->setFootprint(beside);
  robot->setFootprint(beside);
  // The two entries are the change of kind above and the first setFootprint; the second one brings
  // an equal polygon and is silent.
  EXPECT_EQ(log.take(), QStringList({"changed Custom Robot", "changed Custom Robot"}));
  EXPECT_TRUE(samePolygon(robot->footprint(), beside));
  EXPECT_EQ(robot->footprintKind(), FootprintKind::none);
  // The polygon spans x from 1 to 2 and leaves the origin outside, so the sizes of the last usable
  // footprint, kasto, stay in force.
  EXPECT_EQ(robot->dimensions().extentX, kasto.dimensions().extentX);
}

}  // namespace

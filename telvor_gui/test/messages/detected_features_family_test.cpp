/*
 * Checks how detection messages survive a trip through a bag. DetectedFeaturesReader has to turn
 * the latest and the V1 layout into one message type, report which layout it met, and clear its
 * output when neither matches. The pallet, gate and elevator messages have a single layout, so
 * those tests call instantiate on the record directly and look at the decoded fields, a type
 * mismatch and bodies that end too early. Bodies are built value by value in wire order, which
 * makes the order of the writer calls part of what is tested.
 */
#include "messages/detected_features_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <quor_msgs/detected_pallet_msg.h>
#include <quor_msgs/elevator_occupancy_status.h>
#include <quor_msgs/gate_features.h>

#include "support/test_bag.h"
#include "support/wire_writer.h"

namespace telvor_gui {
namespace {

using telvor_test::BagCompression;
using telvor_test::LayoutId;
using telvor_test::layoutIdOf;
using telvor_test::TestBagReader;
using telvor_test::TestBagWriter;
using telvor_test::WireWriter;

// Appends one counted pose list in which x rises and y falls with the index: base 1 and count 3
// give x 1, 2, 3 and y 1, 0, -1. Returning the writer lets calls nest, and the inner call writes
// its list first.
WireWriter& poses(WireWriter& w, int count, double base) {
  w.count(uint32_t(count));
  for (int i = 0; i < count; ++i) {
    w.pose(base + i, base - i, 0.5, 0.0, 0.0, 0.0, 1.0);
  }
  return w;
}

// Holds no state of its own; the parameter is the compression the bag is written with.
class DetectedFeaturesFamily : public testing::TestWithParam<BagCompression> {};

TEST_P(DetectedFeaturesFamily, ReadsBothLayoutsAndClearsOnAMiss) {
  WireWriter latest;
  // The latest layout is two lists in a row, poses and then relative_poses. Here the first is
  // empty and the second has two entries, so a reader that swapped them would fail.
  poses(poses(latest, 0, 0.0), 2, 10.0);
  WireWriter v1;
  poses(v1, 3, 1.0);
  WireWriter latestWithPoses;
  poses(poses(latestWithPoses, 1, 7.0), 1, 8.0);
  {
    TestBagWriter writer("features.bag", GetParam(), 128);
    writer.write("/detected_features/chargers", layoutIdOf<quor_msgs::DetectedFeaturesMsg>(),
                 latest.data());
    writer.write("/detected_features/chargers", layoutIdOf<DetectedFeaturesMsgV1>(), v1.data());
    writer.write("/detected_features/chargers", layoutIdOf<quor_msgs::DetectedFeaturesMsg>(),
                 latestWithPoses.data());
    // Same type name as the latest layout and the same body, but another MD5 text, so no layout
    // may claim it.
    writer.write("/detected_features/chargers",
                 {"quor_msgs/DetectedFeaturesMsg", "6F9801BAFAC3963CAACF7F74C602BB11", ""},
                 latest.data());
  }
  TestBagReader reader("features.bag");
  boost::shared_ptr<const quor_msgs::DetectedFeaturesMsg> features;
  MessageFormat format = kMessageFormatNone;

  ASSERT_EQ(DetectedFeaturesReader::read(reader.records()[0], features, format), 1);
  EXPECT_EQ(format, 3);
  EXPECT_TRUE(features->poses.empty());
  EXPECT_EQ(features->relative_poses.size(), 2u);

  // The previous record left two relative poses in features. V1 has no such list, so the result
  // must show it empty again.
  ASSERT_EQ(DetectedFeaturesReader::read(reader.records()[1], features, format), 1);
  EXPECT_EQ(format, 2);
  ASSERT_EQ(features->poses.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(features->poses[i].position.x, 1.0 + i);
    EXPECT_EQ(features->poses[i].position.y, 1.0 - i);
    EXPECT_EQ(features->poses[i].orientation.w, 1.0);
  }
  EXPECT_TRUE(features->relative_poses.empty());

  ASSERT_EQ(DetectedFeaturesReader::read(reader.records()[2], features, format), 1);
  EXPECT_EQ(format, 3);
  ASSERT_EQ(features->poses.size(), 1u);
  EXPECT_EQ(features->poses[0].position.x, 7.0);
  ASSERT_EQ(features->relative_poses.size(), 1u);
  EXPECT_EQ(features->relative_poses[0].position.x, 8.0);

  // The record before filled features, so a null pointer here proves that the miss cleared it. The
  // 2 is the result for an unmatched record and the 1 is the incompatible format.
  EXPECT_EQ(DetectedFeaturesReader::read(reader.records()[3], features, format), 2);
  EXPECT_EQ(format, 1);
  EXPECT_FALSE(features);
}

INSTANTIATE_TEST_SUITE_P(Compressions, DetectedFeaturesFamily, telvor_test::kAllBagCompressions,
                         telvor_test::bagCompressionName);

TEST(DetectedFeaturesReader, TriesLatestThenV1) {
  using Order = std::vector<std::pair<std::string, MessageFormat>>;
  EXPECT_EQ(DetectedFeaturesReader::layoutOrder(),
            (Order{{"quor_msgs/DetectedFeaturesMsg", 3}, {"telvor_gui/DetectedFeaturesMsgV1", 2}}));
}

TEST(DetectedFeaturesFormatText, LabelsEveryValue) {
  // The values -1 and 4 sit just outside the known range 0 to 3 and test both of its ends.
  const std::pair<MessageFormat, const char*> cases[] = {{-1, "[unknown]"},   {0, "none"},
                                                         {1, "incompatible"}, {2, "old v1"},
                                                         {3, "latest"},       {4, "[unknown]"}};
  for (const auto& [format, text] : cases) {
    SCOPED_TRACE(format);
    EXPECT_EQ(detectedFeaturesFormatText(format).toStdString(), text);
  }
}

// The single-layout detector messages, one record each.
class DetectorMessages : public testing::Test {
 protected:
  // Writes a bag with one record, reopens it and returns that record. The reference belongs to the
  // reader held in _reader, so the next call in the same test replaces what it refers to; take
  // what is needed from a record before calling again.
  const rosbag::MessageInstance& writeAndRead(const LayoutId& layout,
                                              const std::vector<uint8_t>& body) {
    {
      TestBagWriter writer("detector.bag");
      writer.write("/detected_features/x", layout, body);
    }
    _reader = std::make_unique<TestBagReader>("detector.bag");
    // at(0) throws if the bag came back empty, where an unchecked index would be undefined
    // behaviour.
    return _reader->records().at(0);
  }

  // Kept as a member so that the reader outlives writeAndRead and the returned record still has
  // its bag behind it.
  std::unique_ptr<TestBagReader> _reader;
};

TEST_F(DetectorMessages, PalletDecodesEveryField) {
  WireWriter w;
  w.header(3, 4, 5, "base_link").boolean(true).string("P-12");
  w.f32(1.0f).f32(2.0f).f32(0.5f);
  // Width, depth, height, pocket width, pocket height and pocket spacing, in wire order. The six
  // values all differ, so two swapped fields cannot pass.
  w.f32(1.2f).f32(0.8f).f32(0.15f).f32(0.3f).f32(0.1f).f32(0.6f);
  auto pallet = writeAndRead(layoutIdOf<quor_msgs::DetectedPalletMsg>(), w.data())
                    .instantiate<quor_msgs::DetectedPalletMsg>();
  ASSERT_TRUE(pallet);
  EXPECT_EQ(pallet->header.frame_id, "base_link");
  EXPECT_TRUE(pallet->detected);
  EXPECT_EQ(pallet->pallet_id, "P-12");
  EXPECT_EQ(pallet->pose.x, 1.0f);
  EXPECT_EQ(pallet->pose.y, 2.0f);
  EXPECT_EQ(pallet->pose.yaw, 0.5f);
  EXPECT_EQ(pallet->size.width, 1.2f);
  EXPECT_EQ(pallet->size.depth, 0.8f);
  EXPECT_EQ(pallet->size.height, 0.15f);
  EXPECT_EQ(pallet->size.pocket_width, 0.3f);
  EXPECT_EQ(pallet->size.pocket_height, 0.1f);
  EXPECT_EQ(pallet->size.pocket_spacing, 0.6f);

  // One byte less leaves three of the four bytes of pocket_spacing, so the decoder runs out in the
  // very last field.
  auto shortPallet = writeAndRead(layoutIdOf<quor_msgs::DetectedPalletMsg>(), w.truncated(1));
  EXPECT_THROW(shortPallet.instantiate<quor_msgs::DetectedPalletMsg>(),
               ros::serialization::StreamOverrunException);
}

// Three parallel lists of different lengths decode as they are.
WireWriter gateLikeBody() {
  // One name, three states and two areas. The first area has two points of three floats each, (0,
  // 1, 0) and (2, 3, 0); the second has none.
  WireWriter w;
  w.count(1).string("g1");
  w.count(3).i32(1).i32(2).i32(0);
  w.count(2);
  w.count(2).f32(0.0f).f32(1.0f).f32(0.0f).f32(2.0f).f32(3.0f).f32(0.0f);
  w.count(0);
  return w;
}

TEST_F(DetectorMessages, GatesAndElevatorsKeepListsOfDifferentLengths) {
  auto gate = writeAndRead(layoutIdOf<quor_msgs::GateFeatures>(), gateLikeBody().data())
                  .instantiate<quor_msgs::GateFeatures>();
  ASSERT_TRUE(gate);
  EXPECT_EQ(gate->names, std::vector<std::string>{"g1"});
  EXPECT_EQ(gate->states, (std::vector<int32_t>{1, 2, 0}));
  ASSERT_EQ(gate->areas.size(), 2u);
  ASSERT_EQ(gate->areas[0].points.size(), 2u);
  EXPECT_EQ(gate->areas[0].points[1].x, 2.0f);
  EXPECT_EQ(gate->areas[0].points[1].y, 3.0f);
  EXPECT_TRUE(gate->areas[1].points.empty());

  // The gate message above is held by its own pointer, so replacing the reader here does not
  // affect it.
  const rosbag::MessageInstance& record =
      writeAndRead(layoutIdOf<quor_msgs::ElevatorOccupancyStatus>(), gateLikeBody().data());
  // The bytes would decode as gate features too, since both messages share this wire form. The
  // record's layout identity has to refuse the type.
  EXPECT_FALSE(record.instantiate<quor_msgs::GateFeatures>());
  auto elevator = record.instantiate<quor_msgs::ElevatorOccupancyStatus>();
  ASSERT_TRUE(elevator);
  EXPECT_EQ(elevator->names, std::vector<std::string>{"g1"});
  EXPECT_EQ(elevator->statuses, (std::vector<int32_t>{1, 2, 0}));
  EXPECT_EQ(elevator->areas.size(), 2u);
}

// Polygon lists whose counts the record cannot hold fail before storage.
TEST_F(DetectorMessages, LyingAreaCountsRaiseTheOverrun) {
  // The first body claims 4294967295 areas with nothing after the count. The second claims as many
  // points with four bytes left; at three floats each they would need about 48 GiB.
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"areas", WireWriter().count(0).count(0).count(4294967295u).data()},
      {"points", WireWriter().count(0).count(0).count(1).count(4294967295u).f32(0.0f).data()},
  };
  for (const auto& [why, body] : cases) {
    SCOPED_TRACE(why);
    const rosbag::MessageInstance& record =
        writeAndRead(layoutIdOf<quor_msgs::GateFeatures>(), body);
    // The exact exception type matters: an allocation failure from reserving room for the claimed
    // count would also throw, but would fail this check.
    EXPECT_THROW(record.instantiate<quor_msgs::GateFeatures>(),
                 ros::serialization::StreamOverrunException);
  }
}

}  // namespace
}  // namespace telvor_gui

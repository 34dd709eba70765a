/*
 * Checks how laser scans become point clouds of five floats per beam, and how a list of lidar
 * frames is filled from a bag and searched. The list tests write a small bag, let the writer go
 * out of scope, read the records back and hand them to `addMessage`, after which frames are asked
 * for by index. Two clocks are in play: `indexAt`, `stampAt` and a group's stamp follow the time a
 * record was received, while `nextIndex`, `previousIndex` and the choice of clouds in `cloudsAt`
 * follow the stamp in the cloud's header. The bags keep these apart, so a mix-up of the two shows
 * as a wrong index.
 */
#include "tools/lidar_frame_list.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <quor_msgs/quor_laser_scan.h>
#include <sensor_msgs/PointCloud2.h>

#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/lidar_bag_records.h"
#include "tools/scan_beam.h"

namespace {

using telvor_test::layoutIdOf;
using telvor_test::scanBody;
using telvor_test::ScanLists;
using telvor_test::serializedBody;
using telvor_test::TestBagReader;
using telvor_test::TestBagWriter;

constexpr const char* kScanTopic = "/horizontal_laser_2d/scan";
constexpr const char* kPointsTopic = "/horizontal_laser_2d/points2";
const telvor_test::LayoutId kScan = layoutIdOf<quor_msgs::QuorLaserScan>();

// The lists stand in the order ranges, angles, times, intensities. This beam is 1000 mm long at
// angle 0 with full intensity, so a scan made of it has a width of 1.
ScanLists oneBeam() {
  return {{1000}, {0}, {0}, {255}};
}

// The five floats of point `i` of a converted scan.
std::vector<float> pointAt(const sensor_msgs::PointCloud2& cloud, uint32_t i) {
  // The cloud holds plain bytes, so the floats are copied out rather than read through a cast
  // pointer, which would break the aliasing rules. There is no bounds check: `i` must be below the
  // cloud's width.
  std::vector<float> values(5);
  std::memcpy(values.data(), cloud.data.data() + i * cloud.point_step, 5 * sizeof(float));
  return values;
}

// A list filled from scans whose cloud stamps are the given nanoseconds
// after 100 s; receive times 1 s, 2 s, ...
class LidarFrameListTest : public testing::Test {
 protected:
  // The receive times lie a whole second apart while the cloud stamps lie fractions of a second
  // apart, so a search that used receive times would never find two frames within 0.1 s. Each
  // scan's seq equals its frame index, which lets tests recognise a cloud by its seq.
  void fillWithCloudStamps(const std::vector<uint32_t>& nsecAfter100) {
    {
      // The inner block ends the writer's life before the reader opens the same file.
      TestBagWriter writer("lidar.bag");
      uint32_t seq = 0;
      for (uint32_t nsec : nsecAfter100) {
        // Splits the offset into whole seconds and a rest, as a stamp's nanoseconds must stay
        // below one second: 1250000000 would become 101 s and 250000000 ns.
        writer.write(
            kScanTopic, kScan,
            scanBody(seq++, 100 + nsec / 1000000000, nsec % 1000000000, "laser", oneBeam()));
      }
    }
    reader = std::make_unique<TestBagReader>("lidar.bag");
    for (const rosbag::MessageInstance& record : reader->records()) {
      list.addMessage(record);
    }
  }

  // Declared before the list, so it is destroyed after it, and the bag the records came from stays
  // open for as long as the list exists.
  std::unique_ptr<TestBagReader> reader;
  LidarFrameList list;
};

TEST(ScanToPointCloud, ConvertsBeamsIntoFiveFloatFields) {
  quor_msgs::QuorLaserScan scan;
  scan.header.seq = 7;
  scan.header.stamp = ros::Time(12, 34);
  scan.header.frame_id = "laser";
  // Ranges are millimetres and 16384 angle units are a quarter turn: 1000 at 16384 gives (0, 1),
  // and 2000 at -32768, half a turn, gives (-2, 0). The third beam has no range, yet it still
  // counts towards the width of 3.
  scan.ranges = {1000, 2000, 0};
  scan.angles = {16384, -32768, 123};
  scan.time_offsets = {0, 10, 65535};
  scan.intensities = {0, 51, 255};
  sensor_msgs::PointCloud2ConstPtr cloud = scanToPointCloud(scan);

  EXPECT_EQ(cloud->header.seq, 7u);
  EXPECT_EQ(cloud->header.stamp, ros::Time(12, 34));
  EXPECT_EQ(cloud->header.frame_id, "laser");
  EXPECT_EQ(cloud->height, 1u);
  EXPECT_EQ(cloud->width, 3u);
  ASSERT_EQ(cloud->fields.size(), 5u);
  const char* names[] = {"x", "y", "z", "time", "intensity"};
  for (uint32_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(cloud->fields[i].name, names[i]);
    EXPECT_EQ(cloud->fields[i].offset, 4 * i);
    // 7 is `FLOAT32` in `sensor_msgs/PointField`, which fits the offsets that advance by 4 bytes.
    EXPECT_EQ(cloud->fields[i].datatype, 7);
    EXPECT_EQ(cloud->fields[i].count, 1u);
  }
  EXPECT_FALSE(cloud->is_bigendian);
  EXPECT_EQ(cloud->point_step, 20u);
  EXPECT_EQ(cloud->row_step, 60u);
  EXPECT_EQ(cloud->data.size(), 60u);
  EXPECT_TRUE(cloud->is_dense);

  std::vector<float> p0 = pointAt(*cloud, 0);
  // The cosine of a quarter turn does not come out as exactly 0 in floating point, so a tiny
  // remainder is allowed here and for y of the half turn below.
  EXPECT_NEAR(p0[0], 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(p0[1], 1.0f);
  EXPECT_EQ(p0[2], 0.0f);
  EXPECT_EQ(p0[3], 0.0f);
  EXPECT_EQ(p0[4], 0.0f);
  std::vector<float> p1 = pointAt(*cloud, 1);
  EXPECT_FLOAT_EQ(p1[0], -2.0f);
  EXPECT_NEAR(p1[1], 0.0f, 1e-6);
  // Compared exactly, so the conversion has to arrive at the same float as this product: 10 units
  // of 0.0001 s are 0.001 s. Intensity is likewise a fraction of 255, with 51 giving 0.2.
  EXPECT_EQ(p1[3], 10 * 0.0001f);
  EXPECT_EQ(p1[4], 51 / 255.0f);
  std::vector<float> p2 = pointAt(*cloud, 2);
  // A range of 0 puts the point exactly at the sensor's origin whatever its angle, so no tolerance
  // is needed.
  EXPECT_EQ(p2[0], 0.0f);
  EXPECT_EQ(p2[1], 0.0f);
  EXPECT_EQ(p2[3], 65535 * 0.0001f);
  EXPECT_EQ(p2[4], 1.0f);
}

// Every angle a beam can have, at ranges from none to the longest, gives
// the very floats of scanBeamPoint.
TEST(ScanToPointCloud, EveryBeamIsTheBeamPointOfItsRangeAndAngle) {
  quor_msgs::QuorLaserScan scan;
  const uint16_t ranges[] = {0, 1, 999, 1000, 12345, 65535};
  for (const uint16_t range : ranges) {
    // The counter is an `int` because an `int16_t` can't exceed `INT16_MAX`, and the loop would
    // not end. Six ranges times 65536 angles make 393216 beams.
    for (int units = INT16_MIN; units <= INT16_MAX; ++units) {
      scan.ranges.push_back(range);
      scan.angles.push_back(int16_t(units));
    }
  }
  // The shortest list decides the number of points, so these two must be as long as the ranges or
  // beams would drop out of the comparison.
  scan.time_offsets.assign(scan.ranges.size(), 0);
  scan.intensities.assign(scan.ranges.size(), 1);
  const sensor_msgs::PointCloud2ConstPtr cloud = scanToPointCloud(scan);
  ASSERT_EQ(cloud->width, scan.ranges.size());
  int differing = 0;
  for (uint32_t i = 0; i < cloud->width; ++i) {
    const ScanBeamPoint beam = scanBeamPoint(scan.ranges[i], scan.angles[i]);
    const float expected[] = {beam.x, beam.y};
    // Compares the bytes of x and y, so even 0.0 against -0.0 counts as a difference. The counter
    // goes up for each differing beam, but only the first five are printed, which keeps a broad
    // failure readable.
    if (std::memcmp(cloud->data.data() + size_t(i) * 20, expected, sizeof expected) != 0 &&
        ++differing <= 5) {
      ADD_FAILURE() << "range " << scan.ranges[i] << " angle " << scan.angles[i] << ": "
                    << pointAt(*cloud, i)[0] << ", " << pointAt(*cloud, i)[1] << " against "
                    << beam.x << ", " << beam.y;
    }
  }
  EXPECT_EQ(differing, 0);
}

// Beams past the end of the shortest list are dropped: lists of 3, 3, 3 and 2 give 2 points and 40
// bytes. With one list empty the cloud has no points but keeps its five fields and a height of 1.
TEST(ScanToPointCloud, PointCountIsTheShortestList) {
  struct Case {
    const char* why;
    ScanLists lists;
    uint32_t width;
  };
  const Case cases[] = {
      {"empty angle list", {{1, 2}, {}, {1, 2}, {1, 2}}, 0},
      {"short ranges", {{1}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}, 1},
      {"short intensities", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2}}, 2},
      {"short times", {{1, 2, 3}, {1, 2, 3}, {}, {1, 2, 3}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    quor_msgs::QuorLaserScan scan;
    scan.ranges = c.lists.ranges;
    scan.angles = c.lists.angles;
    scan.time_offsets = c.lists.times;
    scan.intensities = c.lists.intensities;
    sensor_msgs::PointCloud2ConstPtr cloud = scanToPointCloud(scan);
    EXPECT_EQ(cloud->width, c.width);
    EXPECT_EQ(cloud->height, 1u);
    EXPECT_EQ(cloud->row_step, 20 * c.width);
    EXPECT_EQ(cloud->data.size(), 20 * c.width);
    EXPECT_EQ(cloud->fields.size(), 5u);
  }
}

// A scan's points are read beam by beam as the very floats of its cloud; a
// scan of more beams than the page shows is read from its head (its first
// beams, decoded without the rest), its whole count kept.
TEST(LidarFramePoints, AScanReadsAsItsCloudAndALongOneFromItsHead) {
  // Three beams more than the head holds, so reading the head must leave some out.
  const uint32_t longCount = uint32_t(LidarFrameList::kHeadBeams) + 3;
  ScanLists longLists;
  // The fixed seed gives the same beams on each run, so a failure can be repeated.
  std::mt19937 random(3);
  for (uint32_t i = 0; i < longCount; ++i) {
    longLists.ranges.push_back(uint16_t(random()));
    longLists.angles.push_back(int16_t(random()));
    longLists.times.push_back(uint16_t(random()));
    longLists.intensities.push_back(uint8_t(random()));
  }
  {
    TestBagWriter writer("scans.bag");
    // The angle list has 4 entries and the others 5, so this scan counts 4 points.
    writer.write(kScanTopic, kScan,
                 scanBody(1, 100, 0, "laser",
                          {{1, 2, 3, 4, 5}, {1, 2, 3, 4}, {5, 6, 7, 8, 9}, {10, 20, 30, 40, 50}}));
    writer.write(kScanTopic, kScan, scanBody(2, 101, 5, "laser2", longLists));
  }
  std::string error;
  sp<quor::BagMaps> bag = quor::BagMaps::create("scans.bag", &error);
  ASSERT_TRUE(bag) << error;
  // A reference into `bag`, which therefore has to outlive it.
  const LidarFrameList& list = bag->lidarFrames;
  ASSERT_EQ(list.count(), 2);

  const auto floatsOf = [](const LidarMessagePoints& points, size_t n) {
    std::vector<float> values(n * LidarMessagePoints::kValuesPerPoint);
    points.read(0, n, values.data());
    return values;
  };
  const auto cloudFloats = [](const sensor_msgs::PointCloud2& cloud, size_t n) {
    std::vector<float> values(n * LidarMessagePoints::kValuesPerPoint);
    // Copies whole points, so `kLidarPointBytes` must equal the size of `kValuesPerPoint` floats
    // for the copy to fill the vector exactly.
    std::memcpy(values.data(), cloud.data.data(), n * kLidarPointBytes);
    return values;
  };
  const uint32_t counts[] = {4, longCount};
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    const sensor_msgs::PointCloud2ConstPtr cloud = list.cloudAt(frame);
    const LidarMessagePoints points = list.pointsAt(frame);
    EXPECT_EQ(points.count(), counts[frame]);
    EXPECT_EQ(points.readableCount(), counts[frame]);
    EXPECT_EQ(points.claimedCount(), counts[frame]);
    EXPECT_EQ(points.seq(), cloud->header.seq);
    EXPECT_EQ(points.stamp(), cloud->header.stamp);
    EXPECT_EQ(points.frameId(), cloud->header.frame_id);
    EXPECT_EQ(floatsOf(points, counts[frame]), cloudFloats(*cloud, counts[frame]));
  }

  // With a limit given, `count` and `claimedCount` still tell the full number of beams, while
  // `readableCount` tells how many may be read. A caller has to keep its reads within the latter.
  const LidarMessagePoints head = list.pointsAt(1, LidarFrameList::kHeadBeams);
  EXPECT_EQ(head.count(), longCount);
  EXPECT_EQ(head.claimedCount(), longCount);
  EXPECT_EQ(head.readableCount(), LidarFrameList::kHeadBeams);
  EXPECT_EQ(head.seq(), 2u);
  EXPECT_EQ(head.stamp(), ros::Time(101, 5));
  EXPECT_EQ(head.frameId(), "laser2");
  EXPECT_EQ(floatsOf(head, LidarFrameList::kHeadBeams),
            cloudFloats(*list.cloudAt(1), LidarFrameList::kHeadBeams));
  // A scan within the head's size is read whole.
  EXPECT_EQ(list.pointsAt(0, LidarFrameList::kHeadBeams).readableCount(), 4u);
}

// Of the six records the first and last are taken. The others fail on one point each: a different
// md5, a body cut short, a scan on the points topic, and a topic that merely begins like the scan
// topic.
TEST_F(LidarFrameListTest, TakesCloudsAndScansOfTheLidarTopicsOnly) {
  sensor_msgs::PointCloud2 points;
  points.header.seq = 40;
  points.width = 2;
  points.height = 1;
  points.point_step = 20;
  // 40 bytes are the 2 points of 20 bytes that the header fields promise.
  points.data.assign(40, 1);
  telvor_test::LayoutId wrongScan = kScan;
  wrongScan.md5 = "*";
  std::vector<uint8_t> shortScan = scanBody(2, 0, 0, "laser", oneBeam());
  shortScan.resize(shortScan.size() - 6);
  {
    TestBagWriter writer("lidar.bag", telvor_test::BagCompression::Lz4);
    writer.write(kPointsTopic, layoutIdOf<sensor_msgs::PointCloud2>(), serializedBody(points));
    writer.write(kScanTopic, wrongScan, scanBody(1, 0, 0, "laser", oneBeam()));
    writer.write(kScanTopic, kScan, shortScan);
    writer.write(kPointsTopic, kScan, scanBody(3, 0, 0, "laser", oneBeam()));
    writer.write("/horizontal_laser_2d/scan2", kScan, scanBody(4, 0, 0, "laser", oneBeam()));
    writer.write(kScanTopic, kScan, scanBody(5, 0, 0, "laser", oneBeam()));
  }
  TestBagReader bag("lidar.bag");
  for (const rosbag::MessageInstance& record : bag.records()) {
    list.addMessage(record);
  }
  ASSERT_EQ(list.count(), 2);
  // The frame stamp is the receive time: the first record came at 1 s and the sixth at 6 s,
  // although the header stamps are all 0.
  EXPECT_EQ(list.frames()[0].stamp, ros::Time(1, 0));
  EXPECT_EQ(list.cloudAt(0)->header.seq, 40u);
  EXPECT_EQ(list.cloudAt(0)->data, points.data);
  EXPECT_EQ(list.frames()[1].stamp, ros::Time(6, 0));
  EXPECT_EQ(list.cloudAt(1)->header.seq, 5u);
  EXPECT_EQ(list.cloudAt(1)->width, 1u);
  EXPECT_TRUE(list.isDirty());

  // Starts with three entries for two frames, to show that `allClouds` also shrinks the vector it
  // is given.
  std::vector<sensor_msgs::PointCloud2ConstPtr> clouds{nullptr, nullptr, nullptr};
  list.allClouds(clouds);
  ASSERT_EQ(clouds.size(), 2u);
  // Compares pointers, not contents: both calls must hand out the same cloud object.
  EXPECT_EQ(clouds[0], list.cloudAt(0));
  EXPECT_EQ(clouds[1], list.cloudAt(1));
}

// An empty list still answers `indexAt` with 0, which is no valid frame, so callers need `stampAt`
// or `cloudsAt` to tell. Those return false and leave their output argument as it was.
TEST_F(LidarFrameListTest, EmptyListAnswersWithoutFrames) {
  EXPECT_EQ(list.beginStamp(), ros::Time());
  EXPECT_EQ(list.indexAt(ros::Time(5, 0)), 0);
  ros::Time stamp(3, 0);
  EXPECT_FALSE(list.stampAt(0, stamp));
  EXPECT_EQ(stamp, ros::Time(3, 0));
  LidarCloudGroup group;
  group.stamp = ros::Time(4, 0);
  EXPECT_FALSE(list.cloudsAt(0, group));
  EXPECT_EQ(group.stamp, ros::Time(4, 0));
  for (int index : {-1, 0, 1}) {
    EXPECT_EQ(list.nextIndex(index), index);
    EXPECT_EQ(list.previousIndex(index), index);
  }
}

TEST_F(LidarFrameListTest, IndexAtFindsTheLastFrameNotLaterThanTheTime) {
  {
    TestBagWriter writer("lidar.bag");
    for (uint32_t seq = 0; seq < 4; ++seq) {
      // Integer division gives 10, 10 and 11 for the first three, so two frames share one time.
      const ros::Time time = seq < 3 ? ros::Time(10 + seq / 2, 0) : ros::Time(20, 0);
      writer.writeAt(time, kScanTopic, kScan, scanBody(seq, 0, 0, "laser", oneBeam()));
    }
  }
  // Frame stamps 10, 10, 11, 20.
  reader = std::make_unique<TestBagReader>("lidar.bag");
  for (const rosbag::MessageInstance& record : reader->records()) {
    list.addMessage(record);
  }
  struct Case {
    ros::Time time;
    int index;
  };
  // Of frames with equal times the last is found, so 10 s gives 1. A time before the first frame
  // gives 0 and one after the last gives 3, so the result is a valid index whenever there are
  // frames.
  const Case cases[] = {{ros::Time(0, 0), 0},  {ros::Time(9, 999999999), 0},  {ros::Time(10, 0), 1},
                        {ros::Time(10, 5), 1}, {ros::Time(11, 0), 2},         {ros::Time(19, 0), 2},
                        {ros::Time(20, 0), 3}, {ros::Time(4000000000u, 0), 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time.toSec());
    EXPECT_EQ(list.indexAt(c.time), c.index);
  }
  EXPECT_EQ(list.beginStamp(), ros::Time(10, 0));
  ros::Time stamp;
  EXPECT_TRUE(list.stampAt(3, stamp));
  EXPECT_EQ(stamp, ros::Time(20, 0));
  EXPECT_FALSE(list.stampAt(4, stamp));
  EXPECT_FALSE(list.stampAt(-1, stamp));
  EXPECT_EQ(stamp, ros::Time(20, 0));
}

TEST_F(LidarFrameListTest, NextIndexStepsOverTheRunWithinATenthOfASecond) {
  fillWithCloudStamps({0, 50000000, 100000000, 150000000, 250000000, 400000000});
  // The run starts at the following frame, not at the current one: from frame 0 it opens at frame
  // 1 (100.05) and takes in frame 2 (100.10), but stops before frame 3, as 100.15 is not below the
  // limit.
  EXPECT_EQ(list.nextIndex(0), 2);  // 100.15 lies at the limit of frame 1's 100.05
  EXPECT_EQ(list.nextIndex(2), 3);  // 100.25 equals 100.15 + 0.1
  EXPECT_EQ(list.nextIndex(3), 4);
  EXPECT_EQ(list.nextIndex(4), 5);
  // The last frame has no successor and stays where it is, and an index outside the list comes
  // back unchanged.
  EXPECT_EQ(list.nextIndex(5), 5);
  EXPECT_EQ(list.nextIndex(-1), -1);
  EXPECT_EQ(list.nextIndex(6), 6);
}

TEST_F(LidarFrameListTest, PreviousIndexFindsACloudATenthOfASecondOlder) {
  fillWithCloudStamps({0, 50000000, 100000000, 150000000, 180000000});
  // Picks the latest frame at least 0.1 s older than the given one, the limit itself included, and
  // falls back to frame 0 when there is none.
  EXPECT_EQ(list.previousIndex(4), 1);  // 100.08 or earlier: 100.05
  EXPECT_EQ(list.previousIndex(2), 0);  // 100.00 is exactly 0.1 s older
  EXPECT_EQ(list.previousIndex(1), 0);  // none old enough
  EXPECT_EQ(list.previousIndex(0), 0);
  EXPECT_EQ(list.previousIndex(-3), -3);
  EXPECT_EQ(list.previousIndex(5), 5);
}

// `ros::Time` throws when a sum or difference leaves its unsigned 32-bit seconds. Here 0.05 s
// minus 0.1 s would fall below zero, and the last stamp, the largest there is, plus 0.1 s would
// run over.
TEST_F(LidarFrameListTest, GroupsNearTimeZeroDoNotThrow) {
  {
    TestBagWriter writer("lidar.bag");
    writer.write(kScanTopic, kScan, scanBody(0, 0, 0, "laser", oneBeam()));
    writer.write(kScanTopic, kScan, scanBody(1, 0, 50000000, "laser", oneBeam()));
    writer.write(kScanTopic, kScan, scanBody(2, 4294967295u, 999999999, "laser", oneBeam()));
  }
  reader = std::make_unique<TestBagReader>("lidar.bag");
  for (const rosbag::MessageInstance& record : reader->records()) {
    list.addMessage(record);
  }
  EXPECT_EQ(list.previousIndex(1), 0);
  EXPECT_EQ(list.nextIndex(1), 2);
  EXPECT_EQ(list.nextIndex(0), 1);
  LidarCloudGroup group;
  ASSERT_TRUE(list.cloudsAt(2, group));
  EXPECT_EQ(group.clouds.size(), 1u);
  ASSERT_TRUE(list.cloudsAt(1, group));
  EXPECT_EQ(group.clouds.size(), 2u);
}

TEST_F(LidarFrameListTest, CloudsAtCollectsTheEarlierCloudsWithinATenthOfASecond) {
  fillWithCloudStamps({0, 20000000, 50000000, 150000000, 160000000});
  LidarCloudGroup group;
  // Leftover entries show that a successful call replaces the group's contents instead of adding
  // to them.
  group.frames.push_back(7);
  group.clouds.emplace_back();
  ASSERT_TRUE(list.cloudsAt(3, group));
  EXPECT_EQ(group.stamp, ros::Time(4, 0));
  // 100.05 is exactly 0.1 s older; 100.02 is older
  EXPECT_EQ(group.frames, (std::vector<int>{3, 2}));
  // The asked frame comes first and older ones follow, with `clouds` and `frames` in the same
  // order.
  ASSERT_EQ(group.clouds.size(), 2u);
  EXPECT_EQ(group.clouds[0].seq(), 3u);
  EXPECT_EQ(group.clouds[1].seq(), 2u);

  ASSERT_TRUE(list.cloudsAt(4, group));
  // The limit for 100.16 is 100.06, so 100.05 is now too old and 100.15 alone joins it.
  EXPECT_EQ(group.frames, (std::vector<int>{4, 3}));
  ASSERT_EQ(group.clouds.size(), 2u);
  EXPECT_EQ(group.clouds[1].seq(), 3u);

  ASSERT_TRUE(list.cloudsAt(2, group));
  EXPECT_EQ(group.frames, (std::vector<int>{2, 1, 0}));
  ASSERT_EQ(group.clouds.size(), 3u);
  EXPECT_EQ(group.clouds[2].seq(), 0u);
  // A failed call leaves the three clouds of the previous one in place.
  EXPECT_FALSE(list.cloudsAt(5, group));
  EXPECT_EQ(group.clouds.size(), 3u);
}

TEST_F(LidarFrameListTest, FogMarksAreRebuiltOnlyAfterTheFramesChanged) {
  fillWithCloudStamps({0, 50000000});
  ASSERT_TRUE(list.isDirty());
  // Asking for the marks builds them from the frames and clears the dirty flag, so `isDirty` has
  // to be checked before this call.
  LidarAuxiliaryData& marks = list.auxiliaryData();
  EXPECT_FALSE(list.isDirty());
  EXPECT_EQ(marks.messageCount(LidarAuxiliaryData::None), 2u);
  marks.setFogMark(1, 0, true);
  // The mark set through the reference is still there, since a second call without a change to the
  // frames does not rebuild.
  EXPECT_TRUE(list.auxiliaryData().fogMark(1, 0));

  // Clearing makes the list dirty again, so the next call rebuilds the marks for no frames: the
  // old mark is gone, and asking for frame 1 answers false.
  list.clear();
  EXPECT_TRUE(list.isDirty());
  EXPECT_EQ(list.count(), 0);
  EXPECT_FALSE(list.auxiliaryData().fogMark(1, 0));
  EXPECT_EQ(list.auxiliaryData().messageCount(LidarAuxiliaryData::None), 0u);
}

}  // namespace

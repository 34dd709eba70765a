/*
 * Writes a laser scan record by hand into a compressed bag, reads it back through rosbag's typed
 * decode, and checks the point count on scans built in memory. Because the body is spelled out in
 * wire order, a layout whose fields change place or width fails here. The writer's block ends
 * before the reader opens the same file.
 */
#include "messages/laser_scan.h"

#include <gtest/gtest.h>

#include <quor_msgs/quor_laser_scan.h>

#include "support/test_bag.h"
#include "support/wire_writer.h"

namespace telvor_gui {
namespace {

using telvor_test::layoutIdOf;
using telvor_test::TestBagReader;
using telvor_test::TestBagWriter;
using telvor_test::WireWriter;

TEST(LaserScan, DecodesBeamsFromABag) {
  WireWriter scan;
  scan.header(9, 1700000000, 5, "laser");
  // The extremes tell unsigned from signed reading: the bytes of 65535 taken as a signed 16-bit
  // value would give -1.
  scan.count(3).u16(0).u16(1500).u16(65535);
  scan.count(3).i16(16384).i16(-32768).i16(0);
  scan.count(3).u16(0).u16(10).u16(20);
  scan.count(3).u8(0).u8(128).u8(255);
  scan.u32(0x01020304);
  {
    TestBagWriter writer("scan.bag", telvor_test::BagCompression::Bz2);
    writer.write("/horizontal_laser_2d/scan", layoutIdOf<quor_msgs::QuorLaserScan>(), scan.data());
  }
  TestBagReader reader("scan.bag");
  auto message = reader.records().at(0).instantiate<quor_msgs::QuorLaserScan>();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->header.seq, 9u);
  EXPECT_EQ(message->header.stamp, ros::Time(1700000000, 5));
  EXPECT_EQ(message->header.frame_id, "laser");
  EXPECT_EQ(message->ranges, (std::vector<uint16_t>{0, 1500, 65535}));
  EXPECT_EQ(message->angles, (std::vector<int16_t>{16384, -32768, 0}));
  EXPECT_EQ(message->time_offsets, (std::vector<uint16_t>{0, 10, 20}));
  EXPECT_EQ(message->intensities, (std::vector<uint8_t>{0, 128, 255}));
  EXPECT_EQ(message->carried_word_1, 0x01020304u);
  EXPECT_EQ(laserScanPointCount(*message), 3u);
}

TEST(LaserScan, PointCountIsTheShortestList) {
  struct Case {
    const char* why;
    size_t ranges, angles, times, intensities;
    uint32_t expected;
  };
  const Case cases[] = {{"equal lists", 4, 4, 4, 4, 4},    {"short intensities", 4, 4, 4, 2, 2},
                        {"short ranges", 1, 4, 4, 4, 1},   {"short times", 4, 4, 3, 4, 3},
                        {"angles longest", 2, 5, 2, 2, 2}, {"empty scan", 0, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    quor_msgs::QuorLaserScan scan;
    // The lists are sized one by one, since each carries its own count on the wire. With sizes 2,
    // 5, 2 and 2 the result is 2, so the extra angles belong to no point.
    scan.ranges.resize(c.ranges);
    scan.angles.resize(c.angles);
    scan.time_offsets.resize(c.times);
    scan.intensities.resize(c.intensities);
    EXPECT_EQ(laserScanPointCount(scan), c.expected);
  }
}

}  // namespace
}  // namespace telvor_gui

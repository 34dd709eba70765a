/*
 * Checks that a path topic with either of two message types ends up as one stored type. A Path2D
 * record is kept as it is, while a nav_msgs/Path is converted: its poses become x, y and yaw, its
 * header is kept and it gets a fixed colour. The fixture writes records to a bag file and opens
 * it, after which the tests read them by index. A separate test bounds the memory used when a
 * record claims far too many poses.
 */
#include "messages/path_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/process_memory.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"

namespace telvor_gui {
namespace {

using telvor_test::layoutIdOf;
using telvor_test::TestBagReader;
using telvor_test::TestBagWriter;
using telvor_test::WireWriter;

// nav_msgs/Path with the given poses: (x, y, z, qx, qy, qz, qw) each.
std::vector<uint8_t> navPath(const std::vector<std::array<double, 7>>& poses) {
  WireWriter w;
  w.header(4, 50, 6, "map").count(uint32_t(poses.size()));
  for (size_t i = 0; i < poses.size(); ++i) {
    const auto& p = poses[i];
    // The pose headers say odom and the path header says map. The test expects map, so a
    // conversion that took its header from a pose would show.
    w.header(uint32_t(i), 51, 0, "odom").pose(p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
  }
  return w.data();
}

class PathReaderTest : public testing::Test {
 protected:
  // Writes the bodies as records of the given layouts and reads them back.
  void writeAndOpen(const std::vector<std::pair<telvor_test::LayoutId, std::vector<uint8_t>>>& r) {
    {
      // The inner block destroys the writer before the reader opens the same file.
      TestBagWriter writer("path.bag");
      for (const auto& [layout, body] : r) {
        writer.write("/path", layout, body);
      }
    }
    _reader = std::make_unique<TestBagReader>("path.bag");
  }
  const rosbag::MessageInstance& record(size_t i) const { return _reader->records().at(i); }

  std::unique_ptr<TestBagReader> _reader;
};

TEST_F(PathReaderTest, StoresPath2DAndConvertsTheRosPath) {
  // A quarter turn about z: the quaternion (0, 0, s, s) has yaw 2 * atan2(s, s) = pi / 2, about
  // 1.5707963.
  const double s = std::sqrt(0.5);
  WireWriter path2d;
  path2d.header(1, 2, 3, "map").i32(77).f32(0.25f).f32(0.5f).f32(0.75f).f32(1.0f).count(2);
  path2d.f32(1.0f).f32(2.0f).f32(0.5f).f32(-1.0f).f32(-2.0f).f32(-0.5f);
  writeAndOpen({
      {layoutIdOf<quor_msgs::Path2D>(), path2d.data()},
      {layoutIdOf<nav_msgs::Path>(),
       navPath({{1.5, -2.0, 9.0, 0, 0, 0, 1}, {0.1, 0.2, 0, 0, 0, s, s}})},
      {layoutIdOf<nav_msgs::Path>(), navPath({})},
      {{"nav_msgs/Path", "6227e2b7e9cce15051f669a5e197bbf", ""}, navPath({})},
  });

  boost::shared_ptr<const quor_msgs::Path2D> path;
  MessageFormat format = kMessageFormatNone;

  ASSERT_EQ(PathReader::read(record(0), path, format), kFamilyReadStored);
  EXPECT_EQ(format, 3);
  EXPECT_EQ(path->carried_word, 77);
  EXPECT_EQ(path->color.b, 0.75f);
  ASSERT_EQ(path->points.size(), 2u);
  EXPECT_EQ(path->points[1].yaw, -0.5f);

  // path still holds the Path2D read above, so carried_word must go from 77 back to 0 and the
  // colour to the converted path's own. The first pose's z of 9 has no place in the stored points.
  ASSERT_EQ(PathReader::read(record(1), path, format), kFamilyReadStored);
  EXPECT_EQ(format, 2);
  EXPECT_EQ(path->header.seq, 4u);
  EXPECT_EQ(path->header.stamp, ros::Time(50, 6));
  EXPECT_EQ(path->header.frame_id, "map");
  EXPECT_EQ(path->carried_word, 0);
  EXPECT_EQ(path->color.r, 1.0f);
  EXPECT_EQ(path->color.g, 0.0f);
  EXPECT_EQ(path->color.b, 1.0f);
  EXPECT_EQ(path->color.a, 1.0f);
  ASSERT_EQ(path->points.size(), 2u);
  EXPECT_EQ(path->points[0].x, 1.5f);
  EXPECT_EQ(path->points[0].y, -2.0f);
  EXPECT_EQ(path->points[0].yaw, 0.0f);
  EXPECT_EQ(path->points[1].x, 0.1f);
  EXPECT_EQ(path->points[1].y, 0.2f);
  EXPECT_NEAR(path->points[1].yaw, 1.5707963f, 1e-6);

  // A path without poses is still a stored message with format 2, which keeps it apart from the
  // unmatched record that follows.
  ASSERT_EQ(PathReader::read(record(2), path, format), kFamilyReadStored);
  EXPECT_EQ(format, 2);
  EXPECT_TRUE(path->points.empty());

  EXPECT_EQ(PathReader::read(record(3), path, format), kFamilyReadUnmatched);
  EXPECT_EQ(format, 1);
  EXPECT_FALSE(path);
}

// A ROS path whose pose count the record cannot hold fails at once, before
// any storage for four billion poses is reserved.
TEST_F(PathReaderTest, RosPathWithALyingCountFailsWithoutReserving) {
  WireWriter w;
  // After the count come 16 bytes, a header with an empty frame. A stamped pose needs at least 16
  // + 56 = 72 bytes, so not even the first one fits.
  w.header(0, 0, 0, "").count(4294967295u).header(0, 0, 0, "");
  writeAndOpen({{layoutIdOf<nav_msgs::Path>(), w.data()}});
  boost::shared_ptr<const quor_msgs::Path2D> path;
  MessageFormat format = kMessageFormatNone;
  // Peak usage, not current usage, so memory that was touched and freed again before the throw
  // still counts. The limit below is 64 MiB.
  const uint64_t before = telvor_test::peakResidentBytes();
  EXPECT_THROW(PathReader::read(record(0), path, format),
               ros::serialization::StreamOverrunException);
  EXPECT_LT(telvor_test::peakResidentBytes() - before, 64u << 20);
  EXPECT_FALSE(path);
  EXPECT_EQ(format, kMessageFormatNone);
}

TEST(PathReader, TriesPath2DThenTheRosPath) {
  using Order = std::vector<std::pair<std::string, MessageFormat>>;
  EXPECT_EQ(PathReader::layoutOrder(), (Order{{"quor_msgs/Path2D", 3}, {"nav_msgs/Path", 2}}));
}

TEST(PathFormatText, LabelsEveryValue) {
  const std::pair<MessageFormat, const char*> cases[] = {{-1, "[unknown]"},   {0, "none"},
                                                         {1, "incompatible"}, {2, "old v1"},
                                                         {3, "latest"},       {4, "[unknown]"}};
  for (const auto& [format, text] : cases) {
    SCOPED_TRACE(format);
    EXPECT_EQ(pathFormatText(format).toStdString(), text);
  }
}

}  // namespace
}  // namespace telvor_gui

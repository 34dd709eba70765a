#include "tools/bag_maps.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/PoseWithCovarianceStamped.h>
#include <geometry_msgs/Transform.h>
#include <nav_msgs/Odometry.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/planning_state.h>
#include <quor_msgs/quor_laser_scan.h>
#include <sensor_msgs/PointCloud2.h>
#include <tf2_msgs/TFMessage.h>
#include <QDir>
#include <QString>

#include "support/bag_file_records.h"
#include "support/bag_v12.h"
#include "support/bulk_bags.h"
#include "support/let_go_watch.h"
#include "support/log_capture.h"
#include "support/robot_recording.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/lidar_auxiliary_data.h"

namespace quor {
namespace {

using telvor_test::BagCompression;
using telvor_test::LayoutId;
using telvor_test::layoutIdOf;
using telvor_test::LogCapture;
using telvor_test::TestBagWriter;
using telvor_test::WireWriter;

const LayoutId kStringLayout{"std_msgs/String", "992ce8a1687cec8c8bd883ec73ca41d1",
                             "string data\n"};
const LayoutId kOtherLayout{"demo/Other", "0123456789abcdef0123456789abcdef", "int32 a\n"};

std::vector<uint8_t> stringBody(const std::string& text) {
  return WireWriter().string(text).data();
}

std::vector<char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const char* bytes, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes, std::streamsize(size));
}

std::string workingFolder() {
  return QDir::currentPath().toStdString();
}

class BagMapsPass : public testing::TestWithParam<BagCompression> {};

TEST_P(BagMapsPass, CountsEveryTopicAndSummarisesTheBag) {
  const std::string path = "R7_run.bag";
  {
    TestBagWriter writer(path, GetParam(), 256);
    writer.writeAt(ros::Time(100, 500), "/tf", kStringLayout, stringBody("abc"));
    writer.writeAt(ros::Time(101, 0), "/a/b", kStringLayout, stringBody(""));
    // Later messages of a topic never change its identity.
    writer.writeAt(ros::Time(102, 0), "/tf", kOtherLayout, WireWriter().i32(5).data());
    writer.writeAt(ros::Time(103, 0), "/B", kOtherLayout, WireWriter().i32(6).data());
    writer.writeAt(ros::Time(104, 250), "/a", kStringLayout, stringBody("hello"));
  }

  std::string error = "untouched";
  sp<BagMaps> maps = BagMaps::create(path, &error);
  ASSERT_TRUE(maps);
  EXPECT_EQ(error, "No error.");
  EXPECT_EQ(maps->bagPath, path);

  const BagInfo& info = maps->info;
  EXPECT_EQ(info.path.toStdString(), path);
  EXPECT_EQ(info.fileName.toStdString(), "R7_run.bag");
  EXPECT_EQ(info.robotId.toStdString(), "R7");
  EXPECT_EQ(info.version.toStdString(), "2.0");
  EXPECT_EQ(info.begin, ros::Time(100, 500));
  EXPECT_EQ(info.end, ros::Time(104, 250));
  EXPECT_EQ(info.duration, ros::Duration(3, 999999750));
  EXPECT_EQ(maps->beginTime, info.begin);
  EXPECT_EQ(info.fileSize, readFile(path).size());
  EXPECT_EQ(info.messageCount, 5u);
  EXPECT_EQ(info.messageDataSize, 7u + 4u + 4u + 4u + 9u);

  struct Expected {
    const char* topic;
    const char* datatype;
    const char* md5sum;
    const char* definition;
    int32_t count;
    uint64_t size;
  };
  const Expected expected[] = {
      {"/B", "demo/Other", "0123456789abcdef0123456789abcdef", "int32 a\n", 1, 4},
      {"/a", "std_msgs/String", "992ce8a1687cec8c8bd883ec73ca41d1", "string data\n", 1, 9},
      {"/a/b", "std_msgs/String", "992ce8a1687cec8c8bd883ec73ca41d1", "string data\n", 1, 4},
      {"/tf", "std_msgs/String", "992ce8a1687cec8c8bd883ec73ca41d1", "string data\n", 2, 11},
  };
  ASSERT_EQ(info.topics.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].topic);
    const TopicInfo& topic = info.topics[i];
    EXPECT_EQ(topic.topic.toStdString(), expected[i].topic);
    EXPECT_EQ(topic.datatype.toStdString(), expected[i].datatype);
    EXPECT_EQ(topic.md5sum.toStdString(), expected[i].md5sum);
    EXPECT_EQ(topic.messageDefinition.toStdString(), expected[i].definition);
    EXPECT_EQ(topic.messageCount, expected[i].count);
    EXPECT_EQ(topic.dataSize, expected[i].size);
    EXPECT_EQ(topic.parseState, kTopicParseNone);
  }
  EXPECT_TRUE(maps->incompatibleTopics.empty());
  EXPECT_EQ(maps->lidarAuxPath, "R7_run.lidar_aux");
}

INSTANTIATE_TEST_SUITE_P(Compressions, BagMapsPass, telvor_test::kAllBagCompressions,
                         telvor_test::bagCompressionName);

TEST(BagMaps, OldFormatBagLoads) {
  telvor_test::writeBagV12("old.bag",
                           {{"/b", kStringLayout, ros::Time(10, 0), stringBody("one")},
                            {"/a", kOtherLayout, ros::Time(11, 0), WireWriter().i32(1).data()},
                            {"/b", kStringLayout, ros::Time(12, 5), stringBody("three")}});
  std::string error;
  sp<BagMaps> maps = BagMaps::create("old.bag", &error);
  ASSERT_TRUE(maps) << error;
  const BagInfo& info = maps->info;
  EXPECT_EQ(info.version.toStdString(), "1.2");
  EXPECT_EQ(info.messageCount, 3u);
  EXPECT_EQ(info.begin, ros::Time(10, 0));
  EXPECT_EQ(info.end, ros::Time(12, 5));
  EXPECT_EQ(info.messageDataSize, 7u + 4u + 9u);
  ASSERT_EQ(info.topics.size(), 2u);
  EXPECT_EQ(info.topics[0].topic.toStdString(), "/a");
  EXPECT_EQ(info.topics[0].datatype.toStdString(), "demo/Other");
  EXPECT_EQ(info.topics[1].topic.toStdString(), "/b");
  EXPECT_EQ(info.topics[1].md5sum.toStdString(), kStringLayout.md5);
  EXPECT_EQ(info.topics[1].messageCount, 2);
}

TEST(BagMaps, BagWithoutMessagesLoadsWithAnEmptySummary) {
  { TestBagWriter writer("empty.bag"); }
  std::string error;
  sp<BagMaps> maps = BagMaps::create("empty.bag", &error);
  ASSERT_TRUE(maps);
  EXPECT_EQ(error, "No error.");
  const BagInfo& info = maps->info;
  EXPECT_EQ(info.messageCount, 0u);
  EXPECT_EQ(info.messageDataSize, 0u);
  EXPECT_TRUE(info.topics.empty());
  // The view of an empty range ends before it begins.
  EXPECT_EQ(info.begin, ros::TIME_MAX);
  EXPECT_EQ(info.end, ros::TIME_MIN);
  EXPECT_EQ(info.duration, ros::Duration(0, 0));
  EXPECT_EQ(info.robotId.toStdString(), "");
  EXPECT_TRUE(maps->incompatibleTopics.empty());
}

TEST(BagMaps, CreateWithoutErrorTextPointer) {
  { TestBagWriter writer("x.bag"); }
  EXPECT_TRUE(BagMaps::create("x.bag"));
  LogCapture log;
  EXPECT_FALSE(BagMaps::create("missing.bag"));
}

// A bag of several chunks, and the file's bytes.
std::vector<char> chunkedBag(const std::string& path) {
  {
    TestBagWriter writer(path, BagCompression::None, 64);
    for (int i = 0; i < 20; ++i) {
      writer.write(i % 2 ? "/a" : "/b", kStringLayout, stringBody(std::string(40, char('a' + i))));
    }
  }
  return readFile(path);
}

// Replaces the first `from` in the bytes by `to` (same length).
bool patch(std::vector<char>& bytes, const std::string& from, const std::string& to) {
  auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  if (at == bytes.end()) {
    return false;
  }
  std::copy(to.begin(), to.end(), at);
  return true;
}

TEST(BagMaps, UnreadableBagsGiveNullAndTheReadersText) {
  const std::vector<char> bag = chunkedBag("whole.bag");
  ASSERT_GT(bag.size(), 4096u + 200u);

  std::vector<char> unknownVersion = bag;
  ASSERT_TRUE(patch(unknownVersion, "#ROSBAG V2.0", "#ROSBAG V3.0"));
  // A bag whose writer never closed it: the header's index position is 0.
  std::vector<char> unindexed = bag;
  {
    const std::string key = "index_pos=";
    auto at = std::search(unindexed.begin(), unindexed.end(), key.begin(), key.end());
    ASSERT_NE(at, unindexed.end());
    std::fill(at + key.size(), at + key.size() + 8, 0);
  }

  // A file that ends early or lacks its index gets a hint after rosbag's text.
  const std::string kCutShort =
      "\nThe file looks cut short or unindexed: `rosbag reindex` may recover it.";
  const std::string kNoVersion = "rosbag::BagException: Error reading version line" + kCutShort;
  const std::string kShort =
      "rosbag::BagException: Error reading from file: wanted 4 bytes, read 0 bytes" + kCutShort;
  struct Case {
    const char* why;
    std::vector<char> bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty file", {}, "The file is empty: it holds no bag."},
      {"cut in the version line", {bag.begin(), bag.begin() + 5}, kNoVersion},
      {"cut after the version line", {bag.begin(), bag.begin() + 13}, kShort},
      {"cut in the file header", {bag.begin(), bag.begin() + 100}, kShort},
      {"cut in the first chunk", {bag.begin(), bag.begin() + 4096 + 13 + 100}, kShort},
      {"cut in the middle", {bag.begin(), bag.begin() + bag.size() / 2}, kShort},
      {"last byte missing",
       {bag.begin(), bag.end() - 1},
       "rosbag::BagException: Error reading from file: wanted 4 bytes, read 3 bytes" + kCutShort},
      {"unknown version", unknownVersion,
       "rosbag::BagException: Unsupported bag file version: 3.0"},
      {"no index", unindexed, "rosbag::BagException: Bag unindexed" + kCutShort},
      {"not a bag", {'n', 'o', '\n'}, "rosbag::BagException: Error reading version line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string path = workingFolder() + "/broken.bag";
    writeFile(path, c.bytes.data(), c.bytes.size());
    LogCapture log;
    std::string error;
    EXPECT_FALSE(BagMaps::create(path, &error));
    EXPECT_EQ(error, c.text);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("): error: " + c.text + "\n"), std::string::npos)
        << log.lines()[0];
  }
}

// The bag with one more field in its file header record, taken from the
// record's padding.
std::vector<char> withFileHeaderField(const std::vector<char>& bag, const std::string& field) {
  constexpr size_t kHeaderAt = 13;  // after "#ROSBAG V2.0\n"
  auto u32At = [&](size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bag.data() + at, 4);
    return value;
  };
  auto appendU32 = [](std::vector<char>& out, uint32_t value) {
    const char* bytes = reinterpret_cast<const char*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
  };
  const uint32_t headerLength = u32At(kHeaderAt);
  const size_t fieldsAt = kHeaderAt + 4;
  const uint32_t dataLength = u32At(fieldsAt + headerLength);
  const size_t dataAt = fieldsAt + headerLength + 4;
  const uint32_t added = 4 + uint32_t(field.size());

  std::vector<char> out(bag.begin(), bag.begin() + kHeaderAt);
  appendU32(out, headerLength + added);
  out.insert(out.end(), bag.begin() + fieldsAt, bag.begin() + fieldsAt + headerLength);
  appendU32(out, uint32_t(field.size()));
  out.insert(out.end(), field.begin(), field.end());
  appendU32(out, dataLength - added);
  out.insert(out.end(), bag.begin() + dataAt, bag.begin() + dataAt + (dataLength - added));
  out.insert(out.end(), bag.begin() + dataAt + dataLength, bag.end());
  return out;
}

TEST(BagMaps, EncryptorThatCannotBeLoadedGivesThePluginLoadersText) {
  const std::vector<char> bag = chunkedBag("plain.bag");
  const std::vector<char> encrypted = withFileHeaderField(bag, "encryptor=rosbag/NoSuchEncryptor");
  writeFile("encrypted.bag", encrypted.data(), encrypted.size());
  LogCapture log;
  std::string error;
  EXPECT_FALSE(BagMaps::create("encrypted.bag", &error));
  const std::string prefix = "pluginlib::ClassLoaderException: ";
  EXPECT_EQ(error.substr(0, prefix.size()), prefix) << error;
  EXPECT_NE(error.find("rosbag/NoSuchEncryptor"), std::string::npos) << error;
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find(error), std::string::npos);

  // The header field itself is read right: the one encryptor that needs no
  // key loads the bag.
  const std::vector<char> unencrypted = withFileHeaderField(bag, "encryptor=rosbag/NoEncryptor");
  writeFile("unencrypted.bag", unencrypted.data(), unencrypted.size());
  sp<BagMaps> maps = BagMaps::create("unencrypted.bag", &error);
  ASSERT_TRUE(maps) << error;
  EXPECT_EQ(maps->info.messageCount, 20u);
}

// A compressed chunk whose bytes were damaged after writing: the failure of
// its decompression ends the load in order.
TEST(BagMaps, DamagedCompressedChunkGivesTheReadersText) {
  struct Case {
    BagCompression compression;
    const char* text;
  };
  const Case cases[] = {
      {BagCompression::Bz2,
       "rosbag::BagException: data integrity error was detected in the compressed data"},
      {BagCompression::Lz4,
       "rosbag::BagException: ROSLZ4_OUTPUT_SMALL: output buffer is too small"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    {
      TestBagWriter writer("damaged.bag", c.compression);
      for (int i = 0; i < 50; ++i) {
        writer.write("/a", kStringLayout, stringBody(std::string(100, char('a' + i % 26))));
      }
    }
    std::vector<char> bytes = readFile("damaged.bag");
    // The first chunk's data starts after the file header (4096 + 13 bytes)
    // and the chunk's own header.
    for (size_t i = 4096 + 13 + 120; i < 4096 + 13 + 200; ++i) {
      bytes[i] = char(bytes[i] ^ 0x5a);
    }
    writeFile("damaged.bag", bytes.data(), bytes.size());
    LogCapture log;
    std::string error;
    EXPECT_FALSE(BagMaps::create("damaged.bag", &error));
    EXPECT_EQ(error, c.text);
  }
}

// A chunk that claims far more uncompressed bytes than it holds: the reader
// either finds the records all the same or refuses the chunk; nothing else
// happens. An uncompressed chunk is read by its stored size; for a compressed
// one rosbag would reserve the 4 GB claimed, so the check refuses it.
TEST(BagMaps, ChunkLyingAboutItsSizeLoadsOrGivesTheReadersText) {
  struct Case {
    BagCompression compression;
    const char* text;
  };
  const char* refused =
      "The chunk record at byte 4,117 claims 4,294,967,280 bytes uncompressed, more than a chunk "
      "of a bag holds (536,870,912 bytes): the bag is damaged.";
  const Case cases[] = {
      {BagCompression::None, "No error."},
      {BagCompression::Bz2, refused},
      {BagCompression::Lz4, refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    {
      TestBagWriter writer("lying.bag", c.compression);
      for (int i = 0; i < 10; ++i) {
        writer.write("/a", kStringLayout, stringBody(std::string(100, 'x')));
      }
    }
    std::vector<char> bytes = readFile("lying.bag");
    const std::string key("size=", 5);
    auto at = std::search(bytes.begin() + 4096, bytes.end(), key.begin(), key.end());
    ASSERT_NE(at, bytes.end());
    const uint32_t huge = 0xfffffff0u;
    std::memcpy(&*(at + key.size()), &huge, 4);
    writeFile("lying.bag", bytes.data(), bytes.size());
    LogCapture log;
    std::string error;
    sp<BagMaps> maps = BagMaps::create("lying.bag", &error);
    EXPECT_EQ(error, c.text);
    if (maps) {
      EXPECT_EQ(maps->info.messageCount, 10u);
      EXPECT_EQ(maps->info.messageDataSize, 10u * 104u);
    }
  }
}

TEST(BagMaps, MissingFileGivesTheOpenErrorAndLogsIt) {
  const std::string path = workingFolder() + "/missing.bag";
  LogCapture log;
  std::string error;
  EXPECT_FALSE(BagMaps::create(path, &error));
  EXPECT_EQ(error, "rosbag::BagException: Error opening file: " + path);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("bag_maps.cpp("), std::string::npos) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("): error: " + error + "\n"), std::string::npos) << log.lines()[0];
}

TEST(BagMaps, OutsideTextIsNeverAFormat) {
  const std::string path = workingFolder() + "/%s%n%d.bag";
  LogCapture log;
  std::string error;
  EXPECT_FALSE(BagMaps::create(path, &error));
  EXPECT_EQ(error, "rosbag::BagException: Error opening file: " + path);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find(error), std::string::npos);
}

TEST(BagMaps, SideFileNameFollowsTheBagName) {
  struct Case {
    const char* bag;
    const char* side;
  };
  const Case cases[] = {
      {"/d/x.bag", "/d/x.lidar_aux"}, {"/d/x.BAG", "/d/x.BAG.lidar_aux"},
      {"/d/x", "/d/x.lidar_aux"},     {".bag", ".lidar_aux"},
      {"bag", "bag.lidar_aux"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bag);
    EXPECT_EQ(lidarAuxPathForBag(c.bag), c.side);
  }
}

TEST(BagInfo, FileNameIsTheTextAfterTheLastSeparator) {
  struct Case {
    const char* path;
    const char* fileName;
  };
  const Case cases[] = {
      {"C:\\data\\run.bag", "run.bag"}, {"/data/run.bag", "run.bag"}, {"run.bag", "run.bag"},
      {"/a\\b/c.bag", "c.bag"},         {"/a/b\\c.bag", "c.bag"},     {"/data/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fileNameFromBagPath(StringSlice(c.path)).toStdString(), c.fileName);
  }
}

TEST(BagInfo, DurationNeverGoesNegativeOrOverflows) {
  EXPECT_EQ(bagDuration(ros::Time(5, 0), ros::Time(7, 250)), ros::Duration(2, 250));
  EXPECT_EQ(bagDuration(ros::TIME_MAX, ros::TIME_MIN), ros::Duration(0, 0));
  EXPECT_EQ(bagDuration(ros::TIME_MIN, ros::TIME_MAX), ros::Duration(INT32_MAX, 999999999));
}

TEST(BagInfo, ParseStateTexts) {
  EXPECT_STREQ(topicParseStateText(0), "none");
  EXPECT_STREQ(topicParseStateText(1), "ok");
  EXPECT_STREQ(topicParseStateText(2), "failed");
  EXPECT_STREQ(topicParseStateText(3), "partlyOk");
  EXPECT_STREQ(topicParseStateText(4), "[unknown]");
  EXPECT_STREQ(topicParseStateText(-1), "[unknown]");
}

TEST(BagMapsSnapshot, NamesTheFileAfterTheRobotAndTheRoundedLocalTime) {
  { TestBagWriter writer("R7_a.bag"); }
  { TestBagWriter writer("plain.bag"); }
  sp<BagMaps> robot = BagMaps::create("R7_a.bag");
  sp<BagMaps> plain = BagMaps::create(workingFolder() + "/plain.bag");
  ASSERT_TRUE(robot && plain);
  const QString folder = QDir::currentPath();
  // 0.4 ms before a whole second rounds up to it (TZ is UTC in tests).
  EXPECT_EQ(robot->snapshotFileName(ros::Time(1700000000 - 1, 999600000)),
            folder + "/R7_snapshot_2023_11_14_22_13_20_000.bag");
  EXPECT_EQ(plain->snapshotFileName(ros::Time(1700000000, 123400000)),
            folder + "/snapshot_2023_11_14_22_13_20_123.bag");
}

std::vector<uint8_t> poseStampedBody(double x, double y) {
  geometry_msgs::PoseStamped pose;
  pose.header.frame_id = "map";
  pose.pose.position.x = x;
  pose.pose.position.y = y;
  pose.pose.orientation.w = 1;
  return telvor_test::serializedBody(pose);
}

// Transforms, poses and lidar scans of one bag reach the loaded bag's
// transform buffer, tracked poses and lidar frames in the one pass.
TEST_P(BagMapsPass, FillsTransformsPosesAndLidarFramesInOnePass) {
  const LayoutId tf = layoutIdOf<tf2_msgs::TFMessage>();
  const LayoutId scan = layoutIdOf<quor_msgs::QuorLaserScan>();
  const LayoutId pose = layoutIdOf<geometry_msgs::PoseStamped>();
  {
    TestBagWriter writer("R7_run.bag", GetParam(), 512);
    // A chain map -> odom (static) -> base_link (time-stamped).
    writer.writeAt(ros::Time(10, 0), "/tf_static", tf,
                   telvor_test::tfMessageBody({{"map", "odom", 10, 0, 0}}, 10, 0));
    writer.writeAt(ros::Time(10, 100), "/tracked_pose/low_frequency", pose,
                   poseStampedBody(-1, -1));
    for (uint32_t i = 0; i < 3; ++i) {
      const ros::Time t(11 + i, 0);
      writer.writeAt(
          t, "/tf", tf,
          telvor_test::tfMessageBody({{"odom", "base_link", double(i), 2, 0}}, t.sec, 0));
      writer.writeAt(t, "/horizontal_laser_2d/scan", scan,
                     telvor_test::quorLaserScanBody(4 + int(i), 40 + i, t.sec, 0));
      writer.writeAt(t, "/tracked_pose", pose, poseStampedBody(i, 0.5));
    }
  }
  sp<BagMaps> maps = BagMaps::create("R7_run.bag");
  ASSERT_TRUE(maps);

  struct Lookup {
    ros::Time time;
    double x;
  };
  for (const Lookup& l : {Lookup{ros::Time(11, 0), 10}, Lookup{ros::Time(12, 500000000), 11.5},
                          Lookup{ros::Time(13, 0), 12}}) {
    SCOPED_TRACE(l.time.toSec());
    geometry_msgs::Transform found;
    ASSERT_TRUE(maps->tfFinder.lookupTransform(l.time, "base_link", "map", found));
    EXPECT_DOUBLE_EQ(found.translation.x, l.x);
    EXPECT_DOUBLE_EQ(found.translation.y, 2);
  }
  geometry_msgs::Transform untouched;
  untouched.translation.x = 7;
  EXPECT_FALSE(maps->tfFinder.lookupTransform(ros::Time(12, 0), "laser", "map", untouched));
  EXPECT_FALSE(maps->tfFinder.lookupTransform(ros::Time(20, 0), "base_link", "map", untouched));
  EXPECT_EQ(untouched.translation.x, 7);

  // The low-frequency pose gave way to the tracked ones.
  ASSERT_EQ(maps->trackedPoses.size(), 3u);
  EXPECT_EQ(maps->trackedPoses[2].x, 2);
  EXPECT_EQ(maps->trackedPoses[2].y, 0.5);

  ASSERT_EQ(maps->lidarFrames.count(), 3);
  ros::Time stamp;
  ASSERT_TRUE(maps->lidarFrames.stampAt(2, stamp));
  EXPECT_EQ(stamp, ros::Time(13, 0));
  EXPECT_EQ(maps->lidarFrames.cloudAt(2)->width, 6u);
}

TEST(BagMaps, TransformsPastTheFrameBoundAreLeftOutAndSaidOnce) {
  const LayoutId tf = layoutIdOf<tf2_msgs::TFMessage>();
  const uint32_t bound = uint32_t(TfFinder::kMaxFrames);
  {
    TestBagWriter writer("R7_run.bag");
    writer.writeAt(ros::Time(10, 0), "/tf", tf, telvor_test::tfTreeBody(0, bound + 2, 10));
    writer.writeAt(ros::Time(11, 0), "/tf", tf, telvor_test::tfTreeBody(0, bound + 2, 11));
    writer.writeAt(ros::Time(12, 0), "/tf_static", tf, telvor_test::tfTreeBody(bound + 5, 1, 12));
    writer.writeAt(ros::Time(13, 0), "/chatter", kStringLayout, stringBody("hello"));
  }
  LogCapture log;
  const sp<BagMaps> maps = BagMaps::create("R7_run.bag");
  ASSERT_TRUE(maps);

  const std::string tfText = "6 transforms to frames past the first 10000";
  const std::string staticText = "1 transform to frames past the first 10000";
  std::vector<std::string> leftOut;
  for (const TopicInfo& topic : maps->info.topics)
    leftOut.push_back(topic.topic.toStdString() + ": " + topic.leftOut.toStdString());
  EXPECT_EQ(leftOut, (std::vector<std::string>{"/chatter: ", "/tf: " + tfText,
                                               "/tf_static: " + staticText}));
  EXPECT_EQ(leftOutSummary(maps->info),
            "Left out of /tf: " + tfText + "; Left out of /tf_static: " + staticText);
  // One line a topic, whatever the number of messages.
  std::vector<std::string> warnings;
  for (const std::string& line : log.lines()) {
    if (line.find(": warning: ") != std::string::npos)
      warnings.push_back(line.substr(line.find(": warning: ") + 11));
  }
  EXPECT_EQ(warnings, (std::vector<std::string>{"/tf: " + tfText + " left out\n",
                                                "/tf_static: " + staticText + " left out\n"}));
}

TEST(BagMaps, BagOfManyTopicsLoadsWithEveryTopicListed) {
  // Past the 1,024 connections one rosbag view gathers at a time.
  const uint32_t topics = 1100;
  const LayoutId pose = layoutIdOf<geometry_msgs::PoseStamped>();
  {
    TestBagWriter writer("R7_topics.bag", telvor_test::BagCompression::Bz2);
    for (uint32_t i = 0; i < topics; ++i) {
      writer.writeAt(ros::Time(50, 1000 * i), telvor_test::manyTopicsTopicName(i), kStringLayout,
                     stringBody(std::to_string(i)));
      // The robot's own topics among them still make their frames.
      if (i % 500 == 0)
        writer.writeAt(ros::Time(50, 1000 * i + 1), "/tracked_pose", pose,
                       poseStampedBody(double(i), 0));
    }
  }
  const sp<BagMaps> maps = BagMaps::create("R7_topics.bag");
  ASSERT_TRUE(maps);
  const BagInfo& info = maps->info;
  EXPECT_EQ(info.messageCount, topics + 3);
  EXPECT_EQ(info.begin, ros::Time(50, 0));
  EXPECT_EQ(info.end, ros::Time(50, 1000 * (topics - 1)));
  ASSERT_EQ(info.topics.size(), size_t(topics) + 1);
  for (uint32_t i = 0; i < topics; ++i) {
    const TopicInfo& topic = info.topics[i];
    ASSERT_EQ(topic.topic.toStdString(), telvor_test::manyTopicsTopicName(i));
    ASSERT_EQ(topic.messageCount, 1);
  }
  EXPECT_EQ(info.topics.back().topic.toStdString(), "/tracked_pose");
  EXPECT_EQ(info.topics.back().messageCount, 3);
  ASSERT_EQ(maps->trackedPoses.size(), 3u);
  EXPECT_EQ(maps->trackedPoses[2].x, 1000);
  ASSERT_EQ(maps->naviFrames().size(), 3u);
  EXPECT_EQ(maps->naviFrames().stamps()[1], ros::Time(50, 500001));
}

TEST(BagMapsFogMarks, LoadsTheSideFileAndSavesItBack) {
  const LayoutId scan = layoutIdOf<quor_msgs::QuorLaserScan>();
  {
    TestBagWriter writer("fog.bag");
    writer.write("/horizontal_laser_2d/scan", scan, telvor_test::quorLaserScanBody(8, 5, 1, 0));
    writer.write("/horizontal_laser_2d/scan", scan, telvor_test::quorLaserScanBody(8, 6, 2, 0));
  }
  const std::string side =
      R"({"msg_fog_marks": [{"seq": 6, "marks": [2, 3]}], "ready_msgs": [5, 1]})";
  writeFile("fog.lidar_aux", side.data(), side.size());

  sp<BagMaps> maps = BagMaps::create("fog.bag");
  ASSERT_TRUE(maps);
  EXPECT_EQ(maps->lidarAuxPath, "fog.lidar_aux");
  LidarAuxiliaryData& marks = maps->lidarFrames.auxiliaryData();
  // Frame 0 is seq 5, frame 1 seq 6.
  EXPECT_FALSE(marks.fogMark(1, 1));
  EXPECT_TRUE(marks.fogMark(1, 2));
  EXPECT_TRUE(marks.fogMark(1, 4));
  EXPECT_EQ(marks.msgMarkingState(0), LidarAuxiliaryData::Ready);
  EXPECT_FALSE(marks.isModified());

  marks.setFogMark(0, 7, true);
  ASSERT_TRUE(maps->saveLidarAux());
  EXPECT_FALSE(marks.isModified());
  sp<BagMaps> reloaded = BagMaps::create("fog.bag");
  ASSERT_TRUE(reloaded);
  EXPECT_TRUE(reloaded->lidarFrames.auxiliaryData().fogMark(0, 7));
  EXPECT_TRUE(reloaded->lidarFrames.auxiliaryData().fogMark(1, 3));
}

TEST(BagMapsFogMarks, UnreadableSideFileIsNoLoadError) {
  {
    TestBagWriter writer("fog.bag");
    writer.write("/horizontal_laser_2d/scan", layoutIdOf<quor_msgs::QuorLaserScan>(),
                 telvor_test::quorLaserScanBody(8, 5, 1, 0));
  }
  std::string integers = R"({"ready_msgs": [5, 1)";
  while (integers.size() < (size_t(2) << 20)) {
    integers += ", 0";
  }
  struct Case {
    const char* why;
    std::string text;
  };
  const Case cases[] = {{"not JSON", "{not json"},
                        {"megabytes of integers for one scan", integers + "]}"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    writeFile("fog.lidar_aux", c.text.data(), c.text.size());
    std::string error;
    sp<BagMaps> maps = BagMaps::create("fog.bag", &error);
    ASSERT_TRUE(maps);
    EXPECT_EQ(error, "No error.");
    EXPECT_EQ(maps->lidarFrames.count(), 1);
    EXPECT_EQ(maps->lidarFrames.auxiliaryData().msgMarkingState(0), LidarAuxiliaryData::None);
  }
}

// Records whose array counts claim far more elements than their bytes hold
// are passed over; the rest of the bag loads.
TEST(BagMaps, RecordsWithAbsurdCountsAreSkipped) {
  const LayoutId tf = layoutIdOf<tf2_msgs::TFMessage>();
  const LayoutId scan = layoutIdOf<quor_msgs::QuorLaserScan>();
  const LayoutId pose = layoutIdOf<geometry_msgs::PoseWithCovarianceStamped>();
  std::vector<uint8_t> hugeScan = WireWriter().header(1, 1, 0, "laser").count(0xffffffffu).data();
  std::vector<uint8_t> hugeTf = WireWriter().count(0x7fffffffu).data();
  std::vector<uint8_t> hugeCostmap = WireWriter().header(1, 1, 0, "map").data();
  {
    std::vector<uint8_t> grid = WireWriter().time(1, 0).f32(0.05f).i32(4).i32(4).u8(0).data();
    hugeCostmap.insert(hugeCostmap.end(), grid.begin(), grid.end());
    const std::vector<uint8_t> rest =
        WireWriter().pose(0, 0, 0, 0, 0, 0, 1).count(0xfffffff0u).u16(1).data();
    hugeCostmap.insert(hugeCostmap.end(), rest.begin(), rest.end());
  }
  {
    TestBagWriter writer("absurd.bag");
    writer.write("/horizontal_laser_2d/scan", scan, hugeScan);
    writer.write("/tf", tf, hugeTf);
    writer.write("/costmap/low_res", layoutIdOf<quor_msgs::CostmapMsg>(), hugeCostmap);
    writer.write("/tracked_pose/low_frequency", pose, WireWriter().header(1, 1, 0, "map").data());
    writer.write("/horizontal_laser_2d/scan", scan, telvor_test::quorLaserScanBody(3, 2, 4, 0));
    writer.write("/tf", tf, telvor_test::tfMessageBody({{"map", "base_link", 1, 2, 0}}, 5, 0));
  }
  std::string error;
  sp<BagMaps> maps = BagMaps::create("absurd.bag", &error);
  ASSERT_TRUE(maps) << error;
  EXPECT_EQ(maps->info.messageCount, 6u);
  // The frame builder fails the costmap and the pose that stops short.
  ASSERT_EQ(maps->incompatibleTopics.size(), 2u);
  EXPECT_EQ(maps->incompatibleTopics[0].toStdString(), "/costmap/low_res");
  EXPECT_EQ(maps->incompatibleTopics[1].toStdString(), "/tracked_pose/low_frequency");
  EXPECT_EQ(maps->lidarFrames.count(), 1);
  EXPECT_TRUE(maps->trackedPoses.empty());
  geometry_msgs::Transform found;
  EXPECT_TRUE(maps->tfFinder.lookupTransform(ros::Time(5, 0), "base_link", "map", found));
}

// The robot's topics through the frame builder: per-topic parse states, the
// topics of unknown layout, the frames with their stamps, the move tasks,
// and transforms at the frames' times.
TEST(BagMapsFrames, FramesParseStatesAndMoveTasksOfARobotBag) {
  const LayoutId tf = layoutIdOf<tf2_msgs::TFMessage>();
  const LayoutId pose = layoutIdOf<geometry_msgs::PoseStamped>();
  const LayoutId planning = layoutIdOf<quor_msgs::PlanningState>();
  const LayoutId unknownPlanning{planning.dataType, std::string(32, 'e'), ""};
  const LayoutId unknownOdom{"nav_msgs/Odometry", std::string(32, 'f'), ""};
  auto at = [](double seconds) { return ros::Time(seconds); };
  telvor_test::PlanningStateFields moving{7, 3, 2, 0, false};
  telvor_test::PlanningStateFields failed{7, 3, 5, 11, true};
  {
    TestBagWriter writer("R7_robot.bag");
    writer.writeAt(at(1), "/tf_static", tf,
                   telvor_test::tfMessageBody({{"map", "odom", 10, 0, 0}}, 1, 0));
    writer.writeAt(at(1), "/tracked_pose", pose, poseStampedBody(0, 0));
    writer.writeAt(at(1.5), "/odom", unknownOdom, WireWriter().i32(1).data());
    for (int i = 1; i <= 4; ++i) {
      writer.writeAt(at(i), "/tf", tf,
                     telvor_test::tfMessageBody({{"odom", "base_link", double(i), 0, 0}}, i, 0));
    }
    writer.writeAt(at(2), "/tracked_pose", pose, poseStampedBody(1, 0));
    writer.writeAt(at(2.5), "/planning_state", planning, telvor_test::planningStateBody(moving));
    writer.writeAt(at(3), "/tracked_pose", pose, poseStampedBody(2, 0));
    writer.writeAt(at(3.5), "/planning_state", planning, telvor_test::planningStateBody(failed));
    writer.writeAt(at(3.75), "/planning_state", unknownPlanning, WireWriter().i32(7).data());
    writer.writeAt(at(4), "/tracked_pose", pose, poseStampedBody(3, 0));
  }
  std::string error;
  sp<BagMaps> maps = BagMaps::create("R7_robot.bag", &error);
  ASSERT_TRUE(maps) << error;

  struct State {
    const char* topic;
    int32_t parseState;
  };
  const State states[] = {{"/odom", kTopicParseFailed},
                          {"/planning_state", kTopicParsePartlyOk},
                          {"/tf", kTopicParseNone},
                          {"/tf_static", kTopicParseNone},
                          {"/tracked_pose", kTopicParseOk}};
  ASSERT_EQ(maps->info.topics.size(), std::size(states));
  for (size_t i = 0; i < std::size(states); ++i) {
    SCOPED_TRACE(states[i].topic);
    EXPECT_EQ(maps->info.topics[i].topic.toStdString(), states[i].topic);
    EXPECT_EQ(maps->info.topics[i].parseState, states[i].parseState);
  }
  EXPECT_EQ(maps->info.topics[1].md5sum.toStdString(), planning.md5);
  ASSERT_EQ(maps->incompatibleTopics.size(), 2u);
  EXPECT_EQ(maps->incompatibleTopics[0].toStdString(), "/odom");
  EXPECT_EQ(maps->incompatibleTopics[1].toStdString(), "/planning_state");

  // The tracked poses complete frames; so do planning states, even one of
  // unknown layout. The first tracked pose lies at the bag's begin.
  const std::vector<double> stamps = {2, 2.5, 3, 3.5, 3.75, 4};
  ASSERT_EQ(maps->naviFrames().size(), stamps.size());
  for (size_t i = 0; i < stamps.size(); ++i) {
    SCOPED_TRACE(stamps[i]);
    ros::Time stamp;
    ASSERT_TRUE(maps->stampAt(int(i), &stamp));
    EXPECT_EQ(stamp, at(stamps[i]));
    EXPECT_DOUBLE_EQ(maps->naviFrames().frame(i).relativeStamp, stamps[i] - 1);
    geometry_msgs::Transform found;
    ASSERT_TRUE(maps->tfFinder.lookupTransform(stamp, "base_link", "map", found));
    EXPECT_DOUBLE_EQ(found.translation.x, 10 + stamps[i]);
  }
  ros::Time untouched(77, 0);
  EXPECT_FALSE(maps->stampAt(-1, &untouched));
  EXPECT_FALSE(maps->stampAt(int(stamps.size()), &untouched));
  EXPECT_EQ(untouched, ros::Time(77, 0));

  ASSERT_EQ(maps->moveTasks.size(), 1u);
  const MoveTaskRecord& task = maps->moveTasks[0];
  EXPECT_EQ(task.actionId, 7u);
  EXPECT_EQ(task.actionType, 3);
  EXPECT_EQ(task.startTime, at(2.5));
  EXPECT_EQ(task.startFlag, kMoveTaskTimeExact);
  EXPECT_EQ(task.endTime, at(3.5));
  EXPECT_EQ(task.endFlag, kMoveTaskTimeExact);
  EXPECT_EQ(task.finalState, 5);
  EXPECT_EQ(task.failReason, 11);

  // The blocked message is followed by one of unknown layout, which leaves
  // the frame without a planning state and so ends the period.
  EXPECT_EQ(viewportBlockedPeriodsText(maps->naviFrames()),
            "1970-01-01 00:00:03.500 ~ 1970-01-01 00:00:03.750, 0.2500s (0m00.25s), 1 message(s)");
}

TEST(BagMapsFrames, OldFormatBagGivesFramesAndTransforms) {
  const LayoutId pose = layoutIdOf<geometry_msgs::PoseStamped>();
  const LayoutId tf = layoutIdOf<tf2_msgs::TFMessage>();
  std::vector<telvor_test::V12Record> records;
  for (uint32_t second = 10; second <= 12; ++second) {
    records.push_back(
        {"/tf", tf, ros::Time(second, 0),
         telvor_test::tfMessageBody({{"map", "base_link", double(second), 0, 0}}, second, 0)});
    records.push_back({"/tracked_pose", pose, ros::Time(second, 0), poseStampedBody(second, 1)});
  }
  telvor_test::writeBagV12("old.bag", records);
  std::string error;
  sp<BagMaps> maps = BagMaps::create("old.bag", &error);
  ASSERT_TRUE(maps) << error;
  EXPECT_EQ(maps->trackedPoses.size(), 3u);
  // The first pose lies at the bag's begin and completes no frame.
  ASSERT_EQ(maps->naviFrames().size(), 2u);
  EXPECT_EQ(maps->naviFrames().frame(1).stamp, ros::Time(12, 0));
  geometry_msgs::Transform found;
  ASSERT_TRUE(maps->tfFinder.lookupTransform(ros::Time(11, 0), "base_link", "map", found));
  EXPECT_EQ(found.translation.x, 11);
}

TEST(BagMapsFrames, BagWithoutRobotTopicsHasNoFrames) {
  {
    TestBagWriter writer("other.bag");
    writer.write("/chatter", kStringLayout, stringBody("hi"));
    writer.write("/other", kOtherLayout, WireWriter().i32(1).data());
  }
  sp<BagMaps> maps = BagMaps::create("other.bag");
  ASSERT_TRUE(maps);
  EXPECT_TRUE(maps->naviFrames().empty());
  EXPECT_EQ(maps->lidarFrames.count(), 0);
  EXPECT_TRUE(maps->moveTasks.empty());
  EXPECT_EQ(maps->info.topics.size(), 2u);
  EXPECT_TRUE(maps->incompatibleTopics.empty());
}

// A short recording of every usual topic: each topic the frame builder
// handles decodes, and every frame's time has the robot's transform.
TEST_P(BagMapsPass, RobotRecordingDecodesEveryTopic) {
  telvor_test::RecordingOptions options;
  options.seconds = 3;
  options.scanBeams = 90;
  options.mapSide = 64;
  options.cloudPoints = 10;
  const telvor_test::RecordingFigures figures =
      telvor_test::writeRobotRecording("R7_recording.bag", GetParam(), options);
  std::string error;
  sp<BagMaps> maps = BagMaps::create("R7_recording.bag", &error);
  ASSERT_TRUE(maps) << error;
  EXPECT_EQ(maps->info.messageCount, figures.messages);
  EXPECT_EQ(maps->info.messageDataSize, figures.bodyBytes);
  EXPECT_TRUE(maps->incompatibleTopics.empty());
  for (const TopicInfo& topic : maps->info.topics) {
    SCOPED_TRACE(topic.topic.toStdString());
    const std::string name = topic.topic.toStdString();
    const bool handledElsewhere = name == "/tf" || name == "/tf_static" || name == "/rosout" ||
                                  name == "/horizontal_laser_2d/scan";
    EXPECT_EQ(topic.parseState, handledElsewhere ? kTopicParseNone : kTopicParseOk);
  }
  EXPECT_EQ(maps->lidarFrames.count(), 45);
  EXPECT_EQ(maps->trackedPoses.size(), 60u);
  ASSERT_FALSE(maps->naviFrames().empty());
  for (const NaviFrame& frame : maps->naviFrames()) {
    geometry_msgs::Transform found;
    EXPECT_TRUE(maps->tfFinder.lookupTransform(frame.stamp, "base_link", "map", found))
        << frame.stamp;
  }
  // The first planning state comes after the first frame's tracked pose.
  ASSERT_EQ(maps->moveTasks.size(), 1u);
  EXPECT_EQ(maps->moveTasks[0].actionId, 100u);
  EXPECT_EQ(maps->moveTasks[0].startFlag, kMoveTaskTimeExact);
  EXPECT_EQ(maps->moveTasks[0].endFlag, kMoveTaskTimeAfter);
}

}  // namespace
}  // namespace quor

namespace quor {
namespace {

// Asks a load to stop at the first report that shows it in the middle of
// its pass (some of the bag's bytes read, not all), or at the one that
// shows its end, and starts `watch` counting at the first of them. For a
// stop at the end, that report is held until rosbag has closed the bag:
// the load has passed its last message by then, and the report of its
// end comes when little more is left for it to do.
class StopTheLoad : public kivo::WorkProgress {
 public:
  enum class At { ItsPass, ItsEnd };
  StopTheLoad(telvor_test::LetGoWatch& watch, At at) : _watch(watch), _at(at) {}
  bool onWorkProgress(uint64_t done, uint64_t total) override {
    if (stopped) {
      ++reportsAfterStop;
      return false;
    }
    const bool inThePass = done > 0 && done < total;
    if (inThePass && !_watching) {
      _watch.start();
      _watching = true;
      if (_at == At::ItsEnd) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (_watch.streamCloses().beside == 0 && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    stopped = _at == At::ItsPass ? inThePass : _watching && done == total;
    return !stopped;
  }
  bool stopped = false;
  int reportsAfterStop = 0;

 private:
  telvor_test::LetGoWatch& _watch;
  At _at;
  bool _watching = false;
};

// A load stopped while it reads the bag, or at the report that shows its
// end, lets go of what it read (rosbag's index and the frames made, an
// entry and a frame a message here) on its own thread: rosbag closes the
// bag there, and the thread that shows the progress (the window's, in the
// program) frees only a handful of blocks from the middle of the pass on.
TEST(BagMaps, ACancelledLoadLetsGoOfWhatItReadOnItsOwnThread) {
  constexpr int kMessages = 20000;
  telvor_test::writeAlertsBag("alerts.bag", kMessages);
  for (const StopTheLoad::At at : {StopTheLoad::At::ItsPass, StopTheLoad::At::ItsEnd}) {
    SCOPED_TRACE(at == StopTheLoad::At::ItsPass ? "stopped in its pass" : "stopped at its end");
    telvor_test::LetGoWatch watch("alerts.bag", "alerts.bag.");
    StopTheLoad progress(watch, at);
    std::string error;
    EXPECT_FALSE(BagMaps::create("alerts.bag", &error, &progress));
    watch.stop();
    EXPECT_TRUE(progress.stopped);
    EXPECT_EQ(error, "Loading cancelled.");
    EXPECT_EQ(progress.reportsAfterStop, 0);
    EXPECT_EQ(watch.streamCloses().onWatcher, 0);
    EXPECT_EQ(watch.streamCloses().beside, 1);
    EXPECT_LT(watch.frees().onWatcher, kMessages / 10);
    EXPECT_GE(watch.frees().beside, kMessages);
  }
}

// Gives the file at `path` another modification time, its bytes as they
// were: to a reader that looks at it, it changed on disk.
void markWrittenTo(const std::string& path) {
  const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Changes the bag file under a load at the first report that shows it in
// the middle of its pass, or right after the load, its pass done, has
// looked at the file for the last time itself (the watch acts after the
// look of the thread that closed rosbag's stream of the file); starts
// `watch` counting at that report.
class ChangeTheFileUnderTheLoad : public kivo::WorkProgress {
 public:
  enum class At { ItsPass, AfterItsOwnLook };
  ChangeTheFileUnderTheLoad(telvor_test::LetGoWatch& watch, std::string path, At at)
      : _watch(watch), _path(std::move(path)), _at(at) {}
  bool onWorkProgress(uint64_t done, uint64_t total) override {
    if (done > 0 && done < total && !_watching) {
      _watching = true;
      _watch.start();
      if (_at == At::ItsPass)
        markWrittenTo(_path);
      else
        _watch.afterTheClosersNextLook([path = _path] { markWrittenTo(path); });
    }
    return true;
  }

 private:
  telvor_test::LetGoWatch& _watch;
  std::string _path;
  At _at;
  bool _watching = false;
};

// A file changed under a load while the load reads it is refused: what the
// load read is let go on its own thread, not on the one that shows the
// progress (the window's, in the program). Changed only after the load's
// own last look at it, the load keeps what it read, every frame of it
// read before the change, and nothing of it is let go there either; the
// change is the loaded bag's to find later.
TEST(BagMaps, AFileChangedUnderTheLoadIsLetGoOfOnTheLoadsThread) {
  constexpr int kMessages = 20000;
  telvor_test::writeAlertsBag("alerts.bag", kMessages);
  std::string error;
  const size_t frames = BagMaps::create("alerts.bag", &error)->naviFrames().size();
  ASSERT_GT(frames, size_t(kMessages / 2));
  using At = ChangeTheFileUnderTheLoad::At;
  for (const At at : {At::ItsPass, At::AfterItsOwnLook}) {
    SCOPED_TRACE(at == At::ItsPass ? "changed during the pass" : "changed after its own look");
    telvor_test::writeAlertsBag("alerts.bag", kMessages);
    telvor_test::LetGoWatch watch("alerts.bag", "alerts.bag.");
    ChangeTheFileUnderTheLoad progress(watch, "alerts.bag", at);
    sp<BagMaps> maps = BagMaps::create("alerts.bag", &error, &progress);
    watch.stop();
    EXPECT_EQ(watch.streamCloses().onWatcher, 0);
    EXPECT_EQ(watch.streamCloses().beside, 1);
    EXPECT_LT(watch.frees().onWatcher, kMessages / 10);
    if (at == At::ItsPass) {
      EXPECT_FALSE(maps);
      EXPECT_EQ(error,
                "The bag file alerts.bag changed on disk while it was being loaded.\n"
                "Load it again.");
      EXPECT_GE(watch.frees().beside, kMessages);
    } else {
      EXPECT_TRUE(watch.lookedAfterClose()) << "the load closed rosbag's stream, then looked";
      ASSERT_TRUE(maps) << error;
      EXPECT_EQ(maps->naviFrames().size(), frames);
      EXPECT_FALSE(maps->fileUnchanged(nullptr));
    }
  }
}

}  // namespace
}  // namespace quor

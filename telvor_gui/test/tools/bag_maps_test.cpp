#include "tools/bag_maps.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QDir>
#include <QString>

#include "log/logger.h"
#include "support/bag_v12.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/lidar_auxiliary_data.h"

namespace quor {
namespace {

using telvor_test::BagCompression;
using telvor_test::LayoutId;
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

// Log lines written while the object lives.
class LogCapture {
 public:
  LogCapture() { kivo::setLogSink(&LogCapture::sink, this); }
  ~LogCapture() { kivo::setLogSink(nullptr, nullptr); }
  const std::vector<std::string>& lines() const { return _lines; }

 private:
  static void sink(const char* line, void* context) {
    static_cast<LogCapture*>(context)->_lines.push_back(line);
  }
  std::vector<std::string> _lines;
};

class BagMapsSummary : public testing::TestWithParam<BagCompression> {};

TEST_P(BagMapsSummary, CountsEveryTopicAndSummarisesTheBag) {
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

INSTANTIATE_TEST_SUITE_P(Compressions, BagMapsSummary, telvor_test::kAllBagCompressions,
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

  const std::string kNoVersion = "rosbag::BagException: Error reading version line";
  const std::string kShort =
      "rosbag::BagException: Error reading from file: wanted 4 bytes, read 0 bytes";
  struct Case {
    const char* why;
    std::vector<char> bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"empty file", {}, kNoVersion},
      {"cut in the version line", {bag.begin(), bag.begin() + 5}, kNoVersion},
      {"cut after the version line", {bag.begin(), bag.begin() + 13}, kShort},
      {"cut in the file header", {bag.begin(), bag.begin() + 100}, kShort},
      {"cut in the first chunk", {bag.begin(), bag.begin() + 4096 + 13 + 100}, kShort},
      {"cut in the middle", {bag.begin(), bag.begin() + bag.size() / 2}, kShort},
      {"last byte missing",
       {bag.begin(), bag.end() - 1},
       "rosbag::BagException: Error reading from file: wanted 4 bytes, read 3 bytes"},
      {"unknown version", unknownVersion,
       "rosbag::BagException: Unsupported bag file version: 3.0"},
      {"no index", unindexed, "rosbag::BagException: Bag unindexed"},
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

}  // namespace
}  // namespace quor

#include "tools/rosout_log_dump.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <ros/serialization.h>
#include <rosbag/bag.h>
#include <rosbag/query.h>
#include <rosbag/view.h>
#include <rosgraph_msgs/Log.h>
#include <QDir>
#include <QStringList>

#include "support/raw_message.h"
#include "support/static_map_files.h"
#include "support/stop_and_count_after.h"
#include "support/test_bag.h"
#include "tools/bag_load_progress.h"
#include "tools/bag_pass_view.h"

namespace quor {
namespace {

using telvor_test::readTextFile;

std::vector<uint8_t> logBody(uint32_t seq, const ros::Time& stamp, int level, const char* text) {
  rosgraph_msgs::Log log;
  log.header.seq = seq;
  log.header.stamp = stamp;
  log.level = uint8_t(level);
  log.name = "/planner";
  log.msg = text;
  log.file = "planner.cpp";
  log.function = "plan";
  log.line = 42;
  std::vector<uint8_t> body(ros::serialization::serializationLength(log));
  ros::serialization::OStream stream(body.data(), uint32_t(body.size()));
  ros::serialization::serialize(stream, log);
  return body;
}

const telvor_test::LayoutId kLog = telvor_test::layoutIdOf<rosgraph_msgs::Log>();

TEST(RosoutLogDump, WritesOneBlockPerLogMessageOfEveryConnection) {
  {
    telvor_test::TestBagWriter bag("in.bag", telvor_test::BagCompression::Bz2);
    // Three connections on /rosout: the log layout twice (two definitions
    // of one type) and a type that is not a log message.
    telvor_test::LayoutId otherDefinition = kLog;
    otherDefinition.definition += "\n";
    const telvor_test::LayoutId text{"std_msgs/String", "992ce8a1687cec8c8bd883ec73ca41d1",
                                     "string data\n"};
    bag.writeAt(ros::Time(10, 0), "/rosout", kLog,
                logBody(1, ros::Time(12, 50), 2, "started \xc3\xa9"));
    bag.writeAt(ros::Time(11, 0), "/rosout", text, {1, 0, 0, 0, 'x'});
    bag.writeAt(ros::Time(11, 5), "/other", kLog, logBody(9, ros::Time(1, 0), 8, "not here"));
    bag.writeAt(ros::Time(12, 0), "/rosout", otherDefinition,
                logBody(2, ros::Time(8, 0), 8, "stamped before"));
    // Too short for its layout, then a stamp far past the bag's start.
    std::vector<uint8_t> cut = logBody(3, ros::Time(13, 0), 4, "cut");
    cut.resize(cut.size() - 6);
    bag.writeAt(ros::Time(13, 0), "/rosout", kLog, cut);
    bag.writeAt(ros::Time(14, 0), "/rosout", kLog, logBody(4, ros::Time(4000000000u, 0), 4, "far"));
  }
  ASSERT_TRUE(dumpRosoutLog("in.bag", "out.log"));
  EXPECT_EQ(readTextFile("out.log"),
            "-----\n"
            "header.seq: 1\n"
            "header.stamp: 12.000000050, 2.0000s (0m02.00s), 1970-01-01 00:00:12.000\n"
            "level: 2\n"
            "name: /planner\n"
            "msg: started \xc3\xa9\n"
            "file: planner.cpp\n"
            "function: plan\n"
            "line:42\n"
            "-----\n"
            "header.seq: 2\n"
            "header.stamp: 8.000000000, -2.0000s (0m-2.00s), 1970-01-01 00:00:08.000\n"
            "level: 8\n"
            "name: /planner\n"
            "msg: stamped before\n"
            "file: planner.cpp\n"
            "function: plan\n"
            "line:42\n"
            "-----\n"
            "header.seq: 4\n"
            "header.stamp: 4000000000.000000000, 3999999990.0000s (66666666m30.00s), "
            "2096-10-02 07:06:40.000\n"
            "level: 4\n"
            "name: /planner\n"
            "msg: far\n"
            "file: planner.cpp\n"
            "function: plan\n"
            "line:42\n");
}

// The block of one message as the dump writes it, for a message of logBody
// stamped at `seconds` in a bag whose first "/rosout" message is received
// at 10 s.
std::string dumpBlock(uint32_t seq, uint32_t seconds, const std::string& text) {
  const std::string from = std::to_string(seconds - 10);
  return "-----\nheader.seq: " + std::to_string(seq) +
         "\nheader.stamp: " + std::to_string(seconds) + ".000000000, " + from + ".0000s (0m0" +
         from + ".00s), 1970-01-01 00:00:" + std::to_string(seconds) +
         ".000\nlevel: 2\nname: /planner\nmsg: " + text +
         "\nfile: planner.cpp\nfunction: plan\nline:42\n";
}

// A text of a megabyte or more goes to the file on its own, past the block
// the dump gathers: it still comes after its label and after every message
// before it, and the message after it follows it.
TEST(RosoutLogDump, ATextOfAMegabyteOrMoreComesInItsPlace) {
  const std::string small = "small before";
  for (const size_t length : {size_t(1) << 20, (size_t(3) << 20) + 7}) {
    SCOPED_TRACE(length);
    std::string large(length, 'x');
    for (size_t i = 0; i < length; i += 4093)
      large[i] = char('a' + i % 26);
    {
      telvor_test::TestBagWriter bag("in.bag");
      bag.writeAt(ros::Time(10, 0), "/rosout", kLog,
                  logBody(1, ros::Time(10, 0), 2, small.c_str()));
      bag.writeAt(ros::Time(11, 0), "/rosout", kLog,
                  logBody(2, ros::Time(11, 0), 2, large.c_str()));
      bag.writeAt(ros::Time(12, 0), "/rosout", kLog, logBody(3, ros::Time(12, 0), 2, "after"));
    }
    ASSERT_TRUE(dumpRosoutLog("in.bag", "out.log"));
    EXPECT_TRUE(readTextFile("out.log") ==
                dumpBlock(1, 10, small) + dumpBlock(2, 11, large) + dumpBlock(3, 12, "after"))
        << "the dump's blocks are not in the order of the messages";
  }
}

// Bytes read from files so far, as the kernel counts them in `ioFile`
// (/proc/self/io for this process, /proc/thread-self/io for this thread).
uint64_t bytesReadSoFar(const char* ioFile = "/proc/self/io") {
  std::ifstream io(ioFile);
  std::string label;
  uint64_t bytes = 0;
  while (io >> label >> bytes) {
    if (label == "rchar:")
      return bytes;
  }
  return 0;
}

// Writes log messages around a large message of another topic that shares
// their chunk, and one in a small chunk after it; the second is cut short.
void writeLogBesideLargeMessage(const std::string& path, telvor_test::BagCompression compression,
                                uint32_t largeBytes) {
  telvor_test::TestBagWriter bag(path, compression);
  bag.writeAt(ros::Time(10, 0), "/rosout", kLog, logBody(1, ros::Time(10, 0), 2, "first"));
  std::vector<uint8_t> cut = logBody(2, ros::Time(10, 5), 4, "cut");
  cut.resize(cut.size() - 6);
  bag.writeAt(ros::Time(10, 5), "/rosout", kLog, cut);
  const telvor_test::LayoutId grid{"telvor_test/Blob", "0123456789abcdef0123456789abcdef",
                                   "uint8[] data\n"};
  std::vector<uint8_t> large(largeBytes, 7);
  const uint32_t count = largeBytes - 4;
  std::memcpy(large.data(), &count, 4);
  bag.writeAt(ros::Time(11, 0), "/costmap", grid, large);
  bag.writeAt(ros::Time(12, 0), "/rosout", kLog, logBody(3, ros::Time(12, 0), 2, "after"));
}

// A log message that shares its chunk with a large message is read alone
// from the file, not with the whole chunk, and gives the block rosbag's
// reading gives (a record cut short is skipped either way).
TEST(RosoutLogDump, ALogMessageBesideALargeMessageIsReadAlone) {
  const uint32_t largeBytes = uint32_t(24) << 20;
  writeLogBesideLargeMessage("stored.bag", telvor_test::BagCompression::None, largeBytes);
  writeLogBesideLargeMessage("compressed.bag", telvor_test::BagCompression::Bz2, largeBytes);
  const std::string expected = dumpBlock(1, 10, "first") + dumpBlock(3, 12, "after");
  ASSERT_TRUE(dumpRosoutLog("compressed.bag", "compressed.log"));
  EXPECT_EQ(readTextFile("compressed.log"), expected);

  const uint64_t before = bytesReadSoFar();
  ASSERT_TRUE(dumpRosoutLog("stored.bag", "stored.log"));
  const uint64_t read = bytesReadSoFar() - before;
  EXPECT_EQ(readTextFile("stored.log"), expected);
  // The check of the bag reads each chunk once; rosbag reading the log
  // message would read the large one's chunk a second time.
  EXPECT_LT(read, largeBytes + largeBytes / 2);
}

TEST(RosoutLogDump, BagWithoutRosoutGivesAnEmptyFile) {
  {
    telvor_test::TestBagWriter bag("in.bag");
    bag.write("/other", kLog, logBody(1, ros::Time(1, 0), 2, "x"));
  }
  ASSERT_TRUE(dumpRosoutLog("in.bag", "out.log"));
  EXPECT_EQ(readTextFile("out.log"), "");
}

TEST(RosoutLogDump, FailuresWriteNothing) {
  {
    telvor_test::TestBagWriter bag("in.bag");
    bag.write("/rosout", kLog, logBody(1, ros::Time(1, 0), 2, "x"));
  }
  telvor_test::writeTextFile("broken.bag", "#ROSBAG V2.0\nnot really");
  EXPECT_FALSE(dumpRosoutLog("missing.bag", "a.log"));
  EXPECT_FALSE(dumpRosoutLog("broken.bag", "b.log"));
  EXPECT_FALSE(dumpRosoutLog("in.bag", "no/such/folder/c.log"));
  EXPECT_FALSE(dumpRosoutLog("in.bag", "in.bag"));
  EXPECT_FALSE(dumpRosoutLog("in.bag", "./in.lidar_aux"));
  for (const char* path : {"a.log", "b.log", "in.lidar_aux"})
    EXPECT_EQ(readTextFile(path), "") << path;
  // The bag is still whole.
  telvor_test::TestBagReader reader("in.bag");
  EXPECT_EQ(reader.records().size(), 1u);
}

// The dump reads the log through the pass's view: up to its switch the
// blocks of one instant come in rosbag's order, one connection past it in
// the order of the connections. Each connection here is a node of its own
// (a definition of its own), all logging at the same instants.
TEST(RosoutLogDump, BlocksOfOneInstantFollowTheWayTheLogIsReadAtTheSwitch) {
  const size_t switchAt = BagPassView::kManyConnections;
  for (const size_t nodes : {switchAt, switchAt + 1}) {
    SCOPED_TRACE(nodes);
    // The message on connection `node` at instant `instant` has the seq
    // node + 1000 * instant.
    std::mt19937 random(5);
    {
      telvor_test::TestBagWriter bag("nodes.bag");
      for (uint32_t instant = 0; instant < 3; ++instant) {
        for (size_t node = 0; node < nodes; ++node) {
          telvor_test::LayoutId layout = kLog;
          layout.definition += "# node " + std::to_string(node) + "\n";
          // Later instants skip some nodes, so the cursors tie unevenly.
          if (instant > 0 && random() % 3 == 0)
            continue;
          bag.writeAt(ros::Time(20 + instant, 0), "/rosout", layout,
                      logBody(uint32_t(node + 1000 * instant), ros::Time(5, 0), 2, "tick"));
        }
      }
    }
    std::vector<uint32_t> rosbagOrder;
    {
      rosbag::Bag bag;
      bag.open("nodes.bag", rosbag::bagmode::Read);
      rosbag::View view(bag, rosbag::TopicQuery("/rosout"));
      for (const rosbag::MessageInstance& record : view)
        rosbagOrder.push_back(record.instantiate<rosgraph_msgs::Log>()->header.seq);
    }
    std::vector<uint32_t> connectionOrder = rosbagOrder;
    std::sort(connectionOrder.begin(), connectionOrder.end());
    ASSERT_NE(rosbagOrder, connectionOrder);

    ASSERT_TRUE(dumpRosoutLog("nodes.bag", "nodes.log"));
    std::vector<uint32_t> dumped;
    std::istringstream lines(readTextFile("nodes.log"));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("header.seq: ", 0) == 0)
        dumped.push_back(uint32_t(std::stoul(line.substr(12))));
    }
    EXPECT_EQ(dumped, nodes > switchAt ? connectionOrder : rosbagOrder);
  }
}

using telvor_test::StopAndCountAfter;

// A text of `length` characters that is not one byte repeated.
std::string longText(size_t length) {
  std::string text(length, 'x');
  for (size_t i = 0; i < length; i += 4093)
    text[i] = char('a' + i % 26);
  return text;
}

// A bag of a short log message, one with a long text and, after a copy of
// that one cut short, one more short one.
void writeLogWithLongText(const std::string& path, const std::string& text) {
  telvor_test::TestBagWriter bag(path);
  bag.writeAt(ros::Time(10, 0), "/rosout", kLog, logBody(1, ros::Time(10, 0), 2, "before"));
  const std::vector<uint8_t> body = logBody(2, ros::Time(11, 0), 2, text.c_str());
  bag.writeAt(ros::Time(11, 0), "/rosout", kLog, body);
  const std::vector<uint8_t> cut(body.begin(), body.end() - 6);
  bag.writeAt(ros::Time(11, 5), "/rosout", kLog, cut);
  bag.writeAt(ros::Time(12, 0), "/rosout", kLog, logBody(3, ros::Time(12, 0), 2, "after"));
}

uint64_t bytesThisThreadRead() {
  return bytesReadSoFar("/proc/thread-self/io");
}

// A log message of tens of megabytes is read, decoded and written on a
// thread of its own, while the calling thread keeps asking the progress
// (the window stays painted), and gives the block of any message; one just
// below that size is read by the calling thread. A copy cut short is
// skipped either way.
TEST(RosoutLogDump, ALargeLogMessageIsDumpedBesideTheCallingThread) {
  const std::string below = longText((size_t(8) << 20) - 1024);
  const std::string large = longText(size_t(40) << 20);
  writeLogWithLongText("below.bag", below);
  writeLogWithLongText("large.bag", large);
  StopAndCountAfter progress;
  uint64_t before = bytesThisThreadRead();
  ASSERT_TRUE(dumpRosoutLog("below.bag", "below.log", nullptr, &progress));
  EXPECT_GT(bytesThisThreadRead() - before, below.size());
  EXPECT_TRUE(readTextFile("below.log") ==
              dumpBlock(1, 10, "before") + dumpBlock(2, 11, below) + dumpBlock(3, 12, "after"));

  before = bytesThisThreadRead();
  ASSERT_TRUE(dumpRosoutLog("large.bag", "large.log", nullptr, &progress));
  EXPECT_LT(bytesThisThreadRead() - before, large.size());
  EXPECT_TRUE(readTextFile("large.log") ==
              dumpBlock(1, 10, "before") + dumpBlock(2, 11, large) + dumpBlock(3, 12, "after"))
      << "the large message's block is not the one expected";
}

// Stopped at any report, before, during or after the work on a large
// message, the dump reports no more and leaves the target as it was, with
// no file beside it; a stop at the very end finds the dump written.
TEST(RosoutLogDump, AStoppedDumpOfALargeMessageReportsNoMoreAndLeavesTheTarget) {
  writeLogWithLongText("in.bag", longText(size_t(16) << 20));
  telvor_test::writeTextFile("keep.log", "old");
  const QStringList files = {"in.bag", "keep.log"};
  for (int stopAt = 1;; ++stopAt) {
    SCOPED_TRACE(testing::Message() << "stopped at report " << stopAt);
    ASSERT_LT(stopAt, 1000);
    StopAndCountAfter stop(stopAt);
    const bool dumped = dumpRosoutLog("in.bag", "keep.log", nullptr, &stop);
    EXPECT_EQ(stop.reportsAfterStop, 0);
    if (dumped) {
      // Only the last report, once the file is in place, may ask in vain.
      EXPECT_GT(readTextFile("keep.log").size(), size_t(16) << 20);
      break;
    }
    EXPECT_EQ(QDir::current().entryList(QDir::Files), files);
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(readTextFile("keep.log"), "old");
  }
}

}  // namespace
}  // namespace quor

#include "tools/bag_subset_extractor.h"
#include "tools/polled_call.h"

#include <rosbag/bag.h>
#include <rosbag/view.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "log/logger.h"
#include "support/bag_file_records.h"
// The tools tests' one source with the replaced functions LetGoWatch
// counts through.
#include "support/let_go_hooks.h"
#include "support/let_go_watch.h"
#include "support/process_files.h"
#include "support/qt/qt_printers.h"
#include "support/raw_message.h"
#include "support/static_map_files.h"
#include "support/stop_and_count_after.h"
#include "support/test_bag.h"
#include "tools/navi_frame.h"
#include "tools/navi_test_bags.h"

namespace quor {
namespace {

using telvor_test::BagCompression;
using telvor_test::LayoutId;

const LayoutId kOdom{"quor_msgs/Odom", "0123456789abcdef0123456789abcdef", "float32 x\n"};
const LayoutId kPlan{"quor_msgs/Plan", "fedcba9876543210fedcba9876543210", "uint8[] d\n"};

// Lines the foundation logger writes while an instance lives.
class KivoLogCapture {
 public:
  KivoLogCapture() { kivo::setLogSink(&KivoLogCapture::_sink, this); }
  ~KivoLogCapture() { kivo::setLogSink(nullptr, nullptr); }
  std::vector<std::string> lines;

 private:
  static void _sink(const char* line, void* context) {
    static_cast<KivoLogCapture*>(context)->lines.push_back(line);
  }
};

struct Record {
  std::string topic;
  ros::Time time;
  std::string type, md5, definition, callerid;
  std::vector<uint8_t> body;
};

std::vector<Record> readAll(const std::string& path) {
  rosbag::Bag bag;
  bag.open(path, rosbag::bagmode::Read);
  std::vector<Record> records;
  for (const rosbag::MessageInstance& m : rosbag::View(bag)) {
    Record r{m.getTopic(),
             m.getTime(),
             m.getDataType(),
             m.getMD5Sum(),
             m.getMessageDefinition(),
             m.getCallerId(),
             std::vector<uint8_t>(m.size())};
    ros::serialization::OStream stream(r.body.data(), uint32_t(r.body.size()));
    m.write(stream);
    records.push_back(r);
  }
  return records;
}

// /odom at 1..6 s, /plan at 2, 4 and twice at 6 s, /other at 3 s.
void writeInput(BagCompression compression) {
  telvor_test::TestBagWriter bag("in.bag", compression);
  for (uint8_t s = 1; s <= 6; ++s) {
    bag.writeAt(ros::Time(s, 0), "/odom", kOdom, {s, 0, 0, 0});
    if (s % 2 == 0)
      bag.writeAt(ros::Time(s, 0), "/plan", kPlan, {1, 0, 0, 0, uint8_t(10 * s)});
    if (s == 3)
      bag.writeAt(ros::Time(s, 0), "/other", kOdom, {3});
  }
  bag.writeAt(ros::Time(6, 0), "/plan", kPlan, {1, 0, 0, 0, 99});
}

class BagSubsetExtractorTest : public testing::TestWithParam<BagCompression> {};

TEST_P(BagSubsetExtractorTest, CopiesTheSelectedMessagesOfOneFrameIntoABz2Bag) {
  writeInput(GetParam());
  const std::map<std::string, ros::Time> selection = {
      {"/odom", ros::Time(2, 0)}, {"/plan", ros::Time(6, 0)}, {"/absent", ros::Time(4, 0)}};
  ASSERT_TRUE(BagSubsetExtractor().extract("in.bag", selection, "snap.bag"));

  std::vector<Record> expected;
  for (const Record& r : readAll("in.bag")) {
    const auto wanted = selection.find(r.topic);
    if (wanted != selection.end() && wanted->second == r.time)
      expected.push_back(r);
  }
  const std::vector<Record> copied = readAll("snap.bag");
  ASSERT_EQ(copied.size(), 3u);
  ASSERT_EQ(copied.size(), expected.size());
  for (size_t i = 0; i < copied.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(copied[i].topic, expected[i].topic);
    EXPECT_EQ(copied[i].time, expected[i].time);
    EXPECT_EQ(copied[i].type, expected[i].type);
    EXPECT_EQ(copied[i].md5, expected[i].md5);
    EXPECT_EQ(copied[i].definition, expected[i].definition);
    EXPECT_EQ(copied[i].callerid, "/telvor_test");
    EXPECT_EQ(copied[i].body, expected[i].body);
  }
  EXPECT_EQ(copied[1].body, (std::vector<uint8_t>{1, 0, 0, 0, 60}));
  EXPECT_EQ(copied[2].body, (std::vector<uint8_t>{1, 0, 0, 0, 99}));
  // Chunks are BZ2-compressed.
  EXPECT_NE(telvor_test::readTextFile("snap.bag").find("compression=bz2"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat("snap.bag", &st), 0);
  EXPECT_NE(st.st_mode & S_IRGRP, 0u);
}

INSTANTIATE_TEST_SUITE_P(Compressions, BagSubsetExtractorTest, telvor_test::kAllBagCompressions,
                         telvor_test::bagCompressionName);

TEST(BagSubsetExtractor, SelectionMatchingNothingGivesAnEmptyBag) {
  writeInput(BagCompression::None);
  ASSERT_TRUE(BagSubsetExtractor().extract("in.bag", {{"/odom", ros::Time(2, 5)}}, "snap.bag"));
  EXPECT_TRUE(readAll("snap.bag").empty());
}

TEST(BagSubsetExtractor, RefusalsAreLoggedAndTouchNoFile) {
  writeInput(BagCompression::None);
  telvor_test::writeTextFile("keep.bag", "old");
  const std::map<std::string, ros::Time> selection = {{"/odom", ros::Time(2, 0)}};
  KivoLogCapture log;
  BagSubsetExtractor extractor;
  EXPECT_FALSE(extractor.extract("in.bag", {}, "keep.bag"));
  EXPECT_FALSE(extractor.extract("missing.bag", selection, "keep.bag"));
  EXPECT_FALSE(extractor.extract("in.bag", selection, "in.bag"));
  EXPECT_FALSE(extractor.extract("in.bag", selection, "no/such/folder/x.bag"));
  EXPECT_EQ(telvor_test::readTextFile("keep.bag"), "old");
  EXPECT_EQ(readAll("in.bag").size(), 11u);
  ASSERT_EQ(log.lines.size(), 4u);
  EXPECT_NE(
      log.lines[0].find(": error: Error in BagSubsetExtractor::extract(), no topic selected."),
      std::string::npos);
  EXPECT_NE(log.lines[1].find("Error in BagSubsetExtractor::extract(), e.what(): "),
            std::string::npos);
  EXPECT_NE(log.lines[2].find("the output would replace the bag: in.bag"), std::string::npos);
}

// The compression field of every chunk of a bag, in file order.
std::vector<std::string> chunkCompressions(const std::string& path) {
  const telvor_test::BagBytes bytes = telvor_test::readBagBytes(path);
  std::vector<std::string> kinds;
  for (const telvor_test::BagRecord& chunk :
       telvor_test::recordsOfKind(telvor_test::bagRecords(bytes), telvor_test::kBagOpChunk)) {
    const uint64_t length = telvor_test::headerFieldLengthPosition(bytes, chunk, "compression");
    const uint64_t value = telvor_test::headerFieldValuePosition(bytes, chunk, "compression");
    const uint32_t fieldLength = telvor_test::u32At(bytes, length);
    kinds.emplace_back(bytes.begin() + int64_t(value),
                       bytes.begin() + int64_t(length + 4 + fieldLength));
  }
  return kinds;
}

// A message of a large map's size, from exactly 8 MiB on, goes into an LZ4
// chunk of its own, between the BZ2 chunks of the others; every message
// reads back as it was, whether rosbag read it or, from a chunk stored as
// it is, the copy took it straight from the file.
class LargeMessageSnapshot : public testing::TestWithParam<BagCompression> {};

TEST_P(LargeMessageSnapshot, GoesIntoAnLz4ChunkOfItsOwn) {
  std::vector<uint8_t> large(BagSubsetExtractor::kLz4MessageBytes);
  for (size_t i = 0; i < large.size(); ++i)
    large[i] = uint8_t(i * 7 / 4096);
  std::vector<uint8_t> justBelow(BagSubsetExtractor::kLz4MessageBytes - 1, 9);
  {
    telvor_test::TestBagWriter bag("in.bag", GetParam());
    bag.writeAt(ros::Time(1, 0), "/pose", kOdom, {1, 0, 0, 0});
    bag.writeAt(ros::Time(2, 0), "/plan", kPlan, large);
    bag.writeAt(ros::Time(3, 0), "/odom", kOdom, {3, 0, 0, 0});
    bag.writeAt(ros::Time(4, 0), "/other", kPlan, justBelow);
  }
  ASSERT_TRUE(BagSubsetExtractor().extract("in.bag",
                                           {{"/pose", ros::Time(1, 0)},
                                            {"/odom", ros::Time(3, 0)},
                                            {"/plan", ros::Time(2, 0)},
                                            {"/other", ros::Time(4, 0)}},
                                           "snap.bag"));
  const std::vector<Record> copied = readAll("snap.bag");
  ASSERT_EQ(copied.size(), 4u);
  EXPECT_EQ(copied[0].body, (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(copied[1].body, large);
  EXPECT_EQ(copied[2].body, (std::vector<uint8_t>{3, 0, 0, 0}));
  EXPECT_EQ(copied[3].body, justBelow);
  EXPECT_EQ(chunkCompressions("snap.bag"), (std::vector<std::string>{"bz2", "lz4", "bz2"}));
}

INSTANTIATE_TEST_SUITE_P(Compressions, LargeMessageSnapshot, telvor_test::kAllBagCompressions,
                         telvor_test::bagCompressionName);

// From exactly 32 MiB on, a message goes into a chunk of its own stored
// uncompressed; just below, into an LZ4 chunk. Both read back as they were.
TEST(LargeMessageSnapshot, AWholeSitesMapGoesIntoAnUncompressedChunk) {
  std::vector<uint8_t> whole(BagSubsetExtractor::kUncompressedMessageBytes);
  for (size_t i = 0; i < whole.size(); ++i)
    whole[i] = uint8_t(i * 5 / 65536);
  const std::vector<uint8_t> justBelow(BagSubsetExtractor::kUncompressedMessageBytes - 1, 3);
  {
    telvor_test::TestBagWriter bag("in.bag", BagCompression::None);
    bag.writeAt(ros::Time(1, 0), "/plan", kPlan, whole);
    bag.writeAt(ros::Time(2, 0), "/pose", kOdom, {1, 0, 0, 0});
    bag.writeAt(ros::Time(3, 0), "/other", kPlan, justBelow);
  }
  ASSERT_TRUE(BagSubsetExtractor().extract(
      "in.bag",
      {{"/plan", ros::Time(1, 0)}, {"/pose", ros::Time(2, 0)}, {"/other", ros::Time(3, 0)}},
      "snap.bag"));
  const std::vector<Record> copied = readAll("snap.bag");
  ASSERT_EQ(copied.size(), 3u);
  EXPECT_EQ(copied[0].body, whole);
  EXPECT_EQ(copied[1].body, (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(copied[2].body, justBelow);
  EXPECT_EQ(chunkCompressions("snap.bag"), (std::vector<std::string>{"none", "bz2", "lz4"}));
}

// Cuts the input bag in half at the report that comes right before the
// copy of its one message of a megabyte or more (the first that tells its
// chunk begun), as a file changed under the copy. The record check has
// walked the chunk by then: it waits for the check, and it reports while it
// waits only when the check takes tens of milliseconds more.
class CutInputBeforeTheCopy : public kivo::WorkProgress {
 public:
  bool onWorkProgress(uint64_t done, uint64_t total) override {
    if (!cut && done > 0 && done < total) {
      struct stat status {};
      cut = ::stat("in.bag", &status) == 0 && ::truncate("in.bag", status.st_size / 2) == 0;
    }
    return true;
  }
  bool cut = false;
};

// A message in a chunk stored as it is comes straight from the file, by
// the copy's own read (not through rosbag's read of its whole chunk): its
// data read from a file cut short under the copy fails with the copy's own
// words.
TEST(BagSubsetExtractor, AMessageInAnUncompressedChunkIsReadStraightFromTheFile) {
  const std::vector<uint8_t> body(uint32_t(2) << 20, 7);
  {
    telvor_test::TestBagWriter bag("in.bag", BagCompression::None);
    bag.writeAt(ros::Time(1, 0), "/plan", kPlan, body);
  }
  KivoLogCapture log;
  CutInputBeforeTheCopy progress;
  EXPECT_FALSE(BagSubsetExtractor().extract("in.bag", {{"/plan", ros::Time(1, 0)}}, "snap.bag", {},
                                            &progress));
  ASSERT_TRUE(progress.cut);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("e.what(): the bag could not be read again: the file ends before it"),
            std::string::npos)
      << log.lines[0];
  EXPECT_FALSE(QFile::exists("snap.bag"));
}

using telvor_test::StopAndCountAfter;

// A progress that asks the copy to stop at its `stopAt`-th report, or at
// the report that says the copy is done should that come first, and notes
// the files of the working folder at its first report.
class StopAtReport : public StopAndCountAfter {
 public:
  explicit StopAtReport(int stopAt) : StopAndCountAfter(stopAt, true) {}
  bool onWorkProgress(uint64_t done, uint64_t total) override {
    if (reports == 0)
      filesAtFirstReport = QDir::current().entryList(QDir::Files);
    return StopAndCountAfter::onWorkProgress(done, total);
  }
  QStringList filesAtFirstReport;
};

// Stopped at any of its reports, before the copy, in the middle of its
// messages or at the very last one, which says the copy is done, the copy
// leaves the target as it was and nothing beside it.
TEST(BagSubsetExtractor, AStoppedCopyLeavesTheTargetAsItWas) {
  // More messages between the selected ones than the copy passes between
  // two reports.
  {
    telvor_test::TestBagWriter bag("in.bag", BagCompression::Bz2);
    for (uint32_t i = 0; i < 700; ++i)
      bag.writeAt(ros::Time(1, i * 1000), "/odom", kOdom, {uint8_t(i), 0, 0, 0});
    bag.writeAt(ros::Time(2, 0), "/plan", kPlan, {1, 0, 0, 0, 7});
  }
  const std::map<std::string, ros::Time> selection = {{"/odom", ros::Time(1, 0)},
                                                      {"/plan", ros::Time(2, 0)}};
  const QStringList files = {"in.bag", "keep.bag"};
  telvor_test::writeTextFile("keep.bag", "old");
  for (const char* target : {"keep.bag", "new.bag"}) {
    for (int stopAt = 1;; ++stopAt) {
      SCOPED_TRACE(testing::Message() << target << ", stopped at report " << stopAt);
      ASSERT_LT(stopAt, 100);
      StopAtReport stop(stopAt);
      EXPECT_FALSE(BagSubsetExtractor().extract("in.bag", selection, target, {}, &stop));
      // The window is painted before the copy opens anything.
      EXPECT_EQ(stop.filesAtFirstReport, files);
      EXPECT_EQ(stop.reportsAfterStop, 0);
      EXPECT_TRUE(telvor_test::readTextFile("keep.bag") == "old") << "the target was replaced";
      EXPECT_EQ(QDir::current().entryList(QDir::Files), files);
      if (stop.stoppedAtTheEnd)
        break;
    }
    // Not stopped, the copy ends; it reported within its messages too.
    StopAndCountAfter watch;
    ASSERT_TRUE(BagSubsetExtractor().extract("in.bag", selection, target, {}, &watch));
    EXPECT_GT(watch.reports, 3);
    EXPECT_EQ(readAll(target).size(), 2u);
    QFile::remove(target);
    telvor_test::writeTextFile("keep.bag", "old");
  }
}

// A message just past the size that goes into an uncompressed chunk, copied
// beside the window: stopped at any report, before, during or after its
// read or at the very last one, which says the copy is done, the copy
// reports no more, leaves the target as it was and no file beside it, also
// while what is left of rosbag's write may still run. How many reports
// come while rosbag writes is the write's time (the copy polls the
// progress every few milliseconds meanwhile): the stops go from report to
// report until the one at the very last, whatever its number.
TEST(LargeMessageSnapshot, AStoppedCopyOfALargeMessageReportsNoMoreAndLeavesTheTarget) {
  const std::vector<uint8_t> body(BagSubsetExtractor::kUncompressedMessageBytes + 1, 9);
  {
    telvor_test::TestBagWriter bag("in.bag", BagCompression::None);
    bag.writeAt(ros::Time(1, 0), "/pose", kOdom, {1, 0, 0, 0});
    bag.writeAt(ros::Time(2, 0), "/plan", kPlan, body);
  }
  const std::map<std::string, ros::Time> selection = {{"/pose", ros::Time(1, 0)},
                                                      {"/plan", ros::Time(2, 0)}};
  telvor_test::writeTextFile("keep.bag", "old");
  const QStringList files = {"in.bag", "keep.bag"};
  for (int stopAt = 1;; ++stopAt) {
    SCOPED_TRACE(testing::Message() << "stopped at report " << stopAt);
    ASSERT_LT(stopAt, 1000);
    StopAndCountAfter stop(stopAt, true);
    EXPECT_FALSE(BagSubsetExtractor().extract("in.bag", selection, "keep.bag", {}, &stop));
    EXPECT_EQ(QDir::current().entryList(QDir::Files), files);
    joinLeftCalls();
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.reportsAfterStop, 0);
    EXPECT_TRUE(telvor_test::readTextFile("keep.bag") == "old") << "the target was replaced";
    if (stop.stoppedAtTheEnd)
      break;
  }
  StopAndCountAfter watch;
  ASSERT_TRUE(BagSubsetExtractor().extract("in.bag", selection, "keep.bag", {}, &watch));
  EXPECT_EQ(readAll("keep.bag").size(), 2u);
}

}  // namespace
}  // namespace quor

namespace quor {
namespace {

TEST(BagSubsetExtractor, SnapshotOfANavigationFrameHoldsTheFramesMessages) {
  const telvor_test::NaviPass pass = telvor_test::runNaviPass(
      {telvor_test::mapMsgRecord("/map", 3, 2, 7), telvor_test::poseRecord(1.0),
       telvor_test::poseRecord(2.0), telvor_test::path2dRecord("/global_path", 4),
       telvor_test::poseRecord(3.0)},
      BagCompression::Lz4);
  ASSERT_FALSE(pass.frames.empty());
  const NaviFrame& frame = pass.frames.back();
  std::map<std::string, ros::Time> selection;
  for (const auto& entry : frame.topicStamps)
    selection[entry.first] = entry.second;
  ASSERT_GE(selection.size(), 2u);
  ASSERT_TRUE(BagSubsetExtractor().extract("navi.bag", selection, "frame.bag"));

  const std::vector<Record> input = readAll("navi.bag");
  const std::vector<Record> copied = readAll("frame.bag");
  ASSERT_EQ(copied.size(), selection.size());
  for (const Record& record : copied) {
    SCOPED_TRACE(record.topic);
    EXPECT_EQ(selection.at(record.topic), record.time);
    size_t matches = 0;
    for (const Record& original : input) {
      if (original.topic == record.topic && original.time == record.time) {
        ++matches;
        EXPECT_EQ(original.body, record.body);
        EXPECT_EQ(original.md5, record.md5);
        EXPECT_EQ(original.definition, record.definition);
      }
    }
    EXPECT_EQ(matches, 1u);
  }
}

}  // namespace
}  // namespace quor

namespace quor {
namespace {

// While it lives, no file of this process may grow past `bytes`: a write
// past it fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &_before);
    rlimit limit = _before;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The write fails instead of ending the process.
    _signal = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &_before);
    std::signal(SIGXFSZ, _signal);
  }

 private:
  rlimit _before{};
  void (*_signal)(int) = SIG_DFL;
};

// A disk that takes no more fails the snapshot: the target stays as it was,
// nothing is left beside it, and rosbag's close of the bag it could not
// write does not take the program down with it.
TEST(BagSubsetExtractor, ASnapshotOntoAFullDiskFailsAndLeavesTheTarget) {
  // Bytes BZ2 cannot shrink.
  std::vector<uint8_t> body(uint32_t(2) << 20);
  uint32_t state = 12345;
  for (uint8_t& byte : body) {
    state = state * 1103515245u + 12345u;
    byte = uint8_t(state >> 24);
  }
  {
    telvor_test::TestBagWriter bag("in.bag");
    bag.writeAt(ros::Time(1, 0), "/plan", kPlan, body);
  }
  telvor_test::writeTextFile("keep.bag", "old");
  const QStringList files = QDir::current().entryList(QDir::Files);
  KivoLogCapture log;
  bool copied = true;
  {
    const FileSizeLimit fullDisk(uint32_t(1) << 20);
    copied = BagSubsetExtractor().extract("in.bag", {{"/plan", ros::Time(1, 0)}}, "keep.bag");
  }
  EXPECT_FALSE(copied);
  EXPECT_EQ(telvor_test::readTextFile("keep.bag"), "old");
  EXPECT_EQ(QDir::current().entryList(QDir::Files), files);
}

}  // namespace
}  // namespace quor

namespace quor {
namespace {

using telvor_test::LetGoCounts;
using telvor_test::LetGoWatch;

// A long recording between the two messages of a snapshot: rosbag's index
// of "in.bag" holds an entry for each of its messages, which the copy's
// pass walks.
constexpr uint32_t kLongMessages = 20000;
const std::map<std::string, ros::Time> kAcrossTheLongRecording = {{"/odom", ros::Time(1, 0)},
                                                                  {"/plan", ros::Time(3, 0)}};

void writeLongRecording() {
  telvor_test::TestBagWriter bag("in.bag", BagCompression::Lz4);
  for (uint32_t i = 0; i < kLongMessages; ++i)
    bag.writeAt(ros::Time(1, i * 50000), "/odom", kOdom, {uint8_t(i), 0, 0, 0});
  bag.writeAt(ros::Time(3, 0), "/plan", kPlan, {1, 0, 0, 0, 7});
}

// Counts with `watch` from the first report of the copy's pass on (the
// first that counts the bag's bytes: those before the open count 0 of 1),
// and asks the copy to stop at the `stopAt`-th report from there, at the
// one that says the copy is done (1 of 1), or never.
class WatchFromThePass : public kivo::WorkProgress {
 public:
  enum class Stop { Never, AtAReportOfThePass, AtTheEnd };
  WatchFromThePass(LetGoWatch& watch, Stop stop, int stopAt = 0)
      : _watch(watch), _stop(stop), _stopAt(stopAt) {}
  bool onWorkProgress(uint64_t done, uint64_t total) override {
    if (stopped) {
      ++reportsAfterStop;
      return false;
    }
    if (!_watching && total != 1) {
      _watch.start();
      _watching = true;
    }
    if (!_watching)
      return true;
    ++passReports;
    // The copy says it is done with 1 of 1; the pass may count all of its
    // bytes before its last message.
    const bool end = total == 1 && done == 1;
    stopped = (_stop == Stop::AtAReportOfThePass && passReports == _stopAt) ||
              (_stop == Stop::AtTheEnd && end);
    if (end)
      atTheEnd = {_watch.streamCloses(), _watch.frees(), telvor_test::openedByRosbag("in.bag")};
    if (!stopped && !end)
      freedOnWatcherBeforeTheLastReports = _watch.frees().onWatcher;
    return !stopped;
  }

  // What was let go by the report that says the copy is done.
  struct AtTheEnd {
    LetGoCounts streamCloses;
    LetGoCounts frees;
    bool openedByRosbag = true;
  };
  bool stopped = false;
  int passReports = 0;
  int reportsAfterStop = 0;
  std::optional<AtTheEnd> atTheEnd;
  // Blocks freed on the watching thread up to the last report of the pass
  // that neither stopped it nor ended it. The pass itself frees a block or
  // so a message there; from that report on, what is freed is what the
  // last messages took and what the copy let go.
  int freedOnWatcherBeforeTheLastReports = 0;

 private:
  LetGoWatch& _watch;
  Stop _stop;
  int _stopAt;
  bool _watching = false;
};

// Stopped in the middle of its pass or at its very last report, or let
// run to its end, the snapshot lets go of its source bag beside the
// calling thread (the window's, in the program), which only waits:
// rosbag's stream of the bag and every descriptor of it are closed there,
// the blocks of rosbag's index (one a message) freed there, and the
// temporary file of a copy that did not end is removed there.
TEST(BagSubsetExtractor, WhatTheCopyReadIsLetGoBesideTheCallingThread) {
  writeLongRecording();
  telvor_test::writeTextFile("snap.bag", "old");
  const QStringList files = QDir::current().entryList(QDir::Files);
  using Stop = WatchFromThePass::Stop;
  const struct {
    const char* why;
    Stop stop;
    int stopAt;
  } cases[] = {
      {"stopped in the middle of the pass", Stop::AtAReportOfThePass, 10},
      {"stopped at the last report", Stop::AtTheEnd, 0},
      {"run to its end", Stop::Never, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    LetGoWatch watch("in.bag", "snap.bag.");
    WatchFromThePass progress(watch, c.stop, c.stopAt);
    const bool copied =
        BagSubsetExtractor().extract("in.bag", kAcrossTheLongRecording, "snap.bag", {}, &progress);
    watch.stop();
    EXPECT_EQ(copied, c.stop == Stop::Never);
    EXPECT_EQ(progress.stopped, c.stop != Stop::Never);
    EXPECT_EQ(progress.reportsAfterStop, 0);
    if (c.stop == Stop::AtAReportOfThePass) {
      EXPECT_EQ(progress.passReports, c.stopAt) << "stopped past the end of the pass";
    }
    EXPECT_EQ(watch.streamCloses().onWatcher, 0);
    EXPECT_EQ(watch.streamCloses().beside, 1);
    EXPECT_EQ(watch.descriptorCloses().onWatcher, 0);
    EXPECT_GE(watch.descriptorCloses().beside, 1);
    EXPECT_LT(watch.frees().onWatcher - progress.freedOnWatcherBeforeTheLastReports,
              int(kLongMessages / 10));
    EXPECT_GE(watch.frees().beside, int(kLongMessages));
    EXPECT_EQ(watch.removals().onWatcher, 0);
    EXPECT_EQ(watch.removals().beside, copied ? 0 : 1);
    EXPECT_FALSE(telvor_test::openedByRosbag("in.bag"));
    EXPECT_EQ(QDir::current().entryList(QDir::Files), files);
    if (copied) {
      EXPECT_EQ(readAll("snap.bag").size(), 2u);
      telvor_test::writeTextFile("snap.bag", "old");
    } else {
      EXPECT_TRUE(telvor_test::readTextFile("snap.bag") == "old") << "the target was replaced";
    }
  }
}

// The copy's last report, at which a stop still leaves the target as it
// was, comes once what the copy read is gone: rosbag has closed the bag
// and freed its index by then.
TEST(BagSubsetExtractor, TheCopyLetsGoOfWhatItReadBeforeItsLastReport) {
  writeLongRecording();
  LetGoWatch watch("in.bag", "snap.bag.");
  WatchFromThePass progress(watch, WatchFromThePass::Stop::Never);
  ASSERT_TRUE(
      BagSubsetExtractor().extract("in.bag", kAcrossTheLongRecording, "snap.bag", {}, &progress));
  watch.stop();
  ASSERT_TRUE(progress.atTheEnd);
  EXPECT_FALSE(progress.atTheEnd->openedByRosbag);
  EXPECT_EQ(progress.atTheEnd->streamCloses.beside, 1);
  EXPECT_GE(progress.atTheEnd->frees.beside, int(kLongMessages));
}

// "in.bag": one "/plan" message of `body` at 1 s, in an LZ4 chunk; and
// "snap.bag", the snapshot's target, holding "old".
void writeOneMessageBagAndOldTarget(const std::vector<uint8_t>& body) {
  {
    telvor_test::TestBagWriter bag("in.bag", BagCompression::Lz4);
    bag.writeAt(ros::Time(1, 0), "/plan", kPlan, body);
  }
  telvor_test::writeTextFile("snap.bag", "old");
}

// rosbag reads a message of a compressed chunk itself and then writes it
// to the snapshot in one call: a stop while it writes ends that write
// after the span under way, not once the whole message is written.
TEST(LargeMessageSnapshot, AStopEndsTheWriteOfAMessageFromACompressedChunk) {
  const std::vector<uint8_t> body(BagSubsetExtractor::kUncompressedMessageBytes + (16u << 20), 5);
  writeOneMessageBagAndOldTarget(body);
  const QStringList files = QDir::current().entryList(QDir::Files);
  LetGoWatch watch("in.bag", "snap.bag.");
  watch.holdWrites(uint64_t(1) << 20);
  // Stopped at the first report after the write was held; the write goes
  // on once the copy waits for what is left of it.
  telvor_test::StopWhen progress([&watch] { return watch.writeHeld(); },
                                 [&watch] { watch.start(); }, [&watch] { watch.releaseWrite(); });
  EXPECT_FALSE(BagSubsetExtractor().extract("in.bag", {{"/plan", ros::Time(1, 0)}}, "snap.bag", {},
                                            &progress));
  watch.stop();
  ASSERT_TRUE(progress.stopped) << "no write was held";
  EXPECT_EQ(progress.reportsAfterStop, 0);
  EXPECT_GT(watch.bytesWritten(), 0u) << "the held write went on";
  EXPECT_LT(watch.bytesWritten(), body.size() / 2);
  EXPECT_TRUE(telvor_test::readTextFile("snap.bag") == "old") << "the target was replaced";
  EXPECT_EQ(QDir::current().entryList(QDir::Files), files);
}

// Once stopped, the snapshot keeps the window painted (whileStopping) for
// as long as it waits: for rosbag's write of a large message to end, and
// for its unfinished file to be removed. Both are let go on from there, so
// the snapshot ends with its target as it was and nothing beside it.
TEST(LargeMessageSnapshot, AStoppedSnapshotKeepsTheWindowPaintedUntilItHasEnded) {
  // Bytes that LZ4 cannot shrink: rosbag writes its chunk in large writes.
  std::vector<uint8_t> body(BagSubsetExtractor::kLz4MessageBytes + 1);
  std::mt19937 random(7);
  for (uint8_t& byte : body)
    byte = uint8_t(random());
  writeOneMessageBagAndOldTarget(body);
  const QStringList files = QDir::current().entryList(QDir::Files);
  LetGoWatch watch("in.bag", "snap.bag.");
  watch.holdWrites(uint64_t(1) << 20);
  watch.holdRemoval();
  // Stopped at the first report after the write was held; each time the
  // snapshot then waits, what it waits for that is held goes on.
  bool writeReleased = false;
  bool removalReleased = false;
  telvor_test::StopWhen progress([&watch] { return watch.writeHeld(); }, {},
                                 [&] {
                                   if (watch.writeHeld() && !writeReleased) {
                                     writeReleased = true;
                                     watch.releaseWrite();
                                   }
                                   if (watch.removalHeld() && !removalReleased) {
                                     removalReleased = true;
                                     watch.releaseRemoval();
                                   }
                                 });
  EXPECT_FALSE(BagSubsetExtractor().extract("in.bag", {{"/plan", ros::Time(1, 0)}}, "snap.bag", {},
                                            &progress));
  ASSERT_TRUE(progress.stopped) << "no write was held";
  EXPECT_EQ(progress.reportsAfterStop, 0);
  EXPECT_TRUE(writeReleased) << "not painted while the write ended";
  EXPECT_TRUE(removalReleased) << "not painted while the file was removed";
  EXPECT_TRUE(telvor_test::readTextFile("snap.bag") == "old") << "the target was replaced";
  EXPECT_EQ(QDir::current().entryList(QDir::Files), files);
}

// A stop heard while the snapshot lets go of its input, its copy done, is
// kept: the snapshot reports no more (not even that it is done) and
// leaves the target as it was.
TEST(BagSubsetExtractor, AStopHeardWhileTheInputIsLetGoIsKept) {
  writeLongRecording();
  telvor_test::writeTextFile("snap.bag", "old");
  const QStringList files = QDir::current().entryList(QDir::Files);
  LetGoWatch watch("in.bag", "snap.bag.");
  watch.holdStreamClose();
  // Stopped at the first report made while rosbag's close of the input is
  // held: the copy is done then, and what it read is being let go.
  telvor_test::StopWhen progress([&watch] { return watch.streamCloseHeld(); },
                                 [&watch] { watch.releaseStreamClose(); });
  EXPECT_FALSE(
      BagSubsetExtractor().extract("in.bag", kAcrossTheLongRecording, "snap.bag", {}, &progress));
  ASSERT_TRUE(progress.stopped) << "no report came while the input was let go";
  EXPECT_EQ(progress.reportsAfterStop, 0);
  EXPECT_TRUE(telvor_test::readTextFile("snap.bag") == "old") << "the target was replaced";
  EXPECT_EQ(QDir::current().entryList(QDir::Files), files);
}

}  // namespace
}  // namespace quor

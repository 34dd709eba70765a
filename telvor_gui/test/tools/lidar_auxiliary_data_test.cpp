#include "tools/lidar_auxiliary_data.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <quor_msgs/quor_laser_scan.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "support/log_capture.h"
#include "support/test_bag.h"
#include "tools/lidar_bag_records.h"
#include "tools/lidar_frame_list.h"

namespace {

using State = LidarAuxiliaryData::MsgMarkingState;
using telvor_test::layoutIdOf;
using telvor_test::scanBody;
using telvor_test::ScanLists;

struct Message {
  uint32_t seq;
  uint16_t points;
};

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Records every signal of the record as one line, in emission order.
class SignalLog {
 public:
  explicit SignalLog(LidarAuxiliaryData& data) {
    QObject::connect(
        &data, &LidarAuxiliaryData::msgMarkingStateChanged, [this](int seq, State state) {
          lines.push_back("state " + std::to_string(seq) + " " + std::to_string(int(state)));
        });
    QObject::connect(&data, &LidarAuxiliaryData::fogMarkChanged,
                     [this](int seq, int point, bool mark) {
                       lines.push_back("fog " + std::to_string(seq) + " " + std::to_string(point) +
                                       " " + std::to_string(mark));
                     });
    QObject::connect(&data, &LidarAuxiliaryData::modifiedChanged,
                     [this] { lines.push_back("modified"); });
  }
  std::vector<std::string> take() { return std::exchange(lines, {}); }

 private:
  std::vector<std::string> lines;
};

class LidarAuxiliaryDataTest : public testing::Test {
 protected:
  // One frame per message, each a scan of `points` beams with header seq.
  LidarAuxiliaryData& fill(const std::vector<Message>& messages) {
    {
      telvor_test::TestBagWriter writer("frames.bag");
      for (const Message& m : messages) {
        ScanLists lists;
        lists.ranges.assign(m.points, 1000);
        lists.angles.assign(m.points, 0);
        lists.times.assign(m.points, 0);
        lists.intensities.assign(m.points, 0);
        writer.write("/horizontal_laser_2d/scan", layoutIdOf<quor_msgs::QuorLaserScan>(),
                     scanBody(m.seq, 1, 0, "laser", lists));
      }
    }
    telvor_test::TestBagReader reader("frames.bag");
    for (const rosbag::MessageInstance& record : reader.records()) {
      list.addMessage(record);
    }
    return list.auxiliaryData();
  }

  // Seq 12 with fog points 0, 1, 2 and 7, 12 and 13 ready, 20 ignored.
  void markExample(LidarAuxiliaryData& data) {
    for (int point : {0, 1, 2, 7}) {
      data.setFogMark(12, point, true);
    }
    data.setMsgMarkingState(12, LidarAuxiliaryData::Ready);
    data.setMsgMarkingState(13, LidarAuxiliaryData::Ready);
    data.setMsgMarkingState(20, LidarAuxiliaryData::Ignored);
  }

  LidarFrameList list;
};

const char* const kExampleText =
    "{\n"
    "  \"ignored_msgs\":[\n"
    "    20,\n"
    "    1\n"
    "  ],\n"
    "  \"msg_fog_marks\":[\n"
    "    {\n"
    "      \"marks\":[\n"
    "        0,\n"
    "        3,\n"
    "        7,\n"
    "        1\n"
    "      ],\n"
    "      \"seq\":12\n"
    "    }\n"
    "  ],\n"
    "  \"ready_msgs\":[\n"
    "    12,\n"
    "    2\n"
    "  ]\n"
    "}";

TEST_F(LidarAuxiliaryDataTest, EditsEmitTheirSignalsInOrder) {
  LidarAuxiliaryData& data = fill({{12, 10}, {13, 4}});
  QSignalSpy states(&data, &LidarAuxiliaryData::msgMarkingStateChanged);
  QSignalSpy marks(&data, &LidarAuxiliaryData::fogMarkChanged);
  QSignalSpy modified(&data, &LidarAuxiliaryData::modifiedChanged);
  SignalLog log(data);

  data.setFogMark(12, 3, true);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"modified", "fog 12 3 1"}));
  data.setFogMark(12, 4, true);
  data.setFogMark(12, 4, true);   // unchanged: nothing
  data.setFogMark(12, 10, true);  // past the message: nothing
  data.setFogMark(12, -1, true);
  data.setFogMark(14, 0, true);  // no such message
  EXPECT_EQ(log.take(), (std::vector<std::string>{"fog 12 4 1"}));

  bool value = true;
  EXPECT_TRUE(data.toggleFogMark(12, 4, &value));
  EXPECT_FALSE(value);
  EXPECT_TRUE(data.toggleFogMark(13, 3));
  EXPECT_FALSE(data.toggleFogMark(14, 0, &value));
  EXPECT_FALSE(data.toggleFogMark(13, 4, &value));
  EXPECT_EQ(log.take(), (std::vector<std::string>{"fog 12 4 0", "fog 13 3 1"}));

  data.setMsgMarkingState(12, LidarAuxiliaryData::Ready);
  data.setMsgMarkingState(12, LidarAuxiliaryData::Ready);
  data.setMsgMarkingState(99, LidarAuxiliaryData::Ignored);
  data.setMsgMarkingState(13, State(7));
  EXPECT_EQ(log.take(), (std::vector<std::string>{"state 12 1", "state 13 7"}));
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::None), 0u);
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::Ready), 1u);
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::Ignored), 0u);
  EXPECT_EQ(data.messageCount(State(-5)), 1u);
  EXPECT_EQ(data.msgMarkingState(13), State(7));
  EXPECT_EQ(data.msgMarkingState(99), LidarAuxiliaryData::None);

  ASSERT_TRUE(data.save("run.lidar_aux"));
  EXPECT_FALSE(data.isModified());
  EXPECT_EQ(log.take(), (std::vector<std::string>{"modified"}));

  // The spies saw the same emissions with their arguments.
  ASSERT_EQ(marks.count(), 4);
  EXPECT_EQ(marks.at(0), (QList<QVariant>{12, 3, true}));
  EXPECT_EQ(marks.at(2), (QList<QVariant>{12, 4, false}));
  ASSERT_EQ(states.count(), 2);
  EXPECT_EQ(states.at(0).at(0).toInt(), 12);
  EXPECT_EQ(states.at(0).at(1).value<State>(), LidarAuxiliaryData::Ready);
  EXPECT_EQ(states.at(1).at(1).value<State>(), State(7));
  EXPECT_EQ(modified.count(), 2);

  std::vector<bool> bits{true};
  EXPECT_TRUE(data.fogMarks(13, bits));
  EXPECT_EQ(bits, (std::vector<bool>{false, false, false, true}));
  EXPECT_FALSE(data.fogMarks(14, bits));
  EXPECT_TRUE(bits.empty());
}

TEST_F(LidarAuxiliaryDataTest, ResetCountsEveryFrameAndKeepsTheLastRangeOfASeq) {
  // Seq 5 twice: its entry takes the second frame's 3 points.
  LidarAuxiliaryData& data = fill({{5, 2}, {6, 1}, {5, 3}});
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::None), 3u);
  std::vector<bool> bits;
  ASSERT_TRUE(data.fogMarks(5, bits));
  EXPECT_EQ(bits.size(), 3u);
  data.setFogMark(5, 2, true);
  EXPECT_TRUE(data.fogMark(5, 2));
  EXPECT_FALSE(data.fogMark(6, 0));
  EXPECT_FALSE(data.fogMark(5, 3));
  EXPECT_TRUE(data.isModified());

  QSignalSpy modified(&data, &LidarAuxiliaryData::modifiedChanged);
  data.reset(list);
  EXPECT_EQ(modified.count(), 1);
  EXPECT_FALSE(data.fogMark(5, 2));
}

TEST_F(LidarAuxiliaryDataTest, SavesTheSortedIndentedDocument) {
  LidarAuxiliaryData& data = fill({{12, 10}, {13, 10}, {20, 10}, {21, 10}});
  ASSERT_TRUE(data.save("empty.lidar_aux"));
  EXPECT_EQ(readText("empty.lidar_aux"), "{}");

  markExample(data);
  ASSERT_TRUE(data.save("run.lidar_aux"));
  EXPECT_EQ(readText("run.lidar_aux"), kExampleText);
}

TEST_F(LidarAuxiliaryDataTest, LoadSaveLoadKeepsMarksAndStates) {
  LidarAuxiliaryData& data = fill({{12, 10}, {13, 10}, {20, 10}, {21, 10}});
  markExample(data);
  data.setFogMark(21, 9, true);
  ASSERT_TRUE(data.save("first.lidar_aux"));

  LidarFrameList other;
  {
    telvor_test::TestBagReader reader("frames.bag");
    for (const rosbag::MessageInstance& record : reader.records()) {
      other.addMessage(record);
    }
  }
  LidarAuxiliaryData& loaded = other.auxiliaryData();
  loaded.setFogMark(13, 0, true);  // dropped by no load: loading only adds marks
  SignalLog log(loaded);
  ASSERT_TRUE(loaded.load("first.lidar_aux"));
  EXPECT_EQ(log.take(), (std::vector<std::string>{"modified"}));
  EXPECT_FALSE(loaded.isModified());
  EXPECT_EQ(loaded.messageCount(LidarAuxiliaryData::Ready), 2u);
  EXPECT_EQ(loaded.messageCount(LidarAuxiliaryData::Ignored), 1u);
  EXPECT_EQ(loaded.messageCount(LidarAuxiliaryData::None), 1u);
  EXPECT_TRUE(loaded.fogMark(21, 9));
  EXPECT_TRUE(loaded.fogMark(13, 0));

  loaded.setFogMark(13, 0, false);
  ASSERT_TRUE(loaded.save("second.lidar_aux"));
  EXPECT_EQ(readText("second.lidar_aux"), readText("first.lidar_aux"));
}

TEST_F(LidarAuxiliaryDataTest, ReadsRunsAndRangesAsTheFileGivesThem) {
  struct Case {
    const char* why;
    const char* json;
    bool loads;
    std::vector<int> fogOf12;  // points of seq 12 marked afterwards
    std::vector<std::pair<int, State>> states;
  };
  const State N = LidarAuxiliaryData::None;
  const State R = LidarAuxiliaryData::Ready;
  const State I = LidarAuxiliaryData::Ignored;
  const Case cases[] = {
      {"runs cut at the message's end and at 0",
       R"({"msg_fog_marks":[{"seq":12,"marks":[8,5,-2,3,4,0,5,-1,3]}]})",
       true,
       {0, 8, 9},
       {}},
      {"a run beyond int32 sums stays inside",
       R"({"msg_fog_marks":[{"seq":12,"marks":[2147483647,2147483647,6,2147483647]}]})",
       true,
       {6, 7, 8, 9},
       {}},
      {"an element of an unknown seq is skipped",
       R"({"msg_fog_marks":[{"seq":99,"marks":"x"},{"seq":12,"marks":[1,1],"note":1}]})",
       true,
       {1},
       {}},
      {"ranges: the greatest start not above the seq decides",
       R"({"ready_msgs":[12,1,10,10]})",
       true,
       {},
       {{10, R}, {11, R}, {12, R}, {15, N}, {13, I}}},
      {"ignored wins over ready",
       R"({"ready_msgs":[10,5],"ignored_msgs":[11,1,7]})",
       true,
       {},
       {{10, R}, {11, I}, {12, R}, {13, R}}},
      {"a list with a non-integer is ignored alone",
       R"({"ready_msgs":[10,2,"x",1],"ignored_msgs":[13,1],"msg_fog_marks":[{"seq":12,"marks":[0,1]}]})",
       true,
       {0},
       {{10, N}, {13, I}}},
      {"fog marks that are not an array mean none",
       R"({"msg_fog_marks":{"seq":12}})",
       true,
       {},
       {}},
      {"an element without seq fails everything",
       R"({"ready_msgs":[10,3],"msg_fog_marks":[{"seq":12,"marks":[0,2]},{"marks":[1,1]}]})",
       false,
       {},
       {{10, N}, {12, N}}},
      {"a seq that is not an integer fails",
       R"({"msg_fog_marks":[{"seq":1.5,"marks":[]}]})",
       false,
       {},
       {}},
      {"marks with a non-integer fail",
       R"({"msg_fog_marks":[{"seq":12,"marks":[0,1.0]}]})",
       false,
       {},
       {}},
      {"marks that are not an array fail",
       R"({"msg_fog_marks":[{"seq":12,"marks":3}]})",
       false,
       {},
       {}},
      {"a duplicate key fails",
       R"({"ready_msgs":[10,1],"ready_msgs":[11,1]})",
       false,
       {},
       {{10, N}, {11, N}}},
      {"not an object fails", R"([1,2])", false, {}, {}},
      {"not JSON fails", R"({"ready_msgs":[10,)", false, {}, {}},
      {"an empty file fails", "", false, {}, {}},
  };
  LidarAuxiliaryData& data = fill({{10, 10}, {11, 10}, {12, 10}, {13, 10}, {15, 10}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    data.reset(list);
    data.setFogMark(12, 5, true);  // a mark from before: kept on success
    data.setMsgMarkingState(13, LidarAuxiliaryData::Ignored);
    writeText("case.lidar_aux", c.json);
    EXPECT_EQ(data.load("case.lidar_aux"), c.loads);
    EXPECT_FALSE(data.isModified());
    std::vector<int> fog;
    for (int point = 0; point < 10; ++point) {
      if (data.fogMark(12, point) && (point != 5 || !c.loads)) {
        fog.push_back(point);
      }
    }
    EXPECT_EQ(fog, c.fogOf12);
    EXPECT_EQ(data.fogMark(12, 5), c.loads);
    // Runs of seq 12 never reach the bits of its neighbours in the bit
    // vector, seq 11 before it and seq 13 after it.
    for (int neighbour : {11, 13}) {
      std::vector<bool> bits;
      ASSERT_TRUE(data.fogMarks(neighbour, bits));
      EXPECT_EQ(bits, std::vector<bool>(10, false)) << "seq " << neighbour;
    }
    for (const auto& [seq, state] : c.states) {
      EXPECT_EQ(data.msgMarkingState(seq), state) << "seq " << seq;
    }
    uint64_t total = 0;
    for (State s : {N, R, I}) {
      total += data.messageCount(s);
    }
    EXPECT_EQ(total, 5u);
    if (!c.loads) {
      EXPECT_EQ(data.messageCount(N), 5u);
    }
  }
}

// A side file holds a few bits per point of its bag as text: the densest
// one the writer makes loads; a far larger one is not even read, and a pipe
// is not opened at all.
TEST_F(LidarAuxiliaryDataTest, ReadsNoSideFileBeyondWhatItsBagCanNeed) {
  // Seqs of the longest text, every other point marked, states alternating.
  LidarAuxiliaryData& data = fill({{0x80000000u, 400}, {0x80000001u, 400}, {0x80000002u, 400}});
  const int seqs[] = {INT32_MIN, INT32_MIN + 1, INT32_MIN + 2};
  for (int seq : seqs) {
    for (int point = 0; point < 400; point += 2) {
      data.setFogMark(seq, point, true);
    }
    data.setMsgMarkingState(
        seq, seq == INT32_MIN + 1 ? LidarAuxiliaryData::Ignored : LidarAuxiliaryData::Ready);
  }
  ASSERT_TRUE(data.save("dense.lidar_aux"));
  ASSERT_TRUE(data.load("dense.lidar_aux"));
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::Ready), 2u);
  EXPECT_TRUE(data.fogMark(INT32_MIN + 2, 398));

  std::string integers = R"({"ready_msgs": [-2147483648, 3)";
  while (integers.size() < (size_t(3) << 20)) {
    integers += ", 0";
  }
  integers += "]}";
  writeText("huge.lidar_aux", integers);
  ASSERT_EQ(mkfifo("pipe.lidar_aux", 0600), 0);
  struct Case {
    const char* path;
    std::string warning;  // empty: none
  };
  const Case cases[] = {
      {"huge.lidar_aux", "Fog marks not loaded: huge.lidar_aux holds " +
                             std::to_string(integers.size()) + " bytes, more than the "},
      {"pipe.lidar_aux", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(data.load("dense.lidar_aux"));
    telvor_test::LogCapture log;
    EXPECT_FALSE(data.load(c.path));
    EXPECT_EQ(data.messageCount(LidarAuxiliaryData::None), 3u);
    EXPECT_FALSE(data.fogMark(INT32_MIN, 0));
    if (c.warning.empty()) {
      EXPECT_TRUE(log.lines().empty());
    } else {
      ASSERT_EQ(log.lines().size(), 1u);
      EXPECT_NE(log.lines()[0].find(": warning: " + c.warning), std::string::npos)
          << log.lines()[0];
    }
  }
}

TEST_F(LidarAuxiliaryDataTest, UnknownSeqMarksDisappearAtTheNextSave) {
  LidarAuxiliaryData& data = fill({{12, 10}});
  writeText("run.lidar_aux", R"({"msg_fog_marks":[{"seq":99,"marks":[0,1]}],"ready_msgs":[98,1]})");
  ASSERT_TRUE(data.load("run.lidar_aux"));
  ASSERT_TRUE(data.save("run.lidar_aux"));
  EXPECT_EQ(readText("run.lidar_aux"), "{}");
  EXPECT_FALSE(QFile::exists("run.lidar_aux.bak"));
}

TEST_F(LidarAuxiliaryDataTest, AnUnreadableSideFileIsKeptAsBackupBeforeTheNextSave) {
  LidarAuxiliaryData& data = fill({{12, 10}});
  writeText("run.lidar_aux", "{\"ready_msgs\":[12,");
  writeText("run.lidar_aux.bak", "an older backup");
  EXPECT_FALSE(data.load("run.lidar_aux"));
  data.setFogMark(12, 0, true);

  ASSERT_TRUE(data.save("other.lidar_aux"));  // another file: nothing to keep
  EXPECT_FALSE(QFile::exists("run.lidar_aux.bak.1"));

  ASSERT_TRUE(data.save("run.lidar_aux"));
  EXPECT_EQ(readText("run.lidar_aux.bak"), "an older backup");
  EXPECT_EQ(readText("run.lidar_aux.bak.1"), "{\"ready_msgs\":[12,");
  EXPECT_EQ(readText("run.lidar_aux"), readText("other.lidar_aux"));

  // The backup is made once; later saves replace only the side file.
  data.setFogMark(12, 1, true);
  ASSERT_TRUE(data.save("run.lidar_aux"));
  EXPECT_FALSE(QFile::exists("run.lidar_aux.bak.2"));
  EXPECT_EQ(readText("run.lidar_aux.bak.1"), "{\"ready_msgs\":[12,");
}

TEST_F(LidarAuxiliaryDataTest, AMissingSideFileNeedsNoBackup) {
  LidarAuxiliaryData& data = fill({{12, 10}});
  EXPECT_FALSE(data.load("run.lidar_aux"));
  data.setFogMark(12, 0, true);
  ASSERT_TRUE(data.save("run.lidar_aux"));
  EXPECT_EQ(QDir(".").entryList({"run.lidar_aux*"}), QStringList{"run.lidar_aux"});
}

TEST_F(LidarAuxiliaryDataTest, AFailedSaveKeepsThePreviousFileAndTheModifiedFlag) {
  LidarAuxiliaryData& data = fill({{12, 10}});
  data.setFogMark(12, 0, true);
  ASSERT_TRUE(data.save("run.lidar_aux"));
  const std::string previous = readText("run.lidar_aux");
  data.setFogMark(12, 5, true);
  data.setMsgMarkingState(12, LidarAuxiliaryData::Ready);

  EXPECT_FALSE(data.save("no_such_folder/run.lidar_aux"));
  EXPECT_FALSE(data.save("run.lidar_aux/inside"));
  EXPECT_TRUE(data.isModified());

  // A write that fails half way (the file size limit stands in for a full
  // disk; it holds for every user, unlike folder permissions).
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved8 = data.save("run.lidar_aux");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved8);
  EXPECT_TRUE(data.isModified());
  EXPECT_EQ(readText("run.lidar_aux"), previous);
  EXPECT_EQ(QDir(".").entryList({"run.lidar_aux*"}), QStringList{"run.lidar_aux"});
}

TEST_F(LidarAuxiliaryDataTest, ASaveIntoAReadOnlyFolderFails) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "folder permissions do not hold for root";
  }
  LidarAuxiliaryData& data = fill({{12, 10}});
  QDir().mkdir("locked");
  data.setFogMark(12, 0, true);
  ASSERT_TRUE(data.save("locked/run.lidar_aux"));
  const std::string previous = readText("locked/run.lidar_aux");
  data.setFogMark(12, 1, true);
  QFile::setPermissions("locked", QFile::ReadOwner | QFile::ExeOwner);
  EXPECT_FALSE(data.save("locked/run.lidar_aux"));
  QFile::setPermissions("locked", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_TRUE(data.isModified());
  EXPECT_EQ(readText("locked/run.lidar_aux"), previous);
  EXPECT_EQ(QDir("locked").entryList(QDir::Files), QStringList{"run.lidar_aux"});
}

TEST(LidarAuxPathForBag, ReplacesAFinalBagSuffix) {
  struct Case {
    const char* bag;
    const char* side;
  };
  const Case cases[] = {{"/d/x.bag", "/d/x.lidar_aux"},
                        {"/d/x.BAG", "/d/x.BAG.lidar_aux"},
                        {"/d/x", "/d/x.lidar_aux"},
                        {".bag", ".lidar_aux"},
                        {"/d/x.bag.gz", "/d/x.bag.gz.lidar_aux"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bag);
    EXPECT_EQ(quor::lidarAuxPathForBag(c.bag), c.side);
  }
}

}  // namespace

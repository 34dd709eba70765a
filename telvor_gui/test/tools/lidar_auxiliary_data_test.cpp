/*
 * Exercises the per-frame fog marks and marking states that a LidarFrameList keeps, and the JSON
 * side file they are saved to and loaded from. The fixture writes messages into a bag, reads the
 * bag back into a frame list and edits the record by frame index; expectations are signal lines,
 * file texts or a one-line picture of all frames. The bag has to be filled first, because the
 * helpers that look up frames search the fixture's own list. A reopened bag is played by a second
 * list that reads the same file, so frame indices agree between the two. The last test stands
 * apart and checks only how the side file's path is derived from the bag's.
 */
#include "tools/lidar_auxiliary_data.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <jansson.h>
#include <quor_msgs/quor_laser_scan.h>
#include <sensor_msgs/PointCloud2.h>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include "support/lidar_clouds.h"
#include "support/log_capture.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/lidar_bag_records.h"
#include "tools/lidar_frame_list.h"

namespace {

using State = LidarAuxiliaryData::MsgMarkingState;
using telvor_test::layoutIdOf;
using telvor_test::scanBody;
using telvor_test::ScanLists;

// The position in the list given to fill becomes the frame index, which is what the expected
// pictures and the "#frame" names count on. With `cloud` left out, as in {12, 10}, the message is
// a scan of seq 12 with 10 points.
struct Message {
  uint32_t seq;
  uint16_t points;
  bool cloud = false;  // on the cloud's topic, else the scan's
};

// The scan and the cloud number their headers each from 0, so both carry
// seqs 0, 1 and 4 (the scan last for 4); seq 2 is the scan's alone, 3 the
// cloud's, and the cloud carries 9 twice. Frames: 0 scan 0, 1 cloud 0,
// 2 scan 1, 3 cloud 1, 4 scan 2, 5 cloud 3, 6 and 7 cloud 9, 8 cloud 4,
// 9 scan 4.
const std::vector<Message> kSharedSeqs = {{0, 4},       {0, 5, true}, {1, 4},       {1, 5, true},
                                          {2, 4},       {3, 5, true}, {9, 3, true}, {9, 6, true},
                                          {4, 5, true}, {4, 4}};

// The document in one line, keys sorted: how two files are compared where
// their indentation is not the point.
std::string compactJson(const std::string& text) {
  // Flags of 0 let jansson accept a duplicate key, so this helper shows the text's content but
  // does not prove that a load would take it.
  json_error_t error;
  json_t* root = json_loads(text.c_str(), 0, &error);
  if (root == nullptr) {
    // Hands back the text itself, so that a failed comparison shows what was in the file.
    return "not JSON: " + text;
  }
  // json_dumps allocates the string and the caller frees it, hence the copy into `result` first.
  // Sorting touches object keys only: the order of array elements still counts in a comparison.
  char* dumped = json_dumps(root, JSON_COMPACT | JSON_SORT_KEYS);
  std::string result(dumped);
  free(dumped);
  json_decref(root);
  return result;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a comparison
// of two files needs the saves before it asserted.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const std::string& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // load that follows. An existing file is truncated.
  std::ofstream(path, std::ios::binary) << text;
}

// Records every signal of the record as one line, in emission order, each
// message named by its seq ("#frame" where seqs repeat).
class SignalLog {
 public:
  // The connections hold `this` and a reference to `list`, so the log must stay where it was
  // built, and both must live as long as `data` can still emit. What was emitted before
  // construction is not in the log, which several tests use to leave out their setup.
  SignalLog(LidarAuxiliaryData& data, const LidarFrameList& list, bool byFrame = false) {
    // frames().at throws for an index outside the list, so a signal with a wrong frame does not
    // pass as a plausible name. That check is lost with byFrame, which prints the index as it
    // came.
    const auto name = [&list, byFrame](int frame) {
      return byFrame ? "#" + std::to_string(frame)
                     : std::to_string(list.frames().at(size_t(frame)).seq);
    };
    QObject::connect(&data, &LidarAuxiliaryData::msgMarkingStateChanged,
                     [this, name](int frame, State state) {
                       lines.push_back("state " + name(frame) + " " + std::to_string(int(state)));
                     });
    QObject::connect(&data, &LidarAuxiliaryData::fogMarkChanged,
                     [this, name](int frame, int point, bool mark) {
                       lines.push_back("fog " + name(frame) + " " + std::to_string(point) + " " +
                                       std::to_string(mark));
                     });
    // The line tells only that the flag changed, not to which value; the tests ask isModified for
    // that.
    QObject::connect(&data, &LidarAuxiliaryData::modifiedChanged,
                     [this] { lines.push_back("modified"); });
  }
  // Empties the log as it returns it, so each expectation covers just the signals since the
  // previous take.
  std::vector<std::string> take() { return std::exchange(lines, {}); }

 private:
  std::vector<std::string> lines;
};

// Holds the list whose record is under test. `at` and `picture` read this list even when the
// record handed to them belongs to another one, which works as long as both lists were read from
// the same bag.
class LidarAuxiliaryDataTest : public testing::Test {
 protected:
  // One frame per message, each a scan of `points` beams with header seq,
  // or a cloud of as many points.
  LidarAuxiliaryData& fill(const std::vector<Message>& messages) {
    {
      // The inner block ends the writer's life before readFrames opens the same file.
      telvor_test::TestBagWriter writer("frames.bag");
      for (const Message& m : messages) {
        if (m.cloud) {
          // All points are alike, since the tests depend on how many there are and not on where
          // they lie.
          const std::vector<telvor_test::CloudPoint> points(m.points, {1, 0, 0, 0, 0.5f});
          writer.write("/horizontal_laser_2d/points2", layoutIdOf<sensor_msgs::PointCloud2>(),
                       telvor_test::serializedBody(
                           telvor_test::fiveFloatCloud(m.seq, ros::Time(1, 0), "laser", points)));
          continue;
        }
        ScanLists lists;
        // The four lists get the same length, one value per beam, so that the scan has exactly
        // m.points points.
        lists.ranges.assign(m.points, 1000);
        lists.angles.assign(m.points, 0);
        lists.times.assign(m.points, 0);
        lists.intensities.assign(m.points, 0);
        writer.write("/horizontal_laser_2d/scan", layoutIdOf<quor_msgs::QuorLaserScan>(),
                     scanBody(m.seq, 1, 0, "laser", lists));
      }
    }
    // Frames are appended, so a second fill in one test would put its frames behind those of the
    // first and shift no index already in use.
    readFrames(list);
    return list.auxiliaryData();
  }

  // The frames of the bag that fill wrote, added to `frames`: another list
  // reads them as a reopened bag does.
  static void readFrames(LidarFrameList& frames) {
    telvor_test::TestBagReader reader("frames.bag");
    for (const rosbag::MessageInstance& record : reader.records()) {
      frames.addMessage(record);
    }
  }

  // Each frame's state (N, R, I or its number) and its marked points ("-"
  // for none, "x" for a message that takes no marks), comma-separated:
  // "R-,R1,..." for frame 0 ready and unmarked, frame 1 ready with point 1
  // marked, ...
  std::string picture(const LidarAuxiliaryData& data) const {
    std::string text;
    for (int frame = 0; frame < list.count(); ++frame) {
      const State state = data.msgMarkingState(frame);
      text += frame > 0 ? "," : "";
      // A value outside the three named states is printed as its number, so it cannot pass for one
      // of them.
      text += state == LidarAuxiliaryData::None      ? "N"
              : state == LidarAuxiliaryData::Ready   ? "R"
              : state == LidarAuxiliaryData::Ignored ? "I"
                                                     : std::to_string(int(state));
      std::vector<bool> bits;
      // fogMarks returns false for a frame that takes no marks, which is kept apart from a frame
      // that could be marked but is not.
      if (!data.fogMarks(frame, bits)) {
        text += "x";
        continue;
      }
      // If the text has not grown after the loop, no point was marked and "-" is added.
      const size_t before = text.size();
      for (size_t point = 0; point < bits.size(); ++point) {
        if (bits[point]) {
          // Point numbers follow each other without a separator: "R12" is points 1 and 2. This is
          // unambiguous only for messages of at most ten points, so pictures suit small messages.
          text += std::to_string(point);
        }
      }
      text += text.size() == before ? "-" : "";
    }
    return text;
  }

  // The last frame whose header carries `seq`; past the last frame when
  // none does.
  int at(int64_t seq) const {
    // Starting from the count makes an unknown seq an index just past the end, which the tests use
    // as a frame that does not exist. The loop runs on after a match, so a later frame overrides
    // an earlier one.
    int frame = list.count();
    for (int i = 0; i < list.count(); ++i) {
      // Both sides are cut to 32 signed bits, so a header seq of 0x80000000 is found by INT32_MIN,
      // the way the side file writes it.
      if (int32_t(list.frames()[size_t(i)].seq) == int32_t(seq)) {
        frame = i;
      }
    }
    return frame;
  }

  // Seq 12 with fog points 0, 1, 2 and 7, 12 and 13 ready, 20 ignored.
  void markExample(LidarAuxiliaryData& data) {
    // Points 0, 1 and 2 form one run and 7 another, which the file holds as start and length: 0,
    // 3, 7, 1. The neighbouring ready seqs 12 and 13 likewise become 12, 2, and the single ignored
    // seq 20 becomes 20, 1.
    for (int point : {0, 1, 2, 7}) {
      data.setFogMark(at(12), point, true);
    }
    data.setMsgMarkingState(at(12), LidarAuxiliaryData::Ready);
    data.setMsgMarkingState(at(13), LidarAuxiliaryData::Ready);
    data.setMsgMarkingState(at(20), LidarAuxiliaryData::Ignored);
  }

  LidarFrameList list;
};

// Exactly what markExample saves, byte for byte: keys sorted, two spaces a level, no space after a
// colon and no newline at the end. A change of the writer's format shows here first.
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

// Uses two messages, frames 0 and 1. Seqs 14 and 99 are in no message, so `at` gives 2 for them,
// and edits there must neither emit nor change a thing.
TEST_F(LidarAuxiliaryDataTest, EditsEmitTheirSignalsInOrder) {
  LidarAuxiliaryData& data = fill({{12, 10}, {13, 4}});
  QSignalSpy states(&data, &LidarAuxiliaryData::msgMarkingStateChanged);
  QSignalSpy marks(&data, &LidarAuxiliaryData::fogMarkChanged);
  QSignalSpy modified(&data, &LidarAuxiliaryData::modifiedChanged);
  SignalLog log(data, list);

  data.setFogMark(at(12), 3, true);
  // The modified signal comes before the mark that caused it, and only the first edit after a
  // clean state sends it; the next mark below comes alone.
  EXPECT_EQ(log.take(), (std::vector<std::string>{"modified", "fog 12 3 1"}));
  data.setFogMark(at(12), 4, true);
  data.setFogMark(at(12), 4, true);   // unchanged: nothing
  data.setFogMark(at(12), 10, true);  // past the message: nothing
  data.setFogMark(at(12), -1, true);
  data.setFogMark(at(14), 0, true);  // no such message
  EXPECT_EQ(log.take(), (std::vector<std::string>{"fog 12 4 1"}));

  // Starts as true so that the false after the toggle shows the call wrote the new value: point 4
  // was marked just above.
  bool value = true;
  EXPECT_TRUE(data.toggleFogMark(at(12), 4, &value));
  EXPECT_FALSE(value);
  EXPECT_TRUE(data.toggleFogMark(at(13), 3));
  EXPECT_FALSE(data.toggleFogMark(at(14), 0, &value));
  EXPECT_FALSE(data.toggleFogMark(at(13), 4, &value));
  EXPECT_EQ(log.take(), (std::vector<std::string>{"fog 12 4 0", "fog 13 3 1"}));

  data.setMsgMarkingState(at(12), LidarAuxiliaryData::Ready);
  data.setMsgMarkingState(at(12), LidarAuxiliaryData::Ready);
  data.setMsgMarkingState(at(99), LidarAuxiliaryData::Ignored);
  // A state outside the named ones is stored and signalled as given.
  data.setMsgMarkingState(at(13), State(7));
  EXPECT_EQ(log.take(), (std::vector<std::string>{"state 12 1", "state 13 7"}));
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::None), 0u);
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::Ready), 1u);
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::Ignored), 0u);
  // Messages in a state that is none of the three named ones are counted together: asking for -5
  // finds seq 13, whose state is 7.
  EXPECT_EQ(data.messageCount(State(-5)), 1u);
  EXPECT_EQ(data.msgMarkingState(at(13)), State(7));
  EXPECT_EQ(data.msgMarkingState(at(99)), LidarAuxiliaryData::None);

  ASSERT_TRUE(data.save("run.lidar_aux"));
  EXPECT_FALSE(data.isModified());
  EXPECT_EQ(log.take(), (std::vector<std::string>{"modified"}));

  // The spies saw the same emissions with their arguments.
  ASSERT_EQ(marks.count(), 4);
  EXPECT_EQ(marks.at(0), (QList<QVariant>{at(12), 3, true}));
  EXPECT_EQ(marks.at(2), (QList<QVariant>{at(12), 4, false}));
  ASSERT_EQ(states.count(), 2);
  EXPECT_EQ(states.at(0).at(0).toInt(), at(12));
  EXPECT_EQ(states.at(0).at(1).value<State>(), LidarAuxiliaryData::Ready);
  EXPECT_EQ(states.at(1).at(1).value<State>(), State(7));
  // Once for the first edit and once for the save that cleared the flag.
  EXPECT_EQ(modified.count(), 2);

  // Begins with a stale element to show that fogMarks replaces the content, and, at the end, that
  // it empties the vector when it returns false.
  std::vector<bool> bits{true};
  EXPECT_TRUE(data.fogMarks(at(13), bits));
  EXPECT_EQ(bits, (std::vector<bool>{false, false, false, true}));
  // The head of the message only, or all of it when shorter.
  EXPECT_TRUE(data.fogMarks(at(13), bits, 3));
  EXPECT_EQ(bits, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(data.fogMarks(at(13), bits, 9));
  EXPECT_EQ(bits, (std::vector<bool>{false, false, false, true}));
  EXPECT_FALSE(data.fogMarks(at(14), bits));
  EXPECT_TRUE(bits.empty());
}

TEST_F(LidarAuxiliaryDataTest, ResetCountsEveryFrameAndKeepsTheLastRangeOfASeq) {
  // Seq 5 twice: its entry takes the second frame's 3 points.
  LidarAuxiliaryData& data = fill({{5, 2}, {6, 1}, {5, 3}});
  // The count goes by frames and not by distinct seqs: three frames, two seqs.
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::None), 3u);
  std::vector<bool> bits;
  ASSERT_TRUE(data.fogMarks(at(5), bits));
  EXPECT_EQ(bits.size(), 3u);
  data.setFogMark(at(5), 2, true);
  // `at` gives frame 2 for seq 5, which has points 0 to 2. Asking for point 3, one past its end,
  // answers false instead of reading a neighbour's bit.
  EXPECT_TRUE(data.fogMark(at(5), 2));
  EXPECT_FALSE(data.fogMark(at(6), 0));
  EXPECT_FALSE(data.fogMark(at(5), 3));
  EXPECT_TRUE(data.isModified());

  // Connected after the edit above, so the one signal expected is that of reset clearing the
  // modified flag.
  QSignalSpy modified(&data, &LidarAuxiliaryData::modifiedChanged);
  data.reset(list);
  EXPECT_EQ(modified.count(), 1);
  EXPECT_FALSE(data.fogMark(at(5), 2));
}

TEST_F(LidarAuxiliaryDataTest, SavesTheSortedIndentedDocument) {
  LidarAuxiliaryData& data = fill({{12, 10}, {13, 10}, {20, 10}, {21, 10}});
  // Sections without entries are left out, so a record with nothing marked is an empty object and
  // not three empty lists.
  ASSERT_TRUE(data.save("empty.lidar_aux"));
  EXPECT_EQ(readText("empty.lidar_aux"), "{}");

  markExample(data);
  ASSERT_TRUE(data.save("run.lidar_aux"));
  EXPECT_EQ(readText("run.lidar_aux"), kExampleText);
}

TEST_F(LidarAuxiliaryDataTest, LoadSaveLoadKeepsMarksAndStates) {
  LidarAuxiliaryData& data = fill({{12, 10}, {13, 10}, {20, 10}, {21, 10}});
  markExample(data);
  data.setFogMark(at(21), 9, true);
  ASSERT_TRUE(data.save("first.lidar_aux"));

  LidarFrameList other;
  readFrames(other);
  LidarAuxiliaryData& loaded = other.auxiliaryData();
  loaded.setFogMark(at(13), 0, true);  // dropped by no load: loading only adds marks
  // Built after the edit above, so "modified" here is load clearing the flag. Load sends no signal
  // per mark or state, so whoever shows them has to read them anew after a load.
  SignalLog log(loaded, list);
  ASSERT_TRUE(loaded.load("first.lidar_aux"));
  EXPECT_EQ(log.take(), (std::vector<std::string>{"modified"}));
  EXPECT_FALSE(loaded.isModified());
  EXPECT_EQ(loaded.messageCount(LidarAuxiliaryData::Ready), 2u);
  EXPECT_EQ(loaded.messageCount(LidarAuxiliaryData::Ignored), 1u);
  EXPECT_EQ(loaded.messageCount(LidarAuxiliaryData::None), 1u);
  EXPECT_TRUE(loaded.fogMark(at(21), 9));
  EXPECT_TRUE(loaded.fogMark(at(13), 0));

  // With the extra mark taken away again the record holds just what the first file gave it, so
  // both files must be equal byte for byte.
  loaded.setFogMark(at(13), 0, false);
  ASSERT_TRUE(loaded.save("second.lidar_aux"));
  EXPECT_EQ(readText("second.lidar_aux"), readText("first.lidar_aux"));
}

TEST_F(LidarAuxiliaryDataTest, ReadsRunsAndRangesAsTheFileGivesThem) {
  struct Case {
    const char* why;
    const char* json;
    bool loads;
    std::vector<int> fogOf12;  // points of seq 12 marked afterwards
    // Pairs of seq and expected state. Seq 13 is set to ignored before each load, so {13, I} can
    // also mean that the file's ranges did not reach it and its state was kept.
    std::vector<std::pair<int, State>> states;
  };
  const State N = LidarAuxiliaryData::None;
  const State R = LidarAuxiliaryData::Ready;
  const State I = LidarAuxiliaryData::Ignored;
  // Marks are pairs of start and length, cut to the message's points 0 to 9. In the first case 8,5
  // would reach 12 and gives 8 and 9; -2,3 covers -2 to 0 and gives 0; lengths 0 and -1 give
  // nothing, and the last 3 has no length and is dropped. For states, 12,1,10,10 leaves seq 15
  // unmarked: the greatest start not above it is 12, whose range ends at 12, and the wider range
  // from 10 is not tried.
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
    // Each case starts from the same record, whatever the previous one loaded or failed to load.
    data.reset(list);
    data.setFogMark(at(12), 5, true);  // a mark from before: kept on success
    data.setMsgMarkingState(at(13), LidarAuxiliaryData::Ignored);
    writeText("case.lidar_aux", c.json);
    EXPECT_EQ(data.load("case.lidar_aux"), c.loads);
    // Holds for failed loads too: the record is then empty and counts as unmodified, although it
    // was edited just before.
    EXPECT_FALSE(data.isModified());
    std::vector<int> fog;
    for (int point = 0; point < 10; ++point) {
      // Point 5 was marked before the load, so after a success it is left out of the comparison
      // with the file's points. After a failure it is kept in, where a surviving mark would break
      // the expected empty list.
      if (data.fogMark(at(12), point) && (point != 5 || !c.loads)) {
        fog.push_back(point);
      }
    }
    EXPECT_EQ(fog, c.fogOf12);
    EXPECT_EQ(data.fogMark(at(12), 5), c.loads);
    // Runs of seq 12 never reach the bits of its neighbours in the bit
    // vector, seq 11 before it and seq 13 after it.
    for (int neighbour : {11, 13}) {
      std::vector<bool> bits;
      ASSERT_TRUE(data.fogMarks(at(neighbour), bits));
      EXPECT_EQ(bits, std::vector<bool>(10, false)) << "seq " << neighbour;
    }
    for (const auto& [seq, state] : c.states) {
      EXPECT_EQ(data.msgMarkingState(at(seq)), state) << "seq " << seq;
    }
    // Each of the five frames must be counted under exactly one state, which catches counters that
    // drift when a load overwrites an earlier state.
    uint64_t total = 0;
    for (State s : {N, R, I}) {
      total += data.messageCount(s);
    }
    EXPECT_EQ(total, 5u);
    if (!c.loads) {
      // A failed load takes away the earlier ignored state of seq 13 as well, not only what the
      // file brought.
      EXPECT_EQ(data.messageCount(N), 5u);
    }
  }
}

// Side files written before marks were kept by topic, by the program of that
// time or by hand, keyed by seq alone: the marks of a seq stay on the last
// message carrying it, where that program showed them, and its state on
// every message carrying it.
const char* const kFileBeforeTopicKeys =
    "{\n"
    "  \"ignored_msgs\":[\n"
    "    1,\n"
    "    1\n"
    "  ],\n"
    "  \"msg_fog_marks\":[\n"
    "    {\n"
    "      \"marks\":[\n"
    "        1,\n"
    "        1\n"
    "      ],\n"
    "      \"seq\":0\n"
    "    },\n"
    "    {\n"
    "      \"marks\":[\n"
    "        4,\n"
    "        1\n"
    "      ],\n"
    "      \"seq\":1\n"
    "    },\n"
    "    {\n"
    "      \"marks\":[\n"
    "        0,\n"
    "        1\n"
    "      ],\n"
    "      \"seq\":2\n"
    "    },\n"
    "    {\n"
    "      \"marks\":[\n"
    "        3,\n"
    "        1\n"
    "      ],\n"
    "      \"seq\":4\n"
    "    },\n"
    "    {\n"
    "      \"marks\":[\n"
    "        5,\n"
    "        1\n"
    "      ],\n"
    "      \"seq\":9\n"
    "    }\n"
    "  ],\n"
    "  \"ready_msgs\":[\n"
    "    0,\n"
    "    1,\n"
    "    3,\n"
    "    1,\n"
    "    9,\n"
    "    1\n"
    "  ]\n"
    "}";

TEST_F(LidarAuxiliaryDataTest, FilesKeyedBySeqAloneReadAsTheyAlwaysDid) {
  struct Case {
    const char* why;
    const char* text;
    const char* picture;
  };
  // In the first picture seq 0 is ready, so frames 0 and 1 both show R, but its mark on point 1 is
  // only on frame 1, the later of the two. Seq 9 is ready on frames 6 and 7 and has its mark on 7,
  // as 6 takes none. In the second case the run 0,9 of seq 4 lands on frame 9, a scan of 4 points,
  // and is cut to 0 to 3.
  const Case cases[] = {
      {"the file the program wrote for this bag before marks were kept by topic",
       kFileBeforeTopicKeys, "R-,R1,I-,I4,N0,R-,Rx,R5,N-,N3"},
      {"a seq's marks go to its last message, the scan's or the cloud's",
       R"({"msg_fog_marks":[{"seq":4,"marks":[0,9]},{"seq":0,"marks":[3,1]}]})",
       "N-,N3,N-,N-,N-,N-,Nx,N-,N-,N0123"},
      {"a seq's state goes to every message carrying it",
       R"({"ready_msgs":[0,2],"ignored_msgs":[9,1,4,1]})", "R-,R-,R-,R-,N-,N-,Ix,I-,I-,I-"},
      {"a seq that one message carries keeps its marks and state on it",
       R"({"msg_fog_marks":[{"seq":2,"marks":[0,1]},{"seq":3,"marks":[4,1]}],"ready_msgs":[2,2]})",
       "N-,N-,N-,N-,R0,R4,Nx,N-,N-,N-"},
  };
  LidarAuxiliaryData& data = fill(kSharedSeqs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    data.reset(list);
    writeText("old.lidar_aux", c.text);
    ASSERT_TRUE(data.load("old.lidar_aux"));
    EXPECT_EQ(picture(data), c.picture);
    // In a picture the letter R stands only for a ready frame, so counting it gives the number
    // messageCount must report, including frames that share a seq.
    uint64_t ready = 0;
    for (const char* state = c.picture; *state != '\0'; ++state) {
      ready += *state == 'R' ? 1 : 0;
    }
    EXPECT_EQ(data.messageCount(LidarAuxiliaryData::Ready), ready);

    // Saved again, every mark and state stays on its message.
    ASSERT_TRUE(data.save("again.lidar_aux"));
    // A fresh list has no marks of its own, so the picture below comes from the saved file alone.
    LidarFrameList other;
    readFrames(other);
    ASSERT_TRUE(other.auxiliaryData().load("again.lidar_aux"));
    EXPECT_EQ(picture(other.auxiliaryData()), c.picture);
  }
}

// The old file of the case above, saved by this program: the seqs that both
// topics carry go by topic, the others stay as they were.
TEST_F(LidarAuxiliaryDataTest, SharedSeqsAreSavedByTopicAndTheRestBySeqAlone) {
  LidarAuxiliaryData& data = fill(kSharedSeqs);
  writeText("old.lidar_aux", kFileBeforeTopicKeys);
  ASSERT_TRUE(data.load("old.lidar_aux"));
  ASSERT_TRUE(data.save("new.lidar_aux"));
  const std::string text = readText("new.lidar_aux");
  // Seqs 0, 1 and 4 are on both topics and move under their topic; 2, 3 and 9 have one topic each
  // and stay at the root. The ready state of seq 0 is written under both topics, its mark only
  // under the cloud's, because loading the old file had put it there. Seq 4 has a mark on the scan
  // but no state, so the cloud's part does not name it.
  EXPECT_EQ(compactJson(text),
            R"({"msg_fog_marks":[{"marks":[0,1],"seq":2},{"marks":[5,1],"seq":9}],)"
            R"("msgs_by_topic":{"/horizontal_laser_2d/points2":{"ignored_msgs":[1,1],)"
            R"("msg_fog_marks":[{"marks":[1,1],"seq":0},{"marks":[4,1],"seq":1}],)"
            R"("ready_msgs":[0,1]},"/horizontal_laser_2d/scan":{"ignored_msgs":[1,1],)"
            R"("msg_fog_marks":[{"marks":[3,1],"seq":4}],"ready_msgs":[0,1]}},)"
            R"("ready_msgs":[3,1,9,1]})");
  // Written as the rest: sorted keys, two spaces a level, a value a line.
  EXPECT_NE(text.find("  \"msgs_by_topic\":{\n    \"/horizontal_laser_2d/points2\":{\n"
                      "      \"ignored_msgs\":[\n        1,\n"),
            std::string::npos)
      << text;
}

// What the user marks on the scan and the cloud of one seq stays apart
// through a save and a reopening.
TEST_F(LidarAuxiliaryDataTest, MessagesOfOneSeqOnBothTopicsKeepTheirOwnMarksAndStates) {
  LidarAuxiliaryData& data = fill(kSharedSeqs);
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::None), 10u);
  // The frames of the seqs that both topics carry. Each is the only one of its topic with that
  // seq, so none shares its state with another.
  for (int frame : {0, 1, 2, 3, 8, 9}) {
    EXPECT_TRUE(data.keepsMarks(frame)) << frame;
    EXPECT_EQ(data.messagesSharingState(frame), 1) << frame;
  }
  SignalLog log(data, list, true);
  data.setFogMark(0, 3, true);
  data.setFogMark(1, 0, true);
  data.setFogMark(1, 4, true);
  EXPECT_TRUE(data.toggleFogMark(9, 2));
  data.setMsgMarkingState(0, LidarAuxiliaryData::Ready);
  data.setMsgMarkingState(1, LidarAuxiliaryData::Ignored);
  data.setMsgMarkingState(8, LidarAuxiliaryData::Ready);
  EXPECT_EQ(log.take(),
            (std::vector<std::string>{"modified", "fog #0 3 1", "fog #1 0 1", "fog #1 4 1",
                                      "fog #9 2 1", "state #0 1", "state #1 2", "state #8 1"}));
  // Frame 1 is ignored with points 0 and 4 marked. Frames 0 and 1 both have seq 0 and differ in
  // state and marks, which keys by seq alone could not hold.
  const char* const expected = "R3,I04,N-,N-,N-,N-,Nx,N-,R-,N2";
  EXPECT_EQ(picture(data), expected);
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::Ready), 2u);
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::Ignored), 1u);
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::None), 7u);
  ASSERT_TRUE(data.save("run.lidar_aux"));

  LidarFrameList reopened;
  readFrames(reopened);
  ASSERT_TRUE(reopened.auxiliaryData().load("run.lidar_aux"));
  EXPECT_EQ(picture(reopened.auxiliaryData()), expected);
  EXPECT_EQ(reopened.auxiliaryData().messageCount(LidarAuxiliaryData::None), 7u);
  ASSERT_TRUE(reopened.auxiliaryData().save("again.lidar_aux"));
  EXPECT_EQ(readText("again.lidar_aux"), readText("run.lidar_aux"));
}

// A driver that never sets seq: its messages cannot be told apart by the
// file, so they share one state, counted once per message, and only the
// last takes marks. The other topic's message of that seq stays apart.
TEST_F(LidarAuxiliaryDataTest, MessagesOfOneTopicWithOneSeqShareAStateAndOnlyTheLastTakesMarks) {
  // Frames 0 to 11 are clouds of seq 0 with 3 points each, and the scan added next is frame 12,
  // also of seq 0.
  std::vector<Message> messages(12, Message{0, 3, true});
  messages.push_back({0, 2});
  LidarAuxiliaryData& data = fill(messages);
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::None), 13u);
  for (int frame = 0; frame < 11; ++frame) {
    EXPECT_FALSE(data.keepsMarks(frame)) << frame;
    EXPECT_EQ(data.messagesSharingState(frame), 12) << frame;
  }
  EXPECT_TRUE(data.keepsMarks(11));
  EXPECT_EQ(data.messagesSharingState(12), 1);
  // Frame 4 is not the last of its group: toggling reports the refusal, setting ignores it
  // silently, and neither makes the record modified.
  EXPECT_FALSE(data.toggleFogMark(4, 0));
  data.setFogMark(4, 0, true);
  EXPECT_FALSE(data.fogMark(4, 0));
  EXPECT_FALSE(data.isModified());

  SignalLog log(data, list, true);
  // One call on any frame of the group emits a signal for each of its twelve frames, in frame
  // order, so a listener need not work out which frames share the state.
  data.setMsgMarkingState(4, LidarAuxiliaryData::Ready);
  std::vector<std::string> expected{"modified"};
  for (int frame = 0; frame < 12; ++frame) {
    expected.push_back("state #" + std::to_string(frame) + " 1");
  }
  EXPECT_EQ(log.take(), expected);
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::Ready), 12u);
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::None), 1u);
  data.setFogMark(11, 1, true);
  EXPECT_EQ(picture(data), "Rx,Rx,Rx,Rx,Rx,Rx,Rx,Rx,Rx,Rx,Rx,R1,N-");

  data.setMsgMarkingState(12, LidarAuxiliaryData::Ignored);
  // Clearing through frame 0 clears all twelve clouds, though the state was set through frame 4.
  // The scan stays ignored, hence 12 and 1.
  data.setMsgMarkingState(0, LidarAuxiliaryData::None);
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::None), 12u);
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::Ignored), 1u);
}

// "msgs_by_topic" follows the rules of the root, applied after it.
TEST_F(LidarAuxiliaryDataTest, EntriesByTopicReadByTheRulesOfTheRoot) {
  struct Case {
    const char* why;
    const char* json;
    bool loads;
    const char* picture;
  };
  // In the first case the root makes frames 0 to 3 ready, and the scan's own entry then turns
  // frame 0 to ignored. A skipped element is not checked further, so "marks":"x" does no harm
  // under a seq or topic that is not in the bag. A run of 0,9 on the last cloud of seq 9 is cut to
  // its 6 points. In the failing cases even valid entries of the root leave nothing behind.
  const Case cases[] = {
      {"a topic's state wins over its seq's",
       R"({"ready_msgs":[0,2],"msgs_by_topic":{"/horizontal_laser_2d/scan":{"ignored_msgs":[0,1]}}})",
       true, "I-,R-,R-,R-,N-,N-,Nx,N-,N-,N-"},
      {"an entry by topic for a seq the other topic does not carry",
       R"({"msgs_by_topic":{"/horizontal_laser_2d/scan":{"msg_fog_marks":[{"seq":2,"marks":[1,2]}],"ready_msgs":[2,1]}}})",
       true, "N-,N-,N-,N-,R12,N-,Nx,N-,N-,N-"},
      {"a seq the topic does not carry is skipped",
       R"({"msgs_by_topic":{"/horizontal_laser_2d/scan":{"msg_fog_marks":[{"seq":3,"marks":"x"}],"ready_msgs":[3,1]}}})",
       true, "N-,N-,N-,N-,N-,N-,Nx,N-,N-,N-"},
      {"a topic without lidar frames is skipped",
       R"({"msgs_by_topic":{"/scan":{"msg_fog_marks":"x"},"/horizontal_laser_2d/points2":{"msg_fog_marks":[{"seq":9,"marks":[0,9]}]}}})",
       true, "N-,N-,N-,N-,N-,N-,Nx,N012345,N-,N-"},
      {"topics that are not an object mean none", R"({"msgs_by_topic":[1],"ready_msgs":[9,1]})",
       true, "N-,N-,N-,N-,N-,N-,Rx,R-,N-,N-"},
      {"a topic that is not an object fails",
       R"({"ready_msgs":[9,1],"msgs_by_topic":{"/horizontal_laser_2d/scan":[0,1]}})", false,
       "N-,N-,N-,N-,N-,N-,Nx,N-,N-,N-"},
      {"a topic's element without seq fails",
       R"({"msg_fog_marks":[{"seq":2,"marks":[0,1]}],"msgs_by_topic":{"/horizontal_laser_2d/scan":{"msg_fog_marks":[{"marks":[0,1]}]}}})",
       false, "N-,N-,N-,N-,N-,N-,Nx,N-,N-,N-"},
      {"a topic's duplicate key fails",
       R"({"msgs_by_topic":{"/horizontal_laser_2d/scan":{"ready_msgs":[0,1],"ready_msgs":[1,1]}}})",
       false, "N-,N-,N-,N-,N-,N-,Nx,N-,N-,N-"},
  };
  LidarAuxiliaryData& data = fill(kSharedSeqs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    data.reset(list);
    writeText("case.lidar_aux", c.json);
    EXPECT_EQ(data.load("case.lidar_aux"), c.loads);
    EXPECT_EQ(picture(data), c.picture);
  }
}

// A side file holds a few bits per point of its bag as text: the densest
// one the writer makes loads; a far larger one is not even read, and a pipe
// is not opened at all.
TEST_F(LidarAuxiliaryDataTest, ReadsNoSideFileBeyondWhatItsBagCanNeed) {
  // Seqs of the longest text, every other point marked, states alternating.
  LidarAuxiliaryData& data = fill({{0x80000000u, 400}, {0x80000001u, 400}, {0x80000002u, 400}});
  // The header seqs from 0x80000000 on, as signed numbers. With a minus sign and ten digits they
  // are the longest an int32 can be written.
  const int seqs[] = {INT32_MIN, INT32_MIN + 1, INT32_MIN + 2};
  for (int seq : seqs) {
    // Leaving out each second point keeps marks from joining: 200 runs a message, each with its
    // own start and length, the most text that 400 points can need.
    for (int point = 0; point < 400; point += 2) {
      data.setFogMark(at(seq), point, true);
    }
    // Ready, ignored, ready: the two ready seqs are not neighbours and so cannot be merged into
    // one range.
    data.setMsgMarkingState(
        at(seq), seq == INT32_MIN + 1 ? LidarAuxiliaryData::Ignored : LidarAuxiliaryData::Ready);
  }
  ASSERT_TRUE(data.save("dense.lidar_aux"));
  ASSERT_TRUE(data.load("dense.lidar_aux"));
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::Ready), 2u);
  EXPECT_TRUE(data.fogMark(at(INT32_MIN + 2), 398));

  // Valid JSON that would make all three seqs ready if it were read, so the load can only fail for
  // its size. The loop fills it up past 3 MiB.
  std::string integers = R"({"ready_msgs": [-2147483648, 3)";
  while (integers.size() < (size_t(3) << 20)) {
    integers += ", 0";
  }
  integers += "]}";
  writeText("huge.lidar_aux", integers);
  // Opening a pipe for reading blocks until something opens it for writing, so a load that tried
  // would hang the test.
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
    // Loads good marks first, so that the checks below show the refused file cleared them.
    ASSERT_TRUE(data.load("dense.lidar_aux"));
    // Created after the good load, so it holds only what the refused one logs.
    telvor_test::LogCapture log;
    EXPECT_FALSE(data.load(c.path));
    EXPECT_EQ(data.messageCount(LidarAuxiliaryData::None), 3u);
    EXPECT_FALSE(data.fogMark(at(INT32_MIN), 0));
    if (c.warning.empty()) {
      EXPECT_TRUE(log.lines().empty());
    } else {
      ASSERT_EQ(log.lines().size(), 1u);
      // The text is compared up to the limit and not beyond, which leaves the limit's value free
      // to change.
      EXPECT_NE(log.lines()[0].find(": warning: " + c.warning), std::string::npos)
          << log.lines()[0];
    }
  }
}

// The densest file of a scan and a cloud that share a seq, its entries by
// topic, each number a level deeper than by seq alone, loads too.
TEST_F(LidarAuxiliaryDataTest, ReadsTheDensestFileOfMessagesKeptByTopic) {
  LidarAuxiliaryData& data = fill({{0x80000000u, 20000}, {0x80000000u, 20000, true}});
  for (int frame : {0, 1}) {
    for (int point = 0; point < 20000; point += 2) {
      data.setFogMark(frame, point, true);
    }
    data.setMsgMarkingState(frame, LidarAuxiliaryData::Ready);
  }
  ASSERT_TRUE(data.save("dense.lidar_aux"));
  // Makes sure the file really has entries by topic; otherwise the load below would test only the
  // shallower form.
  ASSERT_NE(readText("dense.lidar_aux").find("msgs_by_topic"), std::string::npos);
  ASSERT_TRUE(data.load("dense.lidar_aux"));
  EXPECT_EQ(data.messageCount(LidarAuxiliaryData::Ready), 2u);
  EXPECT_TRUE(data.fogMark(1, 19998));
  EXPECT_FALSE(data.fogMark(1, 19999));
}

TEST_F(LidarAuxiliaryDataTest, UnknownSeqMarksDisappearAtTheNextSave) {
  LidarAuxiliaryData& data = fill({{12, 10}});
  // Neither seq is in the bag. The load succeeds without keeping them, so the save that follows
  // writes an empty object over them.
  writeText("run.lidar_aux", R"({"msg_fog_marks":[{"seq":99,"marks":[0,1]}],"ready_msgs":[98,1]})");
  ASSERT_TRUE(data.load("run.lidar_aux"));
  ASSERT_TRUE(data.save("run.lidar_aux"));
  EXPECT_EQ(readText("run.lidar_aux"), "{}");
  // The file was read successfully, so replacing it calls for no backup even though entries were
  // dropped.
  EXPECT_FALSE(QFile::exists("run.lidar_aux.bak"));
}

TEST_F(LidarAuxiliaryDataTest, AnUnreadableSideFileIsKeptAsBackupBeforeTheNextSave) {
  LidarAuxiliaryData& data = fill({{12, 10}});
  // Cut off in the middle of a list, so it cannot be parsed.
  writeText("run.lidar_aux", "{\"ready_msgs\":[12,");
  // Takes the first backup name, so that the next backup must find a free one, ".bak.1", instead
  // of overwriting it.
  writeText("run.lidar_aux.bak", "an older backup");
  EXPECT_FALSE(data.load("run.lidar_aux"));
  data.setFogMark(at(12), 0, true);

  ASSERT_TRUE(data.save("other.lidar_aux"));  // another file: nothing to keep
  EXPECT_FALSE(QFile::exists("run.lidar_aux.bak.1"));

  // This is the path whose load failed, so its content is set aside before it is replaced. The
  // save to another path in between did not use up that duty.
  ASSERT_TRUE(data.save("run.lidar_aux"));
  EXPECT_EQ(readText("run.lidar_aux.bak"), "an older backup");
  EXPECT_EQ(readText("run.lidar_aux.bak.1"), "{\"ready_msgs\":[12,");
  EXPECT_EQ(readText("run.lidar_aux"), readText("other.lidar_aux"));

  // The backup is made once; later saves replace only the side file.
  data.setFogMark(at(12), 1, true);
  ASSERT_TRUE(data.save("run.lidar_aux"));
  EXPECT_FALSE(QFile::exists("run.lidar_aux.bak.2"));
  EXPECT_EQ(readText("run.lidar_aux.bak.1"), "{\"ready_msgs\":[12,");
}

TEST_F(LidarAuxiliaryDataTest, AMissingSideFileNeedsNoBackup) {
  LidarAuxiliaryData& data = fill({{12, 10}});
  // Returns false as for an unreadable file, but there is no content to lose.
  EXPECT_FALSE(data.load("run.lidar_aux"));
  data.setFogMark(at(12), 0, true);
  ASSERT_TRUE(data.save("run.lidar_aux"));
  // The pattern would also match a backup or a leftover of the save beside the file.
  EXPECT_EQ(QDir(".").entryList({"run.lidar_aux*"}), QStringList{"run.lidar_aux"});
}

TEST_F(LidarAuxiliaryDataTest, AFailedSaveKeepsThePreviousFileAndTheModifiedFlag) {
  LidarAuxiliaryData& data = fill({{12, 10}});
  data.setFogMark(at(12), 0, true);
  ASSERT_TRUE(data.save("run.lidar_aux"));
  const std::string previous = readText("run.lidar_aux");
  data.setFogMark(at(12), 5, true);
  data.setMsgMarkingState(at(12), LidarAuxiliaryData::Ready);

  EXPECT_FALSE(data.save("no_such_folder/run.lidar_aux"));
  // run.lidar_aux is a regular file, so a path that uses it as a folder cannot be opened.
  EXPECT_FALSE(data.save("run.lidar_aux/inside"));
  EXPECT_TRUE(data.isModified());

  // A write that fails half way (the file size limit stands in for a full
  // disk; it holds for every user, unlike folder permissions).
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an error that save can report.
  auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered. A lowered hard limit could not be raised again without
  // privileges.
  small.rlim_cur = 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked after the limit is restored, because the limit holds for all
  // files the process writes, including test output sent to a file.
  const bool saved8 = data.save("run.lidar_aux");
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved8);
  EXPECT_TRUE(data.isModified());
  EXPECT_EQ(readText("run.lidar_aux"), previous);
  // The failed write must leave no partial file next to the previous one.
  EXPECT_EQ(QDir(".").entryList({"run.lidar_aux*"}), QStringList{"run.lidar_aux"});
}

TEST_F(LidarAuxiliaryDataTest, ASaveIntoAReadOnlyFolderFails) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "folder permissions do not hold for root";
  }
  LidarAuxiliaryData& data = fill({{12, 10}});
  QDir().mkdir("locked");
  data.setFogMark(at(12), 0, true);
  // Saved while the folder is still writable, so there is a previous file whose survival can be
  // checked.
  ASSERT_TRUE(data.save("locked/run.lidar_aux"));
  const std::string previous = readText("locked/run.lidar_aux");
  data.setFogMark(at(12), 1, true);
  // Only the folder loses its write permission, not the file in it. The expected failure therefore
  // rests on the save having to create an entry in the folder.
  QFile::setPermissions("locked", QFile::ReadOwner | QFile::ExeOwner);
  EXPECT_FALSE(data.save("locked/run.lidar_aux"));
  // Restored before the checks, since entries of a folder without write permission cannot be
  // removed in a later cleanup.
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
  // Only a lower-case ".bag" at the very end is replaced; otherwise the new suffix is appended to
  // the whole name. So x.BAG and x.bag.gz keep their endings, and a name that is nothing but
  // ".bag" becomes ".lidar_aux".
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

/*
 * Runs rack records of nine layouts through DetectedRackReader and checks what lands in
 * DetectedRackSlots. Layouts from V2 on are converted into one in-memory DetectedRackMsg in the
 * main slot, while V1 has a slot of its own. An unmatched record leaves the slots and the format
 * alone. The helpers build a wire body and the message expected from it out of the same constants,
 * so a change to one side needs the matching change on the other. Separate tests cover truncated
 * input, the converters, the format labels and the predicates that tell which formats carry a
 * field.
 */
#include "messages/detected_rack_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <quor_msgs/detected_rack_msg.h>

#include "messages/detected_rack_layouts.h"
#include "messages/detected_rack_msg.h"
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

// The two boxes differ in all five values, so a decoder that swapped them or mixed up their fields
// would be caught.
const quor_msgs::RackBox kRack = {{1.5f, -2.0f, 0.25f}, 0.8f, 1.2f};
const quor_msgs::RackBox kAligned = {{1.25f, -2.5f, 0.5f}, 0.9f, 1.3f};

WireWriter& box(WireWriter& w, const quor_msgs::RackBox& b) {
  return w.f32(b.pose.x).f32(b.pose.y).f32(b.pose.yaw).f32(b.width).f32(b.height);
}

// The fields every layout from V2 on starts with, up to should_avoid_rack.
WireWriter& start(WireWriter& w, uint32_t seq, const std::string& rackId, bool withRackId,
                  int32_t actionId = 0, bool withActionId = false) {
  w.header(seq, 100 + seq, 7, "map");
  // The action id, where present, sits between the header and the detected flag. In these records
  // V3.1 is the one layout that has it.
  if (withActionId) {
    w.i32(actionId);
  }
  w.boolean(true);
  // The rack id has variable length and stands before the boxes, so decoding with a layout that
  // wrongly includes or omits it shifts everything behind it.
  if (withRackId) {
    w.string(rackId);
  }
  box(w, kRack);
  box(w, kAligned);
  return w.boolean(true);
}

// Appends the measuring flag, the leg and foot radius and the four rack margins, in that order.
// The values are the ones withSpec puts into the expected message, so the two have to change
// together.
WireWriter& measuredDimensions(WireWriter& w) {
  return w.boolean(true).f32(0.03f).f32(0.05f).f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f);
}

// The in-memory message a layout should give: the common fields, then what
// `fill` adds for that layout.
DetectedRackMsg expected(uint32_t seq, const std::function<void(DetectedRackMsg&)>& fill) {
  // Starts from a default message, so a field that neither the common part nor fill sets is
  // expected to hold its default. That is how the tests notice a value appearing in a layout that
  // does not carry it.
  DetectedRackMsg m;
  m.header.seq = seq;
  // Matches the stamp written by start: sequence 3 gives 103 seconds and 7 nanoseconds.
  m.header.stamp = ros::Time(100 + seq, 7);
  m.header.frame_id = "map";
  m.rack_detected = true;
  m.rack = kRack;
  m.aligned_rack = kAligned;
  m.should_avoid_rack = true;
  fill(m);
  return m;
}

// The fields shared by the latest, V7 and V6 records. It also sets rack_moved_on_robot, which
// those records write just before measuredDimensions.
void withSpec(DetectedRackMsg& m) {
  m.rack_id = "R-7";
  m.rack_moved_on_robot = true;
  m.measuring_size = true;
  m.leg_radius = 0.03f;
  m.foot_radius = 0.05f;
  m.rack_margin = {0.1f, 0.2f, 0.3f, 0.4f};
}

// Floats are compared exactly because they are only carried through the bag, never computed with.
void expectBoxEq(const quor_msgs::RackBox& a, const quor_msgs::RackBox& b) {
  EXPECT_EQ(a.pose.x, b.pose.x);
  EXPECT_EQ(a.pose.y, b.pose.y);
  EXPECT_EQ(a.pose.yaw, b.pose.yaw);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
}

// Compares field by field so that a failure names the field. A field added to DetectedRackMsg has
// to be added here as well, or the tests will not look at it.
void expectRackEq(const DetectedRackMsg& a, const DetectedRackMsg& b) {
  EXPECT_EQ(a.header.seq, b.header.seq);
  EXPECT_EQ(a.header.stamp, b.header.stamp);
  EXPECT_EQ(a.header.frame_id, b.header.frame_id);
  EXPECT_EQ(a.action_id, b.action_id);
  EXPECT_EQ(a.rack_detected, b.rack_detected);
  EXPECT_EQ(a.rack_id, b.rack_id);
  expectBoxEq(a.rack, b.rack);
  expectBoxEq(a.aligned_rack, b.aligned_rack);
  EXPECT_EQ(a.should_avoid_rack, b.should_avoid_rack);
  EXPECT_EQ(a.rack_moved_on_robot, b.rack_moved_on_robot);
  EXPECT_EQ(a.measuring_size, b.measuring_size);
  EXPECT_EQ(a.leg_radius, b.leg_radius);
  EXPECT_EQ(a.foot_radius, b.foot_radius);
  EXPECT_EQ(a.rack_margin, b.rack_margin);
  EXPECT_EQ(a.rack_alignment, b.rack_alignment);
  EXPECT_EQ(a.rack_alignment_margin_back, b.rack_alignment_margin_back);
  EXPECT_EQ(a.rack_cargo_to_jack_front_edge_min_distance,
            b.rack_cargo_to_jack_front_edge_min_distance);
  EXPECT_EQ(a.rack_extra_leg_offset, b.rack_extra_leg_offset);
}

// One step of the family test: what to write, and what the reader must return and store for it.
struct Record {
  const char* why;
  LayoutId layout;
  std::vector<uint8_t> body;
  int expectedResult;
  // The value of slots.format after the read. For an unmatched record this is the format of the
  // record before it, not the incompatible one.
  MessageFormat expectedFormat;
  // Which slot the record fills: the main slot (with this message), the V1
  // slot, or neither.
  enum Slot { Main, Old, None } slot;
  // Compared for Main records alone; the others leave it default.
  DetectedRackMsg expectedRack;
};

// Builds the records in the order they are read. The order matters, because the two unmatched
// records are judged by what the record before them left behind.
std::vector<Record> rackRecords() {
  std::vector<Record> records;
  {
    WireWriter w;
    // The boolean between start and measuredDimensions is rack_moved_on_robot.
    measuredDimensions(start(w, 1, "R-7", true).boolean(true));
    // Alignment, back margin and extra leg offset. The latest layout has no cargo distance, so
    // that field must stay at its default.
    w.string("center").f32(0.25f).f32(0.75f);
    records.push_back({"latest", layoutIdOf<quor_msgs::DetectedRackMsg>(), w.data(), 1, 10,
                       Record::Main, expected(1, [](DetectedRackMsg& m) {
                         withSpec(m);
                         m.rack_alignment = "center";
                         m.rack_alignment_margin_back = 0.25f;
                         m.rack_extra_leg_offset = 0.75f;
                       })});
  }
  {
    WireWriter w;
    measuredDimensions(start(w, 2, "R-7", true).boolean(true));
    // V7 has the cargo distance between the back margin and the leg offset. Three different floats
    // show that 0.5 goes there and 0.75 still reaches the offset.
    w.string("left").f32(0.25f).f32(0.5f).f32(0.75f);
    records.push_back({"old v7", layoutIdOf<DetectedRackMsgV7>(), w.data(), 1, 9, Record::Main,
                       expected(2, [](DetectedRackMsg& m) {
                         withSpec(m);
                         m.rack_alignment = "left";
                         m.rack_alignment_margin_back = 0.25f;
                         m.rack_cargo_to_jack_front_edge_min_distance = 0.5f;
                         m.rack_extra_leg_offset = 0.75f;
                       })});
  }
  {
    WireWriter w;
    measuredDimensions(start(w, 3, "R-7", true).boolean(true));
    records.push_back({"old v6", layoutIdOf<DetectedRackMsgV6>(), w.data(), 1, 8, Record::Main,
                       expected(3, withSpec)});
  }
  {
    WireWriter w;
    // Sequence 99 appears in no expected message, so this body would stand out if it were stored.
    start(w, 99, "", false);
    records.push_back({"unknown MD5 after old v6",
                       {"quor_msgs/DetectedRackMsg", "00000000000000000000000000000000", ""},
                       w.data(),
                       2,
                       8,
                       Record::None,
                       {}});
  }
  {
    WireWriter w;
    // Moved on robot is false and measuring is true; unequal values reveal a swap of the two
    // flags.
    start(w, 4, "R-5", true).boolean(false).boolean(true);
    records.push_back({"old v5", layoutIdOf<DetectedRackMsgV5>(), w.data(), 1, 7, Record::Main,
                       expected(4, [](DetectedRackMsg& m) {
                         m.rack_id = "R-5";
                         m.measuring_size = true;
                       })});
  }
  {
    WireWriter w;
    start(w, 5, "R-4", true).boolean(true);
    records.push_back({"old v4", layoutIdOf<DetectedRackMsgV4>(), w.data(), 1, 6, Record::Main,
                       expected(5, [](DetectedRackMsg& m) {
                         m.rack_id = "R-4";
                         m.rack_moved_on_robot = true;
                       })});
  }
  {
    WireWriter w;
    // V3.1 carries an action id but no rack id, so rack_id is expected to stay empty.
    start(w, 6, "", false, 42, true).boolean(true);
    records.push_back({"old v3.1", layoutIdOf<DetectedRackMsgV3_1>(), w.data(), 1, 5, Record::Main,
                       expected(6, [](DetectedRackMsg& m) {
                         m.action_id = 42;
                         m.rack_moved_on_robot = true;
                       })});
  }
  {
    WireWriter w;
    start(w, 7, "", false).boolean(true);
    records.push_back({"old v3", layoutIdOf<DetectedRackMsgV3>(), w.data(), 1, 4, Record::Main,
                       expected(7, [](DetectedRackMsg& m) { m.rack_moved_on_robot = true; })});
  }
  {
    WireWriter w;
    start(w, 8, "", false);
    records.push_back({"old v2", layoutIdOf<DetectedRackMsgV2>(), w.data(), 1, 3, Record::Main,
                       expected(8, [](DetectedRackMsg&) {})});
  }
  {
    WireWriter w;
    // V1 has no header and no detected flag. It is two boxes of five floats and one flag: 2 * 5 *
    // 4 + 1 = 41 bytes.
    box(box(w, kRack), kAligned).boolean(true);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_EQ(w.size(), 41u);
    records.push_back({"old v1", layoutIdOf<DetectedRackMsgV1>(), w.data(), 1, 2, Record::Old, {}});
  }
  // Reuses the body of the V1 record just added, so the layout identity is all that differs. The
  // format must stay 2.
  records.push_back({"unknown MD5 after old v1",
                     {"telvor_gui/DetectedRackMsgV1", "3785b2b4a18bdf39f4fe295fef774a4", ""},
                     records.back().body,
                     2,
                     2,
                     Record::None,
                     {}});
  return records;
}

class DetectedRackFamily : public testing::TestWithParam<BagCompression> {};

// Every layout on one topic, read in order into one pair of slots: the main
// slot keeps its message through V1 records and misses, the V1 slot through
// the others, and a miss changes not even the value.
TEST_P(DetectedRackFamily, ReadsEveryLayoutIntoItsSlot) {
  const std::vector<Record> records = rackRecords();
  {
    // The writer has to be gone before the reader opens the file, hence the inner scope.
    TestBagWriter writer("racks.bag", GetParam(), 256);
    for (const Record& r : records) {
      writer.write("/detected_features/racks_v2", r.layout, r.body);
    }
  }
  TestBagReader reader("racks.bag");
  ASSERT_EQ(reader.records().size(), records.size());

  // One pair of slots lives through the whole loop, so each read starts from the state the earlier
  // ones left.
  DetectedRackSlots slots;
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    SCOPED_TRACE(r.why);
    // A copy from before the read, against which the untouched parts are compared.
    const DetectedRackSlots before = slots;
    const rosbag::MessageInstance& record = reader.records()[i];
    EXPECT_EQ(DetectedRackReader::read(record, slots), r.expectedResult);
    EXPECT_EQ(slots.format, r.expectedFormat);
    switch (r.slot) {
      case Record::Main:
        ASSERT_TRUE(slots.rack);
        // The pointers are compared, not the contents: a stored record must bring a new message
        // object and not overwrite the one held before.
        EXPECT_NE(slots.rack, before.rack);
        expectRackEq(*slots.rack, r.expectedRack);
        EXPECT_EQ(slots.rackStamp, record.getTime());
        EXPECT_EQ(slots.rackV1, before.rackV1);
        break;
      case Record::Old:
        ASSERT_TRUE(slots.rackV1);
        expectBoxEq(slots.rackV1->rack_in_map, kRack);
        expectBoxEq(slots.rackV1->rack_in_base_link, kAligned);
        EXPECT_TRUE(slots.rackV1->should_avoid_rack);
        // The V1 slot has its own stamp, so the stamp of the main slot must not move with it.
        EXPECT_EQ(slots.rackV1Stamp, record.getTime());
        EXPECT_EQ(slots.rack, before.rack);
        EXPECT_EQ(slots.rackStamp, before.rackStamp);
        break;
      case Record::None:
        // The final unmatched record comes after both slots were filled, so it shows that neither
        // is dropped.
        EXPECT_EQ(slots.rack, before.rack);
        EXPECT_EQ(slots.rackStamp, before.rackStamp);
        EXPECT_EQ(slots.rackV1, before.rackV1);
        EXPECT_EQ(slots.rackV1Stamp, before.rackV1Stamp);
        break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Compressions, DetectedRackFamily, telvor_test::kAllBagCompressions,
                         telvor_test::bagCompressionName);

TEST(DetectedRackReader, TriesLatestThenNewestToOldestWithV3_1BeforeV3) {
  using Order = std::vector<std::pair<std::string, MessageFormat>>;
  // Formats fall one by one from 10 to 2. V3.1 takes 5, between V4 and V3, so format numbers do
  // not follow the version numbers directly.
  EXPECT_EQ(DetectedRackReader::layoutOrder(), (Order{{"quor_msgs/DetectedRackMsg", 10},
                                                      {"telvor_gui/DetectedRackMsgV7", 9},
                                                      {"telvor_gui/DetectedRackMsgV6", 8},
                                                      {"telvor_gui/DetectedRackMsgV5", 7},
                                                      {"telvor_gui/DetectedRackMsgV4", 6},
                                                      {"telvor_gui/DetectedRackMsgV3_1", 5},
                                                      {"telvor_gui/DetectedRackMsgV3", 4},
                                                      {"telvor_gui/DetectedRackMsgV2", 3},
                                                      {"telvor_gui/DetectedRackMsgV1", 2}}));
}

// A V1 record one byte short of its 41 raises the overrun and stores nothing.
TEST(DetectedRackReader, ShortRecordRaisesOverrunAndStoresNothing) {
  WireWriter v1;
  // Cut to 40 bytes below, this body still holds both boxes and lacks just the closing flag. The
  // failure comes after most of the message has been decoded, when a partial store would be
  // possible.
  box(box(v1, kRack), kAligned).boolean(true);
  WireWriter v3;
  start(v3, 1, "", false).boolean(true);
  {
    TestBagWriter writer("short.bag");
    writer.write("/detected_features/racks_v2", layoutIdOf<DetectedRackMsgV3>(), v3.data());
    writer.write("/detected_features/racks_v2", layoutIdOf<DetectedRackMsgV1>(), v1.truncated(1));
  }
  TestBagReader reader("short.bag");
  DetectedRackSlots slots;
  // A stored V3 record first gives the failed read something that it could damage.
  ASSERT_EQ(DetectedRackReader::read(reader.records()[0], slots), kFamilyReadStored);
  const DetectedRackSlots before = slots;
  EXPECT_THROW(DetectedRackReader::read(reader.records()[1], slots),
               ros::serialization::StreamOverrunException);
  EXPECT_EQ(slots.rack, before.rack);
  EXPECT_FALSE(slots.rackV1);
  // The format must still describe the last record that was stored, even though V1 had already
  // matched when the exception was raised.
  EXPECT_EQ(slots.format, kDetectedRackFormatV3);
}

TEST(DetectedRackFamily, ConvertersResetTheTargetFirst) {
  DetectedRackMsg target;
  // Fields that V2 does not carry. If the converter assigned V2's fields without a reset, these
  // values would remain in the target.
  target.action_id = 7;
  target.rack_id = "stale";
  target.rack_cargo_to_jack_front_edge_min_distance = 3.0f;
  target.rack_margin = {9.0f, 9.0f, 9.0f, 9.0f};
  DetectedRackMsgV2 v2;
  v2.rack_detected = true;
  convertDetectedRackMsgV2(target, std::move(v2));
  // The lambda is called on the spot and yields a default message with the detected flag set,
  // which is all that may be left.
  expectRackEq(target, [] {
    DetectedRackMsg m;
    m.rack_detected = true;
    return m;
  }());
}

TEST(DetectedRackFamily, ConvertersTakeTheTextsOfTheDecodedLayout) {
  // A rack id as large as its record is handed over, never held twice.
  quor_msgs::DetectedRackMsg latest;
  // The texts are long enough to live on the heap. Short strings may be kept inside the string
  // object, where even a move changes the address of the characters.
  latest.header.frame_id = std::string(64, 'f');
  latest.rack_id = std::string(4096, 'r');
  latest.rack_alignment = std::string(64, 'a');
  // The addresses are noted before the move. Finding the same ones in the target proves that the
  // buffers were handed over and not copied.
  const char* const frameId = latest.header.frame_id.data();
  const char* const rackId = latest.rack_id.data();
  const char* const alignment = latest.rack_alignment.data();
  DetectedRackMsg target;
  convertDetectedRackMsg(target, std::move(latest));
  EXPECT_EQ(target.header.frame_id.data(), frameId);
  EXPECT_EQ(target.rack_id.data(), rackId);
  EXPECT_EQ(target.rack_alignment.data(), alignment);
  EXPECT_EQ(target.rack_id, std::string(4096, 'r'));
}

TEST(DetectedRackFormatText, LabelsEveryValue) {
  const std::pair<MessageFormat, const char*> cases[] = {
      {-1, "[unknown]"},   {0, "none"},
      {1, "incompatible"}, {2, "old v1"},
      {3, "old v2"},       {4, "old v3"},
      {5, "old v3.1"},     {6, "old v4"},
      {7, "old v5"},       {8, "old v6"},
      {9, "old v7"},       {10, "latest"},
      {11, "[unknown]"},   {INT32_MIN, "[unknown]"}};
  for (const auto& [format, text] : cases) {
    SCOPED_TRACE(format);
    StringSlice label = detectedRackFormatText(format);
    EXPECT_EQ(label.toStdString(), text);
    // A label must be usable as a C string and have no owner, so it has to be static text and not
    // an allocated one.
    EXPECT_TRUE(label.nulTerminated());
    EXPECT_EQ(label.owner(), nullptr);
  }
}

// Each predicate against every value from -1 to 11: the string lists the
// values (as characters of "-0123456789AB", '-' for -1, 'A' for 10 and 'B'
// for 11) for which it is true.
TEST(DetectedRackPredicates, TrueExactlyForTheLayoutsThatCarryTheField) {
  struct Case {
    const char* name;
    bool (*predicate)(MessageFormat);
    const char* trueFor;
  };
  // Most fields stay once introduced, so their lists run on through B, that is 11, although that
  // value has no label. The action id and the cargo distance each belong to a single format, 5 and
  // 9.
  const Case cases[] = {
      {"ActionId", detectedRackHasActionId, "5"},
      {"RackMovedOnRobot", detectedRackHasRackMovedOnRobot, "456789AB"},
      {"RackId", detectedRackHasRackId, "6789AB"},
      {"MeasuringSize", detectedRackHasMeasuringSize, "789AB"},
      {"Spec", detectedRackHasSpec, "89AB"},
      {"RackAlignment", detectedRackHasRackAlignment, "9AB"},
      {"CargoToJackFrontEdgeMinDistance", detectedRackHasCargoToJackFrontEdgeMinDistance, "9"},
  };
  const std::string values = "-0123456789AB";
  for (const Case& c : cases) {
    for (size_t i = 0; i < values.size(); ++i) {
      // The position in values gives the format: '-' at 0 is -1, '9' at 10 is 9 and 'B' at 12 is
      // 11.
      const MessageFormat format = MessageFormat(i) - 1;
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(format));
      // The expected answer is whether the character occurs in trueFor. For RackAlignment, 'A' is
      // in "9AB", so 10 must give true, while '8' is not, so 8 must give false.
      EXPECT_EQ(c.predicate(format), std::string(c.trueFor).find(values[i]) != std::string::npos);
    }
  }
}

}  // namespace
}  // namespace telvor_gui

/*
 * Writes hand-built baseboard state bodies into a bag and reads them back through
 * BaseboardStateReader, checking the stored fields, the reported format and the result code. The
 * latest, V2 and V1 layouts all end up in one quor_msgs::BaseboardState, where the checked fields
 * that an older layout lacks must read as zero. Further tests pin the order in which layouts are
 * tried and the text for each format value. The writer's scope has to close before a reader opens
 * the same bag.
 */
#include "messages/baseboard_state_reader.h"

#include <gtest/gtest.h>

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

TEST(BaseboardStateFamily, ReadsEveryLayoutIntoTheStoredForm) {
  WireWriter latest;
  latest.f32(1.25f).f32(3.5f).i32(1).boolean(true).count(2).u32(0xdeadbeef).u32(7);
  WireWriter v2;
  // V2 has no jack current, so the lidar state follows the motor current directly. The button is
  // written as the raw byte 5 to show that a nonzero byte other than 1 still reads as true.
  v2.f32(2.5f).i32(2).u8(5).count(0).u32(11).u32(12);
  // A count-only list is its count and nothing else: no bytes follow it.
  WireWriter v1;
  v1.f32(-0.75f).i32(0).boolean(false).count(3);
  {
    TestBagWriter writer("baseboard.bag", telvor_test::BagCompression::Lz4);
    writer.write("/baseboard_state", layoutIdOf<quor_msgs::BaseboardState>(), latest.data());
    writer.write("/baseboard_state", layoutIdOf<BaseboardStateV2>(), v2.data());
    writer.write("/baseboard_state", layoutIdOf<BaseboardStateV1>(), v1.data());
    // The type name is that of the latest layout and the body would decode, but the MD5 text
    // differs, so the name alone must not make a match.
    writer.write("/baseboard_state",
                 {"quor_msgs/BaseboardState", "7a2a334dec8aced47d8af886c463d40e", ""},
                 latest.data());
  }
  TestBagReader reader("baseboard.bag");
  ASSERT_EQ(reader.records().size(), 4u);
  quor_msgs::BaseboardStateConstPtr state;
  MessageFormat format = kMessageFormatNone;

  ASSERT_EQ(BaseboardStateReader::read(reader.records()[0], state, format), kFamilyReadStored);
  EXPECT_EQ(format, 4);
  EXPECT_EQ(state->motor_current, 1.25f);
  EXPECT_EQ(state->jack_current, 3.5f);
  EXPECT_EQ(state->lidar_power_state, 1);
  EXPECT_TRUE(state->power_button_down);
  EXPECT_EQ(state->count_only_list, 2u);
  EXPECT_EQ(state->carried_word_1, 0xdeadbeefu);
  EXPECT_EQ(state->carried_word_2, 7u);

  // The same state and format variables are passed again, so a leftover would show: jack_current
  // was 3.5 and must now be 0.
  ASSERT_EQ(BaseboardStateReader::read(reader.records()[1], state, format), kFamilyReadStored);
  EXPECT_EQ(format, 3);
  EXPECT_EQ(state->motor_current, 2.5f);
  EXPECT_EQ(state->jack_current, 0.0f);
  EXPECT_EQ(state->lidar_power_state, 2);
  EXPECT_TRUE(state->power_button_down);
  EXPECT_EQ(state->count_only_list, 0u);
  EXPECT_EQ(state->carried_word_1, 11u);
  EXPECT_EQ(state->carried_word_2, 12u);

  ASSERT_EQ(BaseboardStateReader::read(reader.records()[2], state, format), kFamilyReadStored);
  EXPECT_EQ(format, 2);
  EXPECT_EQ(state->motor_current, -0.75f);
  EXPECT_FALSE(state->power_button_down);
  EXPECT_EQ(state->count_only_list, 3u);
  // V1 ends at the count, so both words must be 0 and not the 11 and 12 of the V2 record.
  EXPECT_EQ(state->carried_word_1, 0u);
  EXPECT_EQ(state->carried_word_2, 0u);

  // An unknown layout replaces the decoded message with nothing.
  EXPECT_EQ(BaseboardStateReader::read(reader.records()[3], state, format), kFamilyReadUnmatched);
  EXPECT_EQ(format, kMessageFormatIncompatible);
  EXPECT_FALSE(state);
}

TEST(BaseboardStateFamily, HugeCountOnlyListKeepsOnlyItsCount) {
  {
    TestBagWriter writer("huge.bag");
    // The count is the largest a uint32 can hold. Even at one byte per element such a list would
    // need about 4 GiB.
    writer.write("/baseboard_state", layoutIdOf<BaseboardStateV1>(),
                 WireWriter().f32(0).i32(0).boolean(false).count(4294967295u).data());
    // The u64 supplies the eight zero bytes of the two u32 words after the count.
    writer.write("/baseboard_state", layoutIdOf<quor_msgs::BaseboardState>(),
                 WireWriter().f32(0).f32(0).i32(0).boolean(false).count(4294967295u).u64(0).data());
  }
  TestBagReader reader("huge.bag");
  // Taken once the bag is open, so that writing and opening it are not counted as growth.
  uint64_t before = telvor_test::peakResidentBytes();
  for (const rosbag::MessageInstance& record : reader.records()) {
    quor_msgs::BaseboardStateConstPtr state;
    MessageFormat format = kMessageFormatNone;
    ASSERT_EQ(BaseboardStateReader::read(record, state, format), kFamilyReadStored);
    EXPECT_EQ(state->count_only_list, 4294967295u);
  }
  EXPECT_LT(telvor_test::peakResidentBytes() - before, uint64_t(64) << 20);
}

TEST(BaseboardStateFamily, TriesLatestThenNewestToOldest) {
  using Order = std::vector<std::pair<std::string, MessageFormat>>;
  EXPECT_EQ(BaseboardStateReader::layoutOrder(), (Order{{"quor_msgs/BaseboardState", 4},
                                                        {"telvor_gui/BaseboardStateV2", 3},
                                                        {"telvor_gui/BaseboardStateV1", 2}}));
}

TEST(BaseboardStateFormatText, LabelsEveryValue) {
  // The value 5 lies one past the latest format and must fall through to the unknown label.
  const std::pair<MessageFormat, const char*> cases[] = {{0, "none"},   {1, "incompatible"},
                                                         {2, "old v1"}, {3, "old v2"},
                                                         {4, "latest"}, {5, "[unknown]"}};
  for (const auto& [format, text] : cases) {
    SCOPED_TRACE(format);
    EXPECT_EQ(baseboardStateFormatText(format).toStdString(), text);
  }
}

}  // namespace
}  // namespace telvor_gui

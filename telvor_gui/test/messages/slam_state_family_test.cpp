/*
 * Checks that bag records of the localisation state, written in either of two layouts, end up in
 * one stored message type. slamBody builds the raw bytes, writeRecords puts them in a bag under a
 * chosen layout id, and SlamStateReader::read returns the message together with the number of the
 * format it matched. The same numbers, 2 for V1 and 3 for the latest, then drive the label and
 * predicate tests.
 */
#include "messages/slam_state_reader.h"

#include <gtest/gtest.h>

#include <ros/serialization.h>

#include <string>
#include <vector>

#include "support/family_records.h"
#include "support/wire_writer.h"

namespace telvor_gui {
namespace {

using telvor_test::layoutIdOf;
using telvor_test::LayoutRecord;
using telvor_test::PredicateCase;
using telvor_test::WireWriter;
using telvor_test::writeRecords;

// A localisation state body: V1 is the latest without wheel_slipping.
WireWriter slamBody(bool withWheelSlipping) {
  WireWriter w;
  w.i32(2).boolean(true).i32(-87).boolean(true);
  // Words and bytes share one running count in wire order, so a field read from the wrong place
  // yields the wrong number. The fixed part is 10 + 26 + 25 = 61 bytes, and the optional flag
  // makes 62.
  w.u32(1).u32(2).u32(3).u32(4).u8(5).u32(6).u32(7).u8(8);
  w.u32(9).u32(10).u32(11).u32(12).u32(13).u8(14).u32(15);
  if (withWheelSlipping) {
    w.boolean(true);
  }
  return w;
}

// The expected words skip 5, 8 and 14 because slamBody gives those numbers to the three single
// bytes.
void expectSlamFields(const quor_msgs::SlamState& state, bool wheelSlipping) {
  EXPECT_EQ(state.state, 2);
  EXPECT_TRUE(state.reliable);
  EXPECT_EQ(state.position_quality, -87);
  EXPECT_TRUE(state.relocating);
  const uint32_t words[] = {state.carried_word_1,  state.carried_word_2,  state.carried_word_3,
                            state.carried_word_4,  state.carried_word_5,  state.carried_word_6,
                            state.carried_word_7,  state.carried_word_8,  state.carried_word_9,
                            state.carried_word_10, state.carried_word_11, state.carried_word_12};
  EXPECT_EQ(std::vector<uint32_t>(std::begin(words), std::end(words)),
            (std::vector<uint32_t>{1, 2, 3, 4, 6, 7, 9, 10, 11, 12, 13, 15}));
  EXPECT_EQ(state.carried_byte_1, 5);
  EXPECT_EQ(state.carried_byte_2, 8);
  EXPECT_EQ(state.carried_byte_3, 14);
  EXPECT_EQ(state.wheel_slipping, wheelSlipping);
}

TEST(SlamStateFamily, ReadsEveryLayoutIntoTheStoredForm) {
  const WireWriter latest = slamBody(true);
  const WireWriter v1 = slamBody(false);
  EXPECT_EQ(latest.size(), 62u);
  EXPECT_EQ(v1.size(), 61u);
  // The unknown record carries V1 bytes that would decode, so only its type name and MD5 text can
  // make it unmatched.
  auto reader = writeRecords("slam.bag", "/slam/state",
                             {{"latest", layoutIdOf<quor_msgs::SlamState>(), latest.data()},
                              {"old v1", layoutIdOf<SlamStateV1>(), v1.data()},
                              {"unknown", {"x/SlamState", std::string(32, 'a'), ""}, v1.data()}});
  quor_msgs::SlamStateConstPtr state;
  MessageFormat format = kMessageFormatNone;

  // A fatal assertion is needed here, since the next checks dereference state.
  ASSERT_EQ(SlamStateReader::read(reader->records()[0], state, format), kFamilyReadStored);
  EXPECT_EQ(format, 3);
  expectSlamFields(*state, true);

  ASSERT_EQ(SlamStateReader::read(reader->records()[1], state, format), kFamilyReadStored);
  EXPECT_EQ(format, 2);
  expectSlamFields(*state, false);
  EXPECT_FALSE(slamStateHasWheelSlipping(format));

  // state still holds the V1 message from the read before, so the null check proves that an
  // unmatched record clears the pointer.
  EXPECT_EQ(SlamStateReader::read(reader->records()[2], state, format), kFamilyReadUnmatched);
  EXPECT_FALSE(state);
  EXPECT_EQ(format, kMessageFormatIncompatible);
}

// 61 bytes decode as V1 and overrun as the latest, which needs one more
// byte for wheel_slipping; V1 one byte short overruns too.
TEST(SlamStateFamily, FixedSizesAreExact) {
  const std::vector<LayoutRecord> records = {
      {"old v1 bytes as latest", layoutIdOf<quor_msgs::SlamState>(), slamBody(false).data()},
      {"old v1 one byte short", layoutIdOf<SlamStateV1>(), slamBody(false).truncated(1)},
  };
  auto reader = writeRecords("slam_sizes.bag", "/slam/state", records);
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].why);
    // Fresh outputs for each record keep one failed read from affecting the next.
    quor_msgs::SlamStateConstPtr state;
    MessageFormat format = kMessageFormatNone;
    EXPECT_THROW(SlamStateReader::read(reader->records()[i], state, format),
                 ros::serialization::StreamOverrunException);
  }
}

TEST(SlamStateFamily, TriesLatestThenOld) {
  using Order = std::vector<std::pair<std::string, MessageFormat>>;
  // Each pair holds a layout's type name and the format number reported for it, in the order
  // tried.
  EXPECT_EQ(SlamStateReader::layoutOrder(),
            (Order{{"quor_msgs/SlamState", 3}, {"telvor_gui/SlamStateV1", 2}}));
}

TEST(SlamStateFormatText, LabelsEveryValue) {
  // The values -1 and 4 lie just outside the known range and must both give the fallback label.
  const std::pair<MessageFormat, const char*> cases[] = {{-1, "[unknown]"},   {0, "none"},
                                                         {1, "incompatible"}, {2, "old v1"},
                                                         {3, "latest"},       {4, "[unknown]"}};
  for (const auto& [format, text] : cases) {
    SCOPED_TRACE(format);
    EXPECT_EQ(slamStateFormatText(format).toStdString(), text);
  }
}

TEST(SlamStateFamily, PredicateBounds) {
  // The 3 is the lowest format that has wheel_slipping; V1, format 2, lacks it.
  const PredicateCase c = {"slamStateHasWheelSlipping", &slamStateHasWheelSlipping, 3};
  EXPECT_EQ(telvor_test::predicateMismatches(c, kSlamStateFormatLatest), std::vector<int32_t>{});
}

}  // namespace
}  // namespace telvor_gui

/*
 * Checks that wheel state records in three layouts are read into one stored type, including two
 * strings that make the body length variable. wheelBody writes the bytes for a format, and
 * expectWheelFields works out from the same format number which flags should be set. Between them,
 * writeRecords and WheelStateReader::read carry the data through a real bag. The remaining tests
 * fix the order in which layouts are tried, the format labels and the range of each field
 * predicate.
 */
#include "messages/wheel_state_reader.h"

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

// A wheel state body: V1 lacks self_controlled and wheels_released, V2
// lacks wheels_released.
WireWriter wheelBody(MessageFormat format, bool withFinalText = true) {
  WireWriter w;
  // Word values match the numbers in the field names, so carried_word_9 must hold 9 even though
  // two bytes come before it.
  for (uint32_t word = 1; word <= 8; ++word) {
    w.u32(word);
  }
  w.u8(0xa1).u8(0xa2);
  for (uint32_t word = 9; word <= 14; ++word) {
    w.u32(word);
  }
  // A value of 3 shows that control_enabled is kept as a number and not reduced to true or false.
  w.u8(3);
  // This flag sits before control_mode, so choosing the wrong layout shifts the string's length
  // count by one byte and spoils everything after it.
  if (format >= kWheelStateFormatV2) {
    w.boolean(true);
  }
  w.string("manual").u32(15).boolean(true);
  // wheels_released also sits mid-body, between the emergency stop flag and the final string, so
  // older layouts are not prefixes of the latest.
  if (format == kWheelStateFormatLatest) {
    w.boolean(true);
  }
  if (withFinalText) {
    w.string("carried text");
  }
  return w;
}

void expectWheelFields(const quor_msgs::WheelState& state, MessageFormat format) {
  const uint32_t words[] = {state.carried_word_1,  state.carried_word_2,  state.carried_word_3,
                            state.carried_word_4,  state.carried_word_5,  state.carried_word_6,
                            state.carried_word_7,  state.carried_word_8,  state.carried_word_9,
                            state.carried_word_10, state.carried_word_11, state.carried_word_12,
                            state.carried_word_13, state.carried_word_14, state.carried_word_15};
  EXPECT_EQ(std::vector<uint32_t>(std::begin(words), std::end(words)),
            (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(state.carried_byte_1, 0xa1);
  EXPECT_EQ(state.carried_byte_2, 0xa2);
  EXPECT_EQ(state.control_enabled, 3);
  // Both optional flags are written as true, so false here means the layout did not have the
  // field: format 2 gives false for both, 3 sets only self_controlled, 4 sets both.
  EXPECT_EQ(state.self_controlled, format >= kWheelStateFormatV2);
  EXPECT_EQ(state.control_mode, "manual");
  EXPECT_TRUE(state.emergency_stop_pressed);
  EXPECT_EQ(state.wheels_released, format == kWheelStateFormatLatest);
  EXPECT_EQ(state.carried_text, "carried text");
}

TEST(WheelStateFamily, ReadsEveryLayoutIntoTheStoredForm) {
  const std::pair<LayoutRecord, MessageFormat> cases[] = {
      {{"latest", layoutIdOf<quor_msgs::WheelState>(), wheelBody(4).data()}, 4},
      {{"old v2", layoutIdOf<WheelStateV2>(), wheelBody(3).data()}, 3},
      {{"old v1", layoutIdOf<WheelStateV1>(), wheelBody(2).data()}, 2},
  };
  std::vector<LayoutRecord> records;
  for (const auto& c : cases) {
    records.push_back(c.first);
  }
  // Bz2 makes the reader work on records that come out of compressed chunks.
  auto reader = writeRecords("wheel.bag", "/wheel_control/wheel_state", records,
                             telvor_test::BagCompression::Bz2);
  quor_msgs::WheelStateConstPtr state;
  MessageFormat format = kMessageFormatNone;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first.why);
    ASSERT_EQ(WheelStateReader::read(reader->records()[i], state, format), kFamilyReadStored);
    EXPECT_EQ(format, cases[i].second);
    // The format returned by the read selects the expected flags, and the line above has already
    // compared it with the case.
    expectWheelFields(*state, format);
  }
}

// The final string's count is part of every layout: a record that ends
// right after wheels_released overruns.
TEST(WheelStateFamily, RecordWithoutFinalStringOverruns) {
  // Passing false leaves out the whole final string, count included; an empty string would still
  // have written its count.
  auto reader =
      writeRecords("wheel_short.bag", "/wheel_control/wheel_state",
                   {{"latest", layoutIdOf<quor_msgs::WheelState>(), wheelBody(4, false).data()}});
  quor_msgs::WheelStateConstPtr state;
  MessageFormat format = kMessageFormatNone;
  EXPECT_THROW(WheelStateReader::read(reader->records()[0], state, format),
               ros::serialization::StreamOverrunException);
}

TEST(WheelStateFamily, TriesLatestThenNewestToOldest) {
  using Order = std::vector<std::pair<std::string, MessageFormat>>;
  // The numbers fall from 4 to 2 along the list, so a reordering or a renumbering both fail here.
  EXPECT_EQ(WheelStateReader::layoutOrder(), (Order{{"quor_msgs/WheelState", 4},
                                                    {"telvor_gui/WheelStateV2", 3},
                                                    {"telvor_gui/WheelStateV1", 2}}));
}

TEST(WheelStateFormatText, LabelsEveryValue) {
  // Format 2 is labelled V1 and 3 is labelled V2, because 0 and 1 are taken by the two states
  // without a decoded message.
  const std::pair<MessageFormat, const char*> cases[] = {
      {-1, "[unknown]"}, {0, "none"},   {1, "incompatible"}, {2, "old v1"},
      {3, "old v2"},     {4, "latest"}, {5, "[unknown]"}};
  for (const auto& [format, text] : cases) {
    SCOPED_TRACE(format);
    EXPECT_EQ(wheelStateFormatText(format).toStdString(), text);
  }
}

TEST(WheelStateFamily, PredicateBounds) {
  // The last number is the lowest format with the field: self_controlled arrives with V2 at 3,
  // wheels_released with the latest at 4.
  const PredicateCase cases[] = {
      {"wheelStateHasSelfControlled", &wheelStateHasSelfControlled, 3},
      {"wheelStateHasWheelsReleased", &wheelStateHasWheelsReleased, 4},
  };
  for (const PredicateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty list is expected, so a failure prints the entries that disagree.
    EXPECT_EQ(telvor_test::predicateMismatches(c, kWheelStateFormatLatest), std::vector<int32_t>{});
  }
}

}  // namespace
}  // namespace telvor_gui

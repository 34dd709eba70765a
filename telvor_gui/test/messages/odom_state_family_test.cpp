/*
 * Checks that odometry state records in three layouts decode into one stored form, under each of
 * three bag compressions. odomBody writes a body for a given format and expectOdomFields holds the
 * matching expectations, so the two must be changed together. The records go through a bag file
 * and OdomStateReader::read, which returns a status and sets the message and its format. Bytes
 * written by hand, exact record sizes and an unknown layout have tests of their own, because a
 * builder and a reader could share the same mistake.
 */
#include "messages/odom_state_reader.h"

#include <gtest/gtest.h>

#include <ros/serialization.h>

#include <string>
#include <vector>

#include "support/family_records.h"
#include "support/wire_writer.h"

namespace telvor_gui {
namespace {

using telvor_test::BagCompression;
using telvor_test::layoutIdOf;
using telvor_test::LayoutRecord;
using telvor_test::WireWriter;
using telvor_test::writeRecords;

// An odometry state body; V1 lacks collide_dir and pushed, V1 and V2 lack
// the last two carried words. Every field gets a value of its own.
WireWriter odomBody(MessageFormat format) {
  WireWriter w;
  w.time(1700000000, 250).boolean(true).boolean(false).u32(0x11).u32(0x22).u32(0x33);
  // collide_dir and pushed sit in the middle of the record, between the third carried word and the
  // single byte, so V1 bytes read as V2 would shift what follows by five bytes.
  if (format >= kOdomStateFormatV2) {
    w.i32(2).boolean(true);
  }
  w.u8(0x7f).u32(0x44).u32(0x55).u32(0x66).u32(0x77);
  if (format == kOdomStateFormatLatest) {
    w.u32(0x88).u32(0x99);
  }
  return w;
}

void expectOdomFields(const OdomState& state, MessageFormat format) {
  EXPECT_EQ(state.stamp.sec, 1700000000u);
  EXPECT_EQ(state.stamp.nsec, 250u);
  EXPECT_TRUE(state.slipping);
  EXPECT_FALSE(state.major_slipping);
  EXPECT_EQ(state.carried_word_1, 0x11u);
  EXPECT_EQ(state.carried_word_2, 0x22u);
  EXPECT_EQ(state.carried_word_3, 0x33u);
  // V1 has no collide_dir and no pushed: zero (NONE) and false.
  EXPECT_EQ(state.collide_dir, format == kOdomStateFormatV1 ? 0 : 2);
  EXPECT_EQ(state.pushed, format != kOdomStateFormatV1);
  EXPECT_EQ(state.carried_byte_1, 0x7f);
  EXPECT_EQ(state.carried_word_4, 0x44u);
  EXPECT_EQ(state.carried_word_5, 0x55u);
  EXPECT_EQ(state.carried_word_6, 0x66u);
  EXPECT_EQ(state.carried_word_7, 0x77u);
  EXPECT_EQ(state.carried_word_8, format == kOdomStateFormatLatest ? 0x88u : 0u);
  EXPECT_EQ(state.carried_word_9, format == kOdomStateFormatLatest ? 0x99u : 0u);
}

// gtest names the parameterized suite Compressions/OdomStateFamily, so it stays apart from the
// plain TEST cases below, which share the suite name but not this fixture class.
class OdomStateFamily : public testing::TestWithParam<BagCompression> {};

TEST_P(OdomStateFamily, ReadsEveryLayoutIntoTheStoredForm) {
  struct Case {
    LayoutRecord record;
    MessageFormat format;
    size_t wireSize;
  };
  // The sizes worked out: V1 has 8 bytes of stamp, 2 flags, 3 words, 1 byte and 4 words, so 8 + 2
  // + 12 + 1 + 16 = 39. V2 adds an int32 and a flag for 44, the latest layout two more words for
  // 52.
  const Case cases[] = {
      {{"latest", layoutIdOf<OdomState>(), odomBody(4).data()}, 4, 52},
      {{"old v2", layoutIdOf<OdomStateV2>(), odomBody(3).data()}, 3, 44},
      {{"old v1", layoutIdOf<OdomStateV1>(), odomBody(2).data()}, 2, 39},
  };
  std::vector<LayoutRecord> records;
  for (const Case& c : cases) {
    records.push_back(c.record);
  }
  auto reader = writeRecords("odom.bag", "/odom_state", records, GetParam());
  ASSERT_EQ(reader->records().size(), std::size(cases));
  // Kept across the loop on purpose of the checks: carried_word_8 is 0x88 after the first record
  // and must be 0 again after the second, so leftovers would fail.
  OdomStateConstPtr state;
  MessageFormat format = kMessageFormatNone;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.record.why);
    // Checks the builder, not the reader: a field missing from odomBody is caught here by its
    // size.
    EXPECT_EQ(c.record.body.size(), c.wireSize);
    ASSERT_EQ(OdomStateReader::read(reader->records()[i], state, format), kFamilyReadStored);
    EXPECT_EQ(format, c.format);
    ASSERT_TRUE(state);
    expectOdomFields(*state, c.format);
  }
}

INSTANTIATE_TEST_SUITE_P(Compressions, OdomStateFamily,
                         testing::Values(BagCompression::None, BagCompression::Bz2,
                                         BagCompression::Lz4));

// Written out by hand from the field list, so the reader is checked against
// bytes the wire writer did not make: the single byte after V1's third
// carried word is carried_byte_1, not `pushed`.
TEST(OdomStateFamily, V1FromHandWrittenBytes) {
  // Words are little-endian: 44 33 22 11 reads as 0x11223344. Carried word 7 has its top bit set,
  // 0x8000000b, so a reader that lost the high byte would show.
  const std::vector<uint8_t> body = {
      0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // stamp 1 s 2 ns
      0x00, 0x01,                                      // slipping, major_slipping
      0x44, 0x33, 0x22, 0x11, 0x05, 0x00, 0x00, 0x00,  // carried words 1, 2
      0x06, 0x00, 0x00, 0x00,                          // carried word 3
      0x01,                                            // carried byte 1
      0x08, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00,  // carried words 4, 5
      0x0a, 0x00, 0x00, 0x00, 0x0b, 0x00, 0x00, 0x80,  // carried words 6, 7
  };
  ASSERT_EQ(body.size(), 39u);
  auto reader =
      writeRecords("odom_v1.bag", "/odom_state", {{"old v1", layoutIdOf<OdomStateV1>(), body}});
  OdomStateConstPtr state;
  MessageFormat format = kMessageFormatNone;
  ASSERT_EQ(OdomStateReader::read(reader->records()[0], state, format), kFamilyReadStored);
  EXPECT_EQ(format, kOdomStateFormatV1);
  EXPECT_EQ(state->stamp, ros::Time(1, 2));
  EXPECT_FALSE(state->slipping);
  EXPECT_TRUE(state->major_slipping);
  EXPECT_EQ(state->carried_word_1, 0x11223344u);
  EXPECT_EQ(state->carried_word_2, 5u);
  EXPECT_EQ(state->carried_word_3, 6u);
  EXPECT_EQ(state->carried_byte_1, 1);
  EXPECT_FALSE(state->pushed);
  EXPECT_EQ(state->collide_dir, 0);
  EXPECT_EQ(state->carried_word_4, 8u);
  EXPECT_EQ(state->carried_word_7, 0x8000000bu);
}

// Each layout has a fixed size: one byte less overruns the stream, and the
// 39 bytes of a V1 record are too short for V2. A byte more is ignored.
TEST(OdomStateFamily, FixedSizesAreExact) {
  const std::vector<uint8_t> v1 = odomBody(2).data();
  std::vector<uint8_t> v1Longer = v1;
  v1Longer.push_back(0xee);
  // The order counts: the loop below expects the first four to overrun, and the fifth is read
  // after it. V1 bytes read as V2 are 44 - 39 = 5 short.
  const std::vector<LayoutRecord> records = {
      {"latest one byte short", layoutIdOf<OdomState>(), odomBody(4).truncated(1)},
      {"old v2 one byte short", layoutIdOf<OdomStateV2>(), odomBody(3).truncated(1)},
      {"old v1 one byte short", layoutIdOf<OdomStateV1>(), odomBody(2).truncated(1)},
      {"old v1 bytes as old v2", layoutIdOf<OdomStateV2>(), v1},
      {"old v1 and a byte more", layoutIdOf<OdomStateV1>(), v1Longer},
  };
  auto reader = writeRecords("odom_sizes.bag", "/odom_state", records);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(records[i].why);
    OdomStateConstPtr state;
    MessageFormat format = kMessageFormatNone;
    EXPECT_THROW(OdomStateReader::read(reader->records()[i], state, format),
                 ros::serialization::StreamOverrunException);
    // A read that overruns hands out neither a half-decoded message nor a format: both still have
    // the values set above.
    EXPECT_FALSE(state);
    EXPECT_EQ(format, kMessageFormatNone);
  }
  OdomStateConstPtr state;
  MessageFormat format = kMessageFormatNone;
  ASSERT_EQ(OdomStateReader::read(reader->records()[4], state, format), kFamilyReadStored);
  expectOdomFields(*state, kOdomStateFormatV1);
}

TEST(OdomStateFamily, UnknownLayoutClearsTheMessage) {
  auto reader = writeRecords("odom_unknown.bag", "/odom_state",
                             {{"latest", layoutIdOf<OdomState>(), odomBody(4).data()},
                              {"unknown",
                               {"telvor_gui/OdomState", "3369c8dc5a7215ce41ae8ad07449a3fb", ""},
                               odomBody(4).data()}});
  OdomStateConstPtr state;
  MessageFormat format = kMessageFormatNone;
  // The first read fills state, so the second has something to clear. The second record has the
  // latest layout's type name and body, so those two are not enough for a match.
  ASSERT_EQ(OdomStateReader::read(reader->records()[0], state, format), kFamilyReadStored);
  EXPECT_EQ(OdomStateReader::read(reader->records()[1], state, format), kFamilyReadUnmatched);
  EXPECT_FALSE(state);
  EXPECT_EQ(format, kMessageFormatIncompatible);
}

TEST(OdomStateFamily, TriesLatestThenNewestToOldest) {
  using Order = std::vector<std::pair<std::string, MessageFormat>>;
  EXPECT_EQ(OdomStateReader::layoutOrder(), (Order{{"telvor_gui/OdomState", 4},
                                                   {"telvor_gui/OdomStateV2", 3},
                                                   {"telvor_gui/OdomStateV1", 2}}));
}

TEST(OdomStateFormatText, LabelsEveryValue) {
  // The cases go one step past both ends, -1 and 5, where the text must be the unknown label and
  // not that of a neighbour.
  const std::pair<MessageFormat, const char*> cases[] = {
      {-1, "[unknown]"}, {0, "none"},   {1, "incompatible"}, {2, "old v1"},
      {3, "old v2"},     {4, "latest"}, {5, "[unknown]"}};
  for (const auto& [format, text] : cases) {
    SCOPED_TRACE(format);
    EXPECT_EQ(odomStateFormatText(format).toStdString(), text);
  }
}

}  // namespace
}  // namespace telvor_gui

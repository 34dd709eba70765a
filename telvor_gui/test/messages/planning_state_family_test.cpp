/*
 * Checks that planning state records in fifteen layouts decode into one stored PlanningState. The
 * table in layoutFlags gives the flags of a layout in wire order, planningBody turns a format and
 * flag values into bytes, and storedFlags ties a flag's name to its stored member and to the
 * predicate for its presence. The tests send such bodies through a bag file and
 * PlanningStateReader::read, then compare the names of the flags that came out true with those put
 * in. A new layout needs a row in the table and a matching condition in planningBody.
 */
#include "messages/planning_state_reader.h"

#include <gtest/gtest.h>

#include <ros/serialization.h>

#include <map>
#include <string>
#include <vector>

#include "support/family_records.h"
#include "support/wire_writer.h"

namespace telvor_gui {
namespace {

using telvor_test::LayoutId;
using telvor_test::layoutIdOf;
using telvor_test::LayoutRecord;
using telvor_test::PredicateCase;
using telvor_test::WireWriter;
using telvor_test::writeRecords;

// Each layout's flag block in wire order, as the robot's layouts define it.
struct LayoutFlags {
  // For an old layout this is its version + 1, so V1 is 2 and V14 is 15; the latest layout is 16.
  MessageFormat format;
  LayoutId layout;
  // Position carries the meaning, as a flag is a bare byte on the wire. planningBody takes its
  // flag values by the same index, so the order here must not be sorted or tidied.
  std::vector<std::string> flags;
};

const std::vector<LayoutFlags>& layoutFlags() {
  // Equal flag lists do not mean equal layouts: V8 and V9 have the same six flags, but V9 also has
  // fail_reasons further up in the record. V1 and V2 have empty lists because their records end
  // before map_uid, which the flag block follows.
  static const std::vector<LayoutFlags> table = {
      {2, layoutIdOf<PlanningStateV1>(), {}},
      {3, layoutIdOf<PlanningStateV2>(), {}},
      {4, layoutIdOf<PlanningStateV3>(), {"in_elevator", "viewport_blocked"}},
      {5, layoutIdOf<PlanningStateV4>(), {"in_elevator", "viewport_blocked"}},
      {6, layoutIdOf<PlanningStateV5>(), {"in_elevator", "viewport_blocked", "moving_relatively"}},
      {7,
       layoutIdOf<PlanningStateV6>(),
       {"in_elevator", "in_slope_area", "viewport_blocked", "moving_relatively"}},
      {8,
       layoutIdOf<PlanningStateV7>(),
       {"in_elevator", "in_slope_area", "viewport_blocked", "moving_relatively",
        "aligning_with_rack"}},
      {9,
       layoutIdOf<PlanningStateV8>(),
       {"in_elevator", "in_slope_area", "in_lidar_deceitful_area", "viewport_blocked",
        "moving_relatively", "aligning_with_rack"}},
      {10,
       layoutIdOf<PlanningStateV9>(),
       {"in_elevator", "in_slope_area", "in_lidar_deceitful_area", "viewport_blocked",
        "moving_relatively", "aligning_with_rack"}},
      {11,
       layoutIdOf<PlanningStateV10>(),
       {"in_elevator", "in_slope_area", "in_lidar_deceitful_area", "viewport_blocked",
        "aligning_with_rack", "unloading_rack"}},
      {12,
       layoutIdOf<PlanningStateV11>(),
       {"in_elevator", "in_slope_area", "in_lidar_deceitful_area", "viewport_blocked",
        "aligning_with_rack", "unloading_rack", "docking_with_poi"}},
      {13,
       layoutIdOf<PlanningStateV12>(),
       {"in_elevator", "in_slope_area", "in_lidar_deceitful_area", "viewport_blocked",
        "aligning_with_rack", "unloading_rack", "docking_with_poi", "is_waiting_for_dest"}},
      {14,
       layoutIdOf<PlanningStateV13>(),
       {"in_elevator", "in_slope_area", "in_lidar_deceitful_area", "viewport_blocked",
        "aligning_with_rack", "unloading_rack", "docking_with_poi", "unkept_flag",
        "is_waiting_for_dest"}},
      {15,
       layoutIdOf<PlanningStateV14>(),
       {"in_elevator", "in_slope_area", "in_lidar_deceitful_area", "in_dynamic_area",
        "viewport_blocked", "aligning_with_rack", "unloading_rack", "docking_with_poi",
        "is_waiting_for_dest"}},
      {16,
       layoutIdOf<quor_msgs::PlanningState>(),
       {"in_elevator", "in_slope_area", "in_lidar_deceitful_area", "in_dynamic_area",
        "viewport_blocked", "going_back_to_charger", "aligning_with_rack", "unloading_rack",
        "docking_with_poi", "is_waiting_for_dest"}},
  };
  return table;
}

// The stored flags by name, with the predicate that says the layout carried
// each. going_back_to_charger is set from the older layouts' legacy byte too.
struct StoredFlag {
  // A pointer to member, so that trueFlags can read a flag of any state by its name with
  // state.*flag.member.
  bool PlanningState::*member;
  // Needed besides the member, because a stored false does not tell whether the layout had the
  // flag or lacked it.
  bool (*carried)(int32_t format);
};

const std::map<std::string, StoredFlag>& storedFlags() {
  // in_elevator goes by the map_uid predicate, since both came in with V3. unkept_flag has no
  // entry, as it is not stored anywhere. std::map sorts by name, and trueFlags returns its names
  // in that order.
  static const std::map<std::string, StoredFlag> flags = {
      {"in_elevator", {&PlanningState::in_elevator, &planningStateHasMapUid}},
      {"in_slope_area", {&PlanningState::in_slope_area, &planningStateHasInSlopeArea}},
      {"in_lidar_deceitful_area",
       {&PlanningState::in_lidar_deceitful_area, &planningStateHasInLidarDeceitfulArea}},
      {"in_dynamic_area", {&PlanningState::in_dynamic_area, &planningStateHasInDynamicArea}},
      {"viewport_blocked", {&PlanningState::viewport_blocked, &planningStateHasViewportBlocked}},
      {"going_back_to_charger",
       {&PlanningState::going_back_to_charger, &planningStateHasGoingBackToCharger}},
      {"moving_relatively", {&PlanningState::moving_relatively, &planningStateHasMovingRelatively}},
      {"aligning_with_rack",
       {&PlanningState::aligning_with_rack, &planningStateHasAligningWithRack}},
      {"unloading_rack", {&PlanningState::unloading_rack, &planningStateHasUnloadingRack}},
      {"docking_with_poi", {&PlanningState::docking_with_poi, &planningStateHasDockingWithPoi}},
      {"is_waiting_for_dest",
       {&PlanningState::is_waiting_for_dest, &planningStateHasIsWaitingForDest}},
  };
  return flags;
}

// A planning state body of the layout with value `format`; `flagBlock` is
// written as the flag block when the layout has one. Every other field gets
// a value of its own.
WireWriter planningBody(MessageFormat format, const std::vector<bool>& flagBlock,
                        uint8_t legacyByte = 0) {
  // flagBlock must have as many values as the layout has flags. Nothing here checks that, and a
  // wrong count changes the length of the body. For V1 and V2 it is ignored.
  WireWriter w;
  w.i32(77).i32(3).i32(2).i32(9);
  // From V9 on the list sits between fail_reason and remaining_distance, so what follows moves by
  // 12 bytes: 4 for the count and 8 for the two int32.
  if (format >= kPlanningStateFormatV9) {
    w.count(2).i32(4).i32(-5);
  }
  w.f32(12.5f).count(2);
  // The first quaternion is not of unit length. expectPose wants 0.5 and 0.75 back unchanged, so a
  // reader that normalized it would fail. The values are exact in binary, which makes plain
  // equality on doubles fit.
  w.pose(1, 2, 0, 0, 0, 0.5, 0.75).pose(-1, -2, 0.5, 0.25, 0, 0, 1);
  w.u32(0xabcd1234).pose(3, 4, 5, 0, 0, 0, 1).i32(2);
  // The byte is 0 unless a test asks for more. The flag tests depend on that: in an old layout a
  // nonzero byte would add going_back_to_charger to the names from trueFlags.
  if (format != kPlanningStateFormatLatest) {
    w.u8(legacyByte);
  }
  w.pose(6, 7, 8, 0, 0, 1, 0);
  if (format >= kPlanningStateFormatV2) {
    w.i32(4);
  }
  if (format >= kPlanningStateFormatV3) {
    w.string("map-7");
    for (bool flag : flagBlock) {
      w.boolean(flag);
    }
  }
  return w;
}

void expectPose(const geometry_msgs::Pose& p, double x, double y, double z, double qx, double qy,
                double qz, double qw) {
  EXPECT_EQ(p.position.x, x);
  EXPECT_EQ(p.position.y, y);
  EXPECT_EQ(p.position.z, z);
  EXPECT_EQ(p.orientation.x, qx);
  EXPECT_EQ(p.orientation.y, qy);
  EXPECT_EQ(p.orientation.z, qz);
  EXPECT_EQ(p.orientation.w, qw);
}

// The fields outside the flag block, as planningBody writes them; those the
// layout lacks are zero or empty.
void expectCommonFields(const PlanningState& state, MessageFormat format) {
  EXPECT_EQ(state.action_id, 77);
  EXPECT_EQ(state.action_type, 3);
  EXPECT_EQ(state.move_state, 2);
  EXPECT_EQ(state.fail_reason, 9);
  const std::vector<int32_t> failReasons = {4, -5};
  EXPECT_EQ(state.fail_reasons,
            planningStateHasFailReasons(format) ? failReasons : std::vector<int32_t>());
  EXPECT_EQ(state.remaining_distance, 12.5f);
  // A failed ASSERT leaves this helper but not the test that called it. It is here to guard the
  // two indexed reads below.
  ASSERT_EQ(state.target_poses.size(), 2u);
  expectPose(state.target_poses[0], 1, 2, 0, 0, 0, 0.5, 0.75);
  expectPose(state.target_poses[1], -1, -2, 0.5, 0.25, 0, 0, 1);
  EXPECT_EQ(state.extra_value, 0xabcd1234u);
  expectPose(state.first_extra_pose, 3, 4, 5, 0, 0, 0, 1);
  EXPECT_EQ(state.stuck_state, 2);
  expectPose(state.second_extra_pose, 6, 7, 8, 0, 0, 1, 0);
  // The predicate picks the expected value, so one that is wrong for a layout fails here too,
  // against the bytes planningBody really wrote.
  EXPECT_EQ(state.progress_stuck_reason, planningStateHasProgressStuckReason(format) ? 4 : 0);
  EXPECT_EQ(state.map_uid, planningStateHasMapUid(format) ? "map-7" : "");
}

// The names of the stored flags that are true.
std::vector<std::string> trueFlags(const PlanningState& state) {
  std::vector<std::string> names;
  for (const auto& [name, flag] : storedFlags()) {
    if (state.*flag.member) {
      names.push_back(name);
    }
  }
  return names;
}

// Reads one record through the family reader.
PlanningStateConstPtr readOne(const rosbag::MessageInstance& record, MessageFormat& format) {
  // EXPECT and not ASSERT, because gtest's fatal checks work only in functions that return void.
  // After a failed read the returned pointer can be empty, which is what ASSERT_TRUE(state) in the
  // callers guards against.
  PlanningStateConstPtr state;
  EXPECT_EQ(PlanningStateReader::read(record, state, format), kFamilyReadStored);
  return state;
}

// Every layout, once with each of its flags alone set: each decodes, carries
// its MessageFormat, keeps every other field, and the one flag lands in the
// stored flag of its name (V13's unkept flag nowhere).
TEST(PlanningStateFamily, EachFlagOfEachLayoutLandsInItsStoredField) {
  struct Expected {
    std::string why;
    MessageFormat format;
    std::string flag;
  };
  // records and expected grow in step and are read by the same index. The fifteen layouts have 77
  // flags together, so with one record without flags per layout there are 15 + 77 = 92.
  std::vector<LayoutRecord> records;
  std::vector<Expected> expected;
  for (const LayoutFlags& layout : layoutFlags()) {
    const size_t count = layout.flags.size();
    records.push_back(
        {"", layout.layout, planningBody(layout.format, std::vector<bool>(count, false)).data()});
    expected.push_back({layout.layout.dataType + " no flag", layout.format, ""});
    for (size_t i = 0; i < count; ++i) {
      // One flag at a time, since two swapped flags would look right if both were set. For V13,
      // index 7 is unkept_flag, so its record must give no true flag at all.
      std::vector<bool> block(count, false);
      block[i] = true;
      records.push_back({"", layout.layout, planningBody(layout.format, block).data()});
      expected.push_back({layout.layout.dataType + " " + layout.flags[i], layout.format,
                          layout.flags[i] == "unkept_flag" ? "" : layout.flags[i]});
    }
  }
  auto reader = writeRecords("planning_flags.bag", "/planning_state", records,
                             telvor_test::BagCompression::Lz4);
  ASSERT_EQ(reader->records().size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(expected[i].why);
    MessageFormat format = kMessageFormatNone;
    PlanningStateConstPtr state = readOne(reader->records()[i], format);
    ASSERT_TRUE(state);
    EXPECT_EQ(format, expected[i].format);
    expectCommonFields(*state, format);
    // Comparing the whole list finds a flag that is missing as well as one that is set by mistake.
    EXPECT_EQ(trueFlags(*state), expected[i].flag.empty()
                                     ? std::vector<std::string>{}
                                     : std::vector<std::string>{expected[i].flag});
  }
}

// The predicates agree with the layouts: a flag's predicate is true exactly
// for the layouts whose flag block has it.
TEST(PlanningStateFamily, PredicatesMatchTheFlagBlocks) {
  for (const LayoutFlags& layout : layoutFlags()) {
    for (const auto& [name, flag] : storedFlags()) {
      SCOPED_TRACE(layout.layout.dataType + " " + name);
      // going_back_to_charger is the case to watch: old layouts can store it as true from the
      // legacy byte, yet it is in the latest flag block alone, so its predicate must be false for
      // formats 2 to 15.
      bool inBlock = false;
      for (const std::string& carried : layout.flags) {
        inBlock = inBlock || carried == name;
      }
      EXPECT_EQ(flag.carried(layout.format), inBlock);
    }
  }
}

// V9 and V10 carry the same bytes; the fifth and sixth flags mean
// moving_relatively and aligning_with_rack under V9's MD5 text, and
// aligning_with_rack and unloading_rack under V10's. V13 and V14 likewise
// share nine flags with other meanings.
TEST(PlanningStateFamily, SameBytesMeanWhatTheLayoutSays) {
  const std::vector<uint8_t> sixFlags =
      planningBody(kPlanningStateFormatV9, {false, false, false, false, true, true}).data();
  const std::vector<uint8_t> nineFlags =
      planningBody(kPlanningStateFormatV13,
                   {false, false, false, true, false, false, false, true, false})
          .data();
  // Confirms what the test builds on, that V9 and V10 bodies with the same flag values are the
  // same bytes.
  EXPECT_EQ(sixFlags,
            planningBody(kPlanningStateFormatV10, {false, false, false, false, true, true}).data());
  auto reader = writeRecords("planning_pairs.bag", "/planning_state",
                             {{"V9", layoutIdOf<PlanningStateV9>(), sixFlags},
                              {"V10", layoutIdOf<PlanningStateV10>(), sixFlags},
                              {"V13", layoutIdOf<PlanningStateV13>(), nineFlags},
                              {"V14", layoutIdOf<PlanningStateV14>(), nineFlags}});
  using Names = std::vector<std::string>;
  // The names stand in alphabetical order, as trueFlags gives them, not in wire order:
  // docking_with_poi is V14's eighth flag but comes before in_dynamic_area, its fourth.
  const std::pair<MessageFormat, Names> cases[] = {
      {10, Names{"aligning_with_rack", "moving_relatively"}},
      {11, Names{"aligning_with_rack", "unloading_rack"}},
      // V13: the fourth flag is viewport_blocked, the eighth is not kept.
      {14, Names{"viewport_blocked"}},
      // V14: the fourth flag is in_dynamic_area, the eighth docking_with_poi.
      {15, Names{"docking_with_poi", "in_dynamic_area"}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first);
    MessageFormat format = kMessageFormatNone;
    PlanningStateConstPtr state = readOne(reader->records()[i], format);
    ASSERT_TRUE(state);
    EXPECT_EQ(format, cases[i].first);
    EXPECT_EQ(trueFlags(*state), cases[i].second);
  }
}

// The older layouts' byte after stuck_state is kept in going_back_to_charger
// although it means something else; the predicate keeps it from being shown.
// The latest layout has no byte there: its going_back_to_charger is a flag.
TEST(PlanningStateFamily, LegacyByteAndGoingBackToCharger) {
  // Index 5 is the sixth flag of the latest block, going_back_to_charger, right after
  // viewport_blocked.
  std::vector<bool> latestFlags(10, false);
  latestFlags[5] = true;
  // V1 gets the legacy byte 1 and V14 gets 7, so a value above 1 must become true as well.
  auto reader = writeRecords(
      "planning_legacy.bag", "/planning_state",
      {{"V1", layoutIdOf<PlanningStateV1>(), planningBody(2, {}, 1).data()},
       {"V14", layoutIdOf<PlanningStateV14>(), planningBody(15, std::vector<bool>(9), 7).data()},
       {"latest", layoutIdOf<quor_msgs::PlanningState>(), planningBody(16, latestFlags).data()}});
  // The three reads share this variable, so the predicate checks for one record have to come
  // before the next readOne overwrites it.
  MessageFormat format = kMessageFormatNone;
  PlanningStateConstPtr v1 = readOne(reader->records()[0], format);
  EXPECT_TRUE(v1->going_back_to_charger);
  EXPECT_FALSE(planningStateHasGoingBackToCharger(format));
  PlanningStateConstPtr v14 = readOne(reader->records()[1], format);
  EXPECT_TRUE(v14->going_back_to_charger);
  EXPECT_FALSE(planningStateHasGoingBackToCharger(format));
  PlanningStateConstPtr latest = readOne(reader->records()[2], format);
  EXPECT_EQ(format, kPlanningStateFormatLatest);
  expectCommonFields(*latest, format);
  EXPECT_EQ(trueFlags(*latest), std::vector<std::string>{"going_back_to_charger"});
  EXPECT_TRUE(planningStateHasGoingBackToCharger(format));
  EXPECT_FALSE(planningStateHasMovingRelatively(format));
}

// A V1 record written out by hand: four int32, remaining_distance, an empty
// target_poses, the 4-byte extra value, a pose, stuck_state, the legacy byte
// and a pose; nothing after it.
TEST(PlanningStateFamily, V1FromHandWrittenBytes) {
  // Numbers are little-endian: 00 00 20 40 is 0x40200000, the float 2.5; four ff bytes are -1 as
  // an int32; and 01 02 03 04 becomes 0x04030201.
  std::vector<uint8_t> body = {
      0x2a, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // action_id 42, action_type 1
      0x05, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff,  // move_state 5, fail_reason -1
      0x00, 0x00, 0x20, 0x40,                          // remaining_distance 2.5
      0x00, 0x00, 0x00, 0x00,                          // target_poses: none
      0x01, 0x02, 0x03, 0x04,                          // extra_value
  };
  const std::vector<uint8_t> pose = {
      0, 0, 0, 0, 0, 0, 0xf0, 0x3f,  // x 1.0
      0, 0, 0, 0, 0, 0, 0,    0,     // y
      0, 0, 0, 0, 0, 0, 0,    0,     // z
      0, 0, 0, 0, 0, 0, 0,    0,     // qx
      0, 0, 0, 0, 0, 0, 0,    0,     // qy
      0, 0, 0, 0, 0, 0, 0,    0,     // qz
      0, 0, 0, 0, 0, 0, 0xf0, 0x3f,  // qw 1.0
  };
  body.insert(body.end(), pose.begin(), pose.end());
  body.insert(body.end(), {0x03, 0x00, 0x00, 0x00, 0x01});  // stuck_state 3, legacy byte 1
  body.insert(body.end(), pose.begin(), pose.end());
  // Adds up as 16 for the four int32, 4 each for distance, pose count and extra value, 56 for a
  // pose, 5 for stuck_state and the legacy byte, and 56 for the second pose.
  ASSERT_EQ(body.size(), 145u);
  auto reader = writeRecords("planning_v1.bag", "/planning_state",
                             {{"V1", layoutIdOf<PlanningStateV1>(), body}});
  MessageFormat format = kMessageFormatNone;
  PlanningStateConstPtr state = readOne(reader->records()[0], format);
  ASSERT_TRUE(state);
  EXPECT_EQ(format, kPlanningStateFormatV1);
  EXPECT_EQ(state->action_id, 42);
  EXPECT_EQ(state->action_type, 1);
  EXPECT_EQ(state->move_state, 5);
  EXPECT_EQ(state->fail_reason, -1);
  EXPECT_EQ(state->remaining_distance, 2.5f);
  EXPECT_TRUE(state->target_poses.empty());
  EXPECT_EQ(state->extra_value, 0x04030201u);
  expectPose(state->first_extra_pose, 1, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(state->stuck_state, 3);
  EXPECT_TRUE(state->going_back_to_charger);
  expectPose(state->second_extra_pose, 1, 0, 0, 0, 0, 0, 1);
  // V1 ends with the second pose, so these later fields must come out as zero or empty, with no
  // attempt to read them from the record.
  EXPECT_EQ(state->progress_stuck_reason, 0);
  EXPECT_TRUE(state->map_uid.empty());
  EXPECT_TRUE(state->fail_reasons.empty());
}

// One byte short of any layout overruns; a byte more is ignored. A target
// pose count far beyond the bytes left fails before any storage.
TEST(PlanningStateFamily, ShortAndLongRecords) {
  std::vector<uint8_t> longer = planningBody(16, std::vector<bool>(10, true)).data();
  longer.push_back(0x01);
  WireWriter hugeCount;
  // The body stops right after the count. At 56 bytes a pose, 4294967295 poses would take about
  // 240 GB, so the count has to be held against the bytes left.
  hugeCount.i32(1).i32(1).i32(1).i32(1).f32(0).count(4294967295u);
  std::vector<LayoutRecord> records;
  // The byte cut off belongs to a different field by layout: the second pose in V1,
  // progress_stuck_reason in V2, and the last flag from V3 on.
  for (const LayoutFlags& layout : layoutFlags()) {
    records.push_back(
        {"", layout.layout,
         planningBody(layout.format, std::vector<bool>(layout.flags.size(), true)).truncated(1)});
  }
  records.push_back({"", layoutIdOf<PlanningStateV1>(), hugeCount.data()});
  // This record must stay last: the loop below stops before it, and back() then reads it as the
  // one that succeeds.
  records.push_back({"", layoutIdOf<quor_msgs::PlanningState>(), longer});
  auto reader = writeRecords("planning_short.bag", "/planning_state", records);
  for (size_t i = 0; i + 1 < records.size(); ++i) {
    SCOPED_TRACE(records[i].layout.dataType);
    PlanningStateConstPtr state;
    MessageFormat format = kMessageFormatNone;
    EXPECT_THROW(PlanningStateReader::read(reader->records()[i], state, format),
                 ros::serialization::StreamOverrunException);
  }
  MessageFormat format = kMessageFormatNone;
  PlanningStateConstPtr state = readOne(reader->records().back(), format);
  ASSERT_TRUE(state);
  // Ten of the eleven stored flags: moving_relatively is not in the latest layout, and the byte
  // added at the end must not turn it on.
  EXPECT_EQ(trueFlags(*state).size(), 10u);
}

TEST(PlanningStateFamily, UnknownLayoutClearsTheMessage) {
  auto reader = writeRecords("planning_unknown.bag", "/planning_state",
                             {{"latest", layoutIdOf<quor_msgs::PlanningState>(),
                               planningBody(16, std::vector<bool>(10)).data()},
                              {"upper case",
                               {"quor_msgs/PlanningState", "754369E3F03C1BA2726348E5D576931A", ""},
                               planningBody(16, std::vector<bool>(10)).data()}});
  PlanningStateConstPtr state;
  MessageFormat format = kMessageFormatNone;
  // This read has to store a message first, otherwise the empty state after the second read would
  // prove nothing.
  ASSERT_EQ(PlanningStateReader::read(reader->records()[0], state, format), kFamilyReadStored);
  EXPECT_EQ(PlanningStateReader::read(reader->records()[1], state, format), kFamilyReadUnmatched);
  EXPECT_FALSE(state);
  EXPECT_EQ(format, kMessageFormatIncompatible);
}

TEST(PlanningStateFamily, TriesLatestThenNewestToOldest) {
  // The list runs the other way round from layoutFlags: the latest layout, then V14 with 15 down
  // to V1 with 2.
  std::vector<std::pair<std::string, MessageFormat>> order = {{"quor_msgs/PlanningState", 16}};
  for (int version = 14; version >= 1; --version) {
    order.push_back({"telvor_gui/PlanningStateV" + std::to_string(version), version + 1});
  }
  EXPECT_EQ(PlanningStateReader::layoutOrder(), order);
}

TEST(PlanningStateFormatText, LabelsEveryValue) {
  EXPECT_EQ(planningStateFormatText(-1).toStdString(), "[unknown]");
  EXPECT_EQ(planningStateFormatText(0).toStdString(), "none");
  EXPECT_EQ(planningStateFormatText(1).toStdString(), "incompatible");
  for (int version = 1; version <= 14; ++version) {
    EXPECT_EQ(planningStateFormatText(version + 1).toStdString(),
              "old v" + std::to_string(version));
  }
  EXPECT_EQ(planningStateFormatText(16).toStdString(), "latest");
  EXPECT_EQ(planningStateFormatText(17).toStdString(), "[unknown]");
}

TEST(PlanningStateFamily, PredicateBounds) {
  // moving_relatively has an upper bound too: it came with V5, format 6, and was last in V9,
  // format 10. The entries for progress_stuck_reason and fail_reasons concern fields outside the
  // flag block, which PredicatesMatchTheFlagBlocks does not reach.
  const PredicateCase cases[] = {
      {"planningStateHasProgressStuckReason", &planningStateHasProgressStuckReason, 3},
      {"planningStateHasMapUid", &planningStateHasMapUid, 4},
      {"planningStateHasViewportBlocked", &planningStateHasViewportBlocked, 4},
      {"planningStateHasMovingRelatively", &planningStateHasMovingRelatively, 6, 10},
      {"planningStateHasInSlopeArea", &planningStateHasInSlopeArea, 7},
      {"planningStateHasAligningWithRack", &planningStateHasAligningWithRack, 8},
      {"planningStateHasInLidarDeceitfulArea", &planningStateHasInLidarDeceitfulArea, 9},
      {"planningStateHasFailReasons", &planningStateHasFailReasons, 10},
      {"planningStateHasUnloadingRack", &planningStateHasUnloadingRack, 11},
      {"planningStateHasDockingWithPoi", &planningStateHasDockingWithPoi, 12},
      {"planningStateHasIsWaitingForDest", &planningStateHasIsWaitingForDest, 13},
      {"planningStateHasInDynamicArea", &planningStateHasInDynamicArea, 15},
      {"planningStateHasGoingBackToCharger", &planningStateHasGoingBackToCharger, 16},
  };
  for (const PredicateCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(telvor_test::predicateMismatches(c, kPlanningStateFormatLatest),
              std::vector<int32_t>{});
  }
}

}  // namespace
}  // namespace telvor_gui

namespace telvor_gui {
namespace {

// The arrays of a decoded layout are taken over, not copied: a state with
// millions of fail reasons is held once while it is converted.
TEST(PlanningStateFamily, ConvertingTakesTheArraysOfTheDecodedLayout) {
  quor_msgs::PlanningState latest;
  latest.fail_reasons.assign(1000, 3);
  latest.target_poses.resize(10);
  // Both addresses are taken before the move. Moving a std::vector hands over its buffer, so
  // finding the same address in converted shows that no element was copied. The pointers are
  // compared, not read through.
  const int32_t* reasons = latest.fail_reasons.data();
  const geometry_msgs::Pose* poses = latest.target_poses.data();
  PlanningState converted;
  convertPlanningState(converted, std::move(latest));
  EXPECT_EQ(converted.fail_reasons.data(), reasons);
  EXPECT_EQ(converted.target_poses.data(), poses);
  EXPECT_EQ(converted.fail_reasons.size(), 1000u);

  // converted still owns a buffer for 1000 values from the first half. A copy could reuse it and
  // keep its address, so the check against v9's own buffer tells a take-over from a copy.
  PlanningStateV9 v9;
  v9.fail_reasons.assign(1000, 4);
  const int32_t* oldReasons = v9.fail_reasons.data();
  convertPlanningStateV9(converted, std::move(v9));
  EXPECT_EQ(converted.fail_reasons.data(), oldReasons);
}

}  // namespace
}  // namespace telvor_gui

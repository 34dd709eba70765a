/*
 * Checks that planning intent records in five layouts decode into one stored message. intentBody
 * writes the bytes for a format, a bag file carries them, and PlanningIntentReader::read gives
 * back the message with its format. Two fields with different meanings share one stored slot,
 * docking, so the message alone does not say what was recorded; the planningIntentHas predicates
 * answer that from the format. The tests therefore check the stored values and the predicates'
 * bounds side by side.
 */
#include "messages/planning_intent_reader.h"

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

// A planning intent body of the layout with value `format`. The last flag
// (aligning_with_rack in V1 to V3, docking after) is true, every other flag
// true too where the layout has it, so a field read from the wrong place
// shows.
WireWriter intentBody(MessageFormat format) {
  WireWriter w;
  w.i32(31).i32(6).i32(2);
  // A string takes 4 bytes of length plus its characters, 12 bytes for target-9. A reader that was
  // wrong about its presence would look for the pose in the wrong place.
  if (format >= kPlanningIntentFormatV3) {
    w.string("target-9");
  }
  w.pose(1.5, -2.5, 0, 0, 0, 0.6, 0.8);
  // target_rack_via_direction comes first, then current_rack_via_direction. The values 1 and 2
  // differ so that swapping them would show.
  if (format >= kPlanningIntentFormatV4) {
    w.i32(1).i32(2);
  }
  w.string("area-3");
  if (format >= kPlanningIntentFormatV2) {
    w.boolean(true);
  }
  w.boolean(true);
  if (format == kPlanningIntentFormatLatest) {
    w.boolean(true);
  }
  return w;
}

TEST(PlanningIntentFamily, ReadsEveryLayoutIntoTheStoredForm) {
  const std::pair<LayoutRecord, MessageFormat> cases[] = {
      {{"latest", layoutIdOf<quor_msgs::PlanningIntent>(), intentBody(6).data()}, 6},
      {{"old v4", layoutIdOf<PlanningIntentV4>(), intentBody(5).data()}, 5},
      {{"old v3", layoutIdOf<PlanningIntentV3>(), intentBody(4).data()}, 4},
      {{"old v2", layoutIdOf<PlanningIntentV2>(), intentBody(3).data()}, 3},
      {{"old v1", layoutIdOf<PlanningIntentV1>(), intentBody(2).data()}, 2},
  };
  std::vector<LayoutRecord> records;
  for (const auto& c : cases) {
    records.push_back(c.first);
  }
  auto reader = writeRecords("intent.bag", "/planning_intent", records);
  // Shared by the reads from newest to oldest, so a field the older layout lacks has to be reset:
  // target_id goes from target-9 at V3 to empty at V2.
  quor_msgs::PlanningIntentConstPtr intent;
  MessageFormat format = kMessageFormatNone;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first.why);
    ASSERT_EQ(PlanningIntentReader::read(reader->records()[i], intent, format), kFamilyReadStored);
    EXPECT_EQ(format, cases[i].second);
    EXPECT_EQ(intent->action_id, 31);
    EXPECT_EQ(intent->type, 6);
    EXPECT_EQ(intent->state, 2);
    EXPECT_EQ(intent->target_id, format >= kPlanningIntentFormatV3 ? "target-9" : "");
    EXPECT_EQ(intent->target_pose.position.x, 1.5);
    EXPECT_EQ(intent->target_pose.position.y, -2.5);
    EXPECT_EQ(intent->target_pose.orientation.z, 0.6);
    EXPECT_EQ(intent->target_pose.orientation.w, 0.8);
    EXPECT_EQ(intent->target_rack_via_direction, format >= kPlanningIntentFormatV4 ? 1 : 0);
    EXPECT_EQ(intent->current_rack_via_direction, format >= kPlanningIntentFormatV4 ? 2 : 0);
    EXPECT_EQ(intent->rack_area_id, "area-3");
    EXPECT_EQ(intent->start_detector, format >= kPlanningIntentFormatV2);
    // V1 to V3's aligning_with_rack and the later docking share one slot.
    EXPECT_TRUE(intent->docking);
    EXPECT_EQ(intent->under_pallet, format == kPlanningIntentFormatLatest);
  }
}

// V1 has its single flag right after rack_area_id: a V1 record whose flag is
// false but whose body goes on with a true byte keeps docking false.
TEST(PlanningIntentFamily, V1FlagFollowsRackAreaId) {
  WireWriter v1;
  // Read as V2, these two flags would give start_detector false and docking true. Read as V1, the
  // first is docking and the last byte is left unread, so docking stays false.
  v1.i32(1).i32(2).i32(3).pose(0, 0, 0, 0, 0, 0, 1).string("a").boolean(false).boolean(true);
  auto reader = writeRecords("intent_v1.bag", "/planning_intent",
                             {{"old v1", layoutIdOf<PlanningIntentV1>(), v1.data()}});
  quor_msgs::PlanningIntentConstPtr intent;
  MessageFormat format = kMessageFormatNone;
  ASSERT_EQ(PlanningIntentReader::read(reader->records()[0], intent, format), kFamilyReadStored);
  EXPECT_FALSE(intent->docking);
  EXPECT_FALSE(intent->start_detector);
  // format is 2 here. The predicate tells that the value stored in docking was recorded as
  // aligning_with_rack.
  EXPECT_TRUE(planningIntentHasAligningWithRack(format));
  EXPECT_FALSE(planningIntentHasRackViaDirections(format));
}

TEST(PlanningIntentFamily, ShortRecordsOverrunAndUnknownLayoutClears) {
  std::vector<LayoutRecord> records;
  for (MessageFormat format = 2; format <= 6; ++format) {
    // Indexed by format - 2, so the order must be oldest first: format 2 picks V1 and format 6 the
    // latest layout.
    const telvor_test::LayoutId ids[] = {
        layoutIdOf<PlanningIntentV1>(), layoutIdOf<PlanningIntentV2>(),
        layoutIdOf<PlanningIntentV3>(), layoutIdOf<PlanningIntentV4>(),
        layoutIdOf<quor_msgs::PlanningIntent>()};
    // The byte cut off is the layout's last flag, so the overrun comes at the very end, after the
    // strings and the pose.
    records.push_back({"", ids[format - 2], intentBody(format).truncated(1)});
  }
  records.push_back({"unknown",
                     {"quor_msgs/PlanningIntent", "b5c1c9b7dfdfeca53a6f776e4e650c5", ""},
                     intentBody(6).data()});
  auto reader = writeRecords("intent_short.bag", "/planning_intent", records);
  for (size_t i = 0; i + 1 < records.size(); ++i) {
    SCOPED_TRACE(records[i].layout.dataType);
    quor_msgs::PlanningIntentConstPtr intent;
    MessageFormat format = kMessageFormatNone;
    EXPECT_THROW(PlanningIntentReader::read(reader->records()[i], intent, format),
                 ros::serialization::StreamOverrunException);
  }
  quor_msgs::PlanningIntentConstPtr intent;
  // Starts at the latest format, so the last check shows that an unmatched record sets it to
  // incompatible.
  MessageFormat format = 6;
  EXPECT_EQ(PlanningIntentReader::read(reader->records().back(), intent, format),
            kFamilyReadUnmatched);
  EXPECT_EQ(format, kMessageFormatIncompatible);
}

TEST(PlanningIntentFamily, TriesLatestThenNewestToOldest) {
  using Order = std::vector<std::pair<std::string, MessageFormat>>;
  EXPECT_EQ(PlanningIntentReader::layoutOrder(), (Order{{"quor_msgs/PlanningIntent", 6},
                                                        {"telvor_gui/PlanningIntentV4", 5},
                                                        {"telvor_gui/PlanningIntentV3", 4},
                                                        {"telvor_gui/PlanningIntentV2", 3},
                                                        {"telvor_gui/PlanningIntentV1", 2}}));
}

TEST(PlanningIntentFormatText, LabelsEveryValue) {
  // Here 6 is the latest layout, while the old ones are labelled by version, one less than their
  // number: 5 is old v4.
  const std::pair<MessageFormat, const char*> cases[] = {
      {-1, "[unknown]"}, {0, "none"},   {1, "incompatible"}, {2, "old v1"},   {3, "old v2"},
      {4, "old v3"},     {5, "old v4"}, {6, "latest"},       {7, "[unknown]"}};
  for (const auto& [format, text] : cases) {
    SCOPED_TRACE(format);
    EXPECT_EQ(planningIntentFormatText(format).toStdString(), text);
  }
}

TEST(PlanningIntentFamily, PredicateBounds) {
  // The first number is the lowest format for which the predicate holds; a second one, where
  // given, is the highest. Aligning with rack holds for 2 to 4, that is V1 to V3, and the others
  // hold from their first format up to the latest, 6.
  const PredicateCase cases[] = {
      {"planningIntentHasStartDetector", &planningIntentHasStartDetector, 3},
      {"planningIntentHasTargetId", &planningIntentHasTargetId, 4},
      {"planningIntentHasRackViaDirections", &planningIntentHasRackViaDirections, 5},
      {"planningIntentHasAligningWithRack", &planningIntentHasAligningWithRack, 2, 4},
      {"planningIntentHasUnderPallet", &planningIntentHasUnderPallet, 6},
  };
  for (const PredicateCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(telvor_test::predicateMismatches(c, kPlanningIntentFormatLatest),
              std::vector<int32_t>{});
  }
}

}  // namespace
}  // namespace telvor_gui

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPixmap>
#include <QRgba64>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <png.h>
#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>

#include "dialogs/tree_helpers.h"
#include "image/png_codec.h"
#include "messages/detected_rack_family.h"
#include "messages/detected_rack_layouts.h"
#include "messages/detected_rack_msg.h"
#include "messages/planning_intent_family.h"
#include "messages/planning_state.h"
#include "messages/planning_state_family.h"
#include "pages/detector_field_sections.h"
#include "pages/image_field_section.h"
#include "pages/planning_field_sections.h"
#include "quor_msgs/detected_pallet_msg.h"
#include "quor_msgs/planning_intent.h"
#include "support/largest_allocation.h"
#include "support/png_fixture.h"
#include "support/qt/camera_jpegs.h"
#include "support/qt/navi_frames.h"
#include "support/qt/qt_printers.h"
#include "support/qt/tree_rows.h"
#include "support/streamed_png.h"

namespace {

using telvor_test::childLabels;
using telvor_test::findTreeRow;
using telvor_test::greyJpeg;
using telvor_test::share;
using telvor_test::withJpegFrameSize;

class SectionTest : public ::testing::Test {
 protected:
  SectionTest() { tree.setColumnCount(2); }
  QTreeWidgetItem* sectionItem(const QString& label) {
    return new QTreeWidgetItem(&tree, QStringList{label, QString()});
  }
  QString value(const QStringList& labels) const {
    QTreeWidgetItem* item = findTreeRow(tree, labels);
    return item ? item->text(1) : QStringLiteral("<no row>");
  }
  QTreeWidget tree;
};

const ros::Time kStamp(1700000000, 500000000);
const char* const kStampText = "2023-11-14 22:13:20.500";

TEST_F(SectionTest, NewRackRowsFollowTheLayout) {
  RackV2NewFieldSection section;
  QTreeWidgetItem* item = sectionItem(QString());
  section.build(item);
  EXPECT_EQ(item->text(0), "Rack V2 (new)");
  EXPECT_TRUE(item->isHidden());
  EXPECT_EQ(
      childLabels(tree, item),
      (QStringList{"action_id", "rack_detected", "rack_id", "width", "height", "width(aligned)",
                   "height(aligned)", "frame_id", "pose", "should_avoid_rack",
                   "rack_moved_on_robot", "measuring_size", "spec", "stamp"}));

  telvor_gui::DetectedRackMsg rack;
  rack.header.frame_id = "map";
  rack.action_id = 42;
  rack.rack_detected = true;
  rack.rack_id = "R-7";
  rack.rack.width = 2.0f;
  rack.rack.height = 4.0f;
  rack.aligned_rack.width = 1.5f;
  rack.rack_margin = {0.1f, 0.2f, 0.3f, 0.4f};
  rack.leg_radius = 0.05f;
  rack.rack_alignment = "front";
  rack.rack_cargo_to_jack_front_edge_min_distance = 0.25f;

  struct Case {
    telvor_gui::MessageFormat format;
    const char* section;
    const char* actionId;
    const char* rackId;
    const char* legRadius;
    const char* alignment;
    const char* cargo;
  };
  const Case cases[] = {
      {telvor_gui::kDetectedRackFormatV3_1, "(old v3.1 format)", "42", "N/A", "N/A", "N/A", "N/A"},
      {telvor_gui::kDetectedRackFormatLatest, "(latest format)", "N/A", "R-7", "0.05", "front",
       "N/A"},
      {telvor_gui::kDetectedRackFormatV7, "(old v7 format)", "N/A", "R-7", "0.05", "front", "0.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    section.update(share(rack), kStamp, c.format);
    EXPECT_FALSE(item->isHidden());
    EXPECT_EQ(item->text(1), c.section);
    EXPECT_EQ(value({"Rack V2 (new)", "action_id"}), c.actionId);
    EXPECT_EQ(value({"Rack V2 (new)", "rack_detected"}), "TRUE");
    EXPECT_EQ(value({"Rack V2 (new)", "rack_id"}), c.rackId);
    EXPECT_EQ(value({"Rack V2 (new)", "width"}), "2");
    EXPECT_EQ(value({"Rack V2 (new)", "width(aligned)"}), "1.5");
    EXPECT_EQ(value({"Rack V2 (new)", "frame_id"}), "map");
    EXPECT_EQ(value({"Rack V2 (new)", "spec", "leg_radius"}), c.legRadius);
    EXPECT_EQ(value({"Rack V2 (new)", "spec", "rack_alignment"}), c.alignment);
    EXPECT_EQ(value({"Rack V2 (new)", "spec", "rack_cargo_to_jack_front_edge_min_distance"}),
              c.cargo);
    EXPECT_EQ(value({"Rack V2 (new)", "stamp"}), kStampText);
  }
  EXPECT_EQ(value({"Rack V2 (new)", "spec", "rack_margin"}), "(0.1, 0.2, 0.3, 0.4)");
  EXPECT_EQ(value({"Rack V2 (new)", "pose", "legs"}),
            "(2.00000, -1.00000), (-2.00000, -1.00000), (-2.00000, 1.00000), (2.00000, 1.00000)");

  section.update(nullptr, ros::Time(), telvor_gui::kMessageFormatNone);
  EXPECT_TRUE(item->isHidden());
  EXPECT_EQ(value({"Rack V2 (new)", "rack_id"}), "R-7");  // kept while hidden
}

TEST_F(SectionTest, NewRackRowsOfEveryLayout) {
  RackV2NewFieldSection section;
  QTreeWidgetItem* item = sectionItem(QString());
  section.build(item);
  telvor_gui::DetectedRackMsg rack;
  rack.action_id = 8;
  rack.rack_id = "R-2";
  rack.rack_moved_on_robot = true;
  rack.measuring_size = false;
  rack.leg_radius = 0.04f;
  rack.foot_radius = 0.06f;
  rack.rack_margin = {1, 2, 3, 4};
  rack.rack_alignment = "back";
  rack.rack_alignment_margin_back = 0.2f;
  rack.rack_cargo_to_jack_front_edge_min_distance = 0.3f;
  rack.rack_extra_leg_offset = 0.1f;

  // Which rows each layout fills, in the order: action_id,
  // rack_moved_on_robot, rack_id, measuring_size, the rack's leg, foot and
  // margin sizes, the alignment rows, the cargo distance.
  struct Case {
    telvor_gui::MessageFormat format;
    const char* section;
    const char* filled;
  };
  const Case cases[] = {
      {3, "(old v2 format)", "-------"},   {4, "(old v3 format)", "-v-----"},
      {5, "(old v3.1 format)", "vv-----"}, {6, "(old v4 format)", "-vv----"},
      {7, "(old v5 format)", "-vvv---"},   {8, "(old v6 format)", "-vvvv--"},
      {9, "(old v7 format)", "-vvvvvv"},   {10, "(latest format)", "-vvvvv-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    section.update(share(rack), kStamp, c.format);
    const auto shown = [&c](int column, const char* text) {
      return QString(c.filled[column] == 'v' ? text : "N/A");
    };
    EXPECT_EQ(item->text(1), c.section);
    EXPECT_EQ(value({"Rack V2 (new)", "action_id"}), shown(0, "8"));
    EXPECT_EQ(value({"Rack V2 (new)", "rack_moved_on_robot"}), shown(1, "TRUE"));
    EXPECT_EQ(value({"Rack V2 (new)", "rack_id"}), shown(2, "R-2"));
    EXPECT_EQ(value({"Rack V2 (new)", "measuring_size"}), shown(3, "FALSE"));
    EXPECT_EQ(value({"Rack V2 (new)", "spec", "leg_radius"}), shown(4, "0.04"));
    EXPECT_EQ(value({"Rack V2 (new)", "spec", "foot_radius"}), shown(4, "0.06"));
    EXPECT_EQ(value({"Rack V2 (new)", "spec", "rack_margin"}), shown(4, "(1, 2, 3, 4)"));
    EXPECT_EQ(value({"Rack V2 (new)", "spec", "rack_alignment"}), shown(5, "back"));
    EXPECT_EQ(value({"Rack V2 (new)", "spec", "rack_alignment_margin_back"}), shown(5, "0.2"));
    EXPECT_EQ(value({"Rack V2 (new)", "spec", "rack_extra_leg_offset"}), shown(5, "0.1"));
    EXPECT_EQ(value({"Rack V2 (new)", "spec", "rack_cargo_to_jack_front_edge_min_distance"}),
              shown(6, "0.3"));
    EXPECT_EQ(findTreeRow(tree, {"Rack V2 (new)", "measuring_size"})
                  ->data(1, Qt::ForegroundRole)
                  .isValid(),
              c.filled[3] == 'v');
  }
}

TEST_F(SectionTest, OldRackRows) {
  RackV2OldFieldSection section;
  QTreeWidgetItem* item = sectionItem(QString());
  section.build(item);
  EXPECT_EQ(item->text(0), "Rack V2 (old)");
  telvor_gui::DetectedRackMsgV1 rack;
  rack.rack_in_map.pose = {1.0f, 2.0f, 0.0f};
  rack.rack_in_map.width = 0.8f;
  rack.rack_in_map.height = 1.2f;
  rack.rack_in_base_link.pose = {0.5f, 0.0f, 0.0f};
  section.update(&rack, kStamp, telvor_gui::kDetectedRackFormatV1);
  EXPECT_FALSE(item->isHidden());
  EXPECT_EQ(item->text(1), "(old v1 format)");
  EXPECT_EQ(value({"Rack V2 (old)", "width"}), "0.8");
  EXPECT_EQ(value({"Rack V2 (old)", "height"}), "1.2");
  EXPECT_EQ(value({"Rack V2 (old)", "pose(map)"}), "(1.000, 2.000), ori=0.000(0.0\u00b0)");
  EXPECT_EQ(value({"Rack V2 (old)", "pose(base_link)"}), "(0.500, 0.000), ori=0.000(0.0\u00b0)");
  EXPECT_EQ(value({"Rack V2 (old)", "should_avoid_rack"}), "FALSE");
  EXPECT_EQ(value({"Rack V2 (old)", "stamp"}), kStampText);
  section.update(nullptr, ros::Time(), telvor_gui::kMessageFormatNone);
  EXPECT_TRUE(item->isHidden());
}

TEST_F(SectionTest, PalletRows) {
  PalletFieldSection section;
  section.build(sectionItem("Pallet"));
  quor_msgs::DetectedPalletMsg pallet;
  pallet.detected = true;
  pallet.pallet_id = "P1";
  pallet.header.frame_id = "map";
  pallet.pose = {3.0f, 4.0f, 0.0f};
  pallet.size.width = 1.2f;
  pallet.size.pocket_spacing = 0.5f;
  section.update(share(pallet), kStamp);
  EXPECT_EQ(value({"Pallet", "detected"}), "TRUE");
  EXPECT_EQ(value({"Pallet", "pallet_id"}), "P1");
  EXPECT_EQ(value({"Pallet", "frame_id"}), "map");
  EXPECT_EQ(value({"Pallet", "pose"}), "(3.000, 4.000), ori=0.000(0.0\u00b0)");
  EXPECT_EQ(value({"Pallet", "size"}), "");
  EXPECT_EQ(value({"Pallet", "size", "width"}), "1.2");
  EXPECT_EQ(value({"Pallet", "size", "pocket_spacing"}), "0.5");
  EXPECT_EQ(value({"Pallet", "stamp"}), kStampText);

  // A record that failed to decode: its stamp shows, the rows read N/A.
  section.update(nullptr, kStamp);
  EXPECT_EQ(value({"Pallet", "detected"}), "N/A");
  EXPECT_EQ(value({"Pallet", "pose"}), "N/A");
  EXPECT_FALSE(findTreeRow(tree, {"Pallet", "pose"})->data(1, PoseRole).isValid());
  EXPECT_EQ(value({"Pallet", "size", "height"}), "N/A");
  EXPECT_EQ(value({"Pallet", "stamp"}), kStampText);
  section.update(nullptr, ros::Time());
  EXPECT_EQ(value({"Pallet", "stamp"}), "N/A");
}

TEST_F(SectionTest, PlanningIntentRowsFollowTheLayout) {
  PlanningIntentFieldSection section;
  QTreeWidgetItem* item = sectionItem("/planning_intent");
  section.build(item);
  quor_msgs::PlanningIntent intent;
  intent.action_id = 5;
  intent.type = 1;
  intent.state = 2;
  intent.target_id = "T9";
  intent.target_pose.position.x = 1.0;
  intent.target_pose.orientation.w = 1.0;
  intent.target_rack_via_direction = 1;
  intent.rack_area_id = "A";
  intent.docking = true;
  intent.under_pallet = true;
  intent.start_detector = true;

  for (telvor_gui::MessageFormat format = telvor_gui::kPlanningIntentFormatV1;
       format <= telvor_gui::kPlanningIntentFormatLatest; ++format) {
    SCOPED_TRACE(format);
    section.update(share(intent), format);
    EXPECT_EQ(item->text(1),
              QStringLiteral("(%1 format)")
                  .arg(QString::fromUtf8(telvor_gui::planningIntentFormatText(format).data(),
                                         telvor_gui::planningIntentFormatText(format).length())));
    EXPECT_EQ(value({"/planning_intent", "action_id"}), "5");
    EXPECT_EQ(value({"/planning_intent", "target_id"}),
              telvor_gui::planningIntentHasTargetId(format) ? "T9" : "N/A");
    EXPECT_EQ(value({"/planning_intent", "target_pose"}), "(1.000, 0.000), ori=0.000(0.0\u00b0)");
    EXPECT_EQ(value({"/planning_intent", "rack_area_id"}), "A");
    EXPECT_EQ(value({"/planning_intent", "start_detector"}),
              telvor_gui::planningIntentHasStartDetector(format) ? "TRUE" : "N/A");
    EXPECT_EQ(value({"/planning_intent", "under_pallet"}),
              telvor_gui::planningIntentHasUnderPallet(format) ? "TRUE" : "N/A");
    const QString tenth = item->child(9)->text(0);
    if (telvor_gui::planningIntentHasRackViaDirections(format)) {
      EXPECT_EQ(tenth, "docking");
      EXPECT_EQ(item->child(9)->text(1), "TRUE");
      EXPECT_NE(value({"/planning_intent", "target_rack_via_direction"}), "N/A");
    } else if (telvor_gui::planningIntentHasAligningWithRack(format)) {
      EXPECT_EQ(tenth, "aligning_with_rack");
      EXPECT_EQ(item->child(9)->text(1), "TRUE");
    } else {
      EXPECT_EQ(tenth, "docking");
      EXPECT_EQ(item->child(9)->text(1), "N/A");
    }
  }
  section.update(share(intent), telvor_gui::kPlanningIntentFormatV2);
  EXPECT_EQ(item->child(9)->text(0), "aligning_with_rack");

  section.update(nullptr, telvor_gui::kMessageFormatNone);
  EXPECT_EQ(item->text(1), "");
  EXPECT_EQ(value({"/planning_intent", "type"}), "N/A");
  EXPECT_FALSE(findTreeRow(tree, {"/planning_intent", "target_pose"})->data(1, PoseRole).isValid());
  EXPECT_EQ(item->child(9)->text(1), "N/A");
}

TEST_F(SectionTest, PlanningStateFailReasonsGrowAndShrink) {
  PlanningStateFieldSection section;
  QTreeWidgetItem* item = sectionItem("/planning_state");
  section.build(item);
  QTreeWidgetItem* reasons = findTreeRow(tree, {"/planning_state", "fail_reasons"});
  telvor_gui::PlanningState state;
  state.action_id = 3;
  state.fail_reasons = {1, 2, 3, 4, 5};
  state.remaining_distance = 12.5f;
  state.target_poses.resize(2);
  state.target_poses[0].position.x = 2.0;
  state.target_poses[0].orientation.w = 1.0;
  state.map_uid = "m1";
  state.moving_relatively = true;
  state.in_slope_area = true;
  state.aligning_with_rack = true;
  section.update(share(state), telvor_gui::kPlanningStateFormatLatest);
  EXPECT_EQ(item->text(1), "(latest format)");
  EXPECT_EQ(reasons->text(1), "size=5");
  EXPECT_EQ(reasons->childCount(), 5);
  state.fail_reasons = {7, 8, 9};
  section.update(share(state), telvor_gui::kPlanningStateFormatLatest);
  EXPECT_EQ(reasons->text(1), "size=3");
  ASSERT_EQ(reasons->childCount(), 3);
  EXPECT_EQ(reasons->child(2)->text(0), "fail_reasons[2]");
  EXPECT_EQ(value({"/planning_state", "remaining_distance"}), "12.5");
  EXPECT_EQ(value({"/planning_state", "target_poses"}), "2");
  EXPECT_EQ(value({"/planning_state", "target_poses", "target_poses[0]"}),
            "(2.000, 0.000), ori=0.000(0.0\u00b0)");
  EXPECT_EQ(value({"/planning_state", "map_uid"}), "m1");
  EXPECT_EQ(value({"/planning_state", "flags"}), "");

  // Layout "old v6": the flags it lacks read N/A.
  section.update(share(state), telvor_gui::kPlanningStateFormatV6);
  EXPECT_EQ(value({"/planning_state", "flags", "moving_relatively"}),
            telvor_gui::planningStateHasMovingRelatively(telvor_gui::kPlanningStateFormatV6)
                ? "TRUE"
                : "N/A");
  EXPECT_EQ(
      value({"/planning_state", "flags", "in_slope_area"}),
      telvor_gui::planningStateHasInSlopeArea(telvor_gui::kPlanningStateFormatV6) ? "TRUE" : "N/A");
  EXPECT_EQ(value({"/planning_state", "flags", "aligning_with_rack"}),
            telvor_gui::planningStateHasAligningWithRack(telvor_gui::kPlanningStateFormatV6)
                ? "TRUE"
                : "N/A");

  section.update(nullptr, telvor_gui::kMessageFormatIncompatible);
  EXPECT_EQ(item->text(1), "(incompatible format)");
  EXPECT_EQ(reasons->text(1), "N/A");
  EXPECT_EQ(reasons->childCount(), 0);
  EXPECT_EQ(value({"/planning_state", "target_poses", "target_poses[0]"}), "N/A");
  EXPECT_EQ(value({"/planning_state", "flags", "in_elevator"}), "N/A");
}

TEST_F(SectionTest, PlanningStateListsTheFirstReasonsOfAVeryLongList) {
  PlanningStateFieldSection section;
  section.build(sectionItem("/planning_state"));
  QTreeWidgetItem* reasons = findTreeRow(tree, {"/planning_state", "fail_reasons"});
  const size_t bound = PlanningStateFieldSection::kMaxFailReasonRows;
  struct Case {
    size_t reasons;
    QString text;
    size_t rows;
  };
  const Case cases[] = {
      {bound, QStringLiteral("size=%1").arg(bound), bound},
      {bound + 1, QStringLiteral("first %2 of %1 shown: size=%1").arg(bound + 1).arg(bound), bound},
      {2, QStringLiteral("size=2"), 2},
  };
  telvor_gui::PlanningState state;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reasons);
    state.fail_reasons.assign(c.reasons, 0);
    state.fail_reasons[c.rows - 1] = 11;
    section.update(share(state), telvor_gui::kPlanningStateFormatLatest);
    EXPECT_EQ(reasons->text(1), c.text);
    ASSERT_EQ(reasons->childCount(), int(c.rows));
    QTreeWidgetItem* last = reasons->child(int(c.rows) - 1);
    EXPECT_EQ(last->text(0), QStringLiteral("fail_reasons[%1]").arg(c.rows - 1));
    EXPECT_EQ(last->text(1), "NO_GLOBAL_PATH (11)");
  }
}

TEST_F(SectionTest, PlanningStateRowsOfEveryLayout) {
  PlanningStateFieldSection section;
  QTreeWidgetItem* item = sectionItem("/internal/planning_state");
  section.build(item);
  telvor_gui::PlanningState state;
  state.action_id = 11;
  state.action_type = 0;
  state.move_state = 2;
  state.stuck_state = 1;
  state.progress_stuck_reason = 1101;
  state.map_uid = "m-4";
  state.fail_reasons = {0};
  state.in_elevator = state.in_slope_area = state.viewport_blocked = 1;
  state.moving_relatively = state.aligning_with_rack = state.unloading_rack = 1;
  state.in_lidar_deceitful_area = state.in_dynamic_area = state.docking_with_poi = 1;
  state.is_waiting_for_dest = state.going_back_to_charger = 1;

  // The rows below in this order, 'v' where the layout carries the field.
  const char* const rows[] = {"progress_stuck_reason", "map_uid",
                              "fail_reasons",          "in_elevator",
                              "in_slope_area",         "viewport_blocked",
                              "moving_relatively",     "aligning_with_rack",
                              "unloading_rack",        "in_lidar_deceitful_area",
                              "in_dynamic_area",       "docking_with_poi",
                              "is_waiting_for_dest",   "going_back_to_charger"};
  struct Case {
    telvor_gui::MessageFormat format;
    const char* filled;
  };
  const Case cases[] = {
      {2, "--------------"},  {3, "v-------------"},  {4, "vv-v-v--------"},
      {5, "vv-v-v--------"},  {6, "vv-v-vv-------"},  {7, "vv-vvvv-------"},
      {8, "vv-vvvvv------"},  {9, "vv-vvvvv-v----"},  {10, "vvvvvvvv-v----"},
      {11, "vvvvvv-vvv----"}, {12, "vvvvvv-vvv-v--"}, {13, "vvvvvv-vvv-vv-"},
      {14, "vvvvvv-vvv-vv-"}, {15, "vvvvvv-vvvvvv-"}, {16, "vvvvvv-vvvvvvv"},
  };
  for (const Case& c : cases) {
    const QString label = c.format == telvor_gui::kPlanningStateFormatLatest
                              ? QStringLiteral("latest")
                              : QStringLiteral("old v%1").arg(c.format - 1);
    SCOPED_TRACE(label.toStdString());
    section.update(share(state), c.format);
    EXPECT_EQ(item->text(1), QStringLiteral("(%1 format)").arg(label));
    EXPECT_EQ(value({"/internal/planning_state", "action_id"}), "11");
    EXPECT_EQ(value({"/internal/planning_state", "action_type"}), "NONE (0)");
    EXPECT_EQ(value({"/internal/planning_state", "move_state"}), "MOVING (2)");
    EXPECT_EQ(value({"/internal/planning_state", "stuck_state"}), "MOVE_STUCK (1)");
    for (size_t row = 0; row < std::size(rows); ++row) {
      SCOPED_TRACE(rows[row]);
      const bool filled = c.filled[row] == 'v';
      const QStringList path = row < 3
                                   ? QStringList{"/internal/planning_state", rows[row]}
                                   : QStringList{"/internal/planning_state", "flags", rows[row]};
      QString expected = filled ? "TRUE" : "N/A";
      if (row == 0)
        expected = filled ? "VIRTUAL_WALL (1101)" : "N/A";
      else if (row == 1)
        expected = filled ? "m-4" : "N/A";
      else if (row == 2)
        expected = filled ? "size=1" : "N/A";
      EXPECT_EQ(value(path), expected);
      if (row >= 3) {
        EXPECT_EQ(findTreeRow(tree, path)->data(1, Qt::ForegroundRole).isValid(), filled);
      }
    }
    EXPECT_EQ(findTreeRow(tree, {"/internal/planning_state", "fail_reasons"})->childCount(),
              c.filled[2] == 'v' ? 1 : 0);
  }
}

sensor_msgs::Image depthImage(uint32_t width, uint32_t height, std::vector<uint16_t> values) {
  sensor_msgs::Image image;
  image.encoding = "16UC1";
  image.width = width;
  image.height = height;
  image.step = width * 2;
  for (uint16_t v : values) {
    image.data.push_back(static_cast<uint8_t>(v & 0xff));
    image.data.push_back(static_cast<uint8_t>(v >> 8));
  }
  return image;
}

TEST_F(SectionTest, DepthImageRows) {
  ImageFieldSection section;
  section.build(sectionItem("Forward"));
  sensor_msgs::Image image = depthImage(2, 1, {0, 65535});
  image.header.stamp = ros::Time(1700000000, 0);
  section.update(kStamp, &image);
  EXPECT_EQ(value({"Forward", "msg stamp"}), kStampText);
  EXPECT_EQ(value({"Forward", "header stamp"}), "2023-11-14 22:13:20.000");
  EXPECT_EQ(value({"Forward", "width"}), "2");
  EXPECT_EQ(value({"Forward", "height"}), "1");
  EXPECT_EQ(value({"Forward", "pixel min/max"}), "0/65535");
  QTreeWidgetItem* imageRow = findTreeRow(tree, {"Forward", "image"});
  EXPECT_EQ(imageRow->text(1), "");
  const QImage shown = imageRow->data(1, Qt::DecorationRole).value<QPixmap>().toImage();
  ASSERT_EQ(shown.size(), QSize(2, 1));
  EXPECT_EQ(qGray(shown.pixel(0, 0)), 0);
  EXPECT_EQ(qGray(shown.pixel(1, 0)), 255);

  // A buffer shorter than its rows: an error in the image row, nothing
  // read past the end (the data holds exactly what is left).
  sensor_msgs::Image cut = depthImage(3, 2, {1, 2, 3, 4, 5});
  cut.data.shrink_to_fit();
  section.update(kStamp, &cut);
  EXPECT_EQ(value({"Forward", "width"}), "3");
  EXPECT_EQ(value({"Forward", "image"}), "Error: data length (10) below the image size (12).");
  EXPECT_TRUE(imageRow->data(1, Qt::DecorationRole).value<QPixmap>().isNull());
  EXPECT_EQ(value({"Forward", "pixel min/max"}), "N/A");

  image.encoding = "32FC1";
  section.update(kStamp, &image);
  EXPECT_EQ(value({"Forward", "pixel min/max"}), "N/A");
  EXPECT_TRUE(imageRow->data(1, Qt::DecorationRole).value<QPixmap>().isNull());

  section.update(kStamp, nullptr);
  EXPECT_EQ(value({"Forward", "width"}), "N/A");
  EXPECT_EQ(value({"Forward", "image"}), "N/A");
}

TEST(DepthImageToPixmap, ShortOrStrangeImagesGiveNoPicture) {
  struct Case {
    const char* why;
    sensor_msgs::Image image;
    const char* error;
  };
  sensor_msgs::Image shortData = depthImage(4, 4, {1, 2, 3});
  sensor_msgs::Image smallStep = depthImage(4, 1, {1, 2, 3, 4});
  smallStep.step = 6;
  sensor_msgs::Image bigEndian = depthImage(1, 1, {1});
  bigEndian.is_bigendian = 1;
  sensor_msgs::Image empty = depthImage(0, 5, {});
  const Case cases[] = {
      {"data shorter than step x height", shortData,
       "Error: data length (6) below the image size (32)."},
      {"step below two bytes per pixel", smallStep, "Error: row step (6) below 2 bytes per pixel."},
      {"big-endian", bigEndian, ""},
      {"no pixels", empty, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const DepthImagePicture picture = depthImageToPixmap(c.image);
    EXPECT_TRUE(picture.pixmap.isNull());
    EXPECT_EQ(picture.error, c.error);
  }
  // A picture is made of up to 2048 x 2048 pixels.
  struct Size {
    uint32_t width;
    uint32_t height;
    const char* error;
  };
  const Size sizes[] = {{2048, 2048, ""}, {2049, 2048, "Error: image too large."}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.width);
    sensor_msgs::Image large = depthImage(size.width, size.height, {});
    large.data.assign(size_t(2) * size.width * size.height, 1);
    const DepthImagePicture picture = depthImageToPixmap(large);
    EXPECT_EQ(picture.error, size.error);
    EXPECT_EQ(picture.pixmap.size(),
              *size.error ? QSize(0, 0) : QSize(int(size.width), int(size.height)));
  }

  // A padded row step is honoured.
  sensor_msgs::Image padded = depthImage(1, 2, {100, 9, 300, 9});
  padded.width = 1;
  padded.step = 4;
  const DepthImagePicture picture = depthImageToPixmap(padded);
  EXPECT_EQ(picture.min, 100);
  EXPECT_EQ(picture.max, 300);
}

sensor_msgs::CompressedImage compressedImage(const char* format, const QByteArray& bytes) {
  sensor_msgs::CompressedImage image;
  image.format = format;
  image.data.assign(bytes.begin(), bytes.end());
  return image;
}

sensor_msgs::CompressedImage compressedImage(const char* format,
                                             const std::vector<uint8_t>& bytes) {
  sensor_msgs::CompressedImage image;
  image.format = format;
  image.data = bytes;
  return image;
}

// `picture` in the file format `format` ("JPEG", "PNG").
QByteArray encoded(const QImage& picture, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  EXPECT_TRUE(writer.write(picture)) << writer.errorString().toStdString();
  return bytes;
}

// A picture whose every pixel differs from its neighbours, in `format`.
QImage patterned(int width, int height, QImage::Format format) {
  QImage picture(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x)
      line[x] = qRgba((x * 7 + y) & 255, (x ^ y) & 255, (x * y >> 5) & 255, (x + 3 * y) & 255);
  }
  return picture.convertToFormat(format);
}

// The picture the field tree showed of an image before: the whole picture
// decoded by Qt, scaled smoothly to 320 pixels a side at most.
QImage shownAsBefore(const sensor_msgs::CompressedImage& message) {
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(message.data.data()),
                                             int(message.data.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, QByteArray::fromStdString(message.format));
  QImage image = reader.read();
  if (image.width() > 320 || image.height() > 320)
    image = image.scaled(320, 320, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return QPixmap::fromImage(image).toImage();
}

// Pictures of a camera's size keep every pixel they were shown with.
TEST(CameraImageToPixmap, OrdinaryPicturesAreShownAsBefore) {
  struct Case {
    const char* why;
    sensor_msgs::CompressedImage image;
  };
  const Case cases[] = {
      {"a camera's JPEG",
       compressedImage("jpeg", encoded(patterned(1280, 720, QImage::Format_RGB32), "JPEG"))},
      {"a PNG with alpha",
       compressedImage("png", encoded(patterned(800, 600, QImage::Format_ARGB32), "PNG"))},
      {"a PNG of 16-bit samples with alpha",
       compressedImage("png", encoded(patterned(640, 480, QImage::Format_RGBA64), "PNG"))},
      {"a grey PNG",
       compressedImage("png", encoded(patterned(1000, 500, QImage::Format_Grayscale8), "PNG"))},
      {"a palette PNG",
       compressedImage("png", encoded(patterned(400, 700, QImage::Format_Indexed8), "PNG"))},
      {"a PNG not wider than shown, with alpha",
       compressedImage("png", encoded(patterned(320, 200, QImage::Format_ARGB32), "PNG"))},
      {"a format Qt reads by its content",
       compressedImage("rgb8; jpeg compressed bgr8",
                       encoded(patterned(900, 900, QImage::Format_RGB32), "JPEG"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const CameraPicture picture = cameraImageToPixmap(c.image);
    EXPECT_EQ(picture.error, "");
    const QImage before = shownAsBefore(c.image);
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(picture.pixmap.toImage(), before);
  }
}

// The colour of each quarter of the large test pictures, and of its
// centre: opaque red, half-transparent blue, a green whose 16-bit samples
// differ in their low bytes, and white.
struct Quarter {
  uint16_t red, green, blue, alpha;
};
const Quarter kQuarters[4] = {{0xFFFF, 0, 0, 0xFFFF},
                              {0, 0, 0xFFFF, 0x80FF},
                              {0x12FF, 0xA801, 0x3480, 0xFFFF},
                              {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}};
const Quarter& quarterAt(int x, int y, int width, int height) {
  return kQuarters[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
}

// A PNG of RGBA samples of `bitDepth` bits in four quarters.
std::vector<uint8_t> quartersPng(int width, int height, int bitDepth, bool interlaced) {
  // The rows of each half are alike: made once, copied into each row.
  std::vector<uint8_t> halves[2];
  for (int half = 0; half < 2; ++half) {
    for (int x = 0; x < width; ++x) {
      const Quarter& q = quarterAt(x, half * height / 2, width, height);
      for (uint16_t sample : {q.red, q.green, q.blue, q.alpha}) {
        halves[half].push_back(uint8_t(sample >> 8));
        if (bitDepth == 16)
          halves[half].push_back(uint8_t(sample));
      }
    }
  }
  return telvor_test::streamedPng(width, height, PNG_COLOR_TYPE_RGB_ALPHA, bitDepth, interlaced, 1,
                                  [&halves, height](int y, uint8_t* row) {
                                    const std::vector<uint8_t>& pattern =
                                        halves[y < height / 2 ? 0 : 1];
                                    std::memcpy(row, pattern.data(), pattern.size());
                                  });
}

// A picture too large to decode whole is shrunk while it is decoded: each
// shown pixel is the average of the pixels it covers, so the quarters keep
// their colours exactly. A 16-bit sample shows as the nearest of 256 levels,
// as Qt shows it (0x12FF as 0x13, 0xA801 as 0xA7), not as its high byte.
TEST(CameraImageToPixmap, ALargePngIsShrunkWhileItIsDecoded) {
  struct Case {
    const char* why;
    int width, height, bitDepth;
    bool interlaced;
    QSize shown;
  };
  const Case cases[] = {
      {"16-bit samples", 4100, 4100, 16, false, QSize(320, 320)},
      {"8-bit samples, interlaced, taller than wide", 4000, 4200, 8, true, QSize(304, 320)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const CameraPicture picture = cameraImageToPixmap(
        compressedImage("png", quartersPng(c.width, c.height, c.bitDepth, c.interlaced)));
    EXPECT_EQ(picture.error, "");
    // Premultiplied, as the picture holds it.
    const QImage shown =
        picture.pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(shown.size(), c.shown);
    for (int y = 0; y < shown.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
      for (int x = 0; x < shown.width(); ++x) {
        const Quarter& q = quarterAt(x, y, shown.width(), shown.height());
        // An 8-bit picture holds the high bytes.
        const auto level = [&c](uint16_t sample) {
          return c.bitDepth == 16 ? (sample * 255 + 32767) / 65535 : sample >> 8;
        };
        // The half-transparent quarter's blue is full: premultiplying its
        // level gives what premultiplying its 16 bits does.
        const int alpha = level(q.alpha);
        const auto premultiplied = [alpha, &level](uint16_t sample) {
          return (level(sample) * alpha + 127) / 255;
        };
        const QRgb expected =
            qRgba(premultiplied(q.red), premultiplied(q.green), premultiplied(q.blue), alpha);
        const QRgb actual = line[x];
        if (actual != expected) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << actual << ", not "
                        << expected;
          return;
        }
      }
    }
  }
}

// Other formats too large to decode whole are read at the shown size by
// their Qt reader (JPEG decodes at a reduced scale).
TEST(CameraImageToPixmap, ALargeJpegIsReadAtTheShownSize) {
  QImage quarters(4200, 4000, QImage::Format_RGB32);
  quarters.fill(Qt::white);
  for (int y = 0; y < 2000; ++y)
    std::fill_n(reinterpret_cast<QRgb*>(quarters.scanLine(y)), 2100, qRgb(255, 0, 0));
  const CameraPicture picture =
      cameraImageToPixmap(compressedImage("jpeg", encoded(quarters, "JPEG")));
  EXPECT_EQ(picture.error, "");
  const QImage shown = picture.pixmap.toImage();
  ASSERT_EQ(shown.size(), QSize(320, 304));
  const auto near = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
           std::abs(qBlue(a) - qBlue(b)) <= 8;
  };
  EXPECT_TRUE(near(shown.pixel(80, 76), qRgb(255, 0, 0)));
  EXPECT_TRUE(near(shown.pixel(240, 76), qRgb(255, 255, 255)));
  EXPECT_TRUE(near(shown.pixel(80, 228), qRgb(255, 255, 255)));
}

// A grey picture of one bit a pixel whose rows are alike: deflated, its
// data refers back a whole row, 513 bytes and more.
std::vector<uint8_t> stripedBitsPng(int width, int height) {
  std::vector<uint8_t> row((size_t(width) + 7) / 8);
  for (size_t i = 0; i < row.size(); ++i)
    row[i] = uint8_t(i * 37 + i / 7);
  return telvor_test::streamedPng(
      width, height, PNG_COLOR_TYPE_GRAY, 1, false, 1,
      [&row](int, uint8_t* out) { std::copy(row.begin(), row.end(), out); });
}

// Damage that Qt's PNG reader reads past is read past on both sides of
// the size decoded whole, and the picture is the sound picture's: a zlib
// stream that declares a 256-byte window ("invalid distance too far back"
// where libpng checks it) and one of libpng's benign errors (a
// transparency chunk of the wrong length for grey).
TEST(CameraImageToPixmap, DamageQtReadsPastIsReadPastAtAnySize) {
  for (const QSize& size : {QSize(4100, 4000), QSize(4100, 4100)}) {
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    const std::vector<uint8_t> sound = stripedBitsPng(size.width(), size.height());
    const CameraPicture soundPicture = cameraImageToPixmap(compressedImage("png", sound));
    ASSERT_EQ(soundPicture.error, "");
    const QImage expected = soundPicture.pixmap.toImage();
    ASSERT_EQ(expected.size(), QSize(320, size.height() * 320 / size.width()));
    struct Case {
      const char* why;
      std::vector<uint8_t> png;
    };
    const Case cases[] = {
        {"a 256-byte window declared", kivo_test::withDeclaredZlibWindow(sound, 8)},
        {"a transparency chunk of one byte", kivo_test::withChunkAfterHeader(sound, "tRNS", {1})},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.why);
      const CameraPicture picture = cameraImageToPixmap(compressedImage("png", c.png));
      EXPECT_EQ(picture.error, "");
      EXPECT_EQ(picture.pixmap.toImage(), expected);
    }
  }
}

// Where libpng alone reads a picture otherwise than Qt's PNG reader, the
// verdict and the colours are Qt's on both sides of the size decoded whole
// (16 Mi pixels): a file whose last CRC is cut short is shown; a palette
// index past the palette's entries shows the first entry's colour (index 1
// of a 1-bit picture white); a grey value that a transparency chunk names
// past what the bit depth holds makes nothing transparent; a second palette
// or an unknown critical chunk after the image data is damage. 16-bit
// samples of every colour type show as Qt shows them: it keeps the 16
// bits, premultiplies a colour by its alpha before it scales the picture
// and only then rounds it to 8 bits, so that a colour of 8-bit level 0x5B
// under an alpha of level 0x50 shows as 0x1C, not 0x1D, and its rounding of
// the premultiplication is kept where it is not exact. Each picture is of
// one colour, so a shown picture is that colour wherever it is shrunk.
// (Qt's reader makes nearly every pixel of a 16-bit RGB picture with a
// transparent colour transparent, whatever its colour: not a picture to
// show the same.)
TEST(CameraImageToPixmap, APictureIsTakenAsQtTakesItAtAnySize) {
  const auto filled = [](int side, int colorType, int bitDepth, uint8_t byte,
                         const std::vector<uint8_t>& palette = {}) {
    const size_t rowBytes = (size_t(side) * size_t(bitDepth) + 7) / 8;
    return telvor_test::streamedPng(
        side, side, colorType, bitDepth, false, 1,
        [rowBytes, byte](int, uint8_t* row) { std::fill_n(row, rowBytes, byte); }, palette);
  };
  // Every pixel of these 16-bit samples.
  const auto deep = [](int side, int colorType, const std::vector<uint16_t>& samples) {
    std::vector<uint8_t> row;
    for (int x = 0; x < side; ++x)
      for (uint16_t sample : samples)
        row.insert(row.end(), {uint8_t(sample >> 8), uint8_t(sample)});
    return telvor_test::streamedPng(side, side, colorType, 16, false, 1, [&row](int, uint8_t* out) {
      std::memcpy(out, row.data(), row.size());
    });
  };
  const auto cut = [](std::vector<uint8_t> png, size_t bytes) {
    png.resize(png.size() - bytes);
    return png;
  };
  const std::vector<uint8_t> red = {200, 10, 20};
  const std::vector<uint8_t> redAndBlue = {200, 10, 20, 0, 0, 255};
  // No premultiplied colour is brighter than its alpha.
  constexpr QRgb kDamage = 0x00FFFFFF;
  struct Case {
    const char* why;
    std::function<std::vector<uint8_t>(int side)> png;
    QRgb colour;  // premultiplied, of every shown pixel; kDamage for damage
  };
  const Case cases[] = {
      {"IEND's CRC cut by a byte",
       [&](int side) { return cut(filled(side, PNG_COLOR_TYPE_GRAY, 8, 7), 1); }, qRgb(7, 7, 7)},
      {"IEND's CRC cut whole",
       [&](int side) { return cut(filled(side, PNG_COLOR_TYPE_GRAY, 8, 7), 4); }, qRgb(7, 7, 7)},
      {"IEND's type cut by a byte",
       [&](int side) { return cut(filled(side, PNG_COLOR_TYPE_GRAY, 8, 7), 5); }, kDamage},
      {"a 1-bit index past a palette of one entry",
       [&](int side) { return filled(side, PNG_COLOR_TYPE_PALETTE, 1, 0xFF, red); },
       qRgb(255, 255, 255)},
      {"an 8-bit index past a palette of two entries",
       [&](int side) { return filled(side, PNG_COLOR_TYPE_PALETTE, 8, 9, redAndBlue); },
       qRgb(200, 10, 20)},
      {"grey of 1 bit, a transparent value of 3",
       [&](int side) {
         return kivo_test::withChunkAfterHeader(filled(side, PNG_COLOR_TYPE_GRAY, 1, 0xFF), "tRNS",
                                                {0, 3});
       },
       qRgb(255, 255, 255)},
      {"grey of 8 bits, a transparent value of 263",
       [&](int side) {
         return kivo_test::withChunkAfterHeader(filled(side, PNG_COLOR_TYPE_GRAY, 8, 7), "tRNS",
                                                {1, 7});
       },
       qRgb(7, 7, 7)},
      {"a second palette after the image data",
       [&](int side) {
         return kivo_test::withChunkBeforeEnd(
             filled(side, PNG_COLOR_TYPE_PALETTE, 8, 1, redAndBlue), "PLTE", red);
       },
       kDamage},
      {"an unknown critical chunk after the image data",
       [&](int side) {
         return kivo_test::withChunkBeforeEnd(filled(side, PNG_COLOR_TYPE_GRAY, 8, 7), "CRIT", {1});
       },
       kDamage},
      {"16-bit grey", [&](int side) { return deep(side, PNG_COLOR_TYPE_GRAY, {0x12FF}); },
       qRgb(0x13, 0x13, 0x13)},
      {"16-bit grey, a transparent value one below it",
       [&](int side) {
         return kivo_test::withChunkAfterHeader(deep(side, PNG_COLOR_TYPE_GRAY, {0x12FF}), "tRNS",
                                                {0x12, 0xFE});
       },
       qRgb(0x13, 0x13, 0x13)},
      {"16-bit grey, transparent",
       [&](int side) {
         return kivo_test::withChunkAfterHeader(deep(side, PNG_COLOR_TYPE_GRAY, {0x12FF}), "tRNS",
                                                {0x12, 0xFF});
       },
       qRgba(0, 0, 0, 0)},
      {"16-bit RGB",
       [&](int side) {
         return deep(side, PNG_COLOR_TYPE_RGB, {0x12FF, 0xA801, 0x3480});
       },
       qRgb(0x13, 0xA7, 0x34)},
      {"16-bit grey and alpha",
       [&](int side) {
         return deep(side, PNG_COLOR_TYPE_GRAY_ALPHA, {0x5B80, 0x5001});
       },
       qRgba(0x1C, 0x1C, 0x1C, 0x50)},
      // Qt's division by 65535 rounds this product down: 0x85 exactly.
      {"16-bit grey and alpha, premultiplied as Qt rounds it",
       [&](int side) {
         return deep(side, PNG_COLOR_TYPE_GRAY_ALPHA, {0xF7AC, 0x897D});
       },
       qRgba(0x84, 0x84, 0x84, 0x89)},
      {"16-bit RGBA",
       [&](int side) {
         return deep(side, PNG_COLOR_TYPE_RGBA, {0xAB00, 0x5B80, 0x12FF, 0x8100});
       },
       qRgba(0x56, 0x2E, 0x0A, 0x80)},
  };
  for (const Case& c : cases) {
    for (int side : {4096, 4097}) {
      SCOPED_TRACE(testing::Message() << c.why << ", " << side << " x " << side);
      const CameraPicture picture = cameraImageToPixmap(compressedImage("png", c.png(side)));
      EXPECT_EQ(picture.error.toStdString(),
                c.colour == kDamage ? "Error in loading image data." : "");
      if (c.colour == kDamage) {
        EXPECT_TRUE(picture.pixmap.isNull());
        continue;
      }
      const QImage shown =
          picture.pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
      if (shown.size() != QSize(320, 320)) {
        ADD_FAILURE() << "shown at " << shown.width() << " x " << shown.height();
        continue;
      }
      // The words as held: QImage::pixel would unpremultiply them.
      const auto* words = reinterpret_cast<const QRgb*>(shown.constBits());
      for (int at = 0; at < 320 * 320; ++at) {
        if (words[at] != c.colour) {
          ADD_FAILURE() << "pixel (" << at % 320 << ", " << at / 320 << ") is " << std::hex
                        << words[at] << ", not " << c.colour;
          break;
        }
      }
    }
  }
}

// The rows of a PNG too large to decode whole (kivo::readPngRgbaRows)
// show a 16-bit colour under an alpha between 0 and 65535 as Qt shows it:
// premultiplied at 16 bits as Qt premultiplies, dividing by 65535, then
// brought to 8 bits. The colour handed out, premultiplied by its alpha's
// level as the shrinker does it, is what Qt's reader and premultiplication
// give of the same PNG. The pairs tried are those where a division by
// 65536 would show another level, searched for here: a picture of random
// samples meets few of them.
TEST(CameraPngRows, PremultiplySixteenBitColoursAsQtDoes) {
  struct Pair {
    uint16_t colour, alpha;
  };
  std::vector<Pair> pairs;
  for (uint32_t alpha = 0x0100; alpha < 0xFFFF && pairs.size() < 48; alpha += 0x03FD) {
    for (uint32_t colour = 0; colour <= 0xFFFF; ++colour) {
      const QRgba64 byQt = qPremultiply(QRgba64::fromRgba64(colour, colour, colour, alpha));
      const uint32_t by65536 = (colour * alpha + 0x8000) >> 16;
      if (byQt.red8() != QRgba64::fromRgba64(by65536, by65536, by65536, 0xFFFF).red8()) {
        pairs.push_back({uint16_t(colour), uint16_t(alpha)});
        break;
      }
    }
  }
  ASSERT_EQ(pairs.size(), 48u) << "alphas with a colour the divisions show apart";
  // A pixel a pair, its red, green and blue the colour.
  std::vector<uint8_t> row;
  for (const Pair& p : pairs) {
    for (uint16_t sample : {p.colour, p.colour, p.colour, p.alpha})
      row.insert(row.end(), {uint8_t(sample >> 8), uint8_t(sample)});
  }
  const std::vector<uint8_t> png =
      kivo_test::makePng(int(pairs.size()), 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {row});
  const QImage byQt = QImage::fromData(png.data(), int(png.size()), "PNG")
                          .convertToFormat(QImage::Format_RGBA64_Premultiplied);
  ASSERT_EQ(byQt.width(), int(pairs.size()));
  const auto* shown = reinterpret_cast<const QRgba64*>(byQt.constScanLine(0));
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  ASSERT_TRUE(kivo::readPngRgbaRows(png.data(), png.size(), &width, &height,
                                    [&rgba](const kivo::PngRowPlace& place, const uint8_t* pixels) {
                                      rgba.assign(pixels, pixels + 4 * place.count);
                                    }));
  ASSERT_EQ(rgba.size(), pairs.size() * 4);
  for (size_t i = 0; i < pairs.size(); ++i) {
    const uint8_t* pixel = &rgba[4 * i];
    const int alpha = shown[i].alpha8();
    const int colour = shown[i].red8();
    const auto premultiplied = [pixel](int c) { return (pixel[c] * pixel[3] + 127) / 255; };
    if (pixel[3] != alpha || premultiplied(0) != colour || premultiplied(1) != colour ||
        premultiplied(2) != colour) {
      ADD_FAILURE() << std::hex << std::showbase << "colour " << pairs[i].colour << " under alpha "
                    << pairs[i].alpha << " shows as " << premultiplied(0) << " under "
                    << int(pixel[3]) << ", Qt shows " << colour << " under " << alpha;
    }
  }
}

// A chunk whose length claims more than the bytes hold is damage, found
// before anything of the claimed size is allocated, on both sides of the
// size decoded whole (16 Mi pixels): Qt's reader, and the row reader that
// reads as it does, keep libpng's benign errors as warnings, and libpng
// then takes and clears the memory a text chunk claims before it finds
// the data short. Each such chunk holds 100 bytes and claims 0x7FFFFFF0,
// before the image data or after it: a picture of a few hundred bytes at
// 64 x 64. Whole chunks, a 9 MiB text among them, are read as before.
TEST(CameraImageToPixmap, AChunkClaimingMoreThanItHoldsIsDamageFoundWithoutItsMemory) {
  constexpr uint32_t kClaim = 0x7FFFFFF0;
  std::vector<uint8_t> held(100, 'x');
  std::memcpy(held.data(), "Comment", 8);
  const std::vector<uint8_t> nineMebibytes(size_t(9) << 20, 'y');
  const char* const kTypes[] = {"tEXt", "zTXt", "iTXt", "iCCP", "prVt"};
  for (int side : {64, 4097}) {
    // One grey level: quick to write at either size.
    const std::vector<uint8_t> grey =
        telvor_test::streamedPng(side, side, PNG_COLOR_TYPE_GRAY, 8, false, 1,
                                 [side](int, uint8_t* row) { std::fill_n(row, side, 7); });
    for (const char* type : kTypes) {
      for (bool afterImageData : {false, true}) {
        SCOPED_TRACE(testing::Message() << type << (afterImageData ? " after" : " before")
                                        << " the image data, " << side << " x " << side);
        const std::vector<uint8_t> png = kivo_test::withClaimedLength(
            afterImageData ? kivo_test::withChunkBeforeEnd(grey, type, held)
                           : kivo_test::withChunkAfterHeader(grey, type, held),
            type, kClaim);
        CameraPicture picture;
        const size_t largest = kivo_test::largestAllocationDuring(
            [&] { picture = cameraImageToPixmap(compressedImage("png", png)); });
        EXPECT_EQ(picture.error.toStdString(), "Error in loading image data.");
        EXPECT_TRUE(picture.pixmap.isNull());
        EXPECT_LT(largest, kClaim / 128) << "bytes in one block";
      }
    }
    std::vector<uint8_t> wholeChunks = grey;
    for (const char* type : kTypes) {
      wholeChunks = kivo_test::withChunkAfterHeader(wholeChunks, type, held);
      wholeChunks = kivo_test::withChunkBeforeEnd(wholeChunks, type, held);
    }
    struct Case {
      const char* why;
      std::vector<uint8_t> png;
    };
    const Case cases[] = {
        {"a whole 9 MiB text chunk", kivo_test::withChunkAfterHeader(grey, "tEXt", nineMebibytes)},
        {"whole chunks of each kind before and after the image data", wholeChunks},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.why << ", " << side << " x " << side);
      const CameraPicture picture = cameraImageToPixmap(compressedImage("png", c.png));
      EXPECT_EQ(picture.error.toStdString(), "");
      const QImage shown = picture.pixmap.toImage().convertToFormat(QImage::Format_RGB32);
      ASSERT_EQ(shown.size(), QSize(std::min(side, 320), std::min(side, 320)));
      const auto* words = reinterpret_cast<const QRgb*>(shown.constBits());
      EXPECT_EQ(std::count(words, words + shown.width() * shown.height(), qRgb(7, 7, 7)),
                shown.width() * shown.height());
    }
  }
}

// Whether two pictures have the same size and every pixel within 2 of the
// other in each channel: a picture shrunk while it is decoded averages its
// pixels where Qt's smooth scaling weighs them.
bool nearlyEqual(const QImage& a, const QImage& b) {
  if (a.size() != b.size())
    return false;
  const QImage left = a.convertToFormat(QImage::Format_ARGB32);
  const QImage right = b.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < left.height(); ++y) {
    for (int x = 0; x < left.width(); ++x) {
      const QRgb p = left.pixel(x, y);
      const QRgb q = right.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
          std::abs(qBlue(p) - qBlue(q)) > 2 || std::abs(qAlpha(p) - qAlpha(q)) > 2)
        return false;
    }
  }
  return true;
}

// A picture is shown where the field tree showed it before, whatever its
// sides, on both sides of the size decoded whole (16 Mi pixels), up to 64
// Mi pixels: as Qt shows it, at least a pixel on a side. One that does not
// decode, or is too large to, shows no picture and says why, in the words
// a depth image uses for its size, whatever size its header claims. A PNG
// that claims more than 1,000,000 pixels on a side, or a JPEG more than
// 65,500 (libpng's and libjpeg's limits), is too large however few its
// pixels; one whose sides are within them but whose data does not fill
// them is damaged.
TEST(CameraImageToPixmap, EachPictureIsShownOrSaysWhy) {
  const QByteArray png = encoded(patterned(100, 60, QImage::Format_RGB32), "PNG");
  // One colour compresses to a few kilobytes whatever the size.
  const auto plainPng = [](int width, int height) {
    return compressedImage("png", telvor_test::streamedPng(
                                      width, height, PNG_COLOR_TYPE_GRAY, 8, false, 1,
                                      [width](int, uint8_t* row) { std::fill_n(row, width, 7); }));
  };
  // Opaque 16-bit samples whose low bytes differ, interlaced.
  const auto colourPng = [](int width, int height) {
    const uint8_t pixel[8] = {0x12, 0xFF, 0xA8, 0x01, 0x34, 0x80, 0xFF, 0xFF};
    std::vector<uint8_t> line;
    for (int x = 0; x < width; ++x)
      line.insert(line.end(), std::begin(pixel), std::end(pixel));
    return compressedImage(
        "png", telvor_test::streamedPng(
                   width, height, PNG_COLOR_TYPE_RGB_ALPHA, 16, true, 1,
                   [&line](int, uint8_t* row) { std::memcpy(row, line.data(), line.size()); }));
  };
  std::vector<uint8_t> cutLarge = plainPng(4200, 4000).data;
  cutLarge.resize(cutLarge.size() / 2);
  const std::vector<uint8_t> small(png.begin(), png.end());
  const auto claiming = [&small](uint32_t width, uint32_t height) {
    return compressedImage("png", kivo_test::withHeaderSize(small, width, height));
  };
  const QByteArray jpeg = greyJpeg(65500, 100);
  struct Case {
    const char* why;
    sensor_msgs::CompressedImage image;
    const char* error;  // empty: shown as before
  };
  const char* const damaged = "Error in loading image data.";
  const char* const tooLarge = "Error: image too large.";
  const Case cases[] = {
      {"65,537 columns", plainPng(65537, 100), ""},
      {"65,537 rows", plainPng(100, 65537), ""},
      {"65,537 columns, 64 Mi pixels less 64,513", plainPng(65537, 1023), ""},
      {"65,537 columns, 16-bit, interlaced, more than 16 Mi pixels", colourPng(65537, 300), ""},
      {"a million columns, 16 million pixels", plainPng(1000000, 16), ""},
      {"a million columns, 17 million pixels", plainPng(1000000, 17), ""},
      {"a million columns, 67 million pixels", plainPng(1000000, 67), ""},
      {"a million rows, 17 million pixels", plainPng(17, 1000000), ""},
      {"a million rows of one pixel", plainPng(1, 1000000), ""},
      {"a JPEG of 65,500 columns", compressedImage("jpeg", jpeg), ""},
      {"a JPEG of 65,500 columns, more than 16 Mi pixels",
       compressedImage("jpeg", greyJpeg(65500, 257)), ""},
      {"a JPEG of 65,500 columns, 64 Mi pixels less 36,864",
       compressedImage("jpeg", greyJpeg(65500, 1024)), ""},
      {"a JPEG of 65,500 columns in a message that names no format Qt knows",
       compressedImage("rgb8; jpeg compressed bgr8", jpeg), ""},
      {"a million and one columns", plainPng(1000001, 16), tooLarge},
      {"a million and one rows", plainPng(16, 1000001), tooLarge},
      {"a million and one columns, more than 16 Mi pixels", plainPng(1000001, 17), tooLarge},
      {"a million and one columns claimed over 100", claiming(1000001, 1), tooLarge},
      {"no columns and a million and one rows claimed", claiming(0, 1000001), tooLarge},
      {"20 million rows claimed, fewer than 64 Mi pixels", claiming(1, 20000000), tooLarge},
      {"16,646,177 columns claimed, fewer than 64 Mi pixels", claiming(16646177, 3), tooLarge},
      {"603,979,781 rows claimed", claiming(7, 603979781), tooLarge},
      {"a JPEG that claims 65,501 columns",
       compressedImage("jpeg", withJpegFrameSize(jpeg, 65501, 100)), tooLarge},
      {"a JPEG that claims 65,535 columns",
       compressedImage("jpeg", withJpegFrameSize(jpeg, 65535, 100)), tooLarge},
      {"a JPEG that claims 65,535 columns, more than 16 Mi pixels",
       compressedImage("jpeg", withJpegFrameSize(jpeg, 65535, 1024)), tooLarge},
      {"a JPEG that claims 65,501 rows",
       compressedImage("jpeg", withJpegFrameSize(jpeg, 100, 65501)), tooLarge},
      {"a JPEG that claims 65,501 columns in a message that names no format Qt knows",
       compressedImage("rgb8; jpeg compressed bgr8", withJpegFrameSize(jpeg, 65501, 100)),
       tooLarge},
      {"65,537 columns claimed, more than 64 Mi pixels", claiming(65537, 1024), tooLarge},
      {"a million columns claimed, more than 64 Mi pixels", claiming(1000000, 68), tooLarge},
      {"a JPEG that claims 65,500 columns, more than 64 Mi pixels",
       compressedImage("jpeg", withJpegFrameSize(jpeg, 65500, 1025)), tooLarge},
      {"more than 64 Mi pixels", plainPng(8193, 8192), tooLarge},
      {"60000 pixels a side claimed", claiming(60000, 60000), tooLarge},
      {"a width past what PNG allows", claiming(0x80000000u, 1), tooLarge},
      {"the largest sides a header holds", claiming(0xFFFFFFFFu, 0xFFFFFFFFu), tooLarge},
      {"65,537 rows claimed over 60", claiming(1, 65537), damaged},
      {"a million rows claimed over 60", claiming(1, 1000000), damaged},
      {"a million columns claimed over 100", claiming(1000000, 1), damaged},
      {"a PNG in a message that names JPEG", compressedImage("jpeg", png), damaged},
      {"a PNG too large to decode whole in a message that names JPEG",
       compressedImage("jpeg", plainPng(4100, 4100).data), damaged},
      {"a JPEG that claims 65,501 columns in a message that names PNG",
       compressedImage("png", withJpegFrameSize(jpeg, 65501, 100)), damaged},
      {"a PNG that claims no width", claiming(0, 60), damaged},
      {"cut short in its header", compressedImage("png", png.left(20)), damaged},
      {"no picture at all", compressedImage("png", QByteArray(5000, 'x')), damaged},
      {"no bytes", compressedImage("jpeg", QByteArray()), damaged},
      {"too large to decode whole and cut short", compressedImage("png", cutLarge), damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const CameraPicture picture = cameraImageToPixmap(c.image);
    EXPECT_EQ(picture.error.toStdString(), c.error);
    if (*c.error != '\0') {
      EXPECT_TRUE(picture.pixmap.isNull());
      // Damage was damage before; a picture too large was not tried.
      if (picture.error != imageTooLargeText()) {
        EXPECT_TRUE(shownAsBefore(c.image).isNull());
      }
      continue;
    }
    const QImage before = shownAsBefore(c.image);
    ASSERT_FALSE(before.isNull());
    EXPECT_TRUE(nearlyEqual(picture.pixmap.toImage(), before))
        << picture.pixmap.width() << " x " << picture.pixmap.height() << " shown, "
        << before.width() << " x " << before.height() << " before";
  }
  EXPECT_EQ(imageTooLargeText(), "Error: image too large.");
}

}  // namespace

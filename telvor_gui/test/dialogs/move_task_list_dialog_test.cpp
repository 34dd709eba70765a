/*
 * Tests the dialog that lists a bag's move tasks as a tree, from its row texts and colours to its
 * context menus and double-click seeking. A small bag is written for each test and read back
 * through BagMaps; the tests hand it to the model, sometimes after replacing its task records, and
 * then build the dialog. The tree is expected to reflect the model as it was when the dialog was
 * constructed, so setBagMaps comes before the dialog in each test that uses the bag. Results are
 * read from the tree rows, the clipboard and the model's current frame index.
 */
#include "dialogs/move_task_list_dialog.h"

#include <gtest/gtest.h>

#include <memory>

#include <QAction>
#include <QBrush>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

#include <geometry_msgs/PoseStamped.h>
#include <quor_msgs/baseboard_state.h>
#include <quor_msgs/planning_state.h>

#include "core/data_center.h"
#include "dialogs/tree_helpers.h"
#include "messages/message_value_texts.h"
#include "support/qt/dialog_checks.h"
#include "support/qt/menus.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"
#include "support/qt/tree_rows.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/bag_maps.h"

namespace {

using telvor_test::actionTexts;
using telvor_test::childLabels;
using telvor_test::clipboardText;
using telvor_test::findAction;
using telvor_test::findTreeRow;
using telvor_test::LayoutId;
using telvor_test::layoutIdOf;
using telvor_test::PlanningStateFields;
using telvor_test::ScriptedPrompter;
using telvor_test::treeCellPoint;
using telvor_test::WireWriter;

// The numbers appear again in the expected tree texts, for instance "SUCCEEDED (4)" and "FAILED
// (5)", so a changed value has to be changed there too.
constexpr int32_t kMoving = 2;
constexpr int32_t kSucceeded = 4;
constexpr int32_t kFailed = 5;

// Each call gives the same pose at the origin. The w of 1 makes the orientation a unit quaternion,
// since a default-constructed message holds all zeros.
std::vector<uint8_t> poseBody() {
  geometry_msgs::PoseStamped pose;
  pose.header.frame_id = "map";
  pose.pose.orientation.w = 1.0;
  return telvor_test::serializedBody(pose);
}

// Writes the message field by field in wire order, so the calls must not be reordered. Only the
// leading motor current varies; the other fields are zero, false or empty but for one integer of
// 1.
std::vector<uint8_t> baseboardBody(float motorCurrent) {
  return WireWriter().f32(motorCurrent).f32(0).i32(1).boolean(false).count(0).u32(0).u32(0).data();
}

// The bag begins at 1 s; every later message completes a frame, so the
// frames lie at 2, 2.5, 3, 4, 4.5, 5, 6 and 7 s. Action 7 moves from 3 s
// and succeeds at 5 s, action 8 fails at 6 s, action 9 is still moving
// when the recording ends. Baseboard states arrive at 2.5 s (1.5 A) and
// 4.5 s (2.25 A).
sp<quor::BagMaps> writeTaskBag() {
  const LayoutId pose = layoutIdOf<geometry_msgs::PoseStamped>();
  const LayoutId planning = layoutIdOf<quor_msgs::PlanningState>();
  const LayoutId baseboard = layoutIdOf<quor_msgs::BaseboardState>();
  {
    // The inner block destroys the writer before BagMaps opens the same file below, so the bag is
    // complete when it is read.
    telvor_test::TestBagWriter writer("R7_tasks.bag");
    writer.writeAt(ros::Time(1), "/tracked_pose", pose, poseBody());
    writer.writeAt(ros::Time(2), "/tracked_pose", pose, poseBody());
    writer.writeAt(ros::Time(2.5), "/baseboard_state", baseboard, baseboardBody(1.5f));
    writer.writeAt(ros::Time(3), "/planning_state", planning,
                   telvor_test::planningStateBody(PlanningStateFields{7, 1, kMoving, 0, false}));
    writer.writeAt(ros::Time(4), "/tracked_pose", pose, poseBody());
    writer.writeAt(ros::Time(4.5), "/baseboard_state", baseboard, baseboardBody(2.25f));
    writer.writeAt(ros::Time(5), "/planning_state", planning,
                   telvor_test::planningStateBody(PlanningStateFields{7, 1, kSucceeded, 0, false}));
    writer.writeAt(ros::Time(6), "/planning_state", planning,
                   telvor_test::planningStateBody(PlanningStateFields{8, 2, kFailed, 11, false}));
    writer.writeAt(ros::Time(7), "/planning_state", planning,
                   telvor_test::planningStateBody(PlanningStateFields{9, 1, kMoving, 0, false}));
  }
  // A function that returns a value cannot use ASSERT_TRUE, so a failed read is only recorded
  // here. SetUp then stops the test on the null pointer.
  std::string error;
  sp<quor::BagMaps> maps = quor::BagMaps::create("R7_tasks.bag", &error);
  EXPECT_TRUE(maps) << error;
  return maps;
}

// A model without planner library (its warning goes to the prompter) and
// the task bag.
class MoveTaskListDialogTest : public testing::Test {
 protected:
  // The path is made absolute so that the library is looked for in the working folder only, not on
  // the system's search path. Building the model already leaves a warning with the prompter, which
  // the clear removes so that a test starts with no recorded questions.
  MoveTaskListDialogTest()
      : model(QDir::current().absoluteFilePath("no_telvor_ros.so").toStdString()) {
    prompter.clear();
  }
  void SetUp() override {
    maps = writeTaskBag();
    ASSERT_TRUE(maps);
  }

  // Must stay declared before the model: members are constructed in declaration order, and the
  // prompter has to exist when the model's constructor raises its warning.
  ScriptedPrompter prompter;
  DataCenter model;
  sp<quor::BagMaps> maps;
};

// Builds the expected text from the same lookup the program offers, followed by the number in
// brackets, so the tests don't depend on the wording of the type names.
QString typeText(int32_t type) {
  return QString("%1 (%2)").arg(telvor_gui::moveActionTypeText(type)).arg(type);
}

TEST_F(MoveTaskListDialogTest, TreeShowsEveryTaskOfAGeneratedBag) {
  ASSERT_EQ(maps->naviFrames().size(), 8u);
  ASSERT_EQ(maps->moveTasks.size(), 3u);
  model.setBagMaps(maps);
  MoveTaskListDialog dialog(&model, nullptr);
  EXPECT_EQ(dialog.objectName(), "MoveTaskListDialog");
  EXPECT_EQ(dialog.windowTitle(), "Move task list");
  EXPECT_EQ(dialog.size(), QSize(400, 300));
  auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(childLabels(*tree), QStringList({"Move tasks"}));
  QTreeWidgetItem* tasks = tree->topLevelItem(0);
  EXPECT_EQ(childLabels(*tree, tasks), QStringList({"task[0]", "task[1]", "task[2]"}));
  EXPECT_TRUE(tasks->child(2)->isExpanded());

  struct Row {
    const char* label;
    QString value;
  };
  // Action 7 is first seen at 3 s and succeeds at 5 s, hence the duration of 2 s. The row count is
  // compared as well, so a task that succeeded must not have a fail_reason row.
  const std::vector<Row> succeeded = {{"action_id", "7"},
                                      {"type", typeText(1)},
                                      {"start_time", "1970-01-01 00:00:03.000"},
                                      {"end_time", "1970-01-01 00:00:05.000"},
                                      {"duration", "2.0000s (0m02.00s)"},
                                      {"final_state", "SUCCEEDED (4)"}};
  QTreeWidgetItem* first = tasks->child(0);
  EXPECT_EQ(first->data(0, MoveTaskIndexRole), QVariant(0));
  ASSERT_EQ(first->childCount(), int(succeeded.size()));
  for (int i = 0; i < first->childCount(); ++i) {
    SCOPED_TRACE(succeeded[size_t(i)].label);
    EXPECT_EQ(first->child(i)->text(0), succeeded[size_t(i)].label);
    EXPECT_EQ(first->child(i)->text(1), succeeded[size_t(i)].value);
  }
  EXPECT_EQ(findTreeRow(*first, {"final_state"})->foreground(1).color(), QColor(Qt::darkGreen));
  // Besides its text the value cell carries the time itself, here 3 s as 3000 ms since the epoch.
  EXPECT_EQ(findTreeRow(*first, {"start_time"})->data(1, TimeRole).toDateTime(),
            QDateTime::fromMSecsSinceEpoch(3000));

  QTreeWidgetItem* failed = tasks->child(1);
  // Only the failure adds this row, after the others. Its 11 is the fail reason written with
  // action 8.
  EXPECT_EQ(childLabels(*tree, failed).last(), "fail_reason");
  EXPECT_EQ(findTreeRow(*failed, {"fail_reason"})->text(1),
            QString("%1 (11)").arg(telvor_gui::planningFailReasonText(11)));
  EXPECT_EQ(findTreeRow(*failed, {"final_state"})->text(1), "FAILED (5)");
  EXPECT_EQ(findTreeRow(*failed, {"final_state"})->foreground(1).color(), QColor(Qt::darkRed));

  QTreeWidgetItem* moving = tasks->child(2);
  // Action 9 never reaches a final state, so its end is known only to lie after the last message
  // at 7 s, and the duration is a lower bound.
  EXPECT_EQ(findTreeRow(*moving, {"end_time"})->text(1), "After 1970-01-01 00:00:07.000");
  EXPECT_TRUE(findTreeRow(*moving, {"duration"})->text(1).startsWith("> "));
  EXPECT_EQ(findTreeRow(*moving, {"final_state"})->foreground(1).color(), QColor(Qt::lightGray));
}

TEST_F(MoveTaskListDialogTest, TimeFlagsMarkStartsEndsAndDurations) {
  // Starts before the first frame at 2 s and ends at an exact 4.5 s, so the duration is at least
  // 4.5 - 2 = 2.5 s and is shown with "> ".
  quor::MoveTaskRecord before;
  before.actionId = 0xffffffffu;  // shown signed
  before.startTime = ros::Time(2);
  before.startFlag = quor::kMoveTaskTimeBefore;
  before.endTime = ros::Time(4, 500000000);
  before.finalState = 6;
  // Copies the first record and moves the end before the recording too. With neither end known, no
  // bound can be given and the duration reads "Unknown".
  quor::MoveTaskRecord unknown = before;
  unknown.endFlag = quor::kMoveTaskTimeBefore;
  unknown.endTime = ros::Time(2);
  unknown.finalState = 1;
  // The records are replaced before the model gets the bag, so the dialog sees just these two
  // instead of the three read from the file.
  maps->moveTasks = {before, unknown};
  model.setBagMaps(maps);
  MoveTaskListDialog dialog(&model, nullptr);
  auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
  QTreeWidgetItem* first = findTreeRow(*tree, {"Move tasks", "task[0]"});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(findTreeRow(*first, {"action_id"})->text(1), "-1");
  EXPECT_EQ(findTreeRow(*first, {"start_time"})->text(1), "Before 1970-01-01 00:00:02.000");
  EXPECT_EQ(findTreeRow(*first, {"end_time"})->text(1), "1970-01-01 00:00:04.500");
  EXPECT_EQ(findTreeRow(*first, {"duration"})->text(1), "> 2.5000s (0m02.50s)");
  EXPECT_EQ(findTreeRow(*first, {"final_state"})->foreground(1).color(), QColor(Qt::darkYellow));
  QTreeWidgetItem* second = findTreeRow(*tree, {"Move tasks", "task[1]"});
  EXPECT_EQ(findTreeRow(*second, {"end_time"})->text(1), "Before 1970-01-01 00:00:02.000");
  EXPECT_EQ(findTreeRow(*second, {"duration"})->text(1), "Unknown");
}

TEST_F(MoveTaskListDialogTest, BagWithoutTasksShowsOnlyTheTopRow) {
  // The bag made by SetUp is not handed to the model here, so the dialog is built without bag maps
  // and still has to show its top row.
  MoveTaskListDialog withoutBag(&model, nullptr);
  auto* tree = withoutBag.findChild<QTreeWidget*>("treeWidget");
  EXPECT_EQ(childLabels(*tree), QStringList({"Move tasks"}));
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
}

TEST_F(MoveTaskListDialogTest, MenusOfferTheTimeSeriesAndTheTimeEntries) {
  model.setBagMaps(maps);
  MoveTaskListDialog dialog(&model, nullptr);
  // The cell points used below come from the tree's geometry, so the dialog is shown and the first
  // column given a fixed width that leaves room for the second in the 400 pixel wide dialog.
  dialog.show();
  auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
  tree->setColumnWidth(0, 120);
  QTreeWidgetItem* task = findTreeRow(*tree, {"Move tasks", "task[0]"});

  std::unique_ptr<QMenu> menu = dialog.contextMenu(treeCellPoint(*tree, task, 0));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(actionTexts(*menu),
            QStringList({"Copy field name", "Copy all children", "Copy task time series data"}));
  QMenu* series = findAction(*menu, "Copy task time series data")->menu();
  ASSERT_NE(series, nullptr);
  EXPECT_EQ(actionTexts(*series), QStringList({"motor_current"}));
  // Times count from the bag's begin at 1 s. The task's first frame, at 3 s, still carries the 1.5
  // A received at 2.5 s and gives 2.0; the 2.25 A arrive with the frame at 4.5 s and give 3.5. The
  // frames at 4 s and 5 s bring no new baseboard message and add no line.
  series->actions()[0]->trigger();
  // One line per baseboard message, at the first frame that carries it.
  EXPECT_EQ(clipboardText(), "time_in_bag, motor_current\n2.0000, 1.5000\n3.5000, 2.2500");

  // Value cell of the task row: no time series.
  menu = dialog.contextMenu(treeCellPoint(*tree, task, 1));
  EXPECT_TRUE(menu->actions().isEmpty());

  // A start time, either column: go there, or copy the literal.
  QTreeWidgetItem* start = findTreeRow(*task, {"start_time"});
  for (int column : {0, 1}) {
    SCOPED_TRACE(column);
    // Assigning the new menu deletes the previous one with its submenus and actions, so pointers
    // such as series must not be used from here on.
    menu = dialog.contextMenu(treeCellPoint(*tree, start, column));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(actionTexts(*menu).endsWith("Copy \"ros::Time(3,0)\""));
    EXPECT_NE(findAction(*menu, "Go to time: 1970-01-01 00:00:03.000"), nullptr);
  }
  // Moves to the frame at 6 s first, so that arriving at index 2 can only come from the menu
  // entry. The menu is the one left by the loop's last round, for the value column.
  model.setCurrentNaviFrameIndex(6);
  findAction(*menu, "Go to time: 1970-01-01 00:00:03.000")->trigger();
  EXPECT_EQ(model.currentNaviFrameIndex, 2);  // the frame at 3 s

  // The failed task lasts one frame without a baseboard change.
  QTreeWidgetItem* failed = findTreeRow(*tree, {"Move tasks", "task[1]"});
  // Action 8 appears only in the frame at 6 s, which is 5.0 s into the bag. The frame still
  // carries the 2.25 A from 4.5 s, so one line is written although no baseboard message arrived
  // during the task.
  menu = dialog.contextMenu(treeCellPoint(*tree, failed, 0));
  findAction(*menu, "Copy task time series data")->menu()->actions()[0]->trigger();
  EXPECT_EQ(clipboardText(), "time_in_bag, motor_current\n5.0000, 2.2500");
}

TEST_F(MoveTaskListDialogTest, TaskSeenOnlyBeforeTheRecordingHasNoTimeSeries) {
  // Takes a real task that does have a time series and changes only its two flags, so the missing
  // menu entry can only be due to them.
  quor::MoveTaskRecord task = maps->moveTasks[0];
  task.startFlag = quor::kMoveTaskTimeBefore;
  task.endFlag = quor::kMoveTaskTimeBefore;
  maps->moveTasks = {task};
  model.setBagMaps(maps);
  MoveTaskListDialog dialog(&model, nullptr);
  dialog.show();
  auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
  QTreeWidgetItem* row = findTreeRow(*tree, {"Move tasks", "task[0]"});
  std::unique_ptr<QMenu> menu = dialog.contextMenu(treeCellPoint(*tree, row, 0));
  EXPECT_EQ(findAction(*menu, "Copy task time series data"), nullptr);
}

TEST_F(MoveTaskListDialogTest, DoubleClickOnATimeValueSeeksThere) {
  model.setBagMaps(maps);
  MoveTaskListDialog dialog(&model, nullptr);
  auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
  QTreeWidgetItem* end = findTreeRow(*tree, {"Move tasks", "task[0]", "end_time"});
  // The seek expected below goes to index 5, so starting from 0 makes a jump visible.
  ASSERT_EQ(model.currentNaviFrameIndex, 0);
  // The signal is emitted directly, which needs no shown dialog and no mouse position. The column
  // decides: the same row seeks only from its value cell.
  emit tree->itemDoubleClicked(end, 0);  // the name carries no time
  EXPECT_EQ(model.currentNaviFrameIndex, 0);
  emit tree->itemDoubleClicked(end, 1);
  EXPECT_EQ(model.currentNaviFrameIndex, 5);  // the frame at 5 s
}

TEST_F(MoveTaskListDialogTest, OpensShowingEveryRowWhole) {
  model.setBagMaps(maps);
  MoveTaskListDialog dialog(&model, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Move task list");
  // The check concerns the size and layout of the opened dialog, so it has to be shown first.
  dialog.show();
  telvor_test::expectTreeShownWhole(dialog, *dialog.findChild<QTreeWidget*>("treeWidget"));
}

}  // namespace

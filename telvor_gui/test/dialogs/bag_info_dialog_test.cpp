/*
 * Checks the dialog that lists a bag's summary and topics in a two-column tree, along with the
 * size texts and copy menus that go with it. Most tests build a BagInfo in memory, hand it to the
 * dialog and read the tree back by row label or index. One test writes a real bag, loads it
 * through BagMaps and passes the resulting info on, so that parse states come from reading
 * messages rather than from the test. Context menus are requested for a point in the tree and
 * their actions triggered directly, with the clipboard as the result.
 */
#include "dialogs/bag_info_dialog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <limits>
#include <memory>

#include <QAction>
#include <QBrush>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>

#include <geometry_msgs/PoseStamped.h>
#include <quor_msgs/planning_state.h>

#include "support/qt/dialog_checks.h"
#include "support/qt/menus.h"
#include "support/qt/qt_printers.h"
#include "support/qt/tree_rows.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/bag_info.h"
#include "tools/bag_maps.h"

namespace {

using telvor_test::actionTexts;
using telvor_test::childLabels;
using telvor_test::clipboardText;
using telvor_test::findAction;
using telvor_test::findTreeRow;
using telvor_test::treeCellPoint;

// Column 1 holds the value. An item without a brush of its own also yields black here, because
// that is the colour of a default QBrush.
QColor valueColor(const QTreeWidgetItem* item) {
  return item->foreground(1).color();
}

// The definition ends in the topic's name, so a test can tell whose definition a row carries or a
// menu copied. The count, type and md5 are the same for all topics.
quor::TopicInfo topic(const char* name, int32_t state, uint64_t bytes) {
  quor::TopicInfo info;
  info.topic = StringSlice(name);
  info.datatype = StringSlice("pkg/Type");
  info.messageDefinition = std::string("int32 value  # of ") + name;
  info.md5sum = std::string(32, 'a');
  info.messageCount = 3;
  info.dataSize = bytes;
  info.parseState = state;
  return info;
}

// The totals are deliberately independent of the topics: 42 messages against 5 * 3 = 15, and 999
// bytes of data against far larger topic sizes. The dialog must show the given fields, not sums of
// its own. The last topic has a parse state outside the named ones and the largest 64-bit size, to
// exercise both fallbacks.
quor::BagInfo memoryInfo() {
  quor::BagInfo info;
  info.path = StringSlice("/data/bags/R7_2024.bag");
  info.fileName = StringSlice("R7_2024.bag");
  info.robotId = StringSlice("R7");
  info.version = StringSlice("2.0");
  info.begin = ros::Time(1700000000, 250000000);
  info.end = ros::Time(1700000065, 550000000);
  info.duration = ros::Duration(65, 300000000);
  info.fileSize = 1234567890;
  info.messageDataSize = 999;
  info.messageCount = 42;
  info.topics = {topic("/a", quor::kTopicParseNone, 1000), topic("/b", quor::kTopicParseOk, 0),
                 topic("/c", quor::kTopicParseFailed, 1000000),
                 topic("/d", quor::kTopicParsePartlyOk, 999999999),
                 topic("/e", 7, std::numeric_limits<uint64_t>::max())};
  return info;
}

// Units step by 1000, not 1024, and the exact byte count follows in brackets. The unit is chosen
// before rounding to two decimals, so 999999 stays in K and reads 1000.00K instead of 1.00M. The
// largest uint64_t still fits: 18446744073709551615 / 10^18 rounds to 18.45E.
TEST(BagInfoDialog, SizeTextsAtTheUnitBoundaries) {
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  const Case cases[] = {{0, "0B (0)"},
                        {999, "999B (999)"},
                        {1000, "1.00K (1000)"},
                        {999999, "1000.00K (999999)"},
                        {1000000, "1.00M (1000000)"},
                        {1234567, "1.23M (1234567)"},
                        {999999999, "1000.00M (999999999)"},
                        {1234567890, "1.23G (1234567890)"},
                        {1000000000000ull, "1.00T (1000000000000)"},
                        {1000000000000000000ull, "1.00E (1000000000000000000)"},
                        {18446744073709551615ull, "18.45E (18446744073709551615)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(byteSizeText(c.bytes), c.text);
  }
}

TEST(BagInfoDialog, TreeShowsTheSummaryAndEveryTopicWithItsParseStateColour) {
  BagInfoDialog dialog(memoryInfo(), nullptr);
  EXPECT_EQ(dialog.objectName(), "BagInfoDialog");
  EXPECT_EQ(dialog.windowTitle(), "Bag Info");
  // This is the size before the dialog is shown; this test never calls show().
  EXPECT_EQ(dialog.size(), QSize(400, 300));
  auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->headerItem()->text(0), "Field");
  EXPECT_EQ(tree->headerItem()->text(1), "Value");
  EXPECT_EQ(tree->contextMenuPolicy(), Qt::CustomContextMenu);

  struct Row {
    const char* name;
    const char* value;
  };
  // Rows are compared in display order. The 65.3 s duration appears as plain seconds and as one
  // minute plus 5.30 s. The start and end are in UTC, with nanoseconds cut to milliseconds:
  // 250000000 ns gives .250.
  const Row summary[] = {{"full path", "/data/bags/R7_2024.bag"},
                         {"file name", "R7_2024.bag"},
                         {"robot uid", "R7"},
                         {"version", "2.0"},
                         {"duration", "65.3000s (1m05.30s)"},
                         {"start", "2023-11-14 22:13:20.250"},
                         {"end", "2023-11-14 22:14:25.550"},
                         {"file size", "1.23G (1234567890)"},
                         {"message data size", "999B (999)"},
                         {"message count", "42"},
                         {"topics", ""}};
  // Stops the test on a wrong count, since the loop below indexes summary by the tree's row
  // number.
  ASSERT_EQ(tree->topLevelItemCount(), int(std::size(summary)));
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    SCOPED_TRACE(summary[i].name);
    EXPECT_EQ(tree->topLevelItem(i)->text(0), summary[i].name);
    EXPECT_EQ(tree->topLevelItem(i)->text(1), summary[i].value);
  }
  // The topics row is the last of the eleven, and its value cell is empty.
  QTreeWidgetItem* topics = tree->topLevelItem(10);
  EXPECT_TRUE(topics->isExpanded());
  EXPECT_EQ(childLabels(*tree, topics), QStringList({"[0]", "[1]", "[2]", "[3]", "[4]"}));

  struct TopicRow {
    const char* name;
    Qt::GlobalColor color;
    const char* state;
    const char* size;
  };
  // State 7 matches no known parse state, so its row falls back to light grey and the text
  // [unknown].
  const TopicRow rows[] = {{"/a", Qt::black, "none", "1.00K (1000)"},
                           {"/b", Qt::darkGreen, "ok", "0B (0)"},
                           {"/c", Qt::red, "failed", "1.00M (1000000)"},
                           {"/d", Qt::darkYellow, "partlyOk", "1000.00M (999999999)"},
                           {"/e", Qt::lightGray, "[unknown]", "18.45E (18446744073709551615)"}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(rows[i].name);
    QTreeWidgetItem* row = topics->child(i);
    EXPECT_EQ(row->text(1), rows[i].name);
    EXPECT_EQ(valueColor(row), QColor(rows[i].color));
    // The definition is kept as item data on the value column under its own role, out of the
    // visible text; the topic row's copy action offers the same text.
    EXPECT_EQ(row->data(1, MessageDefinitionRole).toString(),
              QString("int32 value  # of %1").arg(rows[i].name));
    EXPECT_EQ(childLabels(*tree, row), QStringList({"msg", "type", "md5", "size", "parse state"}));
    EXPECT_EQ(row->child(0)->text(1), "3");
    EXPECT_EQ(row->child(1)->text(1), "pkg/Type");
    EXPECT_EQ(row->child(2)->text(1), QString(32, 'a'));
    EXPECT_EQ(row->child(3)->text(1), rows[i].size);
    EXPECT_EQ(row->child(4)->text(1), rows[i].state);
  }
}

TEST(BagInfoDialog, ContextMenusCopyRowsAndMessageDefinitions) {
  quor::BagInfo info = memoryInfo();
  // Two topics keep the expected clipboard text short while still showing how siblings follow each
  // other.
  info.topics.resize(2);
  BagInfoDialog dialog(info, nullptr);
  // contextMenu finds the row and column from a point, so the tree is shown and its first column
  // given a fixed width before cell points are taken.
  dialog.show();
  auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
  tree->setColumnWidth(0, 150);
  QTreeWidgetItem* topicRow = findTreeRow(*tree, {"topics", "[1]"});
  ASSERT_NE(topicRow, nullptr);

  // The caller owns the returned menu, and each later assignment destroys the one before it. The
  // menu is never opened; its actions are triggered directly.
  std::unique_ptr<QMenu> menu = dialog.contextMenu(treeCellPoint(*tree, topicRow, 0));
  ASSERT_NE(menu, nullptr);
  // The name column offers the pair, the name, the children and, on a topic row, the definition.
  // The value column below offers the value in place of the first three.
  EXPECT_EQ(actionTexts(*menu), QStringList({"Copy field=value", "Copy field name",
                                             "Copy all children", "Copy message definition"}));
  findAction(*menu, "Copy message definition")->trigger();
  EXPECT_EQ(clipboardText(), "int32 value  # of /b");

  menu = dialog.contextMenu(treeCellPoint(*tree, topicRow, 1));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(actionTexts(*menu), QStringList({"Copy value", "Copy message definition"}));

  QTreeWidgetItem* fileName = findTreeRow(*tree, {"file name"});
  menu = dialog.contextMenu(treeCellPoint(*tree, fileName, 0));
  ASSERT_NE(menu, nullptr);
  // This row has neither children nor a definition, so both of those entries drop out.
  EXPECT_EQ(actionTexts(*menu), QStringList({"Copy field=value", "Copy field name"}));
  findAction(*menu, "Copy field=value")->trigger();
  EXPECT_EQ(clipboardText(), "file name=R7_2024.bag");

  QTreeWidgetItem* topics = findTreeRow(*tree, {"topics"});
  menu = dialog.contextMenu(treeCellPoint(*tree, topics, 0));
  ASSERT_NE(menu, nullptr);
  findAction(*menu, "Copy all children")->trigger();
  const QString aaa(32, 'a');
  // Each level is indented by two spaces and written as "name: value". The topics row has no value
  // and so gets no colon, and there is no newline after the last line. QString::arg replaces both
  // %1 markers with the same md5.
  EXPECT_EQ(clipboardText(), QString("topics\n"
                                     "  [0]: /a\n"
                                     "    msg: 3\n"
                                     "    type: pkg/Type\n"
                                     "    md5: %1\n"
                                     "    size: 1.00K (1000)\n"
                                     "    parse state: none\n"
                                     "  [1]: /b\n"
                                     "    msg: 3\n"
                                     "    type: pkg/Type\n"
                                     "    md5: %1\n"
                                     "    size: 0B (0)\n"
                                     "    parse state: ok")
                                 .arg(aaa));
  // Group row, value column: no entry at all.
  menu = dialog.contextMenu(treeCellPoint(*tree, topics, 1));
  // The cell is empty, so there is nothing to copy, but the result is still a menu object without
  // actions rather than null.
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->actions().isEmpty());
}

TEST(BagInfoDialog, BagWithoutTopicsShowsAnExpandedEmptyTopicsRow) {
  // A default BagInfo has no topics and zero size and duration, which must print as ordinary zero
  // texts.
  quor::BagInfo info;
  BagInfoDialog dialog(info, nullptr);
  auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
  QTreeWidgetItem* topics = findTreeRow(*tree, {"topics"});
  ASSERT_NE(topics, nullptr);
  EXPECT_TRUE(topics->isExpanded());
  EXPECT_EQ(topics->childCount(), 0);
  EXPECT_EQ(findTreeRow(*tree, {"file size"})->text(1), "0B (0)");
  EXPECT_EQ(findTreeRow(*tree, {"duration"})->text(1), "0.0000s (0m00.00s)");
}

// Serializes a pose in the map frame with the identity rotation (w = 1), so that only x differs
// between messages.
std::vector<uint8_t> poseBody(double x) {
  geometry_msgs::PoseStamped pose;
  pose.header.frame_id = "map";
  pose.pose.position.x = x;
  pose.pose.orientation.w = 1.0;
  return telvor_test::serializedBody(pose);
}

// A bag written here and read by the program: one topic per parse state.
TEST(BagInfoDialog, GeneratedBagShowsEachParseStateInItsColour) {
  const telvor_test::LayoutId pose = telvor_test::layoutIdOf<geometry_msgs::PoseStamped>();
  const telvor_test::LayoutId planning = telvor_test::layoutIdOf<quor_msgs::PlanningState>();
  // Keeps the real type name but pairs it with another md5. ROS identifies a message layout by its
  // md5, so these messages cannot be read as the known PlanningState.
  const telvor_test::LayoutId unknownPlanning{planning.dataType, std::string(32, 'e'), ""};
  const telvor_test::LayoutId unknownOdom{"nav_msgs/Odometry", std::string(32, 'f'), ""};
  const telvor_test::LayoutId chatter{"std_msgs/String", "992ce8a1687cec8c8bd883ec73ca41d1",
                                      "string data\n"};
  {
    // The writer is destroyed at the end of this block, before the bag is opened for reading; a
    // bag's index is only written when it is closed.
    telvor_test::TestBagWriter writer("R7_info.bag");
    // Six messages run from 10 s to 13 s, which gives the start, end, duration and count expected
    // below. /tracked_pose is readable both times and ends as ok, /odom has only an unknown layout
    // and fails, and /planning_state has one message of each kind and ends as partlyOk. /chatter
    // carries a std_msgs/String and stays at none.
    writer.writeAt(ros::Time(10), "/tracked_pose", pose, poseBody(0));
    writer.writeAt(ros::Time(10.5), "/odom", unknownOdom, telvor_test::WireWriter().i32(1).data());
    writer.writeAt(ros::Time(11), "/planning_state", planning,
                   telvor_test::planningStateBody({7, 3, 2, 0, false}));
    writer.writeAt(ros::Time(11.5), "/planning_state", unknownPlanning,
                   telvor_test::WireWriter().i32(7).data());
    writer.writeAt(ros::Time(12), "/chatter", chatter,
                   telvor_test::WireWriter().string("hello").data());
    writer.writeAt(ros::Time(13), "/tracked_pose", pose, poseBody(1));
  }
  std::string error;
  sp<quor::BagMaps> maps = quor::BagMaps::create("R7_info.bag", &error);
  // On failure the pointer is empty and the reason is in error, which the assertion prints.
  ASSERT_TRUE(maps) << error;
  struct stat status = {};
  ASSERT_EQ(::stat("R7_info.bag", &status), 0);

  BagInfoDialog dialog(maps->info, nullptr);
  auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
  EXPECT_EQ(findTreeRow(*tree, {"file name"})->text(1), "R7_info.bag");
  // Nothing written into the bag mentions R7, so the expected uid matches the start of the file
  // name.
  EXPECT_EQ(findTreeRow(*tree, {"robot uid"})->text(1), "R7");
  EXPECT_EQ(findTreeRow(*tree, {"version"})->text(1), "2.0");
  EXPECT_EQ(findTreeRow(*tree, {"start"})->text(1), "1970-01-01 00:00:10.000");
  EXPECT_EQ(findTreeRow(*tree, {"end"})->text(1), "1970-01-01 00:00:13.000");
  EXPECT_EQ(findTreeRow(*tree, {"duration"})->text(1), "3.0000s (0m03.00s)");
  EXPECT_EQ(findTreeRow(*tree, {"message count"})->text(1), "6");
  // The size on disk depends on the writer, so the expected text is made from the file's real size
  // with the function tested above.
  EXPECT_EQ(findTreeRow(*tree, {"file size"})->text(1), byteSizeText(uint64_t(status.st_size)));

  struct TopicRow {
    const char* name;
    const char* state;
    Qt::GlobalColor color;
  };
  // The topics appear sorted by name, not in the order written, where /tracked_pose came first and
  // /chatter last.
  const TopicRow rows[] = {{"/chatter", "none", Qt::black},
                           {"/odom", "failed", Qt::red},
                           {"/planning_state", "partlyOk", Qt::darkYellow},
                           {"/tracked_pose", "ok", Qt::darkGreen}};
  QTreeWidgetItem* topics = findTreeRow(*tree, {"topics"});
  // Ends the test on a wrong topic count, because the loop indexes rows and the checks after it
  // use child 3.
  ASSERT_EQ(topics->childCount(), int(std::size(rows)));
  for (int i = 0; i < topics->childCount(); ++i) {
    SCOPED_TRACE(rows[i].name);
    QTreeWidgetItem* row = topics->child(i);
    EXPECT_EQ(row->text(1), rows[i].name);
    EXPECT_EQ(findTreeRow(*row, {"parse state"})->text(1), rows[i].state);
    EXPECT_EQ(valueColor(row), QColor(rows[i].color));
  }
  // Child 3 is /tracked_pose, written at 10 s and 13 s, hence two messages. Its definition has
  // made the whole trip through the bag file and must equal the one it was written with.
  EXPECT_EQ(findTreeRow(*topics->child(3), {"type"})->text(1), "geometry_msgs/PoseStamped");
  EXPECT_EQ(findTreeRow(*topics->child(3), {"msg"})->text(1), "2");
  EXPECT_EQ(topics->child(3)->data(1, MessageDefinitionRole).toString(),
            QString::fromStdString(pose.definition));
}

TEST(BagInfoDialog, OpensShowingEveryRowWhole) {
  quor::BagInfo info = memoryInfo();
  // A longer path than in the other tests widens the value column, so the check covers a row that
  // needs more room.
  info.path = StringSlice("/data/bags/site-west/R7_2024-05-17-08-15-42.bag");
  BagInfoDialog dialog(info, nullptr);
  EXPECT_EQ(dialog.windowTitle(), "Bag Info");
  dialog.show();
  telvor_test::expectTreeShownWhole(dialog, *dialog.findChild<QTreeWidget*>("treeWidget"));
}

}  // namespace

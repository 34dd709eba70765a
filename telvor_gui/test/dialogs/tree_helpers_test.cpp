/*
 * Checks the helpers that fill tree cells, build the context menus of tree rows, copy rows to the
 * clipboard and fill combo boxes. The copy tests share a small fixture tree: they build a menu for
 * one row and column, trigger an entry and read the clipboard back. Menu entries do their work
 * when triggered, so several tests change or delete rows between building and triggering. The
 * clipboard is shared by the whole application and is therefore set to a known text before each
 * fixture test.
 */
#include "dialogs/tree_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <ros/time.h>

#include <QAction>
#include <QBrush>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPointF>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "dialogs/cell_text.h"
#include "support/qt/qt_printers.h"

namespace {

// The texts come in menu order, so an index into this list is also the index of the action to
// trigger.
QStringList actionTexts(const QMenu& menu) {
  QStringList texts;
  for (const QAction* action : menu.actions()) {
    texts << action->text();
  }
  return texts;
}

QString clipboardText() {
  return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

// A tree of field rows:
//   robot            (group)
//     x      1.000
//     pose   (group)
//       yaw  0.500
//   speed    2.5
//   (empty name, group)
//     child  c
class TreeHelpersTest : public testing::Test {
 protected:
  void SetUp() override {
    tree.setColumnCount(2);
    robot = new QTreeWidgetItem(&tree, {"robot", ""});
    x = new QTreeWidgetItem(robot, {"x", "1.000"});
    pose = new QTreeWidgetItem(robot, {"pose", ""});
    new QTreeWidgetItem(pose, {"yaw", "0.500"});
    speed = new QTreeWidgetItem(&tree, {"speed", "2.5"});
    unnamed = new QTreeWidgetItem(&tree, {"", ""});
    new QTreeWidgetItem(unnamed, {"child", "c"});
    // A marker that no copy produces: finding it again proves that nothing was copied.
    QGuiApplication::clipboard()->setText("before");
  }

  // The tree owns the rows; the pointers below are borrowed and dangle once their row is cleared
  // away.
  QTreeWidget tree;
  QTreeWidgetItem* robot = nullptr;
  QTreeWidgetItem* x = nullptr;
  QTreeWidgetItem* pose = nullptr;
  QTreeWidgetItem* speed = nullptr;
  QTreeWidgetItem* unnamed = nullptr;
};

TEST_F(TreeHelpersTest, CopyEntriesFitTheClickedCellAndCopyTheirTexts) {
  struct Case {
    const char* why;
    QTreeWidgetItem* row;
    int column;
    QStringList entries;
    QStringList copied;
  };
  // The lists entries and copied run in parallel: copied[i] is what triggering entries[i] leaves
  // on the clipboard. Children are indented by two spaces a level, so yaw under robot gets four.
  // The unnamed group has no name to offer, and its copied text starts with an empty first line.
  const Case cases[] = {
      {"named leaf, name cell",
       speed,
       0,
       {"Copy field=value", "Copy field name"},
       {"speed=2.5", "speed"}},
      {"named leaf, value cell", speed, 1, {"Copy value"}, {"2.5"}},
      {"leaf with its value", x, 0, {"Copy field=value", "Copy field name"}, {"x=1.000", "x"}},
      {"group, name cell",
       robot,
       0,
       {"Copy field name", "Copy all children"},
       {"robot", "robot\n  x: 1.000\n  pose\n    yaw: 0.500"}},
      {"group, value cell", robot, 1, {}, {}},
      {"nested group",
       pose,
       0,
       {"Copy field name", "Copy all children"},
       {"pose", "pose\n  yaw: 0.500"}},
      {"unnamed group", unnamed, 0, {"Copy all children"}, {"\n  child: c"}},
      {"third column", speed, 2, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    QMenu menu;
    addCopyActions(&menu, c.row, c.column);
    ASSERT_EQ(actionTexts(menu), c.entries);
    for (int i = 0; i < c.entries.size(); ++i) {
      SCOPED_TRACE(c.entries[i].toStdString());
      // Without this reset an entry that copies nothing could pass on the text of the entry before
      // it.
      QGuiApplication::clipboard()->setText("before");
      menu.actions()[i]->trigger();
      EXPECT_EQ(clipboardText(), c.copied[i]);
    }
  }
}

// A long text is copied byte for byte, a character in two UTF-16 code
// units whole wherever it falls, and the window's events are handled while
// the text is joined.
TEST_F(TreeHelpersTest, ALongTextIsCopiedWholeWhileTheWindowsEventsAreHandled) {
  // An astral character across the point where the joining slices the
  // text, then tens of megabytes of two-byte characters.
  const QString astral = QString::fromUtf8("\xF0\x9F\x9A\x80");
  // The string starts with 1,048,575 letters, so the astral character's two code units take the
  // indices 1,048,575 and 1,048,576, one on each side of the 2^20 mark. The 67,108,864 characters
  // after it take two bytes each in UTF-8, which is 128 MiB.
  const QString text = QString((1 << 20) - 1, QChar('a')) + astral +
                       QString(64 << 20, QChar(0x00E9)) + QStringLiteral(" end");
  auto* longRow = new QTreeWidgetItem(robot, {"note", ""});
  setCellText(longRow, 1, text);
  int ticks = 0;
  QTimer timer;
  // A timer fires only when events are processed. Between start and stop the test runs no event
  // loop itself, so a tick must come from the copy.
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });

  QMenu menu;
  addCopyActions(&menu, robot, 0);
  ASSERT_EQ(actionTexts(menu).last(), "Copy all children");
  timer.start();
  menu.actions().last()->trigger();
  timer.stop();
  const QByteArray expected =
      QByteArray("robot\n  x: 1.000\n  pose\n    yaw: 0.500\n  note: ") + text.toUtf8();
  const QMimeData* copied = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  ASSERT_NE(copied, nullptr);
  // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, each over 128 MiB.
  EXPECT_TRUE(copied->data(QStringLiteral("text/plain")) == expected);
  EXPECT_GT(ticks, 0) << "no event was handled while the text was joined";
}

// The lines of a row a writer takes are made where its maker is called:
// for the clipboard away from the window's thread, as the text is joined;
// for collectChildrenText at once. Both read as the rows would.
TEST_F(TreeHelpersTest, AWritersLinesAreMadeAwayFromTheWindowsThreadForTheClipboard) {
  std::vector<QThread*> makers;
  // A writer is asked about a row and its indent. An empty maker declines the row, which is then
  // written the usual way; a maker that is returned supplies the lines for the row and everything
  // below it, which is why "yaw: written" replaces the cell's 0.500.
  const ChildrenTextWriter writer = [&makers](QTreeWidgetItem* row,
                                              const QString& indent) -> ChildrenTextMaker {
    if (row->text(0) != "pose") {
      return {};
    }
    // The maker runs after the writer has returned, so it holds its own copy of indent. It refers
    // to makers by reference, and that vector must outlive the copying.
    return [&makers, indent] {
      makers.push_back(QThread::currentThread());
      return QStringList{indent + "pose", indent + "  yaw: written"};
    };
  };
  QMenu menu;
  addCopyActions(&menu, robot, 0, writer);
  ASSERT_EQ(actionTexts(menu).last(), "Copy all children");
  menu.actions().last()->trigger();
  EXPECT_EQ(clipboardText(), "robot\n  x: 1.000\n  pose\n    yaw: written");
  // One call means that pose was made once and that no other row got a maker.
  ASSERT_EQ(makers.size(), 1u);
  EXPECT_NE(makers[0], QThread::currentThread());

  QStringList lines;
  // The given indent goes in front of every line, the starting row's included, and each level
  // below adds its two spaces after it.
  collectChildrenText(robot, &lines, ">", writer);
  EXPECT_EQ(lines, (QStringList{">robot", ">  x: 1.000", ">  pose", ">    yaw: written"}));
  ASSERT_EQ(makers.size(), 2u);
  EXPECT_EQ(makers[1], QThread::currentThread());
}

TEST_F(TreeHelpersTest, CopyReadsTheRowWhenTriggered) {
  QMenu menu;
  addCopyActions(&menu, speed, 1);
  // The cell changes after the menu was built; the new text must be copied, so the entry may not
  // keep the text it saw while being added.
  speed->setText(1, "3.0");
  menu.actions()[0]->trigger();
  EXPECT_EQ(clipboardText(), "3.0");
}

TEST_F(TreeHelpersTest, RowGoneBeforeTheEntryIsTriggeredCopiesNothing) {
  QMenu menu;
  addCopyActions(&menu, x, 0);
  // This deletes x while the menu still has an entry for it. The entry has to notice that its row
  // is gone, or it would read a destroyed item.
  clearTreeWidgetItemChildren(robot);
  menu.actions()[0]->trigger();
  EXPECT_EQ(clipboardText(), "before");
}

TEST_F(TreeHelpersTest, ContextMenuHoldsTheCopyEntriesOfTheClickedCell) {
  // Clicks are given in pixels, so the layout has to be fixed: with the first column 150 wide, x =
  // 200 falls into the value column. The tree is shown and expanded before row rectangles are
  // asked for.
  tree.resize(400, 300);
  tree.setColumnWidth(0, 150);
  tree.show();
  tree.expandAll();
  const QRect row = tree.visualItemRect(speed);
  QTreeWidgetItem* clicked = nullptr;
  int column = -1;
  std::unique_ptr<QMenu> menu =
      makeTreeContextMenu(&tree, QPoint(200, row.center().y()), &clicked, &column);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(clicked, speed);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(actionTexts(*menu), QStringList{"Copy value"});

  menu = makeTreeContextMenu(&tree, QPoint(200, tree.visualItemRect(robot).center().y()));
  ASSERT_NE(menu, nullptr);
  // A row without anything to copy in that column gives an empty menu, while a point with no row
  // under it gives null. Callers have to tell the two apart.
  EXPECT_TRUE(menu->actions().isEmpty());
  EXPECT_FALSE(popUpMenuIfAny(menu.get(), QPoint(0, 0))) << "nothing to show";

  EXPECT_EQ(makeTreeContextMenu(&tree, QPoint(10, 290)), nullptr) << "below the last row";
}

TEST(TreeHelpers, TimeRowsOfferToGoToTheirStampAndToCopyItAsALiteral) {
  QTreeWidget tree;
  auto* row = new QTreeWidgetItem(&tree, {"start", "2023-11-14 22:13:20.123"});
  // The stamp sits in column 1 under TimeRole, in milliseconds: 1700000000123 splits into
  // 1700000000 s and 123 ms, which is 123000000 ns.
  row->setData(1, TimeRole, QDateTime::fromMSecsSinceEpoch(1700000000123));
  std::vector<ros::Time> seeks;
  for (int column : {0, 1}) {
    SCOPED_TRACE(column);
    QMenu menu;
    addCopyActions(&menu, row, column);
    addTimeContextMenuActions(row, &menu, [&seeks](const ros::Time& t) { seeks.push_back(t); });
    const QStringList entries = actionTexts(menu);
    ASSERT_GE(entries.size(), 2);
    // The name cell has two copy entries before the time entries and the value cell one, so the
    // pair is taken from the end of the list.
    EXPECT_EQ(entries.mid(entries.size() - 2),
              (QStringList{"Go to time: 2023-11-14 22:13:20.123",
                           "Copy \"ros::Time(1700000000,123000000)\""}))
        << "the time entries come last";
    // The stamp was taken when the menu was built.
    row->setData(1, TimeRole, QDateTime::fromMSecsSinceEpoch(5000));
    menu.actions()[entries.size() - 2]->trigger();
    menu.actions()[entries.size() - 1]->trigger();
    EXPECT_EQ(clipboardText(), "ros::Time(1700000000,123000000)");
    // The next pass builds its menu from the same row and needs the first stamp back.
    row->setData(1, TimeRole, QDateTime::fromMSecsSinceEpoch(1700000000123));
  }
  EXPECT_EQ(seeks, (std::vector<ros::Time>{ros::Time(1700000000, 123000000),
                                           ros::Time(1700000000, 123000000)}));
}

TEST(TreeHelpers, RowsWithoutAValidTimeGetNoTimeEntries) {
  QTreeWidget tree;
  auto* plain = new QTreeWidgetItem(&tree, {"name", "value"});
  auto* invalid = new QTreeWidgetItem(&tree, {"end", "N/A"});
  invalid->setData(1, TimeRole, QDateTime());
  auto* otherColumn = new QTreeWidgetItem(&tree, {"t"});
  // A valid time in the name column must be ignored, as the stamp is looked for in column 1.
  otherColumn->setData(0, TimeRole, QDateTime::fromMSecsSinceEpoch(1000));
  for (QTreeWidgetItem* row : {plain, invalid, otherColumn}) {
    SCOPED_TRACE(row->text(0).toStdString());
    QMenu menu;
    addTimeContextMenuActions(row, &menu, [](const ros::Time&) { ADD_FAILURE(); });
    EXPECT_TRUE(menu.actions().isEmpty());
  }
}

TEST(TreeHelpers, BoolCellShowsItsTextInItsColour) {
  QTreeWidget tree;
  auto* row = new QTreeWidgetItem(&tree, {"slipping"});
  setBoolCell(row, Some<bool>(true));
  EXPECT_EQ(row->text(1), "TRUE");
  EXPECT_EQ(row->data(1, Qt::ForegroundRole).value<QBrush>(), QBrush(Qt::darkGreen));
  setBoolCell(row, Some<bool>(false));
  EXPECT_EQ(row->text(1), "FALSE");
  EXPECT_EQ(row->data(1, Qt::ForegroundRole).value<QBrush>(), QBrush(Qt::red));
  // An empty value must also take away the red left by the call before, not just replace the text.
  setBoolCell(row, Some<bool>());
  EXPECT_EQ(row->text(1), "N/A");
  EXPECT_FALSE(row->data(1, Qt::ForegroundRole).isValid()) << "the default colour again";
}

TEST(TreeHelpers, PoseCellShowsPositionAndHeadingAndKeepsThePosition) {
  struct Case {
    kivo::Pose2 pose;
    const char* text;
  };
  // The text rounds to three decimals, and the heading to one decimal in degrees: -12.3456 is
  // shown as -12.346 and 7.0004 as 7.000.
  const Case cases[] = {
      {{1.0f, -2.5f, float(M_PI / 2)}, "(1.000, -2.500), ori=1.571(90.0\u00b0)"},
      {{0.0f, 0.0f, 0.0f}, "(0.000, 0.000), ori=0.000(0.0\u00b0)"},
      {{-12.3456f, 7.0004f, -3.1415927f}, "(-12.346, 7.000), ori=-3.142(-180.0\u00b0)"},
  };
  QTreeWidget tree;
  auto* row = new QTreeWidgetItem(&tree, {"pose"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    setPoseCell(row, Some<kivo::Pose2>(c.pose));
    EXPECT_EQ(row->text(1), QString::fromUtf8(c.text));
    // The role holds the pose's own coordinates, so a reader of it does not get the rounded ones
    // from the text.
    EXPECT_EQ(row->data(1, PoseRole).toPointF(), QPointF(c.pose.x, c.pose.y));
  }
  setPoseCell(row, Some<kivo::Pose2>());
  EXPECT_EQ(row->text(1), "N/A");
  EXPECT_FALSE(row->data(1, PoseRole).isValid());
}

TEST(TreeHelpers, ClearingChildrenDeletesTheirSubtrees) {
  // A local class cannot use the automatic variables of its function, so the count its destructor
  // raises has to be static.
  static int deleted = 0;
  struct CountedItem : QTreeWidgetItem {
    using QTreeWidgetItem::QTreeWidgetItem;
    ~CountedItem() override { ++deleted; }
  };
  QTreeWidget tree;
  auto* group = new QTreeWidgetItem(&tree, {"group"});
  auto* child = new CountedItem(group, QStringList{"a"});
  new CountedItem(child, QStringList{"a.1"});
  new CountedItem(group, QStringList{"b"});
  clearTreeWidgetItemChildren(group);
  EXPECT_EQ(group->childCount(), 0);
  // The three are a, a.1 and b. Row a.1 goes because deleting a tree item deletes its children;
  // the group itself stays.
  EXPECT_EQ(deleted, 3);
  EXPECT_EQ(tree.topLevelItemCount(), 1);
}

TEST(TreeHelpers, ComboBoxIsFilledQuietlyWithTheLastMatchSelected) {
  const ComboBoxEntry table[] = {{"none", 0}, {"lowRes", 1}, {"highRes", 2}, {"alias", 1}};
  struct Case {
    int selected;
    int current;
  };
  // The value 1 stands at the indices 1 and 3, and the last match wins, giving 3. The value 7 is
  // not in the table and leaves the first entry selected.
  const Case cases[] = {{2, 2}, {1, 3}, {0, 0}, {7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    QComboBox box;
    // The spy is connected before the filling, so a change signal sent by adding entries or
    // setting the index would be counted.
    QSignalSpy changes(&box, QOverload<int>::of(&QComboBox::currentIndexChanged));
    fillComboBox(&box, table, 4, c.selected);
    ASSERT_EQ(box.count(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(box.itemText(i), table[i].text);
      EXPECT_EQ(box.itemData(i, Qt::UserRole), QVariant(table[i].value));
      EXPECT_TRUE(box.itemIcon(i).isNull());
    }
    EXPECT_EQ(box.currentIndex(), c.current);
    EXPECT_EQ(changes.count(), 0);
    // Signals must be let through again afterwards, or later choices by the user would go
    // unnoticed.
    EXPECT_FALSE(box.signalsBlocked());
  }
}

}  // namespace

/*
 * Checks the dialog that lists V2X messages from a bag as a tree, by comparing its rows with
 * payloads encoded here. Builder functions turn known field values into bytes, and a table pairs
 * those bytes with the type and rows the dialog should show. The fixture writes the table into a
 * bag, one record per payload, and opens it as frames. A test hands the bag to the data model
 * first and then builds the dialog, because the tree is read straight after construction. Record
 * order links everything: the position in the table gives the row number, the stamp and the frame
 * index.
 */
#include "pages/v2x_message_list_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QBrush>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QMenu>
#include <QMetaMethod>
#include <QPushButton>
#include <QTreeWidget>

#include <geometry_msgs/PoseStamped.h>
#include <quor_msgs/uint8_array.h>

#include "core/data_center.h"
#include "data/kivo_data.h"
#include "dialogs/cell_text.h"
#include "dialogs/tree_helpers.h"
#include "support/qt/dialog_checks.h"
#include "support/qt/menus.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"
#include "support/qt/tree_rows.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/bag_maps.h"
#include "v2x/door_control.h"
#include "v2x/door_state.h"
#include "v2x/footprint_answer.h"
#include "v2x/footprint_query.h"
#include "v2x/robot_intent.h"
#include "v2x/robot_trend.h"

namespace {

using telvor_test::actionTexts;
using telvor_test::childLabels;
using telvor_test::findAction;
using telvor_test::findTreeRow;
using telvor_test::LayoutId;
using telvor_test::layoutIdOf;
using telvor_test::ScriptedPrompter;
using telvor_test::treeCellPoint;

using Bytes = std::vector<uint8_t>;

// Copies the encoded bytes out, so the result does not depend on the lifetime of the data object.
// A null result is recorded as a test failure and gives an empty payload, so the caller carries on
// without dereferencing it.
Bytes fromData(const sp<KivoData>& data) {
  EXPECT_TRUE(data);
  return data ? Bytes(data->bytes(), data->bytes() + data->length()) : Bytes();
}

Bytes fromShared(const boost::shared_ptr<std::vector<uint8_t>>& bytes) {
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : Bytes();
}

// The points are the only part that varies; the other values must agree with trendRows. The pose
// row is expected to show the first point with the heading, so an empty list leaves a position of
// nan, nan while the heading still reads 90 degrees.
Bytes trendBytes(std::vector<kivo::Point2> points) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->idle = true;
  EXPECT_TRUE(trend->setUid("r7"));
  EXPECT_TRUE(trend->setMapUid("a1b2c3"));
  EXPECT_TRUE(trend->setFootprintDigest("0badf00d"));
  trend->radius = 0.4f;
  trend->heading = 1.5707964f;  // a quarter turn, exact in the payload's heading code
  trend->trend = std::move(points);
  return fromData(trend->encode());
}

// The etc value is encoded whatever the state, which lets the closed door case check that the
// dialog leaves the etc row out although the caller passed 12.5.
Bytes doorStateBytes(int32_t state, float etc) {
  DoorState door;
  door.id = "d1";
  door.state = state;
  door.etc = etc;
  return fromShared(door.encode());
}

Bytes doorControlBytes() {
  DoorControl door;
  door.id = "d2";
  door.cmd = "open";
  return fromShared(door.encode());
}

// Destination and start time are filled in for every state, so the state alone decides which rows
// appear: none shows neither, waiting shows both, moving shows only the destination. The start
// time of 100 s is the 00:01:40 expected in the table.
Bytes intentBytes(RobotIntentState state) {
  sp<quor::RobotIntent> intent = quor::RobotIntent::make();
  EXPECT_TRUE(intent->setUid("r9"));
  intent->state = uint8_t(state);
  intent->destination_x = 1.25f;
  intent->destination_y = 3.5f;
  intent->start_time = ros::Time(100);
  return fromShared(intent->encodeBytes());
}

Bytes queryBytes() {
  FootprintQuery query;
  // The setter is expected to return how many digests it took, here both.
  EXPECT_EQ(query.setDigests({"ab12", "cd34ef"}), 2);
  return fromShared(query.encode());
}

// Serves both as one of the inbound payloads and as the single outbound one. Only the digest is
// expected as a row of its own; the three corners get none.
Bytes answerBytes() {
  FootprintAnswer answer;
  EXPECT_TRUE(answer.setDigest("0badf00d"));
  EXPECT_TRUE(answer.setFootprint({{-0.3f, -0.2f}, {0.3f, -0.2f}, {0.3f, 0.5f}}));
  return fromShared(answer.encode());
}

// A ROS message body holds an array as a 32-bit element count followed by the elements, so the
// three garbage bytes become a count of 3 and then 01 02 ab. An empty payload is still a valid
// body, holding just a count of zero.
std::vector<uint8_t> payloadBody(const Bytes& bytes) {
  return telvor_test::WireWriter().count(uint32_t(bytes.size())).bytes(bytes).data();
}

std::vector<uint8_t> poseBody() {
  geometry_msgs::PoseStamped pose;
  pose.header.frame_id = "map";
  // Makes the orientation the identity rotation; a quaternion left all zero would not be a
  // rotation.
  pose.pose.orientation.w = 1.0;
  return telvor_test::serializedBody(pose);
}

struct Row {
  QString label;
  QString value;
};

// One case of the table: the name labels failures, the payload goes into the bag, and the type is
// the text of the message row. The type also selects the expected colour, gray for "[Unknown]" and
// dark green otherwise.
struct Expected {
  const char* name;
  Bytes payload;
  QString type;
  std::vector<Row> rows;  // after "stamp", "byte count" and "bytes"
};

// The rows of the trends that trendBytes makes.
std::vector<Row> trendRows(const QString& pose) {
  // Apart from active, which trendBytes does not set itself, these values repeat what trendBytes
  // encodes and must change together with it.
  return {{"active", "TRUE"},
          {"idle", "TRUE"},
          {"uid", "r7"},
          {"map uid", "a1b2c3"},
          {"radius", "0.4"},
          {"pose", pose},
          {"footprint digest", "0badf00d"}};
}

// One payload of every kind, each in a frame of its own, in this order.
std::vector<Expected> inboundPayloads() {
  // Tests address some entries by position: 0 is the trend, 3 the closed door, 6 the waiting
  // intent, 8 the query and 12 the empty payload. Append new cases with care, since inserting or
  // reordering shifts those indices and the stamps too. The last three cases are bytes that decode
  // to no known kind and so have no rows of their own.
  return {
      {"trend", trendBytes({{1.5f, -2.0f}, {2.0f, -2.0f}}), "RobotTrend",
       trendRows("(1.500, -2.000), ori=1.571(90.0°)")},
      {"trend without points", trendBytes({}), "RobotTrend",
       trendRows("(nan, nan), ori=1.571(90.0°)")},
      {"open door",
       doorStateBytes(1, 12.5f),
       "DoorState",
       {{"id", "d1"}, {"state", "open (1)"}, {"etc", "12.5"}}},
      {"closed door",
       doorStateBytes(2, 12.5f),
       "DoorState",
       {{"id", "d1"}, {"state", "close (2)"}}},
      {"door control", doorControlBytes(), "DoorControl", {{"id", "d2"}, {"cmd", "open"}}},
      {"intent none",
       intentBytes(RobotIntentState::none),
       "RobotIntent",
       {{"uid", "r9"}, {"state", "none (0)"}}},
      {"intent waiting",
       intentBytes(RobotIntentState::waitingForOccupiedDestination),
       "RobotIntent",
       {{"uid", "r9"},
        {"state", "waitingForOccupiedDestination (1)"},
        {"destination", "(1.25, 3.5)"},
        {"start time", "1970-01-01 00:01:40.000"}}},
      {"intent moving",
       intentBytes(RobotIntentState::movingToUnoccupiedDestination),
       "RobotIntent",
       {{"uid", "r9"},
        {"state", "movingToUnoccupiedDestination (2)"},
        {"destination", "(1.25, 3.5)"}}},
      {"query", queryBytes(), "FootprintQuery", {{"digests", ""}}},
      {"answer", answerBytes(), "FootprintAnswer", {{"digest", "0badf00d"}}},
      {"garbage", {0x01, 0x02, 0xab}, "[Unknown]", {}},
      {"cut trend", Bytes{'R', 'T'}, "[Unknown]", {}},
      {"empty", {}, "[Unknown]", {}},
  };
}

QString hexText(const Bytes& bytes) {
  QStringList pairs;
  for (uint8_t byte : bytes) {
    // The width of 2 with a zero fill keeps a leading zero, so 0x01 becomes "01" and not "1". The
    // bytes 01 02 ab give "01 02 ab", and no bytes give an empty string.
    pairs << QString("%1").arg(byte, 2, 16, QChar('0'));
  }
  return pairs.join(' ');
}

// The bag begins at 1 s; every later record completes a frame. The inbound
// payloads lie at 2, 3, ... s; two more poses follow, whose frames still
// carry the last inbound message, and one outbound payload after them.
class V2xMessageListDialogTest : public testing::Test {
 protected:
  // The model gets an absolute path to a library file that this fixture does not create.
  V2xMessageListDialogTest()
      : model(QDir::current().absoluteFilePath("no_telvor_ros.so").toStdString()) {
    prompter.clear();
  }
  void SetUp() override {
    const LayoutId pose = layoutIdOf<geometry_msgs::PoseStamped>();
    const LayoutId payload = layoutIdOf<quor_msgs::UInt8Array>();
    {
      // The writer lives in its own block so that it is destroyed before the bag is opened for
      // reading below.
      telvor_test::TestBagWriter writer("R7_v2x.bag");
      writer.write("/tracked_pose", pose, poseBody());
      for (const Expected& expected : payloads) {
        writer.write("/v2x/inbound", payload, payloadBody(expected.payload));
      }
      writer.write("/tracked_pose", pose, poseBody());
      writer.write("/tracked_pose", pose, poseBody());
      writer.write("/v2x/outbound", payload, payloadBody(answerBytes()));
    }
    std::string error;
    maps = quor::BagMaps::create("R7_v2x.bag", &error);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use maps
    // without checking it again.
    ASSERT_TRUE(maps) << error;
    // With 13 payloads the bag holds 17 records: a pose, the payloads, two poses and the outbound
    // message. The first completes no frame, which leaves 16, and frame i therefore lies at i + 2
    // seconds.
    ASSERT_EQ(maps->naviFrames().size(), payloads.size() + 3);
  }

  // Finds the tree by its object name, so renaming the widget breaks every test here. When it is
  // missing, the failure is recorded and null is returned.
  QTreeWidget* treeOf(V2xMessageListDialog& dialog) {
    auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
    EXPECT_NE(tree, nullptr);
    return tree;
  }

  const std::vector<Expected> payloads = inboundPayloads();
  ScriptedPrompter prompter;
  DataCenter model;
  // Opened by SetUp but not given to the model there, so a test can choose this bag, another one
  // or none.
  sp<quor::BagMaps> maps;
};

TEST_F(V2xMessageListDialogTest, InboundPayloadsOfEveryKindAreDecodedOnce) {
  model.setBagMaps(maps);
  V2xMessageListDialog dialog(&model, V2xMessageListDialog::kInbound, nullptr);
  EXPECT_EQ(dialog.objectName(), "V2xMessageListDialog");
  const QMetaObject* meta = dialog.metaObject();
  QStringList methods;
  // Starting at methodOffset leaves out what the dialog inherits, so the list covers only what its
  // own class declares. Adding a signal, slot or invokable method there makes the check fail. Qt
  // normalises signatures, which is why a const reference parameter would appear as plain QPoint.
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    EXPECT_EQ(meta->method(i).methodType(), QMetaMethod::Slot);
    methods << QString::fromLatin1(meta->method(i).methodSignature());
  }
  EXPECT_EQ(methods, (QStringList{"onTreeWidgetCustomContextMenuRequested(QPoint)",
                                  "onTreeWidgetItemDoubleClicked(QTreeWidgetItem*,int)"}));
  EXPECT_EQ(dialog.windowTitle(), "V2x inbound message list");
  EXPECT_EQ(dialog.size(), QSize(400, 300));
  QTreeWidget* tree = treeOf(dialog);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(childLabels(*tree), QStringList({"V2X Inbound Messages"}));
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_TRUE(root->isExpanded());
  // The last message is carried by three frames and listed once.
  ASSERT_EQ(root->childCount(), int(payloads.size()));

  for (int i = 0; i < root->childCount(); ++i) {
    const Expected& expected = payloads[size_t(i)];
    SCOPED_TRACE(expected.name);
    QTreeWidgetItem* item = root->child(i);
    EXPECT_EQ(item->text(0), QString("msg[%1]").arg(i));
    EXPECT_EQ(item->text(1), expected.type);
    EXPECT_EQ(item->foreground(1).color(),
              QColor(expected.type == "[Unknown]" ? Qt::gray : Qt::darkGreen));
    EXPECT_FALSE(item->isExpanded());
    // Padding to two digits keeps the seconds right across the table: message 0 reads 02 and
    // message 12 reads 14.
    std::vector<Row> rows = {
        {"stamp", QString("1970-01-01 00:00:%1.000").arg(i + 2, 2, 10, QChar('0'))},
        {"byte count", QString::number(expected.payload.size())},
        {"bytes", hexText(expected.payload)}};
    rows.insert(rows.end(), expected.rows.begin(), expected.rows.end());
    ASSERT_EQ(item->childCount(), int(rows.size()));
    for (int r = 0; r < item->childCount(); ++r) {
      SCOPED_TRACE(rows[size_t(r)].label.toStdString());
      EXPECT_EQ(item->child(r)->text(0), rows[size_t(r)].label);
      EXPECT_EQ(item->child(r)->text(1), rows[size_t(r)].value);
    }
    // The cell also carries the time as data, separate from its text, in whole milliseconds here:
    // message 3 gives 5000.
    EXPECT_EQ(item->child(0)->data(1, TimeRole).toDateTime(),
              QDateTime::fromMSecsSinceEpoch(1000 * (i + 2)));
  }

  QTreeWidgetItem* trend = root->child(0);
  EXPECT_EQ(findTreeRow(*trend, {"active"})->foreground(1).color(), QColor(Qt::darkGreen));
  // The position comes from the first of the two trend points, not the second at x = 2.0. It is
  // compared with a tolerance because it has been through the payload encoding.
  const QPointF position = findTreeRow(*trend, {"pose"})->data(1, PoseRole).toPointF();
  EXPECT_NEAR(position.x(), 1.5, 1e-6);
  EXPECT_NEAR(position.y(), -2.0, 1e-6);
  QTreeWidgetItem* waiting = root->child(6);
  EXPECT_EQ(findTreeRow(*waiting, {"start time"})->data(1, TimeRole).toDateTime(),
            QDateTime::fromMSecsSinceEpoch(100000));
  // The digests row has an empty value and keeps its entries as numbered children, which the loop
  // above does not descend into.
  QTreeWidgetItem* digests = findTreeRow(*root->child(8), {"digests"});
  ASSERT_NE(digests, nullptr);
  EXPECT_EQ(childLabels(*tree, digests), QStringList({"[0]", "[1]"}));
  EXPECT_EQ(digests->child(0)->text(1), "ab12");
  EXPECT_EQ(digests->child(1)->text(1), "cd34ef");
  EXPECT_EQ(root->child(12)->child(2)->text(1), "");  // the empty payload
}

TEST_F(V2xMessageListDialogTest, OutboundOtherKindsAndNoBag) {
  model.setBagMaps(maps);
  {
    V2xMessageListDialog dialog(&model, V2xMessageListDialog::kOutbound, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "V2x outbound message list");
    QTreeWidget* tree = treeOf(dialog);
    EXPECT_EQ(childLabels(*tree), QStringList({"V2X Outbound Messages"}));
    QTreeWidgetItem* message = findTreeRow(*tree, {"V2X Outbound Messages", "msg[0]"});
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(message->text(1), "FootprintAnswer");
    // The outbound record follows the first pose, 13 payloads and two poses, so it lies at 17 s.
    // The number is not padded, so this text relies on the sum having two digits.
    EXPECT_EQ(findTreeRow(*message, {"stamp"})->text(1),
              QString("1970-01-01 00:00:%1.000").arg(payloads.size() + 4));
  }
  {
    // A kind that is neither inbound nor outbound still gets a root row, but with no title, label
    // or messages.
    V2xMessageListDialog dialog(&model, 3, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "");
    QTreeWidget* tree = treeOf(dialog);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "");
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
  }
  // Without a bag the dialog must still open, with its labelled root and nothing beneath it.
  model.setBagMaps(nullptr);
  V2xMessageListDialog withoutBag(&model, V2xMessageListDialog::kInbound, nullptr);
  QTreeWidget* tree = treeOf(withoutBag);
  EXPECT_EQ(childLabels(*tree), QStringList({"V2X Inbound Messages"}));
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);

  // Its one button, OK, closes it.
  auto* buttons = withoutBag.findChild<QDialogButtonBox*>("buttonBox");
  ASSERT_NE(buttons, nullptr);
  ASSERT_EQ(buttons->buttons().size(), 1);
  // The dialog has to be visible first, otherwise the check that the click hides it would pass
  // without proving anything.
  withoutBag.show();
  buttons->button(QDialogButtonBox::Ok)->click();
  EXPECT_FALSE(withoutBag.isVisible());
  EXPECT_EQ(withoutBag.result(), QDialog::Accepted);
}

TEST_F(V2xMessageListDialogTest, TimeCellsSeekByDoubleClickAndMenu) {
  model.setBagMaps(maps);
  V2xMessageListDialog dialog(&model, V2xMessageListDialog::kInbound, nullptr);
  dialog.show();
  QTreeWidget* tree = treeOf(dialog);
  // Fixes where the value column begins, so the cell points taken below do not depend on the
  // default column width.
  tree->setColumnWidth(0, 120);
  // This is the closed door, stamped 5 s, which belongs to frame 3. It also has an id row, used
  // below as a value that is not a time.
  QTreeWidgetItem* message = findTreeRow(*tree, {"V2X Inbound Messages", "msg[3]"});
  ASSERT_NE(message, nullptr);
  // Rows under a collapsed item take up no space on screen, so the stamp has no cell to point at
  // until its message is expanded.
  message->setExpanded(true);
  QTreeWidgetItem* stamp = findTreeRow(*message, {"stamp"});

  // The menu is returned to the caller instead of being run, so its actions can be inspected and
  // triggered without blocking the test.
  std::unique_ptr<QMenu> menu = dialog.contextMenu(treeCellPoint(*tree, stamp, 1));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(actionTexts(*menu), QStringList({"Copy value", "Go to time: 1970-01-01 00:00:05.000",
                                             "Copy \"ros::Time(5,0)\""}));
  // Moving to frame 0 first makes the jump to frame 3 observable.
  model.setCurrentNaviFrameIndex(0);
  findAction(*menu, "Go to time: 1970-01-01 00:00:05.000")->trigger();
  EXPECT_EQ(model.currentNaviFrameIndex, 3);  // the frame at 5 s

  menu = dialog.contextMenu(treeCellPoint(*tree, findTreeRow(*message, {"bytes"}), 0));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(actionTexts(*menu), QStringList({"Copy field=value", "Copy field name"}));

  // Only a time value moves the model.
  model.setCurrentNaviFrameIndex(0);
  // The stamp's name column and the id's value column each miss one condition: the first is not
  // the value, the second is not a time. Neither may move the model away from frame 0.
  dialog.onTreeWidgetItemDoubleClicked(stamp, 0);
  dialog.onTreeWidgetItemDoubleClicked(findTreeRow(*message, {"id"}), 1);
  EXPECT_EQ(model.currentNaviFrameIndex, 0);
  dialog.onTreeWidgetItemDoubleClicked(stamp, 1);
  EXPECT_EQ(model.currentNaviFrameIndex, 3);
}

// A payload as long as a message can be: its "bytes" row shows the first
// bytes up to the bound and says how many there are; the byte count stays
// whole.
TEST_F(V2xMessageListDialogTest, BytesOfAPayloadAboveTheBoundAreShownInPart) {
  const size_t bound = V2xMessageListDialog::kMaxShownPayloadBytes;
  // One byte over the bound is the smallest payload that must be cut, and its neighbour of exactly
  // the bound must not be.
  Bytes longest(bound + 1);
  // The values run from 0 to 250 and start again, a period that shares no factor with a power of
  // two, so a slice taken from the wrong offset is unlikely to look right.
  for (size_t i = 0; i < longest.size(); ++i)
    longest[i] = uint8_t(i % 251);
  // Being a prefix of the longer payload, this one yields the same hex digits that the cut row
  // should show.
  const Bytes atBound(longest.begin(), longest.begin() + long(bound));
  {
    telvor_test::TestBagWriter writer("long_v2x.bag");
    // The opening pose completes no frame, so each payload after it gets a frame of its own.
    writer.write("/tracked_pose", layoutIdOf<geometry_msgs::PoseStamped>(), poseBody());
    writer.write("/v2x/inbound", layoutIdOf<quor_msgs::UInt8Array>(), payloadBody(atBound));
    writer.write("/v2x/inbound", layoutIdOf<quor_msgs::UInt8Array>(), payloadBody(longest));
  }
  std::string error;
  sp<quor::BagMaps> bag = quor::BagMaps::create("long_v2x.bag", &error);
  ASSERT_TRUE(bag) << error;
  model.setBagMaps(bag);
  V2xMessageListDialog dialog(&model, V2xMessageListDialog::kInbound, nullptr);
  QTreeWidgetItem* root = treeOf(dialog)->topLevelItem(0);
  ASSERT_EQ(root->childCount(), 2);
  const QString hex = hexText(atBound);
  struct Case {
    int row;
    size_t bytes;
    QString text;
  };
  // At the bound the text is the bare hex; one byte above, the same hex follows a note with both
  // byte counts.
  const Case cases[] = {
      {0, bound, hex},
      {1, bound + 1, QStringLiteral("first %1 of %2 shown: ").arg(bound).arg(bound + 1) + hex},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    QTreeWidgetItem* message = root->child(c.row);
    EXPECT_EQ(findTreeRow(*message, {"byte count"})->text(1), QString::number(c.bytes));
    // The cell shows the first characters of the text; its copy holds it whole.
    const QTreeWidgetItem* bytes = findTreeRow(*message, {"bytes"});
    EXPECT_EQ(wholeCellText(bytes, 1), c.text);
    // This second limit counts characters, not bytes, and applies to both rows. For the payload at
    // the bound, the total is three characters per byte less one for the missing last space, and
    // the visible part starts with "00 01 02 03 04 0".
    EXPECT_TRUE(bytes->text(1).startsWith(QStringLiteral("first 4096 of %1 characters shown: %2")
                                              .arg(c.text.size())
                                              .arg(c.text.left(16))))
        << bytes->text(1).left(80).toStdString();
  }
}

TEST_F(V2xMessageListDialogTest, OpensShowingEveryRowWhole) {
  model.setBagMaps(maps);
  // The inbound list exercises many collapsed messages, the outbound one a single message; both
  // are measured after being shown, when the window has its real layout.
  for (unsigned kind : {V2xMessageListDialog::kInbound, V2xMessageListDialog::kOutbound}) {
    V2xMessageListDialog dialog(&model, kind, nullptr);
    SCOPED_TRACE(dialog.windowTitle().toStdString());
    dialog.show();
    telvor_test::expectTreeShownWhole(dialog, *treeOf(dialog));
  }
}

}  // namespace

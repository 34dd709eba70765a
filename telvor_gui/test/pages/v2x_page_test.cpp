/*
 * Tests the V2X page as a user sees it: rows in the robot list, drawings in the scene, the notice
 * about robots left out, the context menu and the operations menu. The fixture wires a real data
 * model, scene, view and page together. A test changes robots through the model's nearby-robot
 * center or triggers a menu entry, then compares row texts, scene items and recorded questions.
 * Dialogs and message boxes go to a scripted prompter, so their answers have to be queued before
 * the entry that opens them is triggered. The helpers ahead of the fixture build numbered robots
 * together with the row texts expected for them, so a change to one usually needs a change to the
 * other.
 */
#include "pages/v2x_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGraphicsScene>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <quor_msgs/nearby_robot_footprints.h>
#include <ros/param.h>
#include <boost/make_shared.hpp>

#include "core/data_center.h"
#include "core/nearby_robot_center.h"
#include "core/router_atlas.h"
#include "dialogs/collision_detector_result_dialog.h"
#include "dialogs/keep_side_costmap_params_dialog.h"
#include "graphics/graphics_view.h"
#include "graphics/graphics_view_zoomer.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/robot_footprint_item.h"
#include "graphics/route_result_item.h"
#include "support/built_file.h"
#include "support/map_grids.h"
#include "support/qt/menus.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scene_items.h"
#include "support/qt/scripted_prompter.h"
#include "support/qt/test_ros_master.h"
#include "support/qt/v2x_traffic_bag.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame.h"
#include "tools/v2x_nearby_robot_record.h"
#include "v2x/robot_trend.h"

namespace {

using telvor_test::actionTexts;
using telvor_test::findAction;
using telvor_test::sceneItemsBottomToTop;
using telvor_test::ScriptedPrompter;

// Ends in a slash so that a bare parameter name such as "robot_distance_range" can be appended to
// it.
const std::string kKeepSidePrefix = "/experimental/planning/keep_right/";

// Samples the middle pixel of the icon drawn at 16 by 16, so a border or smoothed edge does not
// affect the colour compared.
QRgb iconColor(const QListWidgetItem* item) {
  return item->icon().pixmap(16, 16).toImage().pixel(8, 8);
}

// Half-open range: numbers(3, 6) gives 3, 4, 5, and begin >= end gives an empty list.
std::vector<int> numbers(int begin, int end) {
  std::vector<int> result;
  for (int n = begin; n < end; ++n)
    result.push_back(n);
  return result;
}

// Pads to three digits, so 7 becomes "r007". With numbers below 1000 the uids then sort as text in
// the same order as the numbers, which the callers rely on when they list robots in uid order.
QString v2xUid(int number) {
  return QStringLiteral("r%1").arg(number, 3, 10, QChar('0'));
}

// A frame's V2X snapshot of the robots "r000", "r001", ... of `numbers`,
// in that order (the tracker's, by uid); robot n stands at (n, 0) and
// announces a path of `pathPoints` points along y = 1.
quor::V2xNearbyRobotSnapshot v2xRobots(const std::vector<int>& numbers, size_t pathPoints = 0) {
  auto records = std::make_shared<std::vector<quor::V2xNearbyRobotRecord>>();
  for (int number : numbers) {
    sp<quor::RobotTrend> trend = quor::RobotTrend::make();
    trend->setUid(v2xUid(number).toStdString());
    // A single trend point, so the robot's position is exactly (number, 0); v2xRows() expects a
    // heading of 0.000 for such a robot.
    trend->trend = {{float(number), 0.0f}};
    // The x of a path point encodes its index, so the last x of a drawn path shows how many points
    // were kept: 300 points end at 2.99.
    for (size_t i = 0; i < pathPoints; ++i)
      trend->path.push_back({0.01f * float(i), 1.0f});
    records->push_back({ros::Time(1), trend});
  }
  return records;
}

// Row texts the page should show for v2xRobots() with the same numbers; 7 gives "V2X Robot
// (7.000,0.000), ori=0.000, uid=r007". The zeros are fixed text, so this fits only robots standing
// at whole metres on y = 0 with heading 0.
QStringList v2xRows(const std::vector<int>& numbers) {
  QStringList rows;
  for (int number : numbers)
    rows << QStringLiteral("V2X Robot (%1.000,0.000), ori=0.000, uid=%2")
                .arg(number)
                .arg(v2xUid(number));
  return rows;
}

// Members are built in the order they are declared and destroyed in reverse, so the page, which
// holds pointers to the model, scene, view and item, is declared last and goes first. Keep that
// order when adding members.
class V2xPageTest : public testing::Test {
 protected:
  V2xPageTest() {
    // An explicit scene rectangle does not grow with the items added, so the scrollable area stays
    // 100 by 100 metres whatever robots a test places.
    scene.setSceneRect(-50, -50, 100, 100);
    // The scene takes ownership of the item here, which is why nothing in the fixture deletes it.
    scene.addItem(keepSideItem);
    view.setScene(&scene);
    view.resize(400, 300);
    page.resize(249, 568);
    // A child widget's isVisible() is true only while its ancestors are shown too, so the checks
    // on the left-out notice need the page itself to be shown.
    page.show();
    // The model's own start-up notes are not the page's questions.
    prompter.clear();
  }

  NearbyRobotCenter& center() { return *model.nearbyRobotCenter; }
  QListWidget* list() { return page.findChild<QListWidget*>("robotListWidget"); }
  QStringList rowTexts() {
    QStringList texts;
    for (int row = 0; row < list()->count(); ++row)
      texts << list()->item(row)->text();
    return texts;
  }
  // Items come in stacking order from the bottom up. The tests index them like the robots' rows,
  // so items[0] belongs to the first robot listed.
  std::vector<RobotFootprintItem*> footprintItems() {
    QList<RobotFootprintItem*> items = sceneItemsBottomToTop<RobotFootprintItem>(scene);
    return {items.begin(), items.end()};
  }
  QLabel* leftOutNotice() { return page.findChild<QLabel*>("leftOutLabel"); }
  // Centre of the row in the list's viewport coordinates, the same coordinates the empty-spot
  // check passes to makeRobotListContextMenu().
  QPoint rowPoint(int row) { return list()->visualItemRect(list()->item(row)).center(); }
  // The caller owns the menu. The result is null for a row that has no menu, such as a V2X
  // robot's.
  std::unique_ptr<QMenu> menuOf(int row) { return page.makeRobotListContextMenu(rowPoint(row)); }
  // Triggers the entry `text` of the context menu of the robot in `row`.
  void triggerOnRow(int row, const QString& text) {
    std::unique_ptr<QMenu> menu = menuOf(row);
    // A failed ASSERT returns from this helper only. The calling test carries on, with the failure
    // recorded.
    ASSERT_TRUE(menu);
    QAction* action = findAction(*menu, text);
    ASSERT_NE(action, nullptr) << text.toStdString();
    // The queued dialog or button answer is used up inside this call, so its effects can be
    // checked as soon as the helper returns.
    action->trigger();
  }
  QMenu* operationsMenu() { return page.findChild<QAction*>("operationsAction")->menu(); }
  void triggerOperation(const QString& text) {
    QAction* action = findAction(*operationsMenu(), text);
    ASSERT_NE(action, nullptr) << text.toStdString();
    action->trigger();
  }

  // Declared before the model so that it already exists while the model starts up; the notes
  // collected then are what the constructor clears.
  ScriptedPrompter prompter;
  DataCenter model{telvor_test::builtFile("telvor_ros.dll")};
  QGraphicsScene scene;
  GraphicsView view;
  // Owned by the scene once the constructor has added it; the pointer stays usable in the tests
  // because the scene lives as long as the fixture.
  ObstacleMapItem* keepSideItem = new ObstacleMapItem;
  V2xPage page{nullptr, &model, &scene, &view, keepSideItem};
};

TEST_F(V2xPageTest, FormAndOperationsMenu) {
  EXPECT_EQ(page.objectName(), "V2xPage");
  EXPECT_EQ(page.windowTitle(), "V2X");
  EXPECT_EQ(page.findChild<QLabel*>("label")->text(), "Nearby Robots:");
  EXPECT_EQ(list()->contextMenuPolicy(), Qt::CustomContextMenu);
  const QMetaObject* meta = page.metaObject();
  // Subtracting the offset leaves the signals, slots and invokable methods declared by the page's
  // own class, without those of QWidget. Adding or removing a slot changes this number.
  EXPECT_EQ(meta->methodCount() - meta->methodOffset(), 6);

  auto* operations = page.findChild<QAction*>("operationsAction");
  ASSERT_NE(operations, nullptr);
  EXPECT_EQ(operations->text(), "Operations");
  ASSERT_NE(operations->menu(), nullptr);
  // The page as parent means the menu is freed along with it.
  EXPECT_EQ(operations->menu()->parent(), &page);
  EXPECT_EQ(actionTexts(*operations->menu()), QStringList({"Update and show keep side costmap",
                                                           "Update and show keep side costmap V2",
                                                           "Hide keep side costmap", "Params..."}));
  auto* toolBar = page.findChild<QToolBar*>("v2xToolBar");
  // The tool bar creates the button for the action by itself, so the button has to be asked for
  // through the action.
  auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(operations));
  ASSERT_NE(button, nullptr);
  // With an instant popup a click opens the menu directly, without triggering the "Operations"
  // action.
  EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
}

// Every frame of a bag of V2X traffic in turn; the bag page hands each
// frame's V2X robots to the center as here.
TEST_F(V2xPageTest, ListsTheRobotsOfABagsV2xTrafficFrameByFrame) {
  telvor_test::writeV2xTrafficBag("R7_v2x.bag");
  std::string error;
  sp<quor::BagMaps> bag = quor::BagMaps::create("R7_v2x.bag", &error);
  ASSERT_TRUE(bag) << error;
  model.setBagMaps(bag);
  // The five frames in turn: a1b2 alone, c3d4 joins it, a1b2 moves from x = 12.5 to 13, c3d4 is
  // withdrawn, and no robot is left.
  ASSERT_EQ(bag->naviFrames().size(), 5u);
  const auto showFrame = [this](int index) {
    // The index has to be set first, because currentNaviFrame() on the next line reads the frame
    // it selects.
    model.setCurrentNaviFrameIndex(index);
    center().setV2xRobots(model.currentNaviFrame()->v2xRobots);
  };

  showFrame(0);
  ASSERT_EQ(rowTexts(), QStringList({"V2X Robot (12.500,-3.250), ori=1.571, uid=a1b2"}));
  showFrame(1);
  ASSERT_EQ(rowTexts(), QStringList({"V2X Robot (12.500,-3.250), ori=1.571, uid=a1b2",
                                     "V2X Robot (1.000,2.000), ori=0.000, uid=c3d4"}));

  // One footprint item per robot at its pose, in its colour, with the
  // trend's points, path and radius; the icon shows the colour.
  std::vector<RobotFootprintItem*> items = footprintItems();
  ASSERT_EQ(items.size(), 2u);
  // Expected values come from the center's own robot, so the position can be compared exactly; the
  // separate check against 12.5 ties that robot to what the bag holds.
  const DisplayRobot& a1b2 = *center().robots().front();
  EXPECT_EQ(items[0]->pos(), QPointF(double(a1b2.pose().x), double(a1b2.pose().y)));
  EXPECT_NEAR(items[0]->pos().x(), 12.5, 1e-5);
  EXPECT_EQ(items[0]->color(), a1b2.color());
  EXPECT_EQ(items[0]->footprint(), a1b2.footprint());
  EXPECT_EQ(iconColor(list()->item(0)), a1b2.color().rgb());
  EXPECT_FLOAT_EQ(items[0]->radius(), 0.4f);
  ASSERT_NE(items[1]->trendItem(), nullptr);
  EXPECT_EQ(items[1]->trendItem()->poses().size(), 2u);
  ASSERT_NE(items[1]->pathItem(), nullptr);
  EXPECT_EQ(items[1]->pathItem()->poses().size(), 3u);
  EXPECT_TRUE(items[0]->isVisible());

  // V2X robots follow the frames: no menu for them, nor for an empty spot.
  EXPECT_EQ(menuOf(0), nullptr);
  // Five pixels above the bottom of the viewport, well below the two rows listed at this point.
  EXPECT_EQ(page.makeRobotListContextMenu(QPoint(5, list()->viewport()->height() - 5)), nullptr);

  // Hidden by its check box; the next frame's update keeps it hidden.
  list()->item(0)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(items[0]->isVisible());
  showFrame(2);
  EXPECT_EQ(rowTexts(), QStringList({"V2X Robot (13.000,-3.250), ori=1.571, uid=a1b2",
                                     "V2X Robot (1.000,2.000), ori=0.000, uid=c3d4"}));
  // The pointer was taken before this frame, so the check holds only if the page moves the
  // existing drawing instead of replacing it. The hidden state checked below belongs to that same
  // item.
  EXPECT_NEAR(items[0]->pos().x(), 13.0, 1e-5);
  EXPECT_NEAR(items[0]->pos().y(), -3.25, 1e-5);
  EXPECT_FALSE(items[0]->isVisible());
  list()->item(0)->setCheckState(Qt::Checked);
  EXPECT_TRUE(items[0]->isVisible());

  // A withdrawn robot loses its row and its drawing, trend and path.
  showFrame(3);
  EXPECT_EQ(rowTexts(), QStringList({"V2X Robot (13.000,-3.250), ori=1.571, uid=a1b2"}));
  // Compares pointers, not just the count: a1b2 must keep its original drawing while the one of
  // c3d4 goes.
  EXPECT_EQ(footprintItems(), std::vector<RobotFootprintItem*>({items[0]}));
  // Trend and path are separate scene items. Those of c3d4 would still be counted here if they
  // outlived its footprint item.
  EXPECT_EQ(sceneItemsBottomToTop<RouteResultItem>(scene).size(), 2);
  showFrame(4);
  EXPECT_EQ(list()->count(), 0);
  EXPECT_TRUE(footprintItems().empty());
  EXPECT_TRUE(prompter.asked().empty());
}

// Takes one custom robot through the context menu's editing entries. For each of them it checks
// that a cancelled or empty answer leaves the robot alone, and that an accepted one reaches the
// robot and its drawing.
TEST_F(V2xPageTest, CustomRobotIsMovedRecolouredAndGivenAnotherFootprintKind) {
  sp<DisplayRobot> robot = center().addCustomRobot({1.0f, 2.0f, 0.0f}, Qt::red);
  ASSERT_EQ(rowTexts(), QStringList({"Custom Robot (1.000,2.000), ori=0.000, uid="}));
  ASSERT_EQ(footprintItems().size(), 1u);
  RobotFootprintItem* item = footprintItems()[0];
  EXPECT_EQ(item->color(), QColor(Qt::red));
  EXPECT_EQ(item->trendItem(), nullptr);

  std::unique_ptr<QMenu> menu = menuOf(0);
  ASSERT_TRUE(menu);
  // Without a parent the menu has no other owner, so the unique_ptr can delete it without a second
  // deletion from the page.
  EXPECT_EQ(menu->parent(), nullptr);
  EXPECT_EQ(actionTexts(*menu),
            QStringList({"Edit pose...", "Change color...", "Change footprint kind...", "Remove",
                         "CollisionDetector..."}));

  // The pose dialog: rejected changes nothing; accepted moves the robot.
  prompter.queueDialog([](QDialog& dialog) {
    dialog.reject();
    return dialog.result();
  });
  triggerOnRow(0, "Edit pose...");
  EXPECT_EQ(robot->pose(), kivo::Pose2({1.0f, 2.0f, 0.0f}));
  prompter.queueDialog([](QDialog& dialog) {
    EXPECT_EQ(dialog.findChild<QLineEdit*>("xEdit")->text(), "1");
    dialog.findChild<QLineEdit*>("xEdit")->setText("3.5");
    QLineEdit* ori = dialog.findChild<QLineEdit*>("oriEdit");
    ori->setText("90");
    // QLineEdit::setText() does not emit editingFinished() as typing and leaving the field would,
    // so it is emitted by hand. The field takes degrees: 90 shows up in the row below as 1.571
    // radians.
    emit ori->editingFinished();
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    return dialog.result();
  });
  triggerOnRow(0, "Edit pose...");
  EXPECT_EQ(rowTexts(), QStringList({"Custom Robot (3.500,2.000), ori=1.571, uid="}));
  EXPECT_EQ(item->pos(), QPointF(3.5, 2.0));

  // The colour dialog starts at the robot's colour; cancelled changes
  // nothing.
  prompter.queueColor(QColor());
  // The invalid QColor queued above is what Qt's colour dialog returns when it is cancelled.
  triggerOnRow(0, "Change color...");
  EXPECT_EQ(robot->color(), QColor(Qt::red));
  prompter.queueColor(QColor(Qt::blue));
  triggerOnRow(0, "Change color...");
  EXPECT_EQ(robot->color(), QColor(Qt::blue));
  EXPECT_EQ(item->color(), QColor(Qt::blue));
  EXPECT_EQ(iconColor(list()->item(0)), QColor(Qt::blue).rgb());

  // The robot's kind is preselected; a rejected dialog changes nothing.
  const QStringList kinds = {"fremo", "gaddo", "hulta", "jolva", "kasto", "lumby", "merro"};
  // Capturing `kinds` by reference works because the dialog runs during triggerOnRow() below,
  // while the list still exists.
  prompter.queueDialog([&kinds](QDialog& dialog) {
    auto* input = qobject_cast<QInputDialog*>(&dialog);
    // EXPECT with an early return stands in for ASSERT here: ASSERT expands to a bare return,
    // which does not compile in a lambda that returns an int.
    EXPECT_NE(input, nullptr);
    if (input == nullptr)
      return int(QDialog::Rejected);
    EXPECT_EQ(input->windowTitle(), "Change footprint kind");
    EXPECT_EQ(input->labelText(), "Footprint Kind:");
    EXPECT_EQ(input->comboBoxItems(), kinds);
    EXPECT_FALSE(input->isComboBoxEditable());
    EXPECT_EQ(input->textValue(), "fremo");
    // Another kind is chosen before rejecting, so the check fails if the page takes the dialog's
    // text without looking at its result.
    input->setTextValue("merro");
    input->reject();
    return input->result();
  });
  triggerOnRow(0, "Change footprint kind...");
  EXPECT_EQ(robot->footprintKind(), FootprintKind::fremo);
  prompter.queueDialog([](QDialog& dialog) {
    auto* input = qobject_cast<QInputDialog*>(&dialog);
    input->setTextValue("jolva");
    input->accept();
    return input->result();
  });
  // A copy made before the change, so there is an old polygon to compare with afterwards.
  const std::vector<kivo::Point2> fremoFootprint = robot->footprint();
  triggerOnRow(0, "Change footprint kind...");
  EXPECT_EQ(robot->footprintKind(), FootprintKind::jolva);
  EXPECT_NE(robot->footprint(), fremoFootprint);
  EXPECT_EQ(item->footprint(), robot->footprint());

  // A polygon given point by point is of no kind: nothing is preselected,
  // and accepting without a choice changes nothing.
  const std::vector<kivo::Point2> square = {
      {-0.3f, -0.3f}, {0.3f, -0.3f}, {0.3f, 0.3f}, {-0.3f, 0.3f}};
  // Set on the robot directly and not through the page's menu, so the drawing has to follow the
  // robot's own change.
  robot->setFootprint(square);
  ASSERT_EQ(robot->footprintKind(), FootprintKind::none);
  EXPECT_EQ(item->footprint(), square);
  prompter.queueDialog([](QDialog& dialog) {
    EXPECT_EQ(dialog.findChild<QComboBox*>()->currentIndex(), -1);
    EXPECT_EQ(qobject_cast<QInputDialog*>(&dialog)->textValue(), "");
    dialog.accept();
    return dialog.result();
  });
  triggerOnRow(0, "Change footprint kind...");
  EXPECT_EQ(robot->footprintKind(), FootprintKind::none);
  EXPECT_EQ(robot->footprint(), square);
  EXPECT_TRUE(prompter.allAnswered());
  // Questions are recorded in the order asked: two pose dialogs, two colour dialogs, which have no
  // title, and three for the footprint kind.
  EXPECT_EQ(prompter.askedTitles(),
            QStringList({"Edit Pose", "Edit Pose", "", "", "Change footprint kind",
                         "Change footprint kind", "Change footprint kind"}));
}

// A footprints message can give a robot millions of points: the robot and
// its drawing take the first ones up to the bound, and its row says how
// many of all, also when only the count changed.
TEST_F(V2xPageTest, AFootprintAboveTheBoundIsCutAndTheRowSaysSo) {
  const size_t bound = NearbyRobotCenter::kMaxFootprintPoints;
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  ASSERT_TRUE(trend->setUid("e5f6"));
  // The digest links the robot to its polygon: the footprints message sent below carries an entry
  // with the same digest, and that is how its points reach this robot.
  ASSERT_TRUE(trend->setFootprintDigest("0badf00d"));
  trend->trend = {{1.0f, 2.0f}};
  auto records = std::make_shared<std::vector<quor::V2xNearbyRobotRecord>>();
  records->push_back({ros::Time(1), trend});
  center().setV2xRobots(records);
  const QString row = "V2X Robot (1.000,2.000), ori=0.000, uid=e5f6";
  ASSERT_EQ(rowTexts(), QStringList({row}));
  // Held across the cases, so each message has to update this same robot and not a replacement for
  // it.
  const sp<DisplayRobot> robot = center().robots().front();

  struct Case {
    const char* why;
    size_t points;
    size_t kept;
    QString text;
  };
  // The order matters because one robot goes through all the cases. The second and third keep
  // identical points, so the third passes only if the row is refreshed for a changed count alone;
  // the last checks that the prefix disappears again.
  const Case cases[] = {
      {"at the bound: every point", bound, bound, row},
      {"one past it: the first ones", bound + 1, bound,
       QStringLiteral("footprint first %1 of %2 shown: ").arg(bound).arg(bound + 1) + row},
      {"the same first points of more", bound + 2, bound,
       QStringLiteral("footprint first %1 of %2 shown: ").arg(bound).arg(bound + 2) + row},
      {"at the bound again", bound, bound, row},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    auto message = boost::make_shared<quor_msgs::NearbyRobotFootprints>();
    quor_msgs::RobotFootprint entry;
    entry.digest = "0badf00d";
    // The message holds a flat list of x, y pairs, two floats a point. The x is the point's index,
    // so the last point kept must have x = kept - 1.
    for (size_t i = 0; i < c.points; ++i) {
      entry.footprint.push_back(float(i));
      entry.footprint.push_back(-1.0f);
    }
    message->footprints.push_back(entry);
    center().setNearbyRobotFootprints(message);
    // The announced count stays the full one even where the polygon is cut; the "of N" in the row
    // comes to the same number.
    EXPECT_EQ(robot->announcedFootprintPointCount(), c.points);
    ASSERT_EQ(robot->footprint().size(), c.kept);
    EXPECT_EQ(robot->footprint().back().x, float(c.kept - 1));
    ASSERT_EQ(footprintItems().size(), 1u);
    EXPECT_EQ(footprintItems()[0]->footprint(), robot->footprint());
    EXPECT_EQ(rowTexts(), QStringList({c.text}));
  }
}

// A frame can hold thousands of V2X robots: the page lists and draws the
// first ones up to the bound and says under its title how many of all,
// while the center keeps every robot. Custom robots are listed besides
// them.
TEST_F(V2xPageTest, V2xRobotsPastTheBoundAreLeftOutAndThePageSaysHowMany) {
  // The notices below spell out 64, 65 and 256, so they hold for a bound of 64 and have to be
  // edited if the constant changes.
  const int bound = int(V2xPage::kMaxShownV2xRobots);
  struct Case {
    const char* why;
    int robots;
    QString notice;
  };
  const Case cases[] = {
      {"below the bound: every robot", bound - 1, ""},
      {"at the bound: every robot", bound, ""},
      {"one past it: the first ones", bound + 1, "V2X robots: first 64 of 65 shown"},
      {"many past it", 4 * bound, "V2X robots: first 64 of 256 shown"},
      {"at the bound again", bound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    center().setV2xRobots(v2xRobots(numbers(0, c.robots)));
    // Runs the events waiting in Qt's queue before the rows, drawings and notice are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(center().robots().size(), size_t(c.robots));
    const int shown = std::min(c.robots, bound);
    EXPECT_EQ(rowTexts(), v2xRows(numbers(0, shown)));
    const std::vector<RobotFootprintItem*> items = footprintItems();
    ASSERT_EQ(items.size(), size_t(shown));
    // Robot n stands at x = n, so 64 drawings must end at x = 63. This shows that the first robots
    // were kept, and in order.
    EXPECT_EQ(items.back()->pos(), QPointF(shown - 1, 0.0));
    EXPECT_EQ(leftOutNotice()->isVisible(), !c.notice.isEmpty());
    // The label's text matters only while it is shown, so no text is required of the hidden label.
    if (!c.notice.isEmpty()) {
      EXPECT_EQ(leftOutNotice()->text(), c.notice);
    }
  }

  center().setV2xRobots(v2xRobots(numbers(0, bound + 1)));
  center().addCustomRobot({1.0f, -1.0f, 0.0f}, Qt::red);
  // The sum is 64 V2X rows plus one custom row, not 65 V2X rows: the custom robot does not push
  // one out and is not pushed out itself.
  EXPECT_EQ(list()->count(), bound + 1);
  EXPECT_EQ(rowTexts().back(), "Custom Robot (1.000,-1.000), ori=0.000, uid=");
  EXPECT_EQ(footprintItems().size(), size_t(bound + 1));
  EXPECT_EQ(leftOutNotice()->text(), "V2X robots: first 64 of 65 shown");
}

// When shown V2X robots go, the first robots left out take their places
// (at the end of the list), before robots new in the same frame; the
// notice goes once every robot is shown.
TEST_F(V2xPageTest, LeftOutRobotsTakeThePlacesOfShownOnesThatGo) {
  const int bound = int(V2xPage::kMaxShownV2xRobots);
  // 67 robots, r000 to r066, of which r064, r065 and r066 are left out.
  center().setV2xRobots(v2xRobots(numbers(0, bound + 3)));
  ASSERT_EQ(rowTexts(), v2xRows(numbers(0, bound)));
  ASSERT_EQ(leftOutNotice()->text(), "V2X robots: first 64 of 67 shown");

  // r001 and r002 go, r100 is new: r064 and r065 take their places.
  std::vector<int> next = {0};
  for (int number : numbers(3, bound + 3))
    next.push_back(number);
  // The new frame holds r000, r003 to r066 and r100, which makes 1 + 64 + 1 = 66 robots.
  next.push_back(100);
  center().setV2xRobots(v2xRobots(next));
  QCoreApplication::processEvents();
  std::vector<int> shown = {0};
  // r000 and r003 to r065 make 64 rows, so r066 and the new r100 are the two left out. r066 has
  // waited longer but finds no place free, as only two robots went.
  for (int number : numbers(3, bound + 2))
    shown.push_back(number);
  EXPECT_EQ(rowTexts(), v2xRows(shown));
  EXPECT_EQ(footprintItems().size(), size_t(bound));
  // The last drawing is that of r065, at x = 65: a robot that moves up is drawn after those
  // already there.
  EXPECT_EQ(footprintItems().back()->pos(), QPointF(bound + 1, 0.0));
  EXPECT_EQ(leftOutNotice()->text(), "V2X robots: first 64 of 66 shown");

  // Every shown robot goes: the two left out are listed and drawn.
  center().setV2xRobots(v2xRobots({bound + 2, 100}));
  QCoreApplication::processEvents();
  EXPECT_EQ(rowTexts(), v2xRows({bound + 2, 100}));
  EXPECT_EQ(footprintItems().size(), 2u);
  EXPECT_FALSE(leftOutNotice()->isVisible());
  EXPECT_TRUE(prompter.asked().empty());
}

// Robots placed by hand count apart from the V2X robots' bound: placed
// before a crowded frame, they leave every V2X place to V2X robots, also
// when one of those goes and a robot left out takes its place.
TEST_F(V2xPageTest, RobotsPlacedByHandTakeNoV2xPlace) {
  const int bound = int(V2xPage::kMaxShownV2xRobots);
  center().addCustomRobot({1.0f, -1.0f, 0.0f}, Qt::red);
  center().addCustomRobot({2.0f, -1.0f, 0.0f}, Qt::blue);
  // Both custom robots come first in the expected list because they were placed before the V2X
  // robots arrived.
  const QStringList custom = {"Custom Robot (1.000,-1.000), ori=0.000, uid=",
                              "Custom Robot (2.000,-1.000), ori=0.000, uid="};

  center().setV2xRobots(v2xRobots(numbers(0, bound + 1)));
  QCoreApplication::processEvents();
  EXPECT_EQ(rowTexts(), QStringList(custom + v2xRows(numbers(0, bound))));
  // 64 V2X drawings and the two custom ones, 66 in all.
  EXPECT_EQ(footprintItems().size(), size_t(bound + 2));
  EXPECT_EQ(leftOutNotice()->text(), "V2X robots: first 64 of 65 shown");

  // r000 goes: r064, left out, takes its place.
  center().setV2xRobots(v2xRobots(numbers(1, bound + 1)));
  QCoreApplication::processEvents();
  // The 65 robots less r000 are exactly 64, r001 to r064, so every one has a place and the notice
  // goes.
  EXPECT_EQ(rowTexts(), QStringList(custom + v2xRows(numbers(1, bound + 1))));
  EXPECT_EQ(footprintItems().size(), size_t(bound + 2));
  EXPECT_FALSE(leftOutNotice()->isVisible());
}

// A robot may announce a path of up to 32,767 points: its drawing takes
// the first ones up to the bound and its row says how many of all.
TEST_F(V2xPageTest, APathPastTheDrawnBoundIsCutAndTheRowSaysSo) {
  const size_t bound = V2xPage::kMaxDrawnPathPoints;
  const QString row = v2xRows({7}).front();
  struct Case {
    const char* why;
    size_t points;
    size_t drawn;
    QString text;
  };
  // The same uid is sent in each case, so one row and one drawing are updated throughout. The
  // ordinary path comes last to show that the "path first" prefix is dropped again.
  const Case cases[] = {
      {"at the bound: every point", bound, bound, row},
      {"one past it: the first ones", bound + 1, bound,
       QStringLiteral("path first %1 of %2 shown: ").arg(bound).arg(bound + 1) + row},
      {"an ordinary path", 300, 300, row},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    center().setV2xRobots(v2xRobots({7}, c.points));
    ASSERT_EQ(footprintItems().size(), 1u);
    const RouteResultItem* path = footprintItems()[0]->pathItem();
    ASSERT_NE(path, nullptr);
    // An ASSERT, because the next line takes the last pose and needs the path not to be empty.
    ASSERT_EQ(path->poses().size(), c.drawn);
    EXPECT_FLOAT_EQ(path->poses().back().x, 0.01f * float(c.drawn - 1));
    EXPECT_EQ(rowTexts(), QStringList({c.text}));
  }
}

// Shows the same robots twice, once from payloads decoded here and once as the bag loader kept
// them, and requires the page to look identical. The loader may therefore hold a robot in another
// form, but not one that changes what is shown.
TEST_F(V2xPageTest, RobotsOfALoadedBagShowAsTheirWholeDecodedPayloadsDo) {
  telvor_test::writeV2xPathsBag("R7_paths.bag");
  const sp<quor::BagMaps> bag = quor::BagMaps::create("R7_paths.bag");
  ASSERT_TRUE(bag);
  model.setBagMaps(bag);
  // The last frame of the bag, reached through its index because frames count from 0.
  model.setCurrentNaviFrameIndex(int(bag->naviFrames().size()) - 1);
  const quor::V2xNearbyRobotSnapshot loaded = model.currentNaviFrame()->v2xRobots;
  ASSERT_TRUE(loaded);
  // The same robots with every payload decoded whole (in uid order, as the
  // tracker keeps them).
  auto decoded = std::make_shared<std::vector<quor::V2xNearbyRobotRecord>>();
  for (const std::vector<uint8_t>& bytes : telvor_test::v2xPathPayloads())
    decoded->push_back(
        {ros::Time(1), quor::RobotTrend::makeWithBytes(bytes.data(), int32_t(bytes.size()))});
  // What the page shows of each robot: its row, and its drawing's radius,
  // trend and path.
  const auto shown = [this] {
    QStringList texts = rowTexts();
    for (RobotFootprintItem* item : footprintItems()) {
      QString drawn = QString::number(double(item->radius()));
      // A missing trend or path item and an empty one both add just " |", so the comparison does
      // not tell them apart.
      for (const RouteResultItem* route : {item->trendItem(), item->pathItem()}) {
        drawn += QStringLiteral(" |");
        // Nine significant digits are enough to tell any two different floats apart, so equal
        // texts mean equal coordinates.
        for (const kivo::Pose2& pose : route ? route->poses() : std::vector<kivo::Pose2>())
          drawn += QStringLiteral(" %1,%2")
                       .arg(double(pose.x), 0, 'g', 9)
                       .arg(double(pose.y), 0, 'g', 9);
      }
      texts << drawn;
    }
    return texts;
  };
  center().setV2xRobots(decoded);
  const QStringList whole = shown();
  // Without the null snapshot in between, the loaded robots would arrive as updates of the decoded
  // ones with the same uids, and a drawing that was not refreshed could still match.
  center().setV2xRobots(nullptr);
  center().setV2xRobots(loaded);
  EXPECT_EQ(shown(), whole);

  // The longest path a robot announces is drawn to the page's bound.
  const std::vector<RobotFootprintItem*> items = footprintItems();
  // One robot without a path, one with the longest path of 32767 points and one with 300, in that
  // order.
  ASSERT_EQ(items.size(), 3u);
  EXPECT_TRUE(rowTexts()[1].startsWith(
      QStringLiteral("path first %1 of 32767 shown: ").arg(V2xPage::kMaxDrawnPathPoints)))
      << rowTexts()[1].toStdString();
  EXPECT_EQ(items[1]->pathItem()->poses().size(), V2xPage::kMaxDrawnPathPoints);
  EXPECT_EQ(items[2]->pathItem()->poses().size(), 300u);
  EXPECT_TRUE(items[0]->pathItem() == nullptr || items[0]->pathItem()->poses().empty());
}

TEST_F(V2xPageTest, ARobotAnnouncedAgainKeepsOneRowAndOneDrawing) {
  sp<DisplayRobot> robot = center().addCustomRobot({1.0f, 2.0f, 0.0f}, Qt::red);
  // Emits the center's signal a second time for a robot already listed. The removal below must
  // then leave nothing behind, which a duplicate row or drawing would break.
  emit center().robotAdded(robot);
  EXPECT_EQ(rowTexts(), QStringList({"Custom Robot (1.000,2.000), ori=0.000, uid="}));
  EXPECT_EQ(footprintItems().size(), 1u);
  center().removeRobot(robot);
  EXPECT_EQ(list()->count(), 0);
  EXPECT_TRUE(footprintItems().empty());
}

TEST_F(V2xPageTest, RemovingACustomRobotAsksFirst) {
  center().addCustomRobot({1.0f, 2.0f, 0.0f}, Qt::red);
  sp<DisplayRobot> second = center().addCustomRobot({-4.0f, 0.5f, 0.0f}, Qt::green);
  ASSERT_EQ(list()->count(), 2);

  prompter.queueButton(prompter_buttons::kNo);
  triggerOnRow(1, "Remove");
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].title, "Confirm robot remove");
  // The question quotes the robot's row text, so a change to the row format changes this text as
  // well.
  EXPECT_EQ(prompter.asked()[0].text, "Remove `Custom Robot (-4.000,0.500), ori=0.000, uid=` ?");
  EXPECT_EQ(prompter.asked()[0].buttons, prompter_buttons::kYes | prompter_buttons::kNo);
  EXPECT_EQ(list()->count(), 2);

  // The menu outlives the robot it was made for: its entries then do
  // nothing.
  std::unique_ptr<QMenu> staleMenu = menuOf(1);
  prompter.queueButton(prompter_buttons::kYes);
  triggerOnRow(1, "Remove");
  EXPECT_EQ(rowTexts(), QStringList({"Custom Robot (1.000,2.000), ori=0.000, uid="}));
  EXPECT_EQ(center().robots().size(), 1u);
  EXPECT_EQ(footprintItems().size(), 1u);
  // The menu was made while the robot still existed. A dialog or question opened from it now would
  // raise the count of two checked below.
  findAction(*staleMenu, "Edit pose...")->trigger();
  findAction(*staleMenu, "Remove")->trigger();
  EXPECT_EQ(prompter.asked().size(), 2u);
  EXPECT_TRUE(prompter.allAnswered());
}

// A lethal wall at x = 2.0 .. 2.05 m in the low-resolution obstacle costmap;
// the robot stands on it, then beside it.
TEST_F(V2xPageTest, CollisionDetectorTestsTheRobotAgainstTheObstacleCostmaps) {
  auto costmap = telvor_test::freeCostmapMsg(80, 80, 0.05f);
  // Cells are stored row by row, so column 40 of row y is cell y * 80 + 40. At 0.05 m a cell, that
  // column starts at x = 2.0.
  for (int y = 0; y < 80; ++y)
    costmap->data[size_t(y) * 80 + 40] = 254;
  // Only the low-resolution costmap is set, which is why the second entry of the result tree reads
  // "Costmap not available."
  model.routerAtlas->setLowResCostmap(costmap);
  sp<DisplayRobot> robot = center().addCustomRobot({2.0f, 2.0f, 0.0f}, Qt::red);
  robot->setFootprintKind(FootprintKind::gaddo);

  struct Case {
    const char* why;
    kivo::Pose2 pose;
    QString poseText;
    QString collides;
  };
  // Beside the wall the robot's centre is 0.95 m from its far edge at 2.05, out of reach of this
  // footprint. The pose text gives the heading in radians and then in degrees.
  const Case cases[] = {
      {"on the wall",
       {2.0f, 2.0f, 0.0f},
       QString::fromUtf8("(2.000, 2.000), ori=0.000(0.0°)"),
       "TRUE"},
      {"beside it",
       {3.0f, 2.0f, 0.0f},
       QString::fromUtf8("(3.000, 2.000), ori=0.000(0.0°)"),
       "FALSE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    robot->setPose(c.pose);
    prompter.queueDialog([&c](QDialog& dialog) {
      EXPECT_NE(qobject_cast<CollisionDetectorResultDialog*>(&dialog), nullptr);
      EXPECT_EQ(dialog.findChild<QLineEdit*>("footprintKindEdit")->text(), "gaddo");
      EXPECT_EQ(dialog.findChild<QLineEdit*>("poseEdit")->text(), c.poseText);
      // The tree nests pose, then costmap, then test: the first top-level entry is the precise
      // pose, its children are the costmaps, and the result is in column 1.
      QTreeWidgetItem* precise = dialog.findChild<QTreeWidget*>("treeWidget")->topLevelItem(0);
      EXPECT_EQ(precise->text(0), "Using precise pose");
      QTreeWidgetItem* lowRes = precise->child(0);
      EXPECT_EQ(lowRes->text(0), "Low-res costmap");
      EXPECT_EQ(lowRes->child(0)->text(0), "test()");
      EXPECT_EQ(lowRes->child(0)->text(1), c.collides);
      EXPECT_EQ(precise->child(1)->text(1), "Costmap not available.");
      dialog.accept();
      return dialog.result();
    });
    triggerOnRow(0, "CollisionDetector...");
  }
  EXPECT_TRUE(prompter.allAnswered());
  // Closed result dialogs must not remain as children of the page, or they would pile up with each
  // run of the detector.
  EXPECT_EQ(page.findChildren<CollisionDetectorResultDialog*>().size(), 0);
}

TEST_F(V2xPageTest, DoubleClickCentresOnTheRobotAndHoldsTheZoomThere) {
  center().addCustomRobot({10.0f, -5.0f, 0.0f}, Qt::red);
  center().addCustomRobot({-20.0f, 15.0f, 0.0f}, Qt::red);
  // 20 pixels a metre: the scene is larger than the view and can scroll.
  view.scale(20.0, 20.0);
  // At this scale the 400 by 300 view covers about 20 by 15 metres, so the view can be centred on
  // (-20, 15) without running into the edge of the scene at -50 and 50.
  view.show();
  emit list()->itemDoubleClicked(list()->item(1));
  ASSERT_TRUE(view.zoomer()->targetPoint());
  EXPECT_EQ(view.zoomer()->targetPoint().value, QPointF(-20.0, 15.0));
  const QPointF centre = view.mapToScene(view.viewport()->rect().center());
  // Half a metre is 10 pixels at this scale, which leaves room for rounding to whole pixels.
  EXPECT_NEAR(centre.x(), -20.0, 0.5);
  EXPECT_NEAR(centre.y(), 15.0, 0.5);
}

TEST_F(V2xPageTest, KeepSideCostmapWithoutAStaticMapIsReportedAndStillShown) {
  center().addCustomRobot({5.0f, 0.3f, 3.14159f}, Qt::black);
  // Hidden first, so that finding it visible below can only be the operation's doing.
  keepSideItem->setVisible(false);
  QSignalSpy changed(&center(), &NearbyRobotCenter::keepSideCostmapChanged);

  triggerOperation("Update and show keep side costmap");
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].boxKind, Prompter::BoxKind::Information);
  EXPECT_EQ(prompter.asked()[0].title, "Update keep side costmap");
  EXPECT_EQ(prompter.asked()[0].text, "No keep side costmap generated.");
  EXPECT_TRUE(keepSideItem->isVisible());
  // No costmap was generated, so nothing changed and the signal must stay silent even though the
  // item is shown.
  EXPECT_EQ(changed.count(), 0);

  triggerOperation("Hide keep side costmap");
  EXPECT_FALSE(keepSideItem->isVisible());
  EXPECT_EQ(prompter.asked().size(), 1u);
}

// The parameters come from a real master: a robot 30 m away is beyond the
// default distance range until the server says otherwise, and the
// parameters dialog writes back to the same server.
TEST_F(V2xPageTest, KeepSideCostmapIsBuiltWithTheParameterServersValues) {
  // Comes before the first parameter call and lives until the test ends, because every ros::param
  // call here needs a running master.
  telvor_test::TestRosMaster master;
  ASSERT_TRUE(master.running()) << master.error();
  const telvor_test::GridRows rows(20, std::vector<uint8_t>(20, 255));
  // The map is 20 by 20 cells of 0.05 m, one metre on a side. The robot 30 m away is far outside
  // it, so distance is measured from the start pose and not limited to the map.
  model.setStaticMap(telvor_test::greyMapMsg(rows, 0.05f), nullptr, nullptr);
  model.setStartPose(kivo::Pose2{0.0f, 0.0f, 0.0f});
  center().addCustomRobot({30.0f, 0.5f, 3.14159f}, Qt::black);
  QSignalSpy changed(&center(), &NearbyRobotCenter::keepSideCostmapChanged);

  triggerOperation("Update and show keep side costmap V2");
  EXPECT_EQ(prompter.askedTitles(), QStringList({"Update keep side costmap"}));
  EXPECT_EQ(center().keepSideCostmap(), nullptr);

  // 50 m takes in the robot at about 30 m. The value is set on the server alone, so the operation
  // has to read it when it runs.
  ros::param::set(kKeepSidePrefix + "robot_distance_range", 50.0);
  for (const char* variant :
       {"Update and show keep side costmap", "Update and show keep side costmap V2"}) {
    SCOPED_TRACE(variant);
    prompter.clear();
    keepSideItem->setVisible(false);
    // The questions, the item and the signal count are reset for each variant, so the second
    // cannot pass on what the first one did.
    changed.clear();
    triggerOperation(variant);
    EXPECT_TRUE(prompter.asked().empty());
    ASSERT_NE(center().keepSideCostmap(), nullptr);
    // The costmap itself is not reset between the variants, so this count is what shows that the
    // second one built its own.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(keepSideItem->isVisible());
  }

  prompter.clear();
  prompter.queueDialog([this](QDialog& dialog) {
    EXPECT_NE(qobject_cast<KeepSideCostmapParamsDialog*>(&dialog), nullptr);
    EXPECT_EQ(dialog.parentWidget(), &page);
    QLineEdit* distance = dialog.findChild<QLineEdit*>("distanceRangeEdit");
    // Shows the 50 set on the server above, so the dialog reads the current value and not a
    // default.
    EXPECT_EQ(distance->text(), "50");
    distance->setText("12");
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    return dialog.result();
  });
  triggerOperation("Params...");
  EXPECT_TRUE(prompter.allAnswered());
  EXPECT_EQ(prompter.askedTitles(), QStringList({"Keep side costmap params"}));
  double distance = 0.0;
  ASSERT_TRUE(ros::param::get(kKeepSidePrefix + "robot_distance_range", distance));
  EXPECT_EQ(distance, 12.0);

  // Beyond the new range again: nothing is built.
  triggerOperation("Update and show keep side costmap");
  // The costmap built in the loop must be gone as well: an update that generates nothing clears
  // the old one instead of leaving it in the center.
  EXPECT_EQ(center().keepSideCostmap(), nullptr);
  EXPECT_EQ(prompter.askedTitles(),
            QStringList({"Keep side costmap params", "Update keep side costmap"}));
}

}  // namespace

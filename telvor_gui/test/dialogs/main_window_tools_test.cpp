// The main window's planning, settings, tools and help actions on the real
// window, offscreen, with the scripted prompter answering.

#include "dialogs/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QImage>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <memory>

#include "core/data_center.h"
#include "core/robot_dimension.h"
#include "core/router_atlas.h"
#include "core/settings_file.h"
#include "costmap/costmap_2d.h"
#include "dialogs/main_window_fixture.h"
#include "dialogs/narrow_passage_finder_dialog.h"
#include "graphics/graphics_view.h"
#include "graphics/narrow_passage_mark_item.h"
#include "graphics/plan_point_item.h"
#include "graphics/point_cloud2_item.h"
#include "graphics/pre_placed_footprint_debug_item.h"
#include "graphics/robot_anti_fog_margin_item.h"
#include "graphics/robot_footprint_item.h"
#include "graphics/robot_fov_costmap_item.h"
#include "graphics/static_map_item.h"
#include "graphics/zero_static_cost_zone_item.h"
#include "support/log_capture.h"
#include "support/map_grids.h"
#include "support/qt/navi_frames.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scene_items.h"
#include "support/qt/test_ros_master.h"

namespace {

using telvor_test::sceneItemsBottomToTop;
using telvor_test::ScriptedPrompter;

constexpr int kOk = prompter_buttons::kOk;
constexpr int kYes = prompter_buttons::kYes;
constexpr int kNo = prompter_buttons::kNo;

// A robot 0.4 m wide and 0.6 m deep around its axis.
const std::vector<kivo::Point2> kFootprint = {
    {-0.2f, -0.3f}, {0.2f, -0.3f}, {0.2f, 0.3f}, {-0.2f, 0.3f}};

// A room of 80 x 80 cells of 0.05 m at the origin: lethal walls on the
// border cells, free inside.
quor_msgs::CostmapMsgConstPtr roomMsg() {
  auto costmap = telvor_test::freeCostmapMsg(80, 80, 0.05f);
  for (int i = 0; i < 80; ++i) {
    costmap->data[size_t(i)] = 254;
    costmap->data[size_t(79 * 80 + i)] = 254;
    costmap->data[size_t(i * 80)] = 254;
    costmap->data[size_t(i * 80 + 79)] = 254;
  }
  return costmap;
}

struct ToolsFixture : telvor_test::MainWindowFixture {
  ToolsFixture() { model.robotDimension.setFootprint(kFootprint); }

  PlanPointItem* waitingPoseItem() const {
    // The seventh pose marker of the window: start, end, secondary start,
    // move_to target, charger, rack, waiting pose.
    return sceneItemsBottomToTop<PlanPointItem>(*scene()).at(6);
  }
  // A bag whose frame has a path along row 20 of a 0.05 m grid, a point
  // every 0.125 m from x = 0.5 m.
  void showPathAlongRow20() {
    std::vector<kivo::Pose2> path;
    for (int k = 0; k <= 12; ++k)
      path.push_back({0.5f + 0.125f * float(k), 1.025f, 0.0f});
    telvor_test::NaviFrameSequence frames;
    frames.frameAt(0.0).put(&quor::NaviFrame::path, "/path", telvor_test::path2dMsg(path));
    model.setBagMaps(telvor_test::bagWithFrames(frames.frames()));
  }
  void placeRobot(float x, float y) {
    Pose3d pose;
    pose.position = {x, y, 0.0};
    model.setRobotPose(pose);
  }
};

using MainWindowToolsTest = ToolsFixture;

TEST_F(MainWindowToolsTest, CollisionDetectorTestsTheRobotOfTheFrame) {
  action("collisionDetectorAction")->trigger();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].boxKind, Prompter::BoxKind::Warning);
  EXPECT_EQ(lastAsked(), "CollisionDetector: No robot found.");

  // The robot stands across the room's western wall.
  model.routerAtlas->setLowResCostmap(roomMsg());
  placeRobot(0.1f, 2.0f);
  QString pose;
  QStringList rows;
  prompter.queueDialog([&](QDialog& dialog) {
    pose = dialog.findChild<QLineEdit*>("poseEdit")->text();
    auto* tree = dialog.findChild<QTreeWidget*>("treeWidget");
    QTreeWidgetItem* precise = tree->topLevelItem(0);
    for (int i = 0; i < precise->childCount(); ++i) {
      QTreeWidgetItem* group = precise->child(i);
      rows << group->text(0) + "=" + group->text(1);
      if (group->childCount() > 0)
        rows << group->child(0)->text(0) + "=" + group->child(0)->text(1);
    }
    dialog.accept();
    return int(QDialog::Accepted);
  });
  action("collisionDetectorAction")->trigger();
  ASSERT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked()[1].title, "CollisionDetector result");
  EXPECT_EQ(pose, QString::fromUtf8("(0.100, 2.000), ori=0.000(0.0°)"));
  EXPECT_EQ(rows, QStringList({"Low-res costmap=", "test()=TRUE",
                               "High-res costmap=Costmap not available."}));
}

// Runs the narrow-passage search on the low-resolution obstacle map.
void findNarrowPassagesInLowResMap(ScriptedPrompter& prompter, QAction* action) {
  prompter.queueDialog([](QDialog& dialog) {
    auto* kinds = dialog.findChild<QComboBox*>("mapKindComboBox");
    kinds->setCurrentIndex(kinds->findData(NarrowPassageFinderDialog::LowResObstacleMap));
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    return dialog.result();
  });
  action->trigger();
  EXPECT_TRUE(prompter.allAnswered());
}

TEST_F(MainWindowToolsTest, NarrowPassageFinderShowsWhatItFound) {
  const QList<NarrowPassageMarkItem*> marks =
      sceneItemsBottomToTop<NarrowPassageMarkItem>(*scene());
  ASSERT_EQ(marks.size(), 1);
  QAction* toggle = action("showNarrowPassageMarkAction");

  // No such map: nothing to show, and the search says why.
  findNarrowPassagesInLowResMap(prompter, action("narrowPassageFinderAction"));
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_EQ(notice(),
            "Narrow passage search did not run: the frame has no Low-res Obstacle Map, or the "
            "width is not above 0.");

  // An open floor: nothing found, and the search says so.
  model.routerAtlas->setLowResCostmap(telvor_test::freeCostmapMsg(40, 40, 0.05f));
  findNarrowPassagesInLowResMap(prompter, action("narrowPassageFinderAction"));
  EXPECT_FALSE(toggle->isChecked());
  EXPECT_FALSE(marks[0]->isVisible());
  EXPECT_EQ(notice(), "No narrow passage found in the Low-res Obstacle Map.");

  // A corridor of 9 free cells between two walls: its layer is switched on.
  auto costmap = telvor_test::freeCostmapMsg(40, 40, 0.05f);
  for (int y = 0; y < 40; ++y) {
    costmap->data[size_t(y * 40 + 10)] = 254;
    costmap->data[size_t(y * 40 + 20)] = 254;
  }
  model.routerAtlas->setLowResCostmap(costmap);
  findNarrowPassagesInLowResMap(prompter, action("narrowPassageFinderAction"));
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_TRUE(marks[0]->isVisible());
  EXPECT_FALSE(marks[0]->hasPendingResult());
  EXPECT_EQ(marks[0]->pixmap().size(), QSize(40, 40));
  // The toggle still hides it.
  toggle->trigger();
  EXPECT_FALSE(marks[0]->isVisible());
}

TEST_F(MainWindowToolsTest, WaitingPoseIsMarkedOnlyWhenAskedAndFound) {
  PlanPointItem* marker = waitingPoseItem();
  // No: the marker goes, even without a robot.
  marker->pose = kivo::Pose2{1.0f, 1.0f, 0.0f};
  prompter.queueButton(kNo);
  action("dynamicWaitingPoseFinderAction")->trigger();
  EXPECT_FALSE(marker->pose);
  EXPECT_EQ(lastAsked(), "DynamicWaitingPoseFinder: Show found dynamic waiting pose?");
  EXPECT_EQ(prompter.asked().back().buttons, kYes | kNo);

  prompter.queueButton(kYes);
  action("dynamicWaitingPoseFinderAction")->trigger();
  EXPECT_EQ(lastAsked(), "DynamicWaitingPoseFinder: No current robot found.");
  EXPECT_EQ(prompter.asked().back().boxKind, Prompter::BoxKind::Information);

  // In the room, 8 cells from the western wall: the waiting place is 2
  // cells from that wall, level with the robot.
  model.routerAtlas->setLowResCostmap(roomMsg());
  placeRobot(8.5f * 0.05f, 40.5f * 0.05f);
  prompter.queueButton(kYes);
  action("dynamicWaitingPoseFinderAction")->trigger();
  ASSERT_TRUE(marker->pose);
  EXPECT_FLOAT_EQ(marker->pose.get().x, 2.5f * 0.05f);
  EXPECT_FLOAT_EQ(marker->pose.get().y, 40.5f * 0.05f);
  EXPECT_TRUE(std::isnan(marker->pose.get().theta));
  EXPECT_TRUE(marker->isVisible());
  EXPECT_EQ(notice(), "Waiting pose found at (0.13, 2.03).");

  // Off the map: the search fails and the marker stays.
  const Some<kivo::Pose2> before = marker->pose;
  placeRobot(-5.0f, -5.0f);
  prompter.queueButton(kYes);
  action("dynamicWaitingPoseFinderAction")->trigger();
  EXPECT_EQ(lastAsked(),
            "DynamicWaitingPoseFinder: quor::DynamicWaitingPoseFinder::find() returns false.");
  ASSERT_TRUE(marker->pose);
  EXPECT_EQ(marker->pose.get().x, before.get().x);
  EXPECT_EQ(marker->pose.get().y, before.get().y);
}

// Each tool on a whole map cancelled from its progress dialog at its first
// report: it reports no more, what the window showed stays, and nothing
// more is said or shown.
TEST_F(MainWindowToolsTest, ACancelledToolLeavesWhatTheWindowShowed) {
  // A corridor of 9 free cells between two walls, found once to be shown;
  // long enough for each work to report more than once.
  constexpr int kRows = 2048;
  auto costmap = telvor_test::freeCostmapMsg(40, kRows, 0.05f);
  for (int y = 0; y < kRows; ++y) {
    costmap->data[size_t(y * 40 + 10)] = 254;
    costmap->data[size_t(y * 40 + 20)] = 254;
  }
  model.routerAtlas->setLowResCostmap(costmap);
  placeRobot(30.5f * 0.05f, 20.5f * 0.05f);
  findNarrowPassagesInLowResMap(prompter, action("narrowPassageFinderAction"));
  NarrowPassageMarkItem* mark = sceneItemsBottomToTop<NarrowPassageMarkItem>(*scene()).at(0);
  ASSERT_TRUE(mark->isVisible());
  const QImage passages = mark->pixmap().toImage();
  PlanPointItem* marker = waitingPoseItem();
  marker->pose = kivo::Pose2{1.0f, 1.0f, 0.0f};
  const QString shownNotice = notice();

  struct Case {
    const char* why;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"narrow passages",
       [&] { findNarrowPassagesInLowResMap(prompter, action("narrowPassageFinderAction")); }},
      {"collision detector", [&] { action("collisionDetectorAction")->trigger(); }},
      {"waiting pose",
       [&] {
         prompter.queueButton(kYes);
         action("dynamicWaitingPoseFinderAction")->trigger();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    prompter.clear();
    bool cancelled = false;
    onProgressDialog([&cancelled](QProgressDialog* dialog) {
      dialog->cancel();
      cancelled = true;
    });
    {
      const telvor_test::LogCapture log;
      c.run();
      // The work ended at the report it was cancelled at: none came after.
      for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("after it was cancelled"), std::string::npos) << line;
    }
    EXPECT_TRUE(cancelled);
    EXPECT_LE(prompter.asked().size(), 1u)
        << "the tool's own question at most: " << lastAsked().toStdString();
    EXPECT_TRUE(prompter.allAnswered());
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->pixmap().toImage(), passages);
    ASSERT_TRUE(marker->pose);
    EXPECT_EQ(marker->pose.get().x, 1.0f);
    EXPECT_EQ(notice(), shownNotice);
  }
}

TEST_F(MainWindowToolsTest, LateralCostsOfThePathGoToTheClipboardOnYes) {
  action("routeLateralMinCostCollectorAction")->trigger();
  EXPECT_EQ(lastAsked(),
            "RouteLateralMinCostCollector: "
            "quor::RouteLateralCostCollector::collect() returns false.\n"
            "quor::CollisionDetector::collectRouteLateralMaxObstacleDistance() returns false.");
  EXPECT_EQ(prompter.asked().back().boxKind, Prompter::BoxKind::Information);

  // A path along row 20 of a grid of cost 42 with a wall along row 10.
  showPathAlongRow20();
  auto grid = telvor_test::freeCostmapMsg(60, 40, 0.05f);
  std::fill(grid->data.begin(), grid->data.end(), 42);
  std::fill(grid->data.begin() + 10 * 60, grid->data.begin() + 11 * 60, 254);
  model.routerAtlas->setHighResCostmap(grid);

  QApplication::clipboard()->setText("before");
  prompter.queueButton(kNo);
  action("routeLateralMinCostCollectorAction")->trigger();
  EXPECT_EQ(lastAsked(),
            "RouteLateralMinCostCollector: Collecting succeeded. Copy result to clipboard?");
  EXPECT_EQ(QApplication::clipboard()->text(), "before");

  prompter.queueButton(kYes);
  action("routeLateralMinCostCollectorAction")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(),
            "costs:\n42\n42\n42\n42\n42\n42\n42\n42\n42\n"
            "distances:\n0.5\n0.55\n0.6\n0.6\n0.6\n0.6\n0.6\n0.6\n0.6");
}

// The route clearance on a whole map shows the progress of its distance
// map; cancelled there, it says nothing and leaves the clipboard alone.
TEST_F(MainWindowToolsTest, RouteClearanceCancelledSaysNothing) {
  showPathAlongRow20();
  // Long enough for the distance map to report more than once.
  constexpr int kRows = 2048;
  auto grid = telvor_test::freeCostmapMsg(40, kRows, 0.05f);
  for (int y = 0; y < kRows; ++y)
    grid->data[size_t(y * 40 + 10)] = 254;
  model.routerAtlas->setHighResCostmap(grid);

  QApplication::clipboard()->setText("before");
  bool cancelled = false;
  onProgressDialog([&cancelled](QProgressDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), "RouteLateralMinCostCollector");
    dialog->cancel();
    cancelled = true;
  });
  {
    const telvor_test::LogCapture log;
    action("routeLateralMinCostCollectorAction")->trigger();
    // The work ended at the report it was cancelled at: none came after.
    for (const std::string& line : log.lines())
      EXPECT_EQ(line.find("after it was cancelled"), std::string::npos) << line;
  }
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(prompter.asked().empty()) << lastAsked().toStdString();
  EXPECT_EQ(QApplication::clipboard()->text(), "before");

  // Not cancelled, the same run collects.
  prompter.queueButton(kYes);
  action("routeLateralMinCostCollectorAction")->trigger();
  EXPECT_EQ(lastAsked(),
            "RouteLateralMinCostCollector: Collecting succeeded. Copy result to clipboard?");
  // Nine points of the first metre in each list; the first stands on the
  // wall.
  const QStringList lines = QApplication::clipboard()->text().split('\n');
  ASSERT_EQ(lines.size(), 20);
  EXPECT_EQ(lines[0], "costs:");
  EXPECT_EQ(lines[10], "distances:");
  EXPECT_EQ(lines[11], "0");
}

// Shows the master report and returns its text.
QString masterReport(ScriptedPrompter& prompter, QAction* action) {
  QString text;
  prompter.queueDialog([&](QDialog& dialog) {
    text = dialog.findChild<QTextBrowser*>("textBrowser")->toPlainText();
    dialog.accept();
    return int(QDialog::Accepted);
  });
  action->trigger();
  return text;
}

TEST_F(MainWindowToolsTest, RosMasterInfoWithAndWithoutAMaster) {
  const QString closed = masterReport(prompter, action("showRosMasterInfoAction"));
  EXPECT_TRUE(closed.startsWith("Master is up? false\nHost: 127.0.0.1\nPort: "))
      << closed.toStdString();
  EXPECT_FALSE(closed.contains("Nodes:"));
  EXPECT_EQ(prompter.askedTitles().back(), "Show ROS master info");

  // A master alone: no node, no topic.
  telvor_test::TestRosMaster master;
  ASSERT_TRUE(master.running()) << master.error();
  const QString port = QString::fromStdString(master.uri()).section(':', -1);
  EXPECT_EQ(masterReport(prompter, action("showRosMasterInfoAction")),
            "Master is up? true\nHost: 127.0.0.1\nPort: " + port + "\nNodes:\nTopics:");
  EXPECT_TRUE(prompter.allAnswered());
}

TEST_F(MainWindowToolsTest, AboutNamesTheProgramQtAndThePlatform) {
  action("aboutAction")->trigger();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].boxKind, Prompter::BoxKind::About);
  EXPECT_EQ(lastAsked(), "About: Telvor GUI (Release), version 1.3.7\nQt version " +
                             QLibraryInfo::version().toString() + "\nPlatform: offscreen");
}

TEST_F(MainWindowToolsTest, CopyPlanThenPastePlanRoundTrip) {
  QSignalSpy planned(&model, &DataCenter::routePlanningEnded);
  // Neither pose: "()" twice; pasting it clears both and plans.
  action("copyPlanAction")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(), "()()");
  model.setStartPose(kivo::Pose2{1.0f, 1.0f, 0.0f});
  action("pastePlanAction")->trigger();
  EXPECT_FALSE(model.startPose);
  EXPECT_FALSE(model.endPose);
  EXPECT_EQ(planned.count(), 1);

  // Yaw π/2 is heading 0; yaw π is heading 90.
  model.setStartPose(kivo::Pose2{1.5f, -2.25f, float(M_PI / 2)});
  model.setEndPose(kivo::Pose2{3.0f, 4.0f, float(M_PI)});
  action("copyPlanAction")->trigger();
  EXPECT_EQ(QApplication::clipboard()->text(),
            "(1.500000,-2.250000,0.000000)(3.000000,4.000000,90.000000)");
  model.setStartPose({});
  model.setEndPose({});
  action("pastePlanAction")->trigger();
  ASSERT_TRUE(model.startPose);
  ASSERT_TRUE(model.endPose);
  EXPECT_FLOAT_EQ(model.startPose.get().x, 1.5f);
  EXPECT_FLOAT_EQ(model.startPose.get().y, -2.25f);
  EXPECT_NEAR(model.startPose.get().theta, M_PI / 2, 1e-5);
  EXPECT_NEAR(model.endPose.get().theta, M_PI, 1e-5);
  EXPECT_EQ(planned.count(), 2);

  // One pose of two numbers: only the start, without heading, no run.
  QApplication::clipboard()->setText("start here: (1,2) please");
  action("pastePlanAction")->trigger();
  ASSERT_TRUE(model.startPose);
  EXPECT_FLOAT_EQ(model.startPose.get().x, 1.0f);
  EXPECT_FLOAT_EQ(model.startPose.get().y, 2.0f);
  EXPECT_TRUE(std::isnan(model.startPose.get().theta));
  EXPECT_TRUE(model.endPose);
  EXPECT_EQ(planned.count(), 2);

  // No pose text at all: nothing.
  QApplication::clipboard()->setText("no pose here");
  action("pastePlanAction")->trigger();
  EXPECT_TRUE(model.startPose);
  EXPECT_EQ(planned.count(), 2);
}

TEST_F(MainWindowToolsTest, PreferencesAppliedOnlyWhenAccepted) {
  QFile::remove(kSettingsFileName);
  auto* footprint = sceneItemsBottomToTop<RobotFootprintItem>(*scene()).at(0);
  ASSERT_FALSE(footprint->showJack());

  // Cancel: nothing changes, nothing is written.
  prompter.queueDialog([](QDialog& dialog) {
    dialog.findChild<QCheckBox*>("showJackOnRobotCheckBox")->setChecked(true);
    dialog.reject();
    return int(QDialog::Rejected);
  });
  action("preferencesAction")->trigger();
  EXPECT_FALSE(model.displayOptions.showJackOnRobot);
  EXPECT_FALSE(footprint->showJack());
  EXPECT_FALSE(QFileInfo::exists(kSettingsFileName));

  // OK: the model takes the copies, the scene follows, the file is written.
  prompter.queueDialog([](QDialog& dialog) {
    dialog.findChild<QCheckBox*>("showJackOnRobotCheckBox")->setChecked(true);
    dialog.findChild<QCheckBox*>("enableFovInflationCheckBox")->setChecked(true);
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    return dialog.result();
  });
  action("preferencesAction")->trigger();
  EXPECT_TRUE(prompter.allAnswered());
  EXPECT_TRUE(model.displayOptions.showJackOnRobot);
  EXPECT_TRUE(model.planningOptions.fovInflationEnabled);
  EXPECT_TRUE(footprint->showJack());
  EXPECT_TRUE(QFileInfo::exists(kSettingsFileName));
}

// Presses Ok in the preferences without touching a field.
void acceptPreferencesUnchanged(ScriptedPrompter& prompter, QAction* action) {
  prompter.queueDialog([](QDialog& dialog) {
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    return dialog.result();
  });
  action->trigger();
}

TEST_F(MainWindowToolsTest, AcceptedPreferencesReachEveryItemOfTheScene) {
  model.setStaticMap(telvor_test::greyMapMsg({{0, 255, 255}, {255, 255, 128}}, 0.05f), nullptr,
                     nullptr);
  auto* staticMap = sceneItemsBottomToTop<StaticMapItem>(*scene()).at(0);
  const qint64 pictureBefore = staticMap->pixmap().cacheKey();
  placeRobot(2.0f, 2.0f);

  // What the dialog shows is the model's options; Ok hands them back.
  DisplayOptions& display = model.displayOptions;
  display.staticMapStyle = StaticMapStyle::grayscale;
  display.showMeterGridOfStaticMap = true;
  display.showScanMatchedPoints2ConnectingLines = true;
  display.showRobotFovCostmap = true;
  display.prePlacedFootprintKind = PrePlacedFootprintKind::highRes;
  display.showFootprintCellDifference = true;
  display.showJackOnRobot = true;
  display.jackWidth = 0.5f;
  display.jackLength = 0.8f;
  display.jackOffsetToRobot = 0.1f;
  acceptPreferencesUnchanged(prompter, action("preferencesAction"));
  ASSERT_TRUE(prompter.allAnswered());

  EXPECT_EQ(staticMap->style(), StaticMapStyle::grayscale);
  EXPECT_TRUE(staticMap->showMeterGrid());
  EXPECT_NE(staticMap->pixmap().cacheKey(), pictureBefore);
  EXPECT_TRUE(sceneItemsBottomToTop<PointCloud2Item>(*scene()).at(0)->showConnectingLines());
  EXPECT_TRUE(sceneItemsBottomToTop<RobotFovCostmapItem>(*scene()).at(0)->isVisible());
  auto* prePlaced = sceneItemsBottomToTop<PrePlacedFootprintDebugItem>(*scene()).at(0);
  EXPECT_EQ(prePlaced->kind(), PrePlacedFootprintKind::highRes);
  EXPECT_TRUE(prePlaced->showCellDifference());
  auto* footprint = sceneItemsBottomToTop<RobotFootprintItem>(*scene()).at(0);
  ASSERT_NE(footprint->jackItem(), nullptr);
  const QRectF jack = footprint->jackItem()->rect();
  EXPECT_FLOAT_EQ(float(jack.width()), 0.5f);
  EXPECT_FLOAT_EQ(float(jack.height()), 0.8f);
  EXPECT_FLOAT_EQ(float(footprint->jackItem()->pos().y()), -0.1f);
}

TEST_F(MainWindowToolsTest, AntiFogMarginNeedsTheOptionAndTheFootprintToggle) {
  placeRobot(2.0f, 2.0f);
  auto* margin = sceneItemsBottomToTop<RobotAntiFogMarginItem>(*scene()).at(0);
  const struct {
    bool option;
    bool footprintShown;
    bool visible;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "option " << c.option << " footprint " << c.footprintShown);
    action("showFootprintAction")->setChecked(c.footprintShown);
    model.displayOptions.showRobotAntiFogMarginCircle = c.option;
    acceptPreferencesUnchanged(prompter, action("preferencesAction"));
    EXPECT_EQ(margin->isVisible(), c.visible);
  }
}

// A built-in footprint other than the robot's whose width differs from the
// robot's.
FootprintKind kindOfAnotherWidth(const RobotDimension& robot) {
  RobotDimension dimension;
  for (int kind = int(FootprintKind::fremo); kind <= int(FootprintKind::tazzo); ++kind) {
    dimension.setFootprintKind(FootprintKind(kind));
    if (FootprintKind(kind) != robot.kind() &&
        dimension.dimensions().extentX != robot.dimensions().extentX)
      return FootprintKind(kind);
  }
  return FootprintKind::none;
}

TEST_F(MainWindowToolsTest, NewInflationReachesTheStatusLineAndTheZeroCostZoneAtOnce) {
  // Only a static map, so no frame change ever follows: 60 x 60 free cells
  // with one lethal cell in the middle.
  telvor_test::GridRows rows(60, std::vector<uint8_t>(60, 254));
  rows[30][30] = 0;
  model.setStaticMap(telvor_test::greyMapMsg(rows, 0.05f), nullptr, nullptr);
  acceptPreferencesUnchanged(prompter, action("preferencesAction"));  // settles the footprint
  auto* view = window->findChild<GraphicsView*>();
  view->setTransform(QTransform::fromScale(200, -200));  // half a centimetre per pixel
  auto* zone = sceneItemsBottomToTop<ZeroStaticCostZoneItem>(*scene()).at(0);
  // Four cells beside the lethal one (the map's origin is (1.25, -2.1)).
  const QPointF cellPoint(1.25 + 34.5 * 0.05, -2.1 + 30.5 * 0.05);

  struct Case {
    const char* why;
    std::function<void(QDialog&)> edit;
  };
  const Case cases[] = {
      {"potential radius",
       [](QDialog& dialog) {
         dialog.findChild<QLineEdit*>("potentialRadiusEdit")->setText("0.8");
       }},
      {"footprint width",
       [this](QDialog& dialog) {
         dialog.findChild<QRadioButton*>("explicitKindRadioButton")->setChecked(true);
         auto* kinds = dialog.findChild<QComboBox*>("robotFootprintComboBox");
         const FootprintKind other = kindOfAnotherWidth(model.robotDimension);
         kinds->setCurrentIndex(kinds->findData(int(other)));
       }},
      {"potential radius back",
       [](QDialog& dialog) {
         dialog.findChild<QLineEdit*>("potentialRadiusEdit")->setText("0.1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const quor::CostmapInflatorParams before = model.routerAtlas->params();
    const QImage zoneBefore = zone->pixmap().toImage();
    prompter.queueDialog([&c](QDialog& dialog) {
      c.edit(dialog);
      dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
      return dialog.result();
    });
    action("preferencesAction")->trigger();
    ASSERT_TRUE(prompter.allAnswered());
    ASSERT_NE(model.routerAtlas->params().inflationRadius, before.inflationRadius);

    // Built by the window itself: the status line reads only built maps.
    const RouterAtlas::CostmapPtr inflated =
        model.routerAtlas->builtCostmap(RouterAtlas::Product::inflatedStaticCostmap);
    ASSERT_NE(inflated, nullptr);
    const QPoint pixel = view->mapFromScene(cellPoint);
    const QPointF seen = view->mapToScene(pixel);
    int mx = 0;
    int my = 0;
    ASSERT_TRUE(inflated->worldToMap(float(seen.x()), float(seen.y()), &mx, &my));
    EXPECT_EQ(mx, 34);
    EXPECT_EQ(my, 30);
    const QString status = view->statusText(pixel);
    EXPECT_TRUE(status.contains(
        QStringLiteral("StaticMap: (%1, %2), %3;").arg(mx).arg(my).arg(inflated->getCost(mx, my))))
        << status.toStdString();

    // The zone shows the zero-cost cells of that same costmap.
    ZeroStaticCostZoneItem expected;
    expected.setCostmap(inflated);
    EXPECT_EQ(zone->pixmap().toImage(), expected.pixmap().toImage());
    EXPECT_NE(zone->pixmap().toImage(), zoneBefore);
  }
}

TEST_F(MainWindowToolsTest, PreferencesAcceptedUnchangedRewriteTheSettingsFile) {
  {
    QFile file(kSettingsFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[misc]\nstale=1\n");
  }
  acceptPreferencesUnchanged(prompter, action("preferencesAction"));
  EXPECT_TRUE(prompter.allAnswered());
  QFile file(kSettingsFileName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  EXPECT_NE(written, QByteArray("[misc]\nstale=1\n"));
  EXPECT_TRUE(written.contains("staticMapStyle")) << written.toStdString();
}

TEST_F(MainWindowToolsTest, StartPlanningRunsOnePlanningRun) {
  QSignalSpy planned(&model, &DataCenter::routePlanningEnded);
  action("startPlanningAction")->trigger();
  EXPECT_EQ(planned.count(), 1);
}

}  // namespace

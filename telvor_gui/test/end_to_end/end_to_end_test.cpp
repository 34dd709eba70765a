// The program at work on the sample data, as an engineer uses it: the real
// main window (on the X server when run under xvfb-run) opens at its first
// size, opens the sample map and recording that make_sample_data wrote,
// steps and plays frames (the robot's footprint heading the way it drives,
// its speed shown), plans with each planner, marks a lidar point as fog and
// saves the marks, exports the lidar points as CSV, saves the static map and
// closes. The pages it reads show their labels whole and their values in
// view. Every output file is read back, and the inputs are unchanged at the
// end.
//
// With TELVOR_SCREENSHOT_DIR set, pictures of the window at three moments
// are written there (scripts/make-screenshots).

#include <gtest/gtest.h>

#include <quor_msgs/map_msg.h>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/data_center.h"
#include "core/planning_options.h"
#include "core/window_placement.h"
#include "dialogs/dashboard.h"
#include "dialogs/main_window.h"
#include "graphics/graphics_view.h"
#include "graphics/robot_footprint_item.h"
#include "map_info/map_info.h"
#include "pages/bag_page.h"
#include "pages/lidar_page.h"
#include "pages/map_page.h"
#include "pages/plan_page.h"
#include "support/qt/desktop_first_start.h"
#include "support/qt/menus.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scene_items.h"
#include "support/qt/scripted_prompter.h"
#include "support/qt/tree_label_checks.h"
#include "support/qt/tree_rows.h"
#include "support/sample_data_program.h"
#include "support/static_map_files.h"
#include "tools/bag_maps.h"
#include "tools/lidar_auxiliary_data.h"
#include "tools/static_map_loader.h"

namespace {

std::map<std::string, std::string> folderContents(const QString& folder) {
  std::map<std::string, std::string> contents;
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
    contents[file.fileName().toStdString()] =
        telvor_test::readTextFile(file.absoluteFilePath().toStdString());
  return contents;
}

// Saves a picture of the window as <name>.png when asked to.
void photograph(QWidget& window, const char* name) {
  const char* folder = std::getenv("TELVOR_SCREENSHOT_DIR");
  if (!folder || !*folder)
    return;
  QApplication::processEvents();
  // 256 colours keep a window picture small without blurring its text.
  const QImage image = window.grab().toImage().convertToFormat(
      QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
  EXPECT_TRUE(image.save(QString("%1/%2.png").arg(folder, name), "PNG", 9)) << name;
}

template <class Widget>
Widget* child(QObject& parent, const char* name) {
  Widget* widget = parent.findChild<Widget*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

// The window as a first start opens it (no settings file yet): on a screen
// with room for its first size, that size, the whole tool bar (nothing in
// its extension menu) and about two thirds of the width for the map view; on
// a screen without (Xvfb's 1600 pixels), the whole screen, with the tool box
// as wide as its pages ask. The offscreen platform's screen is smaller than
// any desktop: there the window is laid out as on a desktop, so that what
// follows sees the same window.
void expectFirstStartLayout(MainWindow& window) {
  const QRect available = window.screen()->availableGeometry();
  if (available.width() < kDefaultWindowWidth || available.height() < kDefaultWindowHeight) {
    EXPECT_TRUE(window.isMaximized());
    telvor_test::layOutAsFirstStartOnADesktop(window);
    QApplication::processEvents();
  } else {
    EXPECT_EQ(window.isMaximized(), window.firstStartPlacementOn(available).maximized);
    EXPECT_GE(window.width(), kDefaultWindowWidth);
    EXPECT_GE(window.height(), kDefaultWindowHeight);
    EXPECT_TRUE(available.contains(window.frameGeometry())) << "the window lies on the screen";
  }
  telvor_test::expectWholeToolBarAndRoomForTheMap(window);
  const auto* more = child<QToolBar>(window, "toolBar")
                         ->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
  EXPECT_FALSE(more != nullptr && more->isVisible()) << "buttons went to the extension menu";
}

// Fits the map view to the routes of the last planning run, with two
// metres of room around them, so that a picture shows them apart.
void fitRouteResultsInView(const DataCenter& model, QGraphicsView& view) {
  QRectF routes;
  for (const sp<DisplayRoute>& route : model.routeResults) {
    for (const kivo::Pose2& pose : route->points)
      routes |= QRectF(pose.x, pose.y, 0, 0).adjusted(-2, -2, 2, 2);
  }
  ASSERT_FALSE(routes.isEmpty());
  view.fitInView(routes, Qt::KeepAspectRatio);
}

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(telvor_test::runMakeSampleData("sample --seconds 60", "sample.txt"), 0)
        << telvor_test::readTextFile("sample.txt");
    sampleFolder = QFileInfo("sample").absoluteFilePath();
    inputs = folderContents(sampleFolder);
    ASSERT_EQ(inputs.size(), 3u);
  }

  QString sample(const char* name) const { return sampleFolder + "/" + name; }

  QString sampleFolder;
  std::map<std::string, std::string> inputs;
};

TEST_F(EndToEnd, OpensStepsPlaysPlansMarksFogExportsAndCloses) {
  telvor_test::ScriptedPrompter prompter;
  DataCenter model;
  auto window = std::make_unique<MainWindow>(&model);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  expectFirstStartLayout(*window);

  // Open the map, then the recording made on it.
  window->loadFile(sample("sample_map.json"));
  ASSERT_TRUE(prompter.asked().empty()) << prompter.askedTitles().join(", ").toStdString();
  window->loadFile(sample("R1_sample.bag"));
  ASSERT_TRUE(prompter.asked().empty()) << prompter.askedTitles().join(", ").toStdString();
  ASSERT_TRUE(model.bagMaps);
  ASSERT_GT(model.bagMaps->naviFrames().size(), 1000u);
  EXPECT_EQ(model.currentNaviFrameIndex, 0);
  GraphicsView* view = child<GraphicsView>(*window, "graphicsView");

  // Step ten frames forward with the bag page's button, then play.
  BagPage* bagPage = window->findChild<BagPage*>();
  ASSERT_NE(bagPage, nullptr);
  QAbstractButton* next = child<QAbstractButton>(*bagPage, "goToNextFrameButton");
  for (int i = 0; i < 10; ++i)
    QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_EQ(model.currentNaviFrameIndex, 10);
  EXPECT_EQ(child<QLineEdit>(*bagPage, "frameIndexEdit")->text(), "11");
  ASSERT_TRUE(model.robotPose2);

  // The map page of the recording's map, its sections open.
  QToolBox* toolBox = child<QToolBox>(*window, "toolBox");
  MapPage* mapPage = window->findChild<MapPage*>();
  ASSERT_NE(mapPage, nullptr);
  toolBox->setCurrentWidget(mapPage);
  QTreeWidget* mapTree = child<QTreeWidget>(*mapPage, "mapInfoTreeWidget");
  for (int i = 0; i < mapTree->topLevelItemCount(); ++i)
    mapTree->topLevelItem(i)->setExpanded(true);
  {
    SCOPED_TRACE("map page");
    telvor_test::expectLabelsWholeAndValuesInView(*mapTree);
  }
  toolBox->setCurrentWidget(bagPage);

  // The robot drives here: on to its next pose, the footprint's front points
  // the way it went, and the dashboard and the field tree show its speed.
  QGraphicsScene* scene = view->scene();
  RobotFootprintItem* footprint =
      telvor_test::sceneItemsBottomToTop<RobotFootprintItem>(*scene).value(0);
  ASSERT_NE(footprint, nullptr);
  const auto frontOf = [](const RobotFootprintItem& item) {
    return item.mapToScene(QPointF(0, 1)) - item.mapToScene(QPointF(0, 0));
  };
  const QPointF from = footprint->mapToScene(QPointF(0, 0));
  const QPointF front = frontOf(*footprint);
  for (int i = 0; i < 10 && footprint->mapToScene(QPointF(0, 0)) == from; ++i)
    QTest::mouseClick(next, Qt::LeftButton);
  const QPointF travel = footprint->mapToScene(QPointF(0, 0)) - from;
  ASSERT_GT(std::hypot(travel.x(), travel.y()), 0.01) << "the robot moved";
  for (const QPointF& facing : {front, frontOf(*footprint)}) {
    const double off = std::atan2(facing.y(), facing.x()) - std::atan2(travel.y(), travel.x());
    EXPECT_NEAR(std::remainder(off, 2 * M_PI), 0.0, 0.01) << "footprint front against the travel";
  }
  Dashboard* dashboard = window->findChild<Dashboard*>();
  ASSERT_NE(dashboard, nullptr);
  const QRegularExpressionMatch velocity =
      QRegularExpression("Velocity : ([-0-9.]+) m/s").match(dashboard->text());
  ASSERT_TRUE(velocity.hasMatch()) << dashboard->text().toStdString();
  EXPECT_EQ(velocity.captured(1), "0.60");
  QTreeWidgetItem* linear = telvor_test::findTreeRow(
      *child<QTreeWidget>(*bagPage, "fieldTreeWidget"), {"/odom", "Linear velocity"});
  ASSERT_NE(linear, nullptr);
  EXPECT_EQ(linear->text(1), "0.6 m/s");
  {
    SCOPED_TRACE("bag page");
    telvor_test::expectLabelsWholeAndValuesInView(*child<QTreeWidget>(*bagPage, "fieldTreeWidget"));
  }
  // The picture: the robot's footprint along its path, zoomed in (the view
  // gets its scroll bars on the way).
  child<QAction>(*window, "zoomToRobotAction")->trigger();
  QApplication::processEvents();
  const QPointF robot(model.robotPose2.value.x, model.robotPose2.value.y);
  EXPECT_TRUE(view->viewport()->rect().contains(view->mapFromScene(robot))) << "the robot in view";
  photograph(*window, "bag_frame");

  QAbstractButton* play = child<QAbstractButton>(*bagPage, "framePlayButton");
  QTest::mouseClick(play, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return model.currentNaviFrameIndex >= 20; }, 10000));
  QTest::mouseClick(play, Qt::LeftButton);
  const int stoppedAt = model.currentNaviFrameIndex;
  QTest::qWait(200);
  EXPECT_EQ(model.currentNaviFrameIndex, stoppedAt) << "the player stopped";

  // Plan from the robot to the third corridor crossing with each planner.
  sp<quor::MapInfo> overlays =
      quor::MapInfo::makeWithFile(StringSlice(sample("sample_map.json").toStdString()));
  ASSERT_TRUE(overlays);
  const kivo::Pose2* goal = nullptr;
  for (const quor::MapPoi& poi : overlays->pois) {
    if (std::string(poi.id.data(), size_t(poi.id.length())) == "waypoint-3")
      goal = &poi.pose;
  }
  ASSERT_NE(goal, nullptr);
  model.setStartPose(model.robotPose2.value);
  model.setEndPose(*goal);
  QAction* startPlanning = child<QAction>(*window, "startPlanningAction");
  // Settings are changed in Settings > Preferences: `edit` fills the dialog,
  // which is then accepted.
  const auto preferences = [&](std::function<void(QDialog&)> edit) {
    prompter.queueDialog([edit](QDialog& dialog) {
      edit(dialog);
      dialog.accept();
      return int(QDialog::Accepted);
    });
    child<QAction>(*window, "preferencesAction")->trigger();
    ASSERT_TRUE(prompter.allAnswered());
  };
  const auto choosePlanner = [](QDialog& dialog, const QString& id) {
    for (const char* name : {"primaryRouterComboBox", "secondaryRouterComboBox"}) {
      QComboBox* box = child<QComboBox>(dialog, name);
      ASSERT_GE(box->findData(id), 0) << id.toStdString();
      box->setCurrentIndex(box->findData(id));
    }
  };
  struct Planner {
    const char* id;
    const char* name;
  };
  for (const Planner& planner :
       {Planner{"nav_fn_a_star", "NavFn A*"}, Planner{"nav_fn_dijkstra", "NavFn Dijkstra"},
        Planner{"theta_star", "Theta*"}}) {
    SCOPED_TRACE(planner.name);
    preferences([&](QDialog& dialog) { choosePlanner(dialog, planner.id); });
    startPlanning->trigger();
    EXPECT_TRUE(model.planningMessage.startsWith(QString(planner.name) + "(1st): Succ ("))
        << model.planningMessage.toStdString();
    ASSERT_FALSE(model.routeResults.empty());
    EXPECT_GT(model.routeResults.front()->points.size(), 10u);
  }
  // Compare them: every router enabled and run together; the lidar page
  // shown as well, for later.
  preferences([&](QDialog& dialog) {
    choosePlanner(dialog, kAllEnabledPlannerName);
    QTreeWidget* routers = child<QTreeWidget>(dialog, "routersTreeWidget");
    for (int i = 0; i < routers->topLevelItemCount(); ++i)
      routers->topLevelItem(i)->setCheckState(0, Qt::Checked);
    QListWidget* pages = child<QListWidget>(dialog, "toolBoxPageListWidget");
    for (QListWidgetItem* row : pages->findItems("Lidar", Qt::MatchExactly))
      row->setCheckState(Qt::Checked);
  });
  // Accepted preferences are saved at once, in the working folder.
  EXPECT_TRUE(QFileInfo::exists("telvor_gui.ini"));
  prompter.clear();
  startPlanning->trigger();
  QStringList runs;
  for (const QString& line : model.planningMessage.split("\n")) {
    if (!line.startsWith(" "))
      runs << line.left(line.indexOf(" ("));
  }
  EXPECT_EQ(runs,
            QStringList({"NavFn A*(1st): Succ", "NavFn Dijkstra(1st): Succ", "Theta*(1st): Succ"}))
      << model.planningMessage.toStdString();
  EXPECT_GE(model.routeResults.size(), 3u);
  toolBox->setCurrentWidget(window->findChild<PlanPage*>());
  fitRouteResultsInView(model, *view);
  photograph(*window, "planned_routes");

  // Mark a point of the shown lidar message as fog, mark the shown messages
  // ready, save the marks and export every ready point.
  LidarPage* lidarPage = window->findChild<LidarPage*>();
  ASSERT_NE(lidarPage, nullptr);
  QTreeWidget* lidarTree = child<QTreeWidget>(*lidarPage, "treeWidget");
  QTreeWidgetItem* messages = telvor_test::findTreeRow(*lidarTree, {"Messages"});
  ASSERT_NE(messages, nullptr);
  ASSERT_GT(messages->childCount(), 0);
  QTreeWidgetItem* message = messages->child(0);
  ASSERT_FALSE(lidarPage->shownMessages().empty());
  ASSERT_EQ(lidarPage->shownMessages()[0]->messageRow, message);
  const int frame = lidarPage->shownMessages()[0]->frame;
  ASSERT_GT(message->childCount(), 0);
  QTreeWidgetItem* points = nullptr;
  for (int i = 0; i < message->childCount(); ++i) {
    if (message->child(i)->text(0).endsWith(" Point(s)"))
      points = message->child(i);
  }
  ASSERT_NE(points, nullptr);
  // The first point with a return: beams that met nothing are not exported.
  int marked = -1;
  for (int i = 0; i < points->childCount() && marked < 0; ++i) {
    points->child(i)->setExpanded(true);
    QTreeWidgetItem* intensity = telvor_test::findTreeRow(*points->child(i), {"Intensity"});
    if (intensity && intensity->text(1).toDouble() > 0)
      marked = i;
  }
  ASSERT_GE(marked, 0);
  QTreeWidgetItem* fogRow = telvor_test::findTreeRow(*points->child(marked), {"Fog mark"});
  ASSERT_NE(fogRow, nullptr);
  lidarTree->scrollToItem(fogRow);
  std::unique_ptr<QMenu> menu =
      lidarPage->buildTreeContextMenu(telvor_test::treeCellPoint(*lidarTree, fogRow, 1));
  ASSERT_TRUE(menu);
  QAction* toggle = telvor_test::findAction(*menu, "Toggle fog mark");
  ASSERT_NE(toggle, nullptr);
  toggle->trigger();
  EXPECT_EQ(fogRow->text(1), "TRUE");
  ASSERT_GE(toolBox->indexOf(lidarPage), 0) << "the lidar page is shown";
  toolBox->setCurrentWidget(lidarPage);
  {
    SCOPED_TRACE("lidar page, a point's rows five levels down");
    telvor_test::expectLabelsWholeAndValuesInView(*lidarTree);
  }
  // The picture shows the fog mark among the rows of its message.
  lidarTree->scrollToTop();
  child<QAction>(*window, "zoomToRobotAction")->trigger();
  photograph(*window, "lidar_fog_mark");

  const std::string sideFile = model.bagMaps->lidarAuxPath;
  child<QAbstractButton>(*lidarPage, "setDisplayedReadyButton")->click();
  QAbstractButton* save = child<QAbstractButton>(*lidarPage, "saveMarksButton");
  ASSERT_TRUE(save->isEnabled());
  save->click();
  ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(sideFile)));
  EXPECT_FALSE(save->isEnabled()) << "nothing left to save";
  QDir().mkpath("out");
  const QString csv = QFileInfo("out/points.csv").absoluteFilePath();
  prompter.queueFileName(csv);
  child<QAbstractButton>(*lidarPage, "exportAllButton")->click();
  ASSERT_EQ(prompter.askedTitles(), QStringList({"Export as CSV", "Export as CSV"}));
  EXPECT_TRUE(prompter.asked()[1].text.contains(
      " exported successfully,\nwith 1 fog point(s) in 1 message(s)."))
      << prompter.asked()[1].text.toStdString();
  const std::string written = telvor_test::readTextFile(csv.toStdString());
  EXPECT_EQ(written.rfind("seq,index,distance,intensity,is_fog\n", 0), 0u);
  EXPECT_NE(written.find(",1\n"), std::string::npos) << "the fog point is marked";

  // File > Save Static Map as...: the map the recording carries (painted, as
  // a bag holds no raw map) as a JSON and PNG pair that opens again with
  // the cells of the sample map.
  prompter.clear();
  prompter.queueDialog([](QDialog& dialog) {
    auto* kind = qobject_cast<QInputDialog*>(&dialog);
    EXPECT_NE(kind, nullptr);
    if (kind)
      kind->setTextValue("Painted map");
    dialog.accept();
    return int(QDialog::Accepted);
  });
  prompter.queueFileName(QFileInfo("out/saved_map.json").absoluteFilePath());
  child<QAction>(*window, "saveStaticMapAsAction")->trigger();
  EXPECT_TRUE(prompter.allAnswered());
  EXPECT_EQ(prompter.asked().size(), 2u) << prompter.askedTitles().join(", ").toStdString();
  quor::StaticMapLoader saved;
  quor::StaticMapLoader original;
  ASSERT_TRUE(saved.loadFromJson("out/saved_map.json"));
  ASSERT_TRUE(original.loadFromJson(sample("sample_map.json").toStdString()));
  EXPECT_EQ(saved.rawMapMsg->metadata.width, original.rawMapMsg->metadata.width);
  EXPECT_EQ(saved.rawMapMsg->metadata.height, original.rawMapMsg->metadata.height);
  EXPECT_TRUE(saved.rawMapMsg->data == original.rawMapMsg->data) << "the cells changed";

  // Close as the user does; nothing to save remains, so nothing is asked.
  prompter.clear();
  window->close();
  EXPECT_TRUE(prompter.asked().empty()) << prompter.askedTitles().join(", ").toStdString();
  window.reset();

  // The inputs are as they were; the side file of fog marks is the only file
  // added beside them, and it holds the saved mark.
  std::map<std::string, std::string> after = folderContents(sampleFolder);
  const std::string sideName = QFileInfo(QString::fromStdString(sideFile)).fileName().toStdString();
  ASSERT_EQ(after.count(sideName), 1u);
  after.erase(sideName);
  EXPECT_TRUE(after == inputs) << "an input file was changed";
  // Opened again, the recording comes with the saved mark.
  sp<quor::BagMaps> reopened = quor::BagMaps::create(sample("R1_sample.bag").toStdString());
  ASSERT_TRUE(reopened);
  LidarAuxiliaryData& marks = reopened->lidarFrames.auxiliaryData();
  EXPECT_TRUE(marks.fogMark(frame, marked));
  EXPECT_FALSE(marks.fogMark(frame, marked + 1));
  EXPECT_EQ(marks.msgMarkingState(frame), LidarAuxiliaryData::Ready);
}

}  // namespace

// The main window's size and place: the first start, the placement kept in
// the settings file, and the pages' two-column trees at the size the window
// opens with on a desktop screen (the offscreen screen is only 800 x 600,
// so the tests lay the window out as the first start does on a larger one).

#include "dialogs/main_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStyle>
#include <QToolBox>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <string>

#include <sensor_msgs/PointCloud2.h>

#include "core/data_center.h"
#include "core/settings_file.h"
#include "core/window_placement.h"
#include "dialogs/main_window_fixture.h"
#include "pages/bag_page.h"
#include "pages/lidar_page.h"
#include "pages/map_page.h"
#include "support/lidar_clouds.h"
#include "support/qt/desktop_first_start.h"
#include "support/qt/qt_printers.h"
#include "support/qt/tree_label_checks.h"
#include "support/qt/tree_rows.h"
#include "support/sample_data_program.h"
#include "support/static_map_files.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/lidar_bag_records.h"

namespace {

struct WindowFixture : telvor_test::MainWindowFixtureWith<telvor_test::EveryPageShown> {
  template <class Widget>
  Widget* child(const char* name) const {
    return window->findChild<Widget*>(QString::fromLatin1(name));
  }
  QSplitter* splitter() const { return child<QSplitter>("splitter"); }
  QToolBox* toolBox() const { return child<QToolBox>("toolBox"); }
};

using MainWindowLayoutTest = WindowFixture;

TEST_F(MainWindowLayoutTest, FirstStartTakesTheWholeSmallScreen) {
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_LT(available.width(), kDefaultWindowWidth) << "the offscreen screen is a small one";
  window->show();
  EXPECT_TRUE(window->isMaximized());
  EXPECT_NEAR(window->width(), available.width(), 10);
  EXPECT_NEAR(window->height(), available.height(), 10);
  // The tool box asks for more than it gets: it takes what leaves the map
  // view three fifths beside it and the splitter's margins and handle.
  const int beside = window->width() - splitter()->width() + splitter()->handleWidth();
  EXPECT_EQ(splitter()->sizes().value(0),
            int(available.width() * kMaxFirstStartToolBoxShare) - beside);
  telvor_test::expectRoomForTheMap(*window, 3, 5);
}

TEST_F(MainWindowLayoutTest, FirstStartOnADesktopShowsTheWholeToolBarAndGivesTheMapTwoThirds) {
  telvor_test::layOutAsFirstStartOnADesktop(*window);
  telvor_test::expectWholeToolBarAndRoomForTheMap(*window);
  EXPECT_GE(toolBox()->width(), kDefaultToolBoxWidth - 10);
}

TEST_F(MainWindowLayoutTest, ClosingStoresThePlacementAndTheNextWindowOpensThere) {
  window->show();
  window->showNormal();
  window->resize(640, 480);
  window->move(30, 40);
  splitter()->setSizes({220, 420});
  const QPoint position = window->pos();
  window->close();

  const WindowPlacement stored = loadWindowPlacement();
  EXPECT_EQ(stored.size, QSize(640, 480));
  EXPECT_EQ(stored.position, position);
  EXPECT_FALSE(stored.maximized);
  EXPECT_EQ(stored.toolBoxWidth, 220);

  // The model writes its options afterwards; the placement stays.
  window.reset();
  model.saveSettings();
  DataCenter nextModel;
  MainWindow next(&nextModel);
  next.show();
  EXPECT_FALSE(next.isMaximized());
  EXPECT_EQ(next.size(), QSize(640, 480));
  EXPECT_EQ(next.pos(), position);
  EXPECT_EQ(next.findChild<QSplitter*>("splitter")->sizes().value(0), 220);
}

TEST_F(MainWindowLayoutTest, AWindowNeverShownStoresNoPlacement) {
  // Offscreen the window is maximized from the start (the screen is
  // small): a placement written anyway would say so.
  window->close();
  QSettings settings(kSettingsFileName, QSettings::IniFormat);
  settings.beginGroup("window");
  EXPECT_EQ(settings.allKeys(), QStringList());
}

TEST_F(MainWindowLayoutTest, BagPageShowsLabelsWholeAndValues) {
  telvor_test::layOutAsFirstStartOnADesktop(*window);
  toolBox()->setCurrentWidget(child<BagPage>("BagPage"));
  telvor_test::expectLabelsWholeAndValuesInView(*child<QTreeWidget>("fieldTreeWidget"));
}

// Fails the test where the Bag page's stamps or robot pose, or their
// labels, are cut short in the field tree as it is shown.
void expectUsualValuesWholeBesideTheirLabels(const QTreeWidget& tree) {
  // An item view keeps this margin on either side of a cell's text.
  const int margin = tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1;
  const QHeaderView* header = tree.header();
  const int valueRoom = std::min(header->sectionSize(1),
                                 tree.viewport()->width() - header->sectionViewportPosition(1));
  for (const char* label : {"Rel. stamp", "Abs. stamp", "Robot pose"}) {
    SCOPED_TRACE(label);
    const QTreeWidgetItem* row = telvor_test::findTreeRow(tree, {label});
    ASSERT_NE(row->text(1), "N/A");
    EXPECT_LE(telvor_test::labelRoom(tree, *row), tree.columnWidth(0));
    EXPECT_LE(tree.fontMetrics().horizontalAdvance(row->text(1)) + 2 * margin, valueRoom)
        << row->text(1).toStdString();
  }
}

TEST_F(MainWindowLayoutTest, FirstStartLeavesTheMapItsShareAndTheBagPageRoomForItsUsualValues) {
  ASSERT_EQ(telvor_test::runMakeSampleData("sample --seconds 60"), 0)
      << telvor_test::readTextFile("out.txt");
  struct Screen {
    const char* name;
    QRect available;  // what a desktop's panel leaves of the screen
    int mapNumerator;
    int mapDenominator;
  };
  const Screen screens[] = {{"1280 x 720", {0, 0, 1280, 690}, 3, 5},
                            {"1366 x 768", {0, 0, 1366, 738}, 3, 5},
                            {"1600 x 1000", {0, 0, 1600, 1000}, 3, 5},
                            {"1920 x 1080", {0, 0, 1920, 1040}, 2, 3}};
  for (const Screen& screen : screens) {
    SCOPED_TRACE(screen.name);
    // The window opens before the recording: the first start knows nothing
    // of its values.
    DataCenter firstModel;
    MainWindow first(&firstModel);
    telvor_test::layOutAsFirstStartOn(first, screen.available);
    telvor_test::expectWholeToolBar(first);
    telvor_test::expectRoomForTheMap(first, screen.mapNumerator, screen.mapDenominator);

    first.loadFile("sample/R1_sample.bag");
    ASSERT_TRUE(firstModel.bagMaps);
    first.findChild<QToolBox*>("toolBox")->setCurrentWidget(first.findChild<BagPage*>("BagPage"));
    const auto* tree = first.findChild<QTreeWidget*>("fieldTreeWidget");
    const int frames = int(firstModel.bagMaps->naviFrames().size());
    ASSERT_GT(frames, 100);
    // Stamps and poses as they come along the drive from room to room.
    for (int frame = 0; frame < frames; frame += 25) {
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      firstModel.setCurrentNaviFrameIndex(frame);
      expectUsualValuesWholeBesideTheirLabels(*tree);
      if (HasFailure())
        break;  // one frame tells
    }
  }
}

TEST_F(MainWindowLayoutTest, LidarPageShowsLabelsWholeAndValuesFiveLevelsDown) {
  {
    telvor_test::TestBagWriter writer("lidar.bag");
    writer.write(
        "/horizontal_laser_2d/points2", telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(),
        telvor_test::serializedBody(telvor_test::fiveFloatCloud(
            1234567, ros::Time(100, 0), "laser", {{1, 0, 0, 0, 0.5f}, {2, 0, 0, 0, 0.5f}})));
  }
  window->loadFile("lidar.bag");
  ASSERT_TRUE(model.bagMaps);
  telvor_test::layOutAsFirstStartOnADesktop(*window);
  toolBox()->setCurrentWidget(child<LidarPage>("LidarPage"));
  auto* tree = child<QTreeWidget>("treeWidget");
  // Messages > [seq] > "2 Point(s)" > [1]: its rows are the fifth level.
  QTreeWidgetItem* points = tree->topLevelItem(3)->child(0)->child(2);
  ASSERT_EQ(points->text(0), "2 Point(s)");
  points->setExpanded(true);
  points->child(1)->setExpanded(true);
  ASSERT_EQ(points->child(1)->child(3)->text(0), "World pos");
  telvor_test::expectLabelsWholeAndValuesInView(*tree);

  // Another frame's refresh keeps them so.
  window->loadFile("lidar.bag");
  tree->topLevelItem(3)->child(0)->child(2)->setExpanded(true);
  telvor_test::expectLabelsWholeAndValuesInView(*tree);
}

TEST_F(MainWindowLayoutTest, MapPageShowsLabelsWholeAndValues) {
  telvor_test::writeGreyPng("site.png", 4, 4, std::vector<uint8_t>(16, 254));
  telvor_test::writeTextFile(
      "site.json",
      R"({"image": "site.png", "resolution": 0.05, "origin": [0.0, 0.0, 0.0], )"
      R"("occupied_thresh": 65, "free_thresh": 196, "name": "lab", "uid": "map-1", )"
      R"("overlays": {"type":"FeatureCollection","features":[)"
      R"({"type":"Feature","id":"d1","properties":{"type":"29"},)"
      R"("geometry":{"type":"Point","coordinates":[0.1,0.1]}},)"
      R"({"type":"Feature","id":"z","properties":{"regionType":"10"},)"
      R"("geometry":{"type":"Polygon","coordinates":[[[0,0],[0.2,0],[0.2,0.2],[0,0.2],[0,0]]]}}]}})");
  window->loadFile("site.json");
  ASSERT_TRUE(prompter.asked().empty()) << prompter.asked().front().text.toStdString();
  telvor_test::layOutAsFirstStartOnADesktop(*window);
  toolBox()->setCurrentWidget(child<MapPage>("MapPage"));
  auto* tree = child<QTreeWidget>("mapInfoTreeWidget");
  tree->expandAll();
  telvor_test::expectLabelsWholeAndValuesInView(*tree);
}

}  // namespace

// The lidar page on a real model and a real map view: a bag written by the
// test with transforms, point clouds and a compact scan is loaded, stepped,
// its points checked in the tree and the scene, marked as fog from the
// tree and the view's rubber band, saved, reloaded and exported as CSV.

#include "pages/lidar_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <quor_msgs/quor_laser_scan.h>
#include <sensor_msgs/PointCloud2.h>

#include "core/data_center.h"
#include "core/frame_player.h"
#include "core/repainted_call.h"
#include "graphics/data_center_view_model.h"
#include "graphics/graphics_view.h"
#include "graphics/graphics_view_zoomer.h"
#include "graphics/lidar_message_group.h"
#include "graphics/lidar_point_square.h"
#include "graphics/map_view_setup.h"
#include "support/built_file.h"
#include "support/lidar_clouds.h"
#include "support/qt/menus.h"
#include "support/qt/mouse_events.h"
#include "support/qt/paint_count.h"
#include "support/qt/progress_cancel_watch.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scene_items.h"
#include "support/qt/scripted_prompter.h"
#include "support/qt/temporary_working_folder.h"
#include "support/qt/tree_rows.h"
#include "support/reused_address.h"
#include "support/static_map_files.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/lidar_bag_records.h"
#include "tools/time_text.h"

namespace {

using telvor_test::childLabels;
using telvor_test::findAction;
using telvor_test::findTreeRow;
using telvor_test::ScriptedPrompter;
using telvor_test::treeCellPoint;

const std::string kLibraryPath = telvor_test::builtFile("telvor_ros.dll");
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Point = telvor_test::CloudPoint;

sensor_msgs::PointCloud2 cloudOf(uint32_t seq, uint32_t sec, uint32_t nsec,
                                 const std::vector<Point>& points, uint32_t width = 0,
                                 size_t extraBytes = 0) {
  return telvor_test::fiveFloatCloud(seq, ros::Time(sec, nsec), "laser", points, width, extraBytes);
}

// Frames (cloud stamp, seq): 0 (100.00, 10), 1 (100.05, 11), 2 (100.20, 12),
// 3 (100.25, 13), 4 (101.00, 14: a compact scan), received at 3 s to 7 s.
// The groups shown are [10], [11, 10], [12], [13, 12] and [14]. "laser" sits
// at (1, 2) in "map", turned a quarter turn, from 99 s to 101 s.
void writeLidarBag(const std::string& path) {
  telvor_test::TestBagWriter writer(path);
  const auto tf = telvor_test::layoutIdOf<tf2_msgs::TFMessage>();
  const auto points = telvor_test::layoutIdOf<sensor_msgs::PointCloud2>();
  writer.write("/tf", tf,
               telvor_test::serializedBody(
                   telvor_test::planarTransform("map", "laser", 1, 2, M_PI / 2, 99)));
  writer.write("/tf", tf,
               telvor_test::serializedBody(
                   telvor_test::planarTransform("map", "laser", 1, 2, M_PI / 2, 101)));
  const std::string topic = "/horizontal_laser_2d/points2";
  writer.write(topic, points,
               telvor_test::serializedBody(cloudOf(10, 100, 0,
                                                   {{1, 0, 0, 0, 0.95f},
                                                    {3, 0, 0, 0, 0.005f},
                                                    {3, 0, 0, 0, 0.0f},
                                                    {0.2f, 0, 0, 0, 0.905f},
                                                    {0, 0.2f, 0, 5.0f, 0.95f}})));
  writer.write(topic, points,
               telvor_test::serializedBody(
                   cloudOf(11, 100, 50000000, {{1, 1, 0, 0, 0.5f}, {1, 2, 0, 0, 0.5f}}, 3, 7)));
  writer.write(
      topic, points,
      telvor_test::serializedBody(cloudOf(
          12, 100, 200000000, {{1, 1, 0, kNaN, 0.5f}, {2, 0, 0, kInf, kNaN}, {1, 0, 0, 0, 0.5f}})));
  writer.write(
      topic, points,
      telvor_test::serializedBody(cloudOf(
          13, 100, 250000000, {{3, 4, 0, 0, 0.5f}, {0, 0, 2, 0, 0.25f}, {1, 0, 0, 0, 0.0f}})));
  writer.write(
      "/horizontal_laser_2d/scan", telvor_test::layoutIdOf<quor_msgs::QuorLaserScan>(),
      telvor_test::scanBody(14, 101, 0, "laser", {{1000, 2000}, {0, 16384}, {0, 0}, {255, 51}}));
}

// The page over a real model, a 400 x 300 view at 20 px per metre (viewport
// (x, y) shows world (x / 20, 15 - y / 20)) and the scene's lidar group.
class LidarPageTest : public testing::Test {
 protected:
  LidarPageTest()
      : model(kLibraryPath),
        viewModel(&model),
        group(new QGraphicsItemGroup()),
        page(nullptr, &model, &scene, &view, group) {
    scene.addItem(group);
    telvor_test::setUpMapView(view, scene);
    view.setModel(&viewModel);
    view.setMenuRunner([this](QMenu& menu, const QPoint&) {
      shownMenus << telvor_test::actionTexts(menu).join(" | ");
      if (QAction* action = findAction(menu, actionToTrigger)) {
        action->trigger();
      }
    });
    page.resize(300, 600);
    page.show();
  }

  void loadBag(const std::string& path = "lidar.bag") {
    std::string error;
    sp<quor::BagMaps> bag = quor::BagMaps::create(path, &error);
    ASSERT_TRUE(bag) << error;
    model.setBagMaps(bag);
  }

  template <class Widget>
  Widget* child(const char* name) {
    Widget* widget = page.findChild<Widget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QTreeWidget* tree() { return child<QTreeWidget>("treeWidget"); }
  // Rows below a point row exist once it was opened: opens it first.
  QTreeWidgetItem* row(const QStringList& labels) {
    if (labels.size() > 4 && labels[0] == "Messages") {
      if (QTreeWidgetItem* point = findTreeRow(*tree(), labels.mid(0, 4))) {
        point->setExpanded(true);
      }
    }
    QTreeWidgetItem* item = findTreeRow(*tree(), labels);
    EXPECT_NE(item, nullptr) << labels.join(" / ").toStdString();
    return item;
  }
  QString value(const QStringList& labels) {
    QTreeWidgetItem* item = row(labels);
    return item != nullptr ? item->text(1) : QString("<no row>");
  }
  QStringList messages() { return childLabels(*tree(), row({"Messages"})); }
  QStringList pointRow(uint32_t seq, int n, int index) {
    return {"Messages", QString("[%1]").arg(seq), QString("%1 Point(s)").arg(n),
            QString("[%1]").arg(index)};
  }
  const LidarPage::MessageItemRecord& record(uint32_t seq) {
    for (const auto& shown : page.shownMessages()) {
      if (shown->seq == seq) {
        return *shown;
      }
    }
    ADD_FAILURE() << "seq " << seq << " not shown";
    static LidarPage::MessageItemRecord none;
    return none;
  }
  LidarAuxiliaryData& aux() { return model.bagMaps->lidarFrames.auxiliaryData(); }
  // The last lidar frame whose header carries `seq`; -1 when none does.
  int frameOf(uint32_t seq) const {
    int frame = -1;
    const std::vector<LidarFrame>& frames = model.bagMaps->lidarFrames.frames();
    for (size_t i = 0; i < frames.size(); ++i) {
      if (frames[i].seq == seq) {
        frame = int(i);
      }
    }
    return frame;
  }
  void click(const char* name) { child<QAbstractButton>(name)->click(); }
  std::unique_ptr<QMenu> menuAt(QTreeWidgetItem* item, int column) {
    tree()->scrollToItem(item);
    return page.buildTreeContextMenu(treeCellPoint(*tree(), item, column));
  }
  void triggerMenuEntry(QTreeWidgetItem* item, int column, const QString& text) {
    std::unique_ptr<QMenu> menu = menuAt(item, column);
    ASSERT_TRUE(menu);
    QAction* action = findAction(*menu, text);
    ASSERT_NE(action, nullptr) << text.toStdString();
    action->trigger();
  }
  bool hollow(uint32_t seq, size_t index) {
    return record(seq).squares.at(index)->brush().style() == Qt::NoBrush;
  }
  void goToFrameNumber(const QString& text) {
    child<QLineEdit>("indexEdit")->setText(text);
    QMetaObject::invokeMethod(child<QLineEdit>("indexEdit"), "returnPressed");
  }

  // The bag's side file, saved by some tests, would give the marks to the
  // next test in the same folder.
  telvor_test::TemporaryWorkingFolder folder;
  DataCenter model;
  DataCenterViewModel viewModel;
  QGraphicsScene scene;
  GraphicsView view;
  QGraphicsItemGroup* group;
  LidarPage page;
  QStringList shownMenus;
  QString actionToTrigger;
};

TEST_F(LidarPageTest, StartsEmptyAndDisabled) {
  EXPECT_EQ(child<QLabel>("messageCountLabel")->text(), "Message count:\nN/A");
  EXPECT_EQ(childLabels(*tree()),
            QStringList({"Rev. abs. stamp", "Rev. rel. stamp", "Point count", "Messages"}));
  EXPECT_EQ(value({"Point count"}), "N/A");
  for (const char* name :
       {"goToButton", "goToBeginButton", "fastRewindButton", "goToPreviousButton", "playButton",
        "goToNextButton", "fastForwardButton", "goToEndButton", "saveMarksButton"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(child<QAbstractButton>(name)->isEnabled());
  }
  EXPECT_FALSE(child<QLineEdit>("indexEdit")->isEnabled());
  EXPECT_FALSE(child<QSlider>("frameSlider")->isEnabled());
  EXPECT_EQ(page.windowTitle(), "Lidar");
}

TEST_F(LidarPageTest, StepsThroughFramesKeepingSharedMessages) {
  writeLidarBag("lidar.bag");
  loadBag();
  EXPECT_EQ(child<QLineEdit>("indexEdit")->text(), "1");
  EXPECT_EQ(child<QLabel>("countLabel")->text(), "/5");
  EXPECT_EQ(child<QLabel>("messageCountLabel")->text(),
            "Message count:\n0 ready, 0 ignored, 5 unprocessed");
  EXPECT_EQ(messages(), QStringList({"[10]"}));
  EXPECT_EQ(value({"Point count"}), "5");
  EXPECT_EQ(value({"Rev. abs. stamp"}), quor::formatStamp(ros::Time(3, 0)));
  EXPECT_EQ(value({"Rev. rel. stamp"}), "0.0000s (0m00.00s)");
  const auto expectEnabled = [this](bool earlier, bool later) {
    for (const char* name : {"goToBeginButton", "goToPreviousButton", "fastRewindButton"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(child<QAbstractButton>(name)->isEnabled(), earlier);
    }
    for (const char* name :
         {"goToEndButton", "goToNextButton", "fastForwardButton", "playButton"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(child<QAbstractButton>(name)->isEnabled(), later);
    }
  };
  expectEnabled(false, true);

  QTreeWidgetItem* row10 = record(10).messageRow;
  LidarMessageGroup* group10 = record(10).group;
  click("goToNextButton");
  EXPECT_EQ(model.currentLidarFrameIndex, 1);
  EXPECT_EQ(messages(), QStringList({"[11]", "[10]"}));
  EXPECT_EQ(record(10).messageRow, row10);
  EXPECT_EQ(record(10).group, group10);
  // seq 11 claims 3 points but holds 2 whole ones.
  EXPECT_EQ(value({"Point count"}), "8");
  EXPECT_EQ(childLabels(*tree(), row({"Messages", "[11]"})),
            QStringList({"Marking state", "Header stamp", "2 Point(s)"}));
  EXPECT_EQ(value({"Rev. rel. stamp"}), "1.0000s (0m01.00s)");
  expectEnabled(true, true);

  click("goToEndButton");
  EXPECT_EQ(messages(), QStringList({"[14]"}));
  EXPECT_EQ(child<QSlider>("frameSlider")->value(), 5);
  expectEnabled(true, false);
  EXPECT_EQ(telvor_test::countSceneItems<QGraphicsRectItem>(scene), 2);

  click("fastRewindButton");
  EXPECT_EQ(model.currentLidarFrameIndex, 3);
  EXPECT_EQ(messages(), QStringList({"[13]", "[12]"}));
  EXPECT_EQ(telvor_test::countSceneItems<QGraphicsRectItem>(scene), 6);
  EXPECT_EQ(telvor_test::countSceneItems<QGraphicsLineItem>(scene), 0) << "lines are off";

  const struct {
    const char* text;
    int index;
  } typed[] = {{"abc", 3}, {"9", 3}, {"0", 3}, {"-2147483648", 3}, {"2", 1}};
  for (const auto& c : typed) {
    SCOPED_TRACE(c.text);
    goToFrameNumber(c.text);
    EXPECT_EQ(model.currentLidarFrameIndex, c.index);
  }
  child<QSlider>("frameSlider")->setValue(3);
  EXPECT_EQ(model.currentLidarFrameIndex, 2);
  click("goToBeginButton");
  click("fastForwardButton");
  EXPECT_EQ(model.currentLidarFrameIndex, 1);
  click("goToPreviousButton");
  EXPECT_EQ(model.currentLidarFrameIndex, 0);
}

TEST_F(LidarPageTest, PointRowsAndSquaresShowEachPoint) {
  writeLidarBag("lidar.bag");
  loadBag();
  EXPECT_EQ(value({"Messages", "[10]", "Marking state"}), "None");
  EXPECT_EQ(row({"Messages", "[10]", "Marking state"})->foreground(1).color(), QColor(Qt::red));
  EXPECT_EQ(value({"Messages", "[10]", "Header stamp"}), quor::formatStamp(ros::Time(100, 0)));
  EXPECT_EQ(row({"Messages", "[10]"})->checkState(0), Qt::Checked);
  EXPECT_TRUE(row({"Messages", "[10]"})->isExpanded());

  QTreeWidgetItem* point0 = row(pointRow(10, 5, 0));
  ASSERT_NE(point0, nullptr);
  EXPECT_EQ(point0->childCount(), 0);
  point0->setExpanded(true);
  QStringList texts;
  for (int i = 0; i < point0->childCount(); ++i) {
    texts << point0->child(i)->text(0) + "=" + point0->child(i)->text(1);
  }
  EXPECT_EQ(texts, QStringList({"Fog mark=FALSE", "TF OK=TRUE", "Pos=(1.000, 0.000, 0.000)",
                                "World pos=(1.000, 3.000)", "Distance=1.0000", "Intensity=0.9500",
                                "Time=0"}));
  EXPECT_EQ(point0->data(0, Qt::UserRole + 5).toString(), "Seq[10], Points[0], fog: false");
  EXPECT_EQ(point0->child(0)->data(1, Qt::UserRole + 7).toPoint(), QPoint(frameOf(10), 0));
  const QPointF world = point0->child(3)->data(0, Qt::UserRole + 4).toPointF();
  EXPECT_NEAR(world.x(), 1.0, 1e-5);
  EXPECT_NEAR(world.y(), 3.0, 1e-5);

  const LidarPage::MessageItemRecord& shown = record(10);
  ASSERT_EQ(shown.squares.size(), 5u);
  const LidarPointSquare* square = shown.squares[0];
  EXPECT_NEAR(square->rect().x(), 0.99, 1e-5);
  EXPECT_NEAR(square->rect().y(), 2.99, 1e-5);
  EXPECT_NEAR(square->rect().width(), 0.02, 1e-9);
  EXPECT_EQ(square->row(), point0);
  EXPECT_TRUE(square->takesFogMarks());
  EXPECT_EQ(square->fogMarkKey(), QPoint(frameOf(10), 0));
  EXPECT_EQ(square->parentItem(), static_cast<QGraphicsItem*>(shown.group));
  EXPECT_EQ(shown.group->parentItem(), group);
  EXPECT_TRUE(square->pen().isCosmetic());

  // Colour by intensity against the threshold at the point's distance.
  const struct {
    const char* why;
    size_t index;
    Qt::GlobalColor outline;
    Qt::GlobalColor fill;
  } colours[] = {
      {"1 m, 0.95 above 0.848", 0, Qt::darkGreen, Qt::green},
      {"3 m, 0.005 within 0.01 of 0", 1, Qt::darkYellow, Qt::yellow},
      {"3 m, 0.0 at the threshold", 2, Qt::darkRed, Qt::red},
      {"0.2 m, 0.905 within 0.01 of 0.9", 3, Qt::darkYellow, Qt::yellow},
      {"0.2 m, 0.95 above 0.91", 4, Qt::darkGreen, Qt::green},
  };
  for (const auto& c : colours) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(shown.squares[c.index]->pen().color(), QColor(c.outline));
    EXPECT_EQ(shown.squares[c.index]->brush().color(), QColor(c.fill));
    EXPECT_EQ(shown.squares[c.index]->brush().style(), Qt::SolidPattern);
  }

  // Point 4's time (105 s) lies past the transforms: drawn where the cloud
  // frame puts it.
  EXPECT_EQ(value(pointRow(10, 5, 4) << "TF OK"), "FALSE");
  EXPECT_EQ(value(pointRow(10, 5, 4) << "World pos"), "(0.000, 0.200)");
  EXPECT_EQ(value(pointRow(10, 5, 4) << "Time"), "5");
  // Lines are made when first shown, from the sensor to the point.
  EXPECT_TRUE(shown.lines.empty());
  page.setShowConnectingLines(true);
  ASSERT_EQ(shown.lines.size(), 5u);
  EXPECT_EQ(shown.lines[0]->line(),
            QLineF(QPointF(1, 2), QPointF(shown.squares[0]->boundingRect().center())));
  EXPECT_EQ(shown.lines[0]->parentItem(), static_cast<QGraphicsItem*>(shown.group));
}

// Frames (seq): 0 (20: as many points as the page shows), 1 (23: 100
// points 0.05 s after 20, so shown beside it) and 2 (21: one more point
// than the page shows). Every point lies 1 m ahead with intensity 0.5 and
// the cloud's own time, so one transform look-up serves a cloud.
void writeLargeCloudBag(const std::string& path) {
  constexpr size_t kBound = LidarPage::kMostShownPoints;
  telvor_test::TestBagWriter writer(path);
  const auto points = telvor_test::layoutIdOf<sensor_msgs::PointCloud2>();
  const std::string topic = "/horizontal_laser_2d/points2";
  const struct {
    uint32_t seq;
    uint32_t sec;
    uint32_t nsec;
    size_t count;
  } clouds[] = {{20, 100, 0, kBound}, {23, 100, 50000000, 100}, {21, 102, 0, kBound + 1}};
  for (const auto& c : clouds) {
    const std::vector<Point> cloudPoints(c.count, Point{1, 0, 0, 0, 0.5f});
    writer.write(topic, points,
                 telvor_test::serializedBody(cloudOf(c.seq, c.sec, c.nsec, cloudPoints)));
  }
}

// A cloud of more points than the page shows lists and draws the first of
// them and says so; one within the bound is shown whole. The bound holds
// for all shown messages together; fog marks and exports still cover every
// point.
TEST_F(LidarPageTest, ACloudAboveTheBoundShowsItsFirstPointsAndSaysSo) {
  constexpr size_t kBound = LidarPage::kMostShownPoints;
  writeLargeCloudBag("large.bag");
  loadBag("large.bag");
  const struct {
    const char* why;
    int frame;
    uint32_t seq;
    size_t shown;
    const char* label;
    const char* said;
    const char* pointCount;
  } cases[] = {
      {"as many points as the page shows", 0, 20, kBound, "131072 Point(s)", "", "131072"},
      {"the frame's own cloud whole", 1, 23, 100, "100 Point(s)", "", "131172"},
      {"the earlier one beside it", 1, 20, kBound - 100, "131072 Point(s)",
       "first 130972 of 131072 shown", "131172"},
      {"one more", 2, 21, kBound, "131073 Point(s)", "first 131072 of 131073 shown", "131073"},
      // Back: both clouds of frame 1 are new in one step.
      {"back, the frame's own cloud", 1, 23, 100, "100 Point(s)", "", "131172"},
      {"back, the earlier one", 1, 20, kBound - 100, "131072 Point(s)",
       "first 130972 of 131072 shown", "131172"},
      {"back to the first frame", 0, 20, kBound, "131072 Point(s)", "", "131072"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    model.setCurrentLidarFrameIndex(c.frame);
    EXPECT_EQ(record(c.seq).squares.size(), c.shown);
    EXPECT_EQ(record(c.seq).pointRows.size(), c.shown);
    QTreeWidgetItem* points = row({"Messages", QString("[%1]").arg(c.seq), c.label});
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->childCount(), int(c.shown));
    EXPECT_EQ(points->text(1), c.said);
    EXPECT_EQ(value({"Point count"}), c.pointCount);
    EXPECT_EQ(telvor_test::countSceneItems<QGraphicsRectItem>(scene), int(kBound));
    size_t rows = 0;
    for (const auto& shown : page.shownMessages()) {
      rows += shown->pointRows.size();
    }
    EXPECT_EQ(rows, kBound);
  }

  // The point after the last one shown keeps its fog mark and is exported.
  model.setCurrentLidarFrameIndex(2);
  aux().setFogMark(frameOf(21), int(kBound), true);
  aux().setMsgMarkingState(frameOf(21), LidarAuxiliaryData::Ready);
  ScriptedPrompter prompter;
  prompter.queueFileName(QFileInfo("frame.csv").absoluteFilePath());
  triggerMenuEntry(row({"Messages"}), 0, "Export CSV...");
  const QStringList lines = QString::fromStdString(telvor_test::readTextFile("frame.csv"))
                                .split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), int(kBound) + 2);
  EXPECT_EQ(lines.last(), "21,131072,1,0.5,1");
}

// A 10 Hz 3-D lidar whose clouds hold more than half the points the page
// shows: five clouds of kSweepPoints points exactly 0.1 s apart (seq
// 1 to 5), so frame k shows its own cloud and cloud k - 1.
constexpr size_t kSweepPoints = 70000;

void writeSweepBag(const std::string& path) {
  telvor_test::TestBagWriter writer(path);
  const auto points = telvor_test::layoutIdOf<sensor_msgs::PointCloud2>();
  for (uint32_t k = 0; k < 5; ++k) {
    std::vector<Point> cloudPoints(kSweepPoints);
    for (size_t j = 0; j < kSweepPoints; ++j) {
      cloudPoints[j] = {1.0f + float(k), 0.001f * float(j), 0.0f, 0.0f, 0.5f};
    }
    writer.write("/horizontal_laser_2d/points2", points,
                 telvor_test::serializedBody(cloudOf(k + 1, 100, k * 100000000, cloudPoints)));
  }
}

// Whichever way a frame is reached, its own cloud is listed and drawn whole
// and the cloud before it takes what the bound leaves, the same rows and
// squares each time.
TEST_F(LidarPageTest, AFramesOwnCloudIsShownWholeWhicheverWayItIsReached) {
  constexpr size_t kBound = LidarPage::kMostShownPoints;
  const size_t earlierShown = kBound - kSweepPoints;
  writeSweepBag("sweep.bag");
  loadBag("sweep.bag");
  const struct {
    const char* how;
    std::function<void()> go;
    int frame;
  } steps[] = {
      {"next", [this] { click("goToNextButton"); }, 1},
      {"next again", [this] { click("goToNextButton"); }, 2},
      {"previous", [this] { click("goToPreviousButton"); }, 1},
      {"a typed frame", [this] { goToFrameNumber("4"); }, 3},
      {"the slider", [this] { child<QSlider>("frameSlider")->setValue(3); }, 2},
      {"fast rewind", [this] { click("fastRewindButton"); }, 1},
      {"the end", [this] { click("goToEndButton"); }, 4},
      {"the navigation frames' time", [this] { model.seekLidarFrameToTime(ros::Time(4, 0)); }, 3},
      {"the begin", [this] { click("goToBeginButton"); }, 0},
  };
  // What each frame showed the first time: its squares' rectangles.
  std::map<int, std::vector<QRectF>> seen;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.how);
    step.go();
    ASSERT_EQ(model.currentLidarFrameIndex, step.frame);
    const uint32_t own = uint32_t(step.frame + 1);
    EXPECT_EQ(record(own).squares.size(), kSweepPoints);
    EXPECT_EQ(record(own).pointRows.size(), kSweepPoints);
    const QString ownLabel = QString("%1 Point(s)").arg(kSweepPoints);
    EXPECT_EQ(value({"Messages", QString("[%1]").arg(own), ownLabel}), "");
    std::vector<QRectF> rects;
    for (const auto& shown : page.shownMessages()) {
      for (QAbstractGraphicsShapeItem* square : shown->squares) {
        rects.push_back(static_cast<QGraphicsRectItem*>(square)->rect());
      }
    }
    if (step.frame > 0) {
      EXPECT_EQ(messages(), QStringList({QString("[%1]").arg(own), QString("[%1]").arg(own - 1)}));
      EXPECT_EQ(record(own - 1).squares.size(), earlierShown);
      EXPECT_EQ(value({"Messages", QString("[%1]").arg(own - 1), ownLabel}),
                QString("first %1 of %2 shown").arg(earlierShown).arg(kSweepPoints));
    }
    EXPECT_EQ(telvor_test::countSceneItems<QGraphicsRectItem>(scene), int(rects.size()));
    const auto [first, inserted] = seen.emplace(step.frame, rects);
    if (!inserted) {
      EXPECT_TRUE(first->second == rects) << "frame " << step.frame << " shows other squares";
    }
  }
}

// Marking a point as fog repaints its square in the map view at once: the
// square turns hollow.
TEST_F(LidarPageTest, AFogMarkTurnsItsSquareHollowInTheView) {
  writeLidarBag("lidar.bag");
  loadBag();
  // 2,000 px a metre around point 0 of seq 10 (green, at (1, 3)): its
  // square is 40 px wide.
  view.scale(100, 100);
  view.centerOn(QPointF(1, 3));
  QApplication::processEvents();
  const QPoint centre = view.mapFromScene(QPointF(1, 3));
  const QPoint edge = view.mapFromScene(QPointF(0.99, 3));
  const auto pixel = [this](const QPoint& at) {
    return view.viewport()->grab().toImage().pixelColor(at);
  };
  ASSERT_EQ(pixel(centre), QColor(Qt::green));
  const QColor background = pixel(QPoint(2, 2));

  telvor_test::PaintCount paints(view.viewport());
  aux().setFogMark(frameOf(10), 0, true);
  QApplication::processEvents();
  EXPECT_GT(paints.count, 0) << "the view repaints by itself";
  EXPECT_EQ(pixel(centre), background);
  bool outlined = false;
  for (int dx = -2; dx <= 2; ++dx) {
    outlined = outlined || pixel(edge + QPoint(dx, 0)) == QColor(Qt::darkGreen);
  }
  EXPECT_TRUE(outlined) << "the outline stays";
}

// Three clouds with header.seq 1 (a driver that leaves seq alone) and one
// with seq 5: frames 0 (20.00 s, 10 points), 1 (21.00 s, 30 points), 2
// (21.05 s, 10 points, shown with frame 1's) and 3 (23.00 s, seq 5), the
// points of frame k at x = k + 1. Each
// frame lists its own messages; the side file keeps seq 1's fog marks for
// the last of them only, and the others say so and take none.
TEST_F(LidarPageTest, MessagesSharingASeqShowTheirOwnRowsAndTakeNoOtherMarks) {
  {
    telvor_test::TestBagWriter writer("seq.bag");
    const auto points = telvor_test::layoutIdOf<sensor_msgs::PointCloud2>();
    const struct {
      uint32_t seq;
      uint32_t sec;
      uint32_t nsec;
      size_t count;
    } clouds[] = {{1, 20, 0, 10}, {1, 21, 0, 30}, {1, 21, 50000000, 10}, {5, 23, 0, 4}};
    float x = 1;
    for (const auto& c : clouds) {
      std::vector<Point> cloudPoints(c.count, Point{x++, 0, 0, 0, 0.5f});
      writer.write("/horizontal_laser_2d/points2", points,
                   telvor_test::serializedBody(cloudOf(c.seq, c.sec, c.nsec, cloudPoints)));
    }
  }
  loadBag("seq.bag");
  const QString kept = "Seq shared by 3 messages: one marking state";
  const QString none = "No fog marks: seq shared by 3 messages";
  const QString whole =
      "Seq 1 is carried by 3 messages of /horizontal_laser_2d/points2, which the side file cannot "
      "tell apart: they share one marking state, and only the last of them takes fog marks.";
  const auto messageRow = [this](int index) { return row({"Messages"})->child(index); };
  const auto childValue = [](QTreeWidgetItem* message, int child) {
    return message->child(child)->text(0) + "=" + message->child(child)->text(1);
  };

  EXPECT_EQ(messages(), QStringList({"[1]"}));
  EXPECT_EQ(value({"Point count"}), "10");
  EXPECT_EQ(messageRow(0)->text(1), none);
  EXPECT_EQ(messageRow(0)->toolTip(1), whole);
  EXPECT_EQ(messageRow(0)->foreground(1).color(), QColor(Qt::red));
  EXPECT_EQ(childValue(messageRow(0), 1), "Header stamp=" + quor::formatStamp(ros::Time(20, 0)));
  EXPECT_EQ(messageRow(0)->child(2)->text(0), "10 Point(s)");

  click("goToNextButton");
  EXPECT_EQ(messages(), QStringList({"[1]"}));
  EXPECT_EQ(value({"Point count"}), "30");
  EXPECT_EQ(childValue(messageRow(0), 1), "Header stamp=" + quor::formatStamp(ros::Time(21, 0)));
  EXPECT_EQ(messageRow(0)->child(2)->text(0), "30 Point(s)");

  click("goToNextButton");
  ASSERT_EQ(messages(), QStringList({"[1]", "[1]"}));
  EXPECT_EQ(value({"Point count"}), "40");
  QTreeWidgetItem* last = messageRow(0);
  QTreeWidgetItem* middle = messageRow(1);
  EXPECT_EQ(childValue(last, 1), "Header stamp=" + quor::formatStamp(ros::Time(21, 50000000)));
  EXPECT_EQ(last->child(2)->text(0), "10 Point(s)");
  EXPECT_EQ(last->text(1), kept);
  EXPECT_EQ(last->toolTip(1), whole);
  EXPECT_EQ(childValue(middle, 1), "Header stamp=" + quor::formatStamp(ros::Time(21, 0)));
  EXPECT_EQ(middle->child(2)->text(0), "30 Point(s)");
  EXPECT_EQ(middle->text(1), none);
  const auto& shown = page.shownMessages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]->squares.size(), 10u);
  EXPECT_EQ(shown[1]->squares.size(), 30u);
  // Only the last one's points can be marked, from the view or the tree.
  EXPECT_EQ(shown[0]->squares[0]->fogMarkKey(), QPoint(frameOf(1), 0));
  EXPECT_TRUE(shown[0]->squares[0]->takesFogMarks());
  EXPECT_FALSE(shown[1]->squares[0]->takesFogMarks());
  {
    QTreeWidgetItem* point = middle->child(2)->child(0);
    point->setExpanded(true);
    ASSERT_EQ(point->child(0)->text(0), "Fog mark");
    std::unique_ptr<QMenu> menu = menuAt(point->child(0), 1);
    ASSERT_TRUE(menu);
    EXPECT_EQ(findAction(*menu, "Toggle fog mark"), nullptr);
  }
  aux().setFogMark(frameOf(1), 0, true);
  EXPECT_EQ(shown[0]->squares[0]->brush().style(), Qt::NoBrush);
  EXPECT_EQ(shown[1]->squares[0]->brush().style(), Qt::SolidPattern);
  // One marking state for all three.
  triggerMenuEntry(middle->child(0), 1, "Set to ready");
  EXPECT_EQ(last->child(0)->text(1), "Ready");
  EXPECT_EQ(middle->child(0)->text(1), "Ready");

  // The current frame's export: each message with its own marks.
  ScriptedPrompter prompter;
  prompter.queueFileName(QFileInfo("frame.csv").absoluteFilePath());
  triggerMenuEntry(row({"Messages"}), 0, "Export CSV...");
  const QStringList lines = QString::fromStdString(telvor_test::readTextFile("frame.csv"))
                                .split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 1 + 10 + 30);
  EXPECT_EQ(lines[1], "1,0,3,0.5,1");
  EXPECT_EQ(lines[11], "1,0,2,0.5,0");

  // Back at frame 0, its point 0 is not the marked one.
  click("goToBeginButton");
  EXPECT_EQ(page.shownMessages()[0]->squares[0]->brush().style(), Qt::SolidPattern);
  EXPECT_EQ(value(pointRow(1, 10, 0) << "Fog mark"), "FALSE");

  // Frame 3's squares, which take marks, moved to frame 0's points on the
  // way back carry no key of the message they showed before.
  click("goToEndButton");
  ASSERT_EQ(page.shownMessages().size(), 1u);
  EXPECT_EQ(page.shownMessages()[0]->squares[0]->fogMarkKey(), QPoint(frameOf(5), 0));
  click("goToBeginButton");
  ASSERT_EQ(page.shownMessages().size(), 1u);
  for (const LidarPointSquare* square : page.shownMessages()[0]->squares) {
    EXPECT_FALSE(square->takesFogMarks());
  }
}

// A 10 Hz 3-D lidar and a 15 Hz scan that number their headers each from 0,
// as a robot records them: cloud k (5 points, z 0 to 0.4 m) stamped and
// received at 30 + k / 10 s, scan k (3 beams) at 30.02 + k / 15 s. Both
// carry seqs 0 to 5; each frame's group holds the clouds of the 0.1 s
// before it, so a cloud and a scan of one seq are often shown together.
// Returns the frames' seqs and whether each is a cloud, in frame order.
std::vector<std::pair<uint32_t, bool>> writeCloudAndScanBag(const std::string& path) {
  struct Message {
    double time;
    uint32_t seq;
    bool cloud;
  };
  std::vector<Message> messages;
  for (uint32_t k = 0; k < 6; ++k) {
    messages.push_back({30.0 + k / 10.0, k, true});
  }
  for (uint32_t k = 0; k < 9; ++k) {
    messages.push_back({30.02 + k / 15.0, k, false});
  }
  std::stable_sort(messages.begin(), messages.end(),
                   [](const Message& a, const Message& b) { return a.time < b.time; });
  telvor_test::TestBagWriter writer(path);
  std::vector<std::pair<uint32_t, bool>> frames;
  for (const Message& m : messages) {
    const ros::Time stamp(m.time);
    if (m.cloud) {
      std::vector<Point> points;
      for (int j = 0; j < 5; ++j) {
        points.push_back({1.0f + j, 0.5f, 0.1f * j, 0, 0.5f});
      }
      writer.writeAt(
          stamp, "/horizontal_laser_2d/points2",
          telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(),
          telvor_test::serializedBody(telvor_test::fiveFloatCloud(m.seq, stamp, "laser", points)));
    } else {
      writer.writeAt(
          stamp, "/horizontal_laser_2d/scan", telvor_test::layoutIdOf<quor_msgs::QuorLaserScan>(),
          telvor_test::scanBody(m.seq, stamp.sec, stamp.nsec, "laser",
                                {{1000, 2000, 3000}, {0, 100, 200}, {0, 0, 0}, {200, 200, 200}}));
    }
    frames.emplace_back(m.seq, m.cloud);
  }
  return frames;
}

// Every message of the bag takes its own marks, whichever message of the
// other topic carries its seq, and each frame shows them as it is reached:
// step by step forward and back, by the index, the slider, the fast
// buttons and the player's jumps, and after a save and a reopening.
TEST_F(LidarPageTest, EachMessageShowsItsOwnMarksHoweverItsFrameIsReached) {
  const std::vector<std::pair<uint32_t, bool>> frames = writeCloudAndScanBag("pair.bag");
  loadBag("pair.bag");
  ASSERT_EQ(model.bagMaps->lidarFrames.count(), 15);
  // Frame f marks its point f % 3, the scans through the tree's menu where
  // they are shown, the rest through the record.
  const auto markedPoint = [](int frame) { return size_t(frame % 3); };
  for (int frame = 0; frame < 15; ++frame) {
    if (frames[size_t(frame)].second) {
      aux().setFogMark(frame, int(markedPoint(frame)), true);
      continue;
    }
    model.setCurrentLidarFrameIndex(frame);
    const auto own = std::find_if(page.shownMessages().begin(), page.shownMessages().end(),
                                  [frame](const auto& shown) { return shown->frame == frame; });
    ASSERT_NE(own, page.shownMessages().end());
    QTreeWidgetItem* point = (*own)->pointRows[markedPoint(frame)];
    point->setExpanded(true);
    triggerMenuEntry(findTreeRow(*point, {"Fog mark"}), 1, "Toggle fog mark");
  }
  const auto expectOwnMarks = [&](const std::string& how) {
    SCOPED_TRACE(how);
    ASSERT_FALSE(page.shownMessages().empty());
    EXPECT_EQ(page.shownMessages().size(), size_t(row({"Messages"})->childCount()));
    for (const auto& shown : page.shownMessages()) {
      const int frame = shown->frame;
      SCOPED_TRACE("frame " + std::to_string(frame));
      EXPECT_EQ(shown->seq, frames[size_t(frame)].first);
      EXPECT_TRUE(shown->keepsMarks);
      EXPECT_EQ(shown->messageRow->text(1), "");
      ASSERT_EQ(shown->squares.size(), frames[size_t(frame)].second ? 5u : 3u);
      for (size_t j = 0; j < shown->squares.size(); ++j) {
        EXPECT_EQ(shown->squares[j]->brush().style() == Qt::NoBrush, j == markedPoint(frame)) << j;
        EXPECT_TRUE(shown->squares[j]->takesFogMarks());
        EXPECT_EQ(shown->squares[j]->fogMarkKey(), QPoint(frame, int(j)));
      }
      for (size_t j : {markedPoint(frame), markedPoint(frame + 1)}) {
        QTreeWidgetItem* point = shown->pointRows[j];
        point->setExpanded(true);
        EXPECT_EQ(findTreeRow(*point, {"Fog mark"})->text(1),
                  j == markedPoint(frame) ? "TRUE" : "FALSE");
      }
    }
  };

  click("goToBeginButton");
  expectOwnMarks("first frame");
  for (int frame = 1; frame < 15; ++frame) {
    click("goToNextButton");
    ASSERT_EQ(model.currentLidarFrameIndex, frame);
    expectOwnMarks("forward to " + std::to_string(frame));
  }
  for (int frame = 13; frame >= 0; --frame) {
    click("goToPreviousButton");
    ASSERT_EQ(model.currentLidarFrameIndex, frame);
    expectOwnMarks("back to " + std::to_string(frame));
  }
  for (const char* number : {"12", "3", "15", "1", "8"}) {
    goToFrameNumber(number);
    expectOwnMarks(std::string("jump to number ") + number);
  }
  child<QSlider>("frameSlider")->setValue(6);
  expectOwnMarks("slider");
  click("fastForwardButton");
  expectOwnMarks("fast forward");
  click("fastRewindButton");
  expectOwnMarks("fast rewind");
  emit model.framePlayer->frameIndexChanged(10, FrameKind::lidar);
  expectOwnMarks("player");

  click("saveMarksButton");
  loadBag("pair.bag");
  for (int frame : {14, 0, 7, 6, 13}) {
    model.setCurrentLidarFrameIndex(frame);
    expectOwnMarks("reopened, frame " + std::to_string(frame));
  }
}

// The exports write each message with its own marks: the scan and the
// cloud of one seq apart, and only the one set ready.
TEST_F(LidarPageTest, ExportsWriteEachMessageOfASharedSeqWithItsOwnMarks) {
  const std::vector<std::pair<uint32_t, bool>> frames = writeCloudAndScanBag("pair.bag");
  loadBag("pair.bag");
  // Scan 1 (30.087 s) and cloud 1 (30.1 s), shown together at frame 3.
  ASSERT_EQ(frames[2], std::make_pair(1u, false));
  ASSERT_EQ(frames[3], std::make_pair(1u, true));
  model.setCurrentLidarFrameIndex(3);
  ASSERT_EQ(page.shownMessages().size(), 4u);
  aux().setFogMark(2, 2, true);  // the scan's last beam
  aux().setFogMark(3, 0, true);  // the cloud's first point
  aux().setMsgMarkingState(2, LidarAuxiliaryData::Ready);
  aux().setMsgMarkingState(3, LidarAuxiliaryData::Ready);
  // Seq, index and is_fog of each line.
  const auto written = [](const std::string& path) {
    QStringList lines;
    for (const QString& line :
         QString::fromStdString(telvor_test::readTextFile(path)).split('\n', Qt::SkipEmptyParts)) {
      const QStringList fields = line.split(',');
      lines << fields.value(0) + "," + fields.value(1) + "," + fields.value(4);
    }
    return lines.join(' ');
  };

  ScriptedPrompter prompter;
  prompter.queueFileName(QFileInfo("frame.csv").absoluteFilePath());
  triggerMenuEntry(row({"Messages"}), 0, "Export CSV...");
  EXPECT_EQ(written("frame.csv"),
            "seq,index,is_fog 1,0,1 1,1,0 1,2,0 1,3,0 1,4,0 1,0,0 1,1,0 1,2,1");
  EXPECT_EQ(prompter.asked().back().text,
            "8 point(s) in 2 message(s) exported successfully,\n"
            "with 2 fog point(s) in 2 message(s).");

  // Only the scan of seq 1 ready: the cloud of seq 1 is left out.
  aux().setMsgMarkingState(3, LidarAuxiliaryData::None);
  prompter.clear();
  prompter.queueFileName(QFileInfo("all.csv").absoluteFilePath());
  click("exportAllButton");
  EXPECT_EQ(written("all.csv"), "seq,index,is_fog 1,0,0 1,1,0 1,2,1");
  EXPECT_EQ(child<QLabel>("messageCountLabel")->text(),
            "Message count:\n1 ready, 0 ignored, 14 unprocessed");
}

// The counts and the ready button count messages: twelve clouds of one seq
// are twelve, and three of seq 7 made ready with a fourth are four.
TEST_F(LidarPageTest, CountsCountMessagesWhereSeqsRepeat) {
  const auto writeClouds = [](const std::string& path,
                              const std::vector<std::pair<uint32_t, double>>& clouds) {
    telvor_test::TestBagWriter writer(path);
    for (const auto& [seq, time] : clouds) {
      writer.writeAt(ros::Time(time), "/horizontal_laser_2d/points2",
                     telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(),
                     telvor_test::serializedBody(telvor_test::fiveFloatCloud(
                         seq, ros::Time(time), "laser", {{1, 0, 0, 0, 0.5f}, {2, 0, 0, 0, 0.5f}})));
    }
  };
  std::vector<std::pair<uint32_t, double>> sameSeq;
  for (int k = 0; k < 12; ++k) {
    sameSeq.emplace_back(0, 40.0 + k);
  }
  writeClouds("same.bag", sameSeq);
  loadBag("same.bag");
  QLabel* counts = child<QLabel>("messageCountLabel");
  EXPECT_EQ(counts->text(), "Message count:\n0 ready, 0 ignored, 12 unprocessed");
  click("setDisplayedReadyButton");
  EXPECT_EQ(counts->text(), "Message count:\n12 ready, 0 ignored, 0 unprocessed");

  // Frames 5 to 8 are shown together at frame 8: seq 6 and three of seq 7.
  writeClouds("seven.bag", {{1, 20.0},
                            {2, 20.5},
                            {3, 21.0},
                            {4, 21.5},
                            {5, 22.0},
                            {6, 22.98},
                            {7, 23.0},
                            {7, 23.03},
                            {7, 23.06},
                            {8, 24.0}});
  loadBag("seven.bag");
  model.setCurrentLidarFrameIndex(8);
  ASSERT_EQ(messages(), QStringList({"[7]", "[7]", "[7]", "[6]"}));
  click("setDisplayedReadyButton");
  EXPECT_EQ(counts->text(), "Message count:\n4 ready, 0 ignored, 6 unprocessed");
  for (int index = 0; index < 4; ++index) {
    EXPECT_EQ(row({"Messages"})->child(index)->child(0)->text(1), "Ready") << index;
  }
  ScriptedPrompter prompter;
  prompter.queueFileName(QFileInfo("all.csv").absoluteFilePath());
  click("exportAllButton");
  EXPECT_EQ(prompter.asked().back().text,
            "8 point(s) in 4 message(s) exported successfully,\n"
            "with 0 fog point(s) in 0 message(s).");
}

TEST_F(LidarPageTest, PointTimesThatAreNotFiniteCountAsFailedLookups) {
  writeLidarBag("lidar.bag");
  loadBag();
  model.setCurrentLidarFrameIndex(2);
  ASSERT_EQ(messages(), QStringList({"[12]"}));
  EXPECT_EQ(value(pointRow(12, 3, 0) << "TF OK"), "FALSE");
  EXPECT_EQ(value(pointRow(12, 3, 0) << "World pos"), "(1.000, 1.000)");
  EXPECT_EQ(value(pointRow(12, 3, 0) << "Time"), "nan");
  EXPECT_EQ(value(pointRow(12, 3, 1) << "TF OK"), "FALSE");
  EXPECT_EQ(value(pointRow(12, 3, 1) << "Intensity"), "nan");
  EXPECT_EQ(value(pointRow(12, 3, 2) << "TF OK"), "TRUE");
  EXPECT_EQ(value(pointRow(12, 3, 2) << "World pos"), "(1.000, 3.000)");
}

TEST_F(LidarPageTest, MessageVisibilityAndConnectingLines) {
  writeLidarBag("lidar.bag");
  loadBag();
  page.setShowConnectingLines(true);
  EXPECT_TRUE(record(10).lines[2]->isVisible());
  EXPECT_EQ(record(10).group->childItems().size(), 10);
  EXPECT_EQ(telvor_test::countSceneItems<QGraphicsRectItem>(scene), 5);
  QTreeWidgetItem* message = row({"Messages", "[10]"});
  message->setCheckState(0, Qt::Unchecked);
  EXPECT_FALSE(record(10).squares[0]->isVisible());
  EXPECT_FALSE(record(10).lines[0]->isVisible());
  message->setCheckState(0, Qt::Checked);
  EXPECT_TRUE(record(10).squares[0]->isVisible());
  // Lines made later follow the switch.
  click("goToNextButton");
  EXPECT_TRUE(record(11).lines[1]->isVisible());
  page.setShowConnectingLines(false);
  EXPECT_FALSE(record(11).lines[1]->isVisible());
}

TEST_F(LidarPageTest, AStepWhileTheMenuIsOpenLeavesItsEntriesSafe) {
  writeLidarBag("lidar.bag");
  loadBag();
  QTreeWidgetItem* stamp = row({"Messages", "[10]", "Header stamp"});
  tree()->scrollToItem(stamp);
  const QPoint pos = treeCellPoint(*tree(), stamp, 1);
  bool triggered = false;
  // While the menu runs, a replay step drops message 10; then the user
  // picks "Copy value" of its row, which is gone: nothing is copied.
  QGuiApplication::clipboard()->setText("before");
  QTimer::singleShot(0, [&] {
    model.setCurrentLidarFrameIndex(2);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    if (QAction* copy = findAction(*menu, "Copy value")) {
      copy->trigger();
      triggered = true;
    }
    menu->close();
  });
  page.onTreeWidgetCustomContextMenuRequested(pos);
  EXPECT_TRUE(triggered);
  EXPECT_EQ(telvor_test::clipboardText(), "before");
  EXPECT_EQ(messages(), QStringList({"[12]"}));
}

// A copy entry names its row by its address and its labels. After a step
// drops the row, a new row may be made at its address (made certain here):
// the entry then copies nothing, not the new row. A row the step keeps
// still copies.
TEST_F(LidarPageTest, ACopyEntryWhoseRowWasDroppedCopiesNothingFromARowAtItsAddress) {
  writeLidarBag("lidar.bag");
  loadBag();
  QTreeWidgetItem* message = row({"Messages", "[10]"});
  std::unique_ptr<QMenu> menu = menuAt(message, 0);
  ASSERT_TRUE(menu);
  QAction* copy = findAction(*menu, "Copy field name");
  ASSERT_NE(copy, nullptr);

  click("goToNextButton");
  ASSERT_EQ(messages(), QStringList({"[11]", "[10]"}));
  QGuiApplication::clipboard()->setText("before");
  copy->trigger();
  EXPECT_EQ(telvor_test::clipboardText(), "[10]") << "the row is still shown";

  {
    // The next step drops [11] and [10], whose rows go once its own are
    // made; the first row the step after makes ("[13]") gets the memory
    // of [10]'s row.
    telvor_test::ReusedAddress reuse(message, sizeof(QTreeWidgetItem));
    click("goToNextButton");
    ASSERT_EQ(messages(), QStringList({"[12]"}));
    click("goToNextButton");
    ASSERT_TRUE(reuse.reused());
  }
  ASSERT_EQ(messages(), QStringList({"[13]", "[12]"}));
  ASSERT_EQ(row({"Messages", "[13]"}), message) << "a new row at the dropped row's address";
  QGuiApplication::clipboard()->setText("before");
  copy->trigger();
  EXPECT_EQ(telvor_test::clipboardText(), "before");
}

// Every value cell shows its whole text as its tool tip, also where its
// column cuts it short; label cells whole in their column and empty value
// cells show none, a label cut short shows itself.
TEST_F(LidarPageTest, ValueCellsShowTheirWholeTextAsToolTipAndLabelCellsNone) {
  writeLidarBag("lidar.bag");
  loadBag();
  click("goToNextButton");
  const QStringList point = pointRow(11, 2, 1);
  row(point)->setExpanded(true);
  // Wide enough for every label: the fitter gives them their room.
  tree()->window()->resize(1200, tree()->window()->height());
  QCoreApplication::processEvents();
  tree()->setColumnWidth(1, 40);
  struct Case {
    QStringList labels;
    int column;
    QString tip;  // empty: none
  };
  // The cells without a tip first: each of them leaves none shown.
  const Case cases[] = {
      {{"Rev. abs. stamp"}, 0, ""},
      {{"Messages", "[11]"}, 0, ""},
      {{"Messages", "[11]", "Marking state"}, 0, ""},
      {point, 0, ""},
      {point + QStringList("World pos"), 0, ""},
      {{"Messages"}, 1, ""},
      {{"Rev. abs. stamp"}, 1, quor::formatStamp(ros::Time(4, 0))},
      {{"Point count"}, 1, "8"},
      {{"Messages", "[11]", "Header stamp"}, 1, quor::formatStamp(ros::Time(100, 50000000))},
      {{"Messages", "[11]", "Marking state"}, 1, "None"},
      {point + QStringList("Pos"), 1, "(1.000, 2.000, 0.000)"},
      {point + QStringList("World pos"), 1, "(-1.000, 3.000)"},
  };
  QToolTip::hideText();
  ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels.join(" / ").toStdString() + " column " + std::to_string(c.column));
    QTreeWidgetItem* item = row(c.labels);
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(item->text(c.column).isEmpty() && !c.tip.isEmpty());
    tree()->scrollToItem(item);
    const QPoint at = treeCellPoint(*tree(), item, c.column);
    ASSERT_EQ(tree()->itemAt(at), item);
    QHelpEvent help(QEvent::ToolTip, at, tree()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree()->viewport(), &help);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.tip);
  }

  tree()->setColumnWidth(0, 30);
  QTreeWidgetItem* cut = row({"Rev. abs. stamp"});
  tree()->scrollToItem(cut);
  const QPoint at = treeCellPoint(*tree(), cut, 0);
  QHelpEvent help(QEvent::ToolTip, at, tree()->viewport()->mapToGlobal(at));
  QApplication::sendEvent(tree()->viewport(), &help);
  EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), "Rev. abs. stamp");
}

TEST_F(LidarPageTest, CopyingAMessageCopiesEveryPointRow) {
  writeLidarBag("lidar.bag");
  loadBag();
  click("goToNextButton");
  aux().setFogMark(frameOf(11), 1, true);
  // Point 0 opened, point 1 not: both copy the same way, and copying opens
  // nothing.
  row(pointRow(11, 2, 0))->setExpanded(true);
  triggerMenuEntry(row({"Messages", "[11]"}), 0, "Copy all children");
  EXPECT_EQ(row(pointRow(11, 2, 1))->childCount(), 0);
  const QString stamp = quor::formatStamp(ros::Time(100, 50000000));
  EXPECT_EQ(telvor_test::clipboardText(),
            "[11]\n"
            "  Marking state: None\n"
            "  Header stamp: " +
                stamp +
                "\n"
                "  2 Point(s)\n"
                "    [0]\n"
                "      Fog mark: FALSE\n"
                "      TF OK: TRUE\n"
                "      Pos: (1.000, 1.000, 0.000)\n"
                "      World pos: (0.000, 3.000)\n"
                "      Distance: 1.4142\n"
                "      Intensity: 0.5000\n"
                "      Time: 0\n"
                "    [1]\n"
                "      Fog mark: TRUE\n"
                "      TF OK: TRUE\n"
                "      Pos: (1.000, 2.000, 0.000)\n"
                "      World pos: (-1.000, 3.000)\n"
                "      Distance: 2.2361\n"
                "      Intensity: 0.5000\n"
                "      Time: 0");
}

TEST_F(LidarPageTest, FogMarksFromTheTreeAndTheRubberBand) {
  writeLidarBag("lidar.bag");
  loadBag();
  QToolButton* saveButton = child<QToolButton>("saveMarksButton");
  EXPECT_FALSE(saveButton->isEnabled());

  QTreeWidgetItem* fogRow = row(pointRow(10, 5, 1) << "Fog mark");
  triggerMenuEntry(fogRow, 1, "Toggle fog mark");
  EXPECT_TRUE(aux().fogMark(frameOf(10), 1));
  EXPECT_TRUE(hollow(10, 1));
  EXPECT_EQ(record(10).squares[1]->brush().color(), QColor(Qt::yellow));
  EXPECT_EQ(fogRow->text(1), "TRUE");
  EXPECT_EQ(row(pointRow(10, 5, 1))->data(0, Qt::UserRole + 5).toString(),
            "Seq[10], Points[1], fog: true");
  EXPECT_TRUE(saveButton->isEnabled());

  // Rubber band: world (1, 2.2) to (1, 5) holds points 0 to 3; the view's
  // menu marks them all.
  child<QToolButton>("selectPointInRectButton")->click();
  EXPECT_EQ(view.mode(), GraphicsView::kRubberBandMode);
  actionToTrigger = "Mark all 4 points as fog";
  QWidget* viewport = view.viewport();
  telvor_test::dragWithLeftButton(viewport, QPoint(10, 190), QPoint(20, 220), QPoint(30, 260));
  ASSERT_EQ(shownMenus.size(), 1);
  EXPECT_EQ(shownMenus[0], "Mark all 4 points as fog | Clear all 4 fog marks");
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(aux().fogMark(frameOf(10), int(i)));
    EXPECT_TRUE(hollow(10, i));
  }
  EXPECT_FALSE(hollow(10, 4));
  EXPECT_EQ(value(pointRow(10, 5, 3) << "Fog mark"), "TRUE");

  // The view leaving rubber-band mode unchecks the button.
  view.setMode(GraphicsView::kHandDragMode);
  EXPECT_FALSE(child<QToolButton>("selectPointInRectButton")->isChecked());

  // The view's entry for a point selects its row.
  const QPoint key = record(10).squares[0]->fogMarkKey();
  EXPECT_EQ(key, QPoint(frameOf(10), 0));
  QTreeWidgetItem* pointRowItem = record(10).squares[0]->row();
  emit view.lidarTreeWidgetItemSelected(pointRowItem);
  EXPECT_EQ(tree()->currentItem(), pointRowItem);
  EXPECT_TRUE(pointRowItem->isExpanded());

  // A row dropped by a step since the view's menu was built is ignored.
  model.setCurrentLidarFrameIndex(2);
  QTreeWidgetItem* current = tree()->currentItem();
  emit view.lidarTreeWidgetItemSelected(pointRowItem);
  EXPECT_EQ(tree()->currentItem(), current);
}

TEST_F(LidarPageTest, SavedMarksAreAppliedWhenAMessageIsFirstShown) {
  writeLidarBag("lidar.bag");
  loadBag();
  aux().setFogMark(frameOf(11), 1, true);
  aux().setMsgMarkingState(frameOf(10), LidarAuxiliaryData::Ready);
  click("saveMarksButton");
  EXPECT_TRUE(QFileInfo::exists("lidar.lidar_aux"));
  EXPECT_FALSE(child<QToolButton>("saveMarksButton")->isEnabled());

  loadBag();
  EXPECT_EQ(child<QLabel>("messageCountLabel")->text(),
            "Message count:\n1 ready, 0 ignored, 4 unprocessed");
  EXPECT_EQ(value({"Messages", "[10]", "Marking state"}), "Ready");
  click("goToNextButton");
  EXPECT_TRUE(hollow(11, 1));
  EXPECT_FALSE(hollow(11, 0));
  EXPECT_EQ(value(pointRow(11, 2, 1) << "Fog mark"), "TRUE");
  EXPECT_EQ(row(pointRow(11, 2, 1))->data(0, Qt::UserRole + 5).toString(),
            "Seq[11], Points[1], fog: true");
}

TEST_F(LidarPageTest, SaveFailureIsReportedAndKeepsTheMarks) {
  writeLidarBag("lidar.bag");
  loadBag();
  aux().setFogMark(frameOf(10), 0, true);
  // A folder where the side file should go cannot be replaced by a file.
  ASSERT_TRUE(QDir().mkdir("lidar.lidar_aux"));
  ScriptedPrompter prompter;
  click("saveMarksButton");
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].title, "Save fog mark data");
  EXPECT_EQ(prompter.asked()[0].text, "Fail to save fog mark data to " +
                                          QFileInfo("lidar.bag").absolutePath() +
                                          "/lidar.lidar_aux");
  EXPECT_TRUE(aux().isModified());
  EXPECT_TRUE(child<QToolButton>("saveMarksButton")->isEnabled());
}

TEST_F(LidarPageTest, MarkingStatesFromTheMenuAndTheReadyButton) {
  writeLidarBag("lidar.bag");
  loadBag();
  click("goToNextButton");
  QTreeWidgetItem* state10 = row({"Messages", "[10]", "Marking state"});
  {
    std::unique_ptr<QMenu> menu = menuAt(state10, 1);
    ASSERT_TRUE(menu);
    EXPECT_EQ(telvor_test::actionTexts(*menu),
              QStringList({"Copy value", "Set to ready", "Set to ignored"}));
  }
  triggerMenuEntry(state10, 1, "Set to ignored");
  EXPECT_EQ(state10->text(1), "Ignored");
  EXPECT_EQ(state10->foreground(1).color(), QColor(Qt::darkYellow));
  EXPECT_EQ(child<QLabel>("messageCountLabel")->text(),
            "Message count:\n0 ready, 1 ignored, 4 unprocessed");

  click("setDisplayedReadyButton");
  EXPECT_EQ(aux().msgMarkingState(frameOf(11)), LidarAuxiliaryData::Ready);
  EXPECT_EQ(aux().msgMarkingState(frameOf(10)), LidarAuxiliaryData::Ignored);
  QTreeWidgetItem* state11 = row({"Messages", "[11]", "Marking state"});
  EXPECT_EQ(state11->text(1), "Ready");
  EXPECT_EQ(state11->foreground(1).color(), QColor(Qt::darkGreen));
  {
    std::unique_ptr<QMenu> menu = menuAt(state11, 1);
    ASSERT_TRUE(menu);
    EXPECT_EQ(telvor_test::actionTexts(*menu),
              QStringList({"Copy value", "Reset to none", "Set to ignored"}));
  }
  EXPECT_EQ(child<QLabel>("messageCountLabel")->text(),
            "Message count:\n1 ready, 1 ignored, 3 unprocessed");
  EXPECT_TRUE(child<QToolButton>("saveMarksButton")->isEnabled());

  // A position row offers centring, which also holds the wheel zoom there.
  QTreeWidgetItem* worldRow = row(pointRow(11, 2, 0) << "World pos");
  triggerMenuEntry(worldRow, 0, "Center on");
  ASSERT_TRUE(view.zoomer()->targetPoint());
  const QPointF target = view.zoomer()->targetPoint().get();
  EXPECT_NEAR(target.x(), 0.0, 1e-5);
  EXPECT_NEAR(target.y(), 3.0, 1e-5);
}

TEST_F(LidarPageTest, CsvExportsWriteTheReadyMessages) {
  writeLidarBag("lidar.bag");
  loadBag();
  model.setCurrentLidarFrameIndex(3);
  aux().setFogMark(frameOf(13), 1, true);
  aux().setFogMark(frameOf(13), 2, true);  // intensity 0: neither written nor counted
  aux().setMsgMarkingState(frameOf(13), LidarAuxiliaryData::Ready);
  const QString folder = QFileInfo("lidar.bag").absolutePath();

  ScriptedPrompter prompter;
  prompter.queueFileName(folder + "/frame.csv");
  triggerMenuEntry(row({"Messages"}), 0, "Export CSV...");
  ASSERT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked()[0].title, "Export as CSV");
  EXPECT_EQ(prompter.asked()[0].directory, folder + "/frame_4.csv");
  EXPECT_EQ(prompter.asked()[0].text, "*.csv");
  EXPECT_EQ(telvor_test::readTextFile("frame.csv"),
            "seq,index,distance,intensity,is_fog\n"
            "13,0,5,0.5,0\n"
            "13,1,2,0.25,1\n");
  EXPECT_EQ(prompter.asked()[1].title, "Export as CSV");
  EXPECT_EQ(prompter.asked()[1].text,
            "2 point(s) in 1 message(s) exported successfully,\n"
            "with 1 fog point(s) in 1 message(s).");

  // All messages of the bag in list order; a NaN intensity is written.
  aux().setMsgMarkingState(frameOf(10), LidarAuxiliaryData::Ready);
  aux().setMsgMarkingState(frameOf(12), LidarAuxiliaryData::Ready);
  aux().setMsgMarkingState(frameOf(11), LidarAuxiliaryData::Ignored);
  prompter.clear();
  prompter.queueFileName(folder + "/all.csv");
  click("exportAllButton");
  ASSERT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked()[0].directory, folder + "/lidar.csv");
  EXPECT_EQ(telvor_test::readTextFile("all.csv"),
            "seq,index,distance,intensity,is_fog\n"
            "10,0,1,0.95,0\n"
            "10,1,3,0.005,0\n"
            "10,3,0.2,0.905,0\n"
            "10,4,0.2,0.95,0\n"
            "12,0,1.41421,0.5,0\n"
            "12,1,2,nan,0\n"
            "12,2,1,0.5,0\n"
            "13,0,5,0.5,0\n"
            "13,1,2,0.25,1\n");
  EXPECT_EQ(prompter.asked()[1].text, QString("9 point(s) in 3 message(s) exported successfully,\n"
                                              "with 1 fog point(s) in 1 message(s)."));
}

TEST_F(LidarPageTest, CsvExportFailuresAreReported) {
  writeLidarBag("lidar.bag");
  loadBag();
  const QString folder = QFileInfo("lidar.bag").absolutePath();
  const struct {
    const char* why;
    QString path;
    QString text;
  } cases[] = {
      {"missing folder", folder + "/no/such/x.csv",
       "Fail to create file: " + folder + "/no/such/x.csv"},
      {"the bag itself", folder + "/lidar.bag", "The open bag file cannot be replaced."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ScriptedPrompter prompter;
    prompter.queueFileName(c.path);
    click("exportAllButton");
    ASSERT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(prompter.asked()[1].title, "Export as CSV");
    EXPECT_EQ(prompter.asked()[1].text, c.text);
  }
  EXPECT_GT(QFileInfo("lidar.bag").size(), 0);
  // A cancelled file dialog writes nothing and says nothing more.
  ScriptedPrompter prompter;
  click("exportAllButton");
  EXPECT_EQ(prompter.asked().size(), 1u);
}

// A cloud long enough to be written in several spans of beams: every
// beam's line comes in order, fog marks on both sides of a span's edge
// included.
constexpr size_t kLongCloudPoints = 3 * 65536 + 5;

void writeLongCloudBag(const std::string& path) {
  std::vector<Point> points(kLongCloudPoints);
  for (size_t i = 0; i < kLongCloudPoints; ++i) {
    points[i] = {1.0f + float(i % 7), 0, 0, 0, 0.25f * float((i + 1) % 4)};
  }
  telvor_test::TestBagWriter writer(path);
  writer.write("/horizontal_laser_2d/points2", telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(),
               telvor_test::serializedBody(cloudOf(30, 100, 0, points)));
}

TEST_F(LidarPageTest, ALongCloudIsExportedLineByLineInOrder) {
  writeLongCloudBag("long.bag");
  loadBag("long.bag");
  const std::vector<int> marked = {1, 65535, 65536, 65537, 131072, int(kLongCloudPoints) - 1};
  for (int index : marked) {
    aux().setFogMark(frameOf(30), index, true);
  }
  aux().setMsgMarkingState(frameOf(30), LidarAuxiliaryData::Ready);
  std::string expected = "seq,index,distance,intensity,is_fog\n";
  uint64_t lines = 0;
  uint64_t fogLines = 0;
  const char* const intensities[] = {"", "0.25", "0.5", "0.75"};
  for (size_t i = 0; i < kLongCloudPoints; ++i) {
    if ((i + 1) % 4 == 0) {
      continue;  // intensity 0: no line
    }
    const bool fog = std::find(marked.begin(), marked.end(), int(i)) != marked.end();
    expected += "30," + std::to_string(i) + "," + std::to_string(1 + i % 7) + "," +
                intensities[(i + 1) % 4] + (fog ? ",1\n" : ",0\n");
    ++lines;
    fogLines += fog ? 1 : 0;
  }
  ASSERT_EQ(fogLines, 5u) << "beam 65535's mark has no line";

  ScriptedPrompter prompter;
  prompter.queueFileName(QFileInfo("long.csv").absoluteFilePath());
  triggerMenuEntry(row({"Messages"}), 0, "Export CSV...");
  EXPECT_TRUE(telvor_test::readTextFile("long.csv") == expected)
      << "the file differs from the cloud's lines in order";
  ASSERT_EQ(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked()[1].text, QString("%1 point(s) in 1 message(s) exported successfully,\n"
                                              "with %2 fog point(s) in 1 message(s).")
                                          .arg(lines)
                                          .arg(fogLines));
}

// Cancelled from its progress dialog, at its first report or once it has
// written part of the cloud, an export leaves the file at the target as it
// was, nothing beside it, and says nothing more.
TEST_F(LidarPageTest, ACancelledCsvExportLeavesTheTargetAsItWas) {
  writeLongCloudBag("long.bag");
  loadBag("long.bag");
  aux().setMsgMarkingState(frameOf(30), LidarAuxiliaryData::Ready);
  for (int cancelAt : {0, 300}) {
    SCOPED_TRACE(cancelAt);
    telvor_test::writeTextFile("long.csv", "an earlier export\n");
    const QStringList before = QDir::current().entryList(QDir::Files);
    ScriptedPrompter prompter;
    prompter.queueFileName(QFileInfo("long.csv").absoluteFilePath());
    telvor_test::ProgressCancelWatch watch(&page, [cancelAt](const QProgressDialog& dialog) {
      return dialog.value() >= cancelAt * dialog.maximum() / 1000;
    });
    triggerMenuEntry(row({"Messages"}), 0, "Export CSV...");
    EXPECT_TRUE(watch.cancelled());
    EXPECT_EQ(watch.barAfterCancel(), std::vector<int>()) << "the export goes on after the cancel";
    EXPECT_EQ(prompter.asked().size(), 1u) << "only the file name was asked";
    EXPECT_EQ(telvor_test::readTextFile("long.csv"), "an earlier export\n");
    EXPECT_EQ(QDir::current().entryList(QDir::Files), before);
  }
}

// A message of millions of points takes long to decode, before any line of
// it can be written and reported: the window is repainted meanwhile.
TEST_F(LidarPageTest, ALargeMessageIsDecodedWhileTheWindowIsRepainted) {
  constexpr size_t kLargeCloudPoints = size_t(1) << 22;
  {
    // Intensity 0 gives no line: only the last point is written.
    std::vector<Point> points(kLargeCloudPoints);
    points.back() = {2, 0, 0, 0, 0.5f};
    telvor_test::TestBagWriter writer("large.bag");
    writer.write("/horizontal_laser_2d/points2",
                 telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(),
                 telvor_test::serializedBody(cloudOf(30, 100, 0, points)));
  }
  loadBag("large.bag");
  aux().setMsgMarkingState(frameOf(30), LidarAuxiliaryData::Ready);
  model.bagMaps->releaseCaches();
  bool handledWhileDecoding = false;
  QTimer timer;
  timer.setInterval(0);
  QObject::connect(&timer, &QTimer::timeout, [&handledWhileDecoding] {
    handledWhileDecoding = handledWhileDecoding || quor::repaintedCallRunning();
  });
  timer.start();
  ScriptedPrompter prompter;
  prompter.queueFileName(QFileInfo("large.csv").absoluteFilePath());
  triggerMenuEntry(row({"Messages"}), 0, "Export CSV...");
  timer.stop();
  EXPECT_TRUE(handledWhileDecoding) << "no event was handled while the message was decoded";
  EXPECT_EQ(telvor_test::readTextFile("large.csv"), "seq,index,distance,intensity,is_fog\n30," +
                                                        std::to_string(kLargeCloudPoints - 1) +
                                                        ",2,0.5,0\n");
}

TEST_F(LidarPageTest, BagWithoutLidarFramesAndStaticMapLeaveNothingToDo) {
  {
    telvor_test::TestBagWriter writer("empty.bag");
    writer.write(
        "/tf", telvor_test::layoutIdOf<tf2_msgs::TFMessage>(),
        telvor_test::serializedBody(telvor_test::planarTransform("map", "laser", 1, 2, 0, 99)));
  }
  writeLidarBag("lidar.bag");
  loadBag();
  ASSERT_EQ(messages(), QStringList({"[10]"}));
  loadBag("empty.bag");
  EXPECT_EQ(child<QLineEdit>("indexEdit")->text(), "N/A");
  EXPECT_FALSE(child<QLineEdit>("indexEdit")->isEnabled());
  EXPECT_EQ(child<QLabel>("countLabel")->text(), "/0");
  EXPECT_EQ(child<QLabel>("messageCountLabel")->text(),
            "Message count:\n0 ready, 0 ignored, 0 unprocessed");
  EXPECT_TRUE(messages().isEmpty());
  EXPECT_EQ(value({"Point count"}), "N/A");
  EXPECT_EQ(telvor_test::countSceneItems<QGraphicsRectItem>(scene), 0);
  for (const char* name : {"goToButton", "goToBeginButton", "goToEndButton", "playButton"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(child<QAbstractButton>(name)->isEnabled());
  }
  ScriptedPrompter prompter;
  click("exportAllButton");
  click("saveMarksButton");
  click("goToEndButton");
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_FALSE(QFileInfo::exists("empty.lidar_aux"));

  model.setStaticMap(nullptr, nullptr, nullptr);
  EXPECT_EQ(child<QLabel>("messageCountLabel")->text(), "Messages: N/A");
}

TEST_F(LidarPageTest, AnotherBagDropsTheShownMessages) {
  writeLidarBag("lidar.bag");
  writeLidarBag("other.bag");
  loadBag();
  QTreeWidgetItem* before = record(10).messageRow;
  loadBag("other.bag");
  ASSERT_EQ(messages(), QStringList({"[10]"}));
  EXPECT_NE(record(10).messageRow, before);
  EXPECT_EQ(telvor_test::countSceneItems<QGraphicsRectItem>(scene), 5);
  // Marks of the new bag reach the page; the released bag's are gone.
  aux().setFogMark(frameOf(10), 0, true);
  EXPECT_TRUE(hollow(10, 0));
}

TEST_F(LidarPageTest, PlayerStepsLidarFramesAndManualStepsStopIt) {
  writeLidarBag("lidar.bag");
  loadBag();
  FramePlayer* player = model.framePlayer;
  click("playButton");
  EXPECT_TRUE(player->playing());
  EXPECT_EQ(player->kind(), FrameKind::lidar);
  emit player->frameIndexChanged(2, FrameKind::lidar);
  EXPECT_EQ(model.currentLidarFrameIndex, 2);
  emit player->frameIndexChanged(4, FrameKind::navi);
  EXPECT_EQ(model.currentLidarFrameIndex, 2);
  EXPECT_TRUE(player->playing());
  click("goToNextButton");
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(model.currentLidarFrameIndex, 3);
}

TEST_F(LidarPageTest, AsksWhetherToSaveUnsavedFogMarks) {
  writeLidarBag("lidar.bag");
  loadBag();
  ScriptedPrompter prompter;
  EXPECT_TRUE(page.maySaveUnsavedFogMarks());
  EXPECT_TRUE(prompter.asked().empty());

  aux().setFogMark(frameOf(10), 0, true);
  const struct {
    const char* why;
    int button;
    bool goOn;
    bool saved;
  } cases[] = {
      {"cancel", prompter_buttons::kCancel, false, false},
      {"discard", prompter_buttons::kDiscard, true, false},
      {"save", prompter_buttons::kSave, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    prompter.clear();
    prompter.queueButton(c.button);
    EXPECT_EQ(page.maySaveUnsavedFogMarks(), c.goOn);
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].title, "Unsaved fog marks");
    EXPECT_EQ(prompter.asked()[0].text, "The fog marks of " +
                                            QFileInfo("lidar.bag").absoluteFilePath() +
                                            " have changed.\nSave them before going on?");
    EXPECT_EQ(QFileInfo::exists("lidar.lidar_aux"), c.saved);
  }
  EXPECT_FALSE(aux().isModified());
}

}  // namespace

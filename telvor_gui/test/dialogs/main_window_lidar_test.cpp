// The lidar page inside the real main window: made with the window's lidar
// point group and the connecting-line option, brought to the front by the
// view, and the question about unsaved fog marks before another file is
// loaded and before the window closes.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QSettings>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <memory>

#include <sensor_msgs/PointCloud2.h>

#include "core/data_center.h"
#include "core/prompter.h"
#include "core/settings_file.h"
#include "dialogs/main_window.h"
#include "dialogs/main_window_fixture.h"
#include "graphics/graphics_view.h"
#include "graphics/lidar_message_group.h"
#include "graphics/lidar_point_square.h"
#include "graphics/status_notice.h"
#include "pages/bag_page.h"
#include "pages/lidar_page.h"
#include "support/lidar_clouds.h"
#include "support/qt/closes_reaching.h"
#include "support/qt/desktop_first_start.h"
#include "support/qt/mouse_events.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/lidar_bag_records.h"

namespace {

using telvor_test::ScriptedPrompter;

// One cloud (seq 5) of two points in "laser", which sits at (1, 2) in "map".
void writeBag(const std::string& path) {
  telvor_test::TestBagWriter writer(path);
  writer.write("/tf_static", telvor_test::layoutIdOf<tf2_msgs::TFMessage>(),
               telvor_test::serializedBody(telvor_test::planarTransform("map", "laser", 1, 2, 0)));
  writer.write("/horizontal_laser_2d/points2", telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(),
               telvor_test::serializedBody(telvor_test::fiveFloatCloud(
                   5, ros::Time(100, 0), "laser", {{1, 0, 0, 0, 0.5f}, {2, 0, 0, 0, 0.5f}})));
}

// Settings written before the model reads them: every page shown, lines
// from the sensor drawn.
struct SettingsWriter : telvor_test::EveryPageShown {
  SettingsWriter() {
    QSettings settings(kSettingsFileName, QSettings::IniFormat);
    settings.setValue("display/showHorizontalLaser2DPoints2ConnectingLines", true);
  }
};

struct WindowFixture {
  WindowFixture() {
    prompter.clear();
    writeBag("a.bag");
    writeBag("b.bag");
  }

  LidarPage* page() const { return window->findChild<LidarPage*>("LidarPage"); }
  QToolBox* toolBox() const { return window->findChild<QToolBox*>("toolBox"); }
  LidarAuxiliaryData& aux() { return model.bagMaps->lidarFrames.auxiliaryData(); }
  QString bagName() const {
    return model.bagMaps ? QFileInfo(QString::fromStdString(model.bagMaps->bagPath)).fileName()
                         : QString();
  }

  SettingsWriter settings;
  ScriptedPrompter prompter;
  DataCenter model;
  std::unique_ptr<MainWindow> window{new MainWindow(&model)};
};

TEST(MainWindowLidar, PageDrawsIntoTheLidarGroupWithTheLineOption) {
  WindowFixture f;
  ASSERT_NE(f.page(), nullptr);
  EXPECT_GE(f.toolBox()->indexOf(f.page()), 0);
  f.window->loadFile("a.bag");
  ASSERT_EQ(f.page()->shownMessages().size(), 1u);
  const LidarPage::MessageItemRecord& shown = *f.page()->shownMessages()[0];
  ASSERT_EQ(shown.lines.size(), 2u);
  EXPECT_FALSE(shown.lines[0]->isVisible()) << "the lidar group starts hidden";
  EXPECT_TRUE(shown.lines[0]->isVisibleTo(shown.group->parentItem()));
  EXPECT_NE(dynamic_cast<QGraphicsItemGroup*>(shown.group->parentItem()), nullptr);

  // A point chosen in the view brings the page to the front.
  f.toolBox()->setCurrentIndex(0);
  QTreeWidgetItem* row = shown.squares[1]->row();
  auto* view = f.window->findChild<GraphicsView*>("graphicsView");
  emit view->lidarTreeWidgetItemSelected(row);
  EXPECT_EQ(f.toolBox()->currentWidget(), f.page());
}

TEST(MainWindowLidar, LoadingAnotherFileAsksToSaveUnsavedFogMarks) {
  WindowFixture f;
  f.window->loadFile("a.bag");
  f.window->loadFile("b.bag");
  EXPECT_TRUE(f.prompter.asked().empty()) << "nothing changed, nothing asked";

  f.aux().setFogMark(0, 1, true);
  f.prompter.queueButton(prompter_buttons::kCancel);
  f.window->loadFile("a.bag");
  EXPECT_EQ(f.prompter.askedTitles(), QStringList({"Unsaved fog marks"}));
  EXPECT_EQ(f.bagName(), "b.bag") << "cancelled: the bag and its marks stay";
  EXPECT_TRUE(f.aux().fogMark(0, 1));

  f.prompter.clear();
  f.prompter.queueButton(prompter_buttons::kSave);
  f.window->loadFile("a.bag");
  EXPECT_EQ(f.bagName(), "a.bag");
  EXPECT_TRUE(QFileInfo::exists("b.lidar_aux"));
  f.window->loadFile("b.bag");
  EXPECT_TRUE(f.aux().fogMark(0, 1)) << "the saved mark comes back with the bag";
}

TEST(MainWindowLidar, ClosingAsksToSaveUnsavedFogMarks) {
  WindowFixture f;
  f.window->show();
  f.window->loadFile("a.bag");
  f.aux().setFogMark(0, 0, true);
  f.prompter.queueButton(prompter_buttons::kCancel);
  EXPECT_FALSE(f.window->close());
  EXPECT_TRUE(f.window->isVisible());
  f.prompter.queueButton(prompter_buttons::kDiscard);
  EXPECT_TRUE(f.window->close());
  EXPECT_EQ(f.prompter.askedTitles(), QStringList({"Unsaved fog marks", "Unsaved fog marks"}));
  EXPECT_FALSE(QFileInfo::exists("a.lidar_aux"));
}

// Closed by the window system while a work runs, the window with unsaved
// fog marks stays on screen: the work is cancelled, and once it has ended
// the window asks about the marks; answered Cancel, it stays, marks and all.
TEST(MainWindowLidar, ClosedDuringAWorkWithUnsavedFogMarksItStaysOnScreenAndAsks) {
  WindowFixture f;
  f.window->show();
  f.window->loadFile("a.bag");
  f.aux().setFogMark(0, 0, true);
  auto* bagPage = f.window->findChild<BagPage*>();
  ASSERT_NE(bagPage, nullptr);
  telvor_test::ClosesReaching closes(f.window.get());
  bool closedDuringTheWork = false;
  bool cancelled = false;
  bool shownAfterTheClose = false;
  // Once the work lets events through.
  QTimer::singleShot(0, f.window.get(), [&] {
    QProgressDialog* dialog = f.window->findChild<QProgressDialog*>();
    ASSERT_NE(dialog, nullptr) << "no work is running";
    QCloseEvent close;
    QApplication::sendEvent(f.window->windowHandle(), &close);
    closedDuringTheWork = true;
    cancelled = dialog->wasCanceled();
    shownAfterTheClose = f.window->isVisible();
  });
  f.prompter.queueFileName("run.log");
  f.prompter.queueButton(prompter_buttons::kCancel);
  bagPage->onDumpRosOutActionTriggered();
  ASSERT_TRUE(closedDuringTheWork);
  EXPECT_TRUE(cancelled) << "the work went on";
  EXPECT_TRUE(shownAfterTheClose) << "the window left the screen before it asked";
  EXPECT_FALSE(QFileInfo::exists("run.log"));
  EXPECT_TRUE(QTest::qWaitFor([&closes] { return closes.count == 1; }, 5000))
      << "the held close never came";
  EXPECT_EQ(f.prompter.askedTitles(), QStringList({"Dump /rosout", "Unsaved fog marks"}));
  EXPECT_TRUE(f.window->isVisible()) << "answered Cancel, the window left the screen";
  EXPECT_TRUE(f.aux().fogMark(0, 0));
}

TEST(MainWindowLidar, PickingPointsByRectangleShowsThemAndAnEmptyRectangleSaysSo) {
  WindowFixture f;
  f.window->show();
  f.window->loadFile("a.bag");
  ASSERT_EQ(f.page()->shownMessages().size(), 1u);
  LidarMessageGroup* points = f.page()->shownMessages()[0]->group;
  auto* layer = f.window->findChild<QAction*>("showHorizontalLaser2dPoints2Action");
  ASSERT_FALSE(layer->isChecked()) << "the lidar points start hidden";
  ASSERT_FALSE(points->isVisible());

  f.page()->findChild<QToolButton*>("selectPointInRectButton")->click();
  auto* view = f.window->findChild<GraphicsView*>("graphicsView");
  EXPECT_EQ(view->mode(), GraphicsView::kRubberBandMode);
  EXPECT_TRUE(layer->isChecked());
  EXPECT_TRUE(points->isVisible());

  // Far from the two points at (2, 2) and (3, 2).
  view->centerOn(-100.0, -100.0);
  QWidget* viewport = view->viewport();
  telvor_test::dragWithLeftButton(viewport, QPoint(10, 10), QPoint(30, 30), QPoint(60, 60));
  QLabel* notice = statusNoticeLabel(f.window.get());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(), "No lidar point in the rectangle.");
  EXPECT_TRUE(f.prompter.asked().empty());
}

// Two clouds of one topic with seq 5, 0.05 s apart, so shown together: the
// earlier at (2, 2) and (3, 2) in "map", the later at (2, 5) and (3, 5).
// The side file cannot tell them apart, so only the later takes fog marks.
void writeSameSeqBag(const std::string& path) {
  telvor_test::TestBagWriter writer(path);
  writer.write("/tf_static", telvor_test::layoutIdOf<tf2_msgs::TFMessage>(),
               telvor_test::serializedBody(telvor_test::planarTransform("map", "laser", 1, 2, 0)));
  for (const auto& [nsec, y] : {std::make_pair(0u, 0.0f), std::make_pair(50000000u, 3.0f)}) {
    writer.write("/horizontal_laser_2d/points2",
                 telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(),
                 telvor_test::serializedBody(telvor_test::fiveFloatCloud(
                     5, ros::Time(100, nsec), "laser", {{1, y, 0, 0, 0.5f}, {2, y, 0, 0, 0.5f}})));
  }
}

// Said whole in the status bar of the window's first size on a laptop.
TEST(MainWindowLidar, ARectangleOverPointsThatCannotTakeMarksSaysWhy) {
  WindowFixture f;
  writeSameSeqBag("same.bag");
  telvor_test::layOutAsFirstStartOn(*f.window, QRect(0, 0, 1366, 728));
  f.window->loadFile("same.bag");
  f.model.setCurrentLidarFrameIndex(1);
  ASSERT_EQ(f.page()->shownMessages().size(), 2u);
  EXPECT_FALSE(f.page()->shownMessages()[1]->keepsMarks);
  f.page()->findChild<QToolButton*>("selectPointInRectButton")->click();
  auto* view = f.window->findChild<GraphicsView*>("graphicsView");
  view->resetTransform();
  view->scale(100, -100);
  view->centerOn(2.5, 3.5);
  // Around the earlier cloud's two points only.
  const QRect band = QRect(view->mapFromScene(1.8, 2.2), view->mapFromScene(3.2, 1.8)).normalized();
  telvor_test::dragWithLeftButton(view->viewport(), band.topLeft(), band.center(),
                                  band.bottomRight());
  QLabel* notice = statusNoticeLabel(f.window.get());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(),
            "The 2 lidar point(s) in the rectangle cannot take fog marks: their seq repeats in "
            "their topic.");
  EXPECT_TRUE(f.prompter.asked().empty());
}

// The notes beside messages that share a seq show whole in the Lidar page
// of the window's first size, on a laptop's screen and a larger one; the
// tool tip says the rest.
TEST(MainWindowLidar, TheNotesOfMessagesSharingASeqShowWhole) {
  for (const QRect& screen : {QRect(0, 0, 1366, 728), QRect(0, 0, 1600, 960)}) {
    SCOPED_TRACE(screen.width());
    WindowFixture f;
    writeSameSeqBag("same.bag");
    telvor_test::layOutAsFirstStartOn(*f.window, screen);
    f.window->loadFile("same.bag");
    f.model.setCurrentLidarFrameIndex(1);
    f.toolBox()->setCurrentWidget(f.page());
    QCoreApplication::processEvents();
    auto* tree = f.page()->findChild<QTreeWidget*>("treeWidget");
    ASSERT_NE(tree, nullptr);
    const int margins =
        2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    ASSERT_EQ(f.page()->shownMessages().size(), 2u);
    for (const auto& shown : f.page()->shownMessages()) {
      const QString note = shown->messageRow->text(1);
      ASSERT_FALSE(note.isEmpty());
      const int room =
          std::min(tree->columnWidth(1),
                   tree->viewport()->width() - tree->header()->sectionViewportPosition(1));
      EXPECT_LE(tree->fontMetrics().horizontalAdvance(note) + margins, room) << note.toStdString();
      EXPECT_TRUE(shown->messageRow->toolTip(1).endsWith("only the last of them takes fog marks."));
    }
  }
}

}  // namespace

// The pages' saves and exports inside the real main window: each finished
// write says in the window's status bar which file it wrote.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBox>
#include <memory>

#include "core/data_center.h"
#include "core/display_route.h"
#include "dialogs/main_window.h"
#include "dialogs/main_window_fixture.h"
#include "pages/bag_page.h"
#include "pages/bag_page_fixture.h"
#include "pages/lidar_page.h"
#include "pages/plan_page.h"
#include "pages/route_page.h"
#include "support/qt/menus.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scripted_prompter.h"
#include "support/qt/temporary_working_folder.h"
#include "tools/bag_maps.h"
#include "tools/lidar_frame_list.h"

namespace {

using bag_page_test::PageBag;
using telvor_test::absolutePath;

// Triggers the entry of a menu built for the test.
void trigger(const std::unique_ptr<QMenu>& menu, const QString& text) {
  // A failed ASSERT here returns from this helper alone; the calling test goes on, and its notice
  // check fails too.
  ASSERT_NE(menu, nullptr);
  QAction* action = telvor_test::findAction(*menu, text);
  ASSERT_NE(action, nullptr) << text.toStdString();
  action->trigger();
}

class PageNoticesTest : public telvor_test::MainWindowFixtureWith<telvor_test::EveryPageShown> {
 protected:
  // Runs after the base fixture's constructor, which has already made the window.
  PageNoticesTest() { window->show(); }

  template <class Page>
  Page* page() const {
    // Searches the whole widget tree by type and gives null when no such page exists; the tests
    // use the result without checking it.
    return window->findChild<Page*>();
  }
  void bringForward(QWidget* page) {
    // The export test calls this before it asks a page's list for row rectangles, so that the list
    // is on the page being shown at that time.
    window->findChild<QToolBox*>("toolBox")->setCurrentWidget(page);
  }
};

TEST_F(PageNoticesTest, BagPageSnapshotAndLogDump) {
  model.setBagMaps(bag_page_test::posesBag(3).rosout(0.5, 1, "planner up").write("run.bag"));
  ASSERT_TRUE(model.bagMaps);
  auto* bagPage = page<BagPage>();
  // The dialog and the file name are asked for inside the slot call, so both answers have to be
  // queued before it runs.
  prompter.queueDialog([](QDialog& dialog) {
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    return dialog.result();
  });
  prompter.queueFileName("snap.bag");
  bagPage->onFrameSnapshotButtonClicked();
  ASSERT_TRUE(QFileInfo::exists("snap.bag"));
  EXPECT_EQ(notice(), "Wrote " + absolutePath("snap.bag"));

  prompter.queueFileName("run.log");
  for (QAction* action : bagPage->moreActionsMenu()->actions()) {
    // With no matching entry nothing is triggered, and the check for run.log below fails.
    if (action->text() == "Dump /rosout log...")
      action->trigger();
  }
  ASSERT_TRUE(QFileInfo::exists("run.log"));
  EXPECT_EQ(notice(), "Wrote " + absolutePath("run.log"));
  EXPECT_TRUE(prompter.allAnswered());

  // A write that fails leaves the note of the last one that did not.
  prompter.queueFileName("missing/run.log");
  // No folder named "missing" was made, so the write fails and the status bar still has to name
  // run.log.
  bagPage->onDumpRosOutActionTriggered();
  EXPECT_EQ(prompter.asked().back().title, "Dump /rosout");
  EXPECT_EQ(notice(), "Wrote " + absolutePath("run.log"));
}

TEST_F(PageNoticesTest, LidarPageFogMarksAndCsvExport) {
  model.setBagMaps(PageBag().pose(0).scan(0.5).pose(1).write("run.bag"));
  ASSERT_TRUE(model.bagMaps);
  // Exactly one lidar frame, so index 0 in the marks below is the frame of the scan at 0.5 s.
  ASSERT_EQ(model.bagMaps->lidarFrames.count(), 1);
  auto* lidarPage = page<LidarPage>();
  LidarAuxiliaryData& marks = model.bagMaps->lidarFrames.auxiliaryData();
  // The mark and the Ready state are put straight into the frame's data; the page takes part from
  // the click on the save button.
  marks.toggleFogMark(0, 0);
  marks.setMsgMarkingState(0, LidarAuxiliaryData::Ready);
  lidarPage->findChild<QAbstractButton*>("saveMarksButton")->click();
  // The bag was written under a relative name while the notice shows an absolute path, so the path
  // is made absolute before comparing.
  const QString sideFile =
      QFileInfo(QString::fromStdString(model.bagMaps->lidarAuxPath)).absoluteFilePath();
  ASSERT_TRUE(QFileInfo::exists(sideFile));
  EXPECT_EQ(notice(), "Wrote " + sideFile);

  // The export consumes two answers, a file name and an Ok; allAnswered() below confirms that
  // neither was left over.
  prompter.queueFileName(absolutePath("points.csv"));
  prompter.queueButton(prompter_buttons::kOk);
  lidarPage->findChild<QAbstractButton*>("exportAllButton")->click();
  EXPECT_EQ(prompter.asked().back().title, "Export as CSV");
  EXPECT_TRUE(prompter.allAnswered());
  EXPECT_EQ(notice(), "Wrote " + absolutePath("points.csv"));
}

TEST_F(PageNoticesTest, PlanAndRoutePageGeoJsonExports) {
  const std::vector<kivo::Pose2> points{{1, 2, 0}, {3, 3, 0}};
  sp<DisplayRoute> result = DisplayRoute::make();
  result->name = "NavFn Dijkstra(1st)";
  result->colour = Qt::darkYellow;
  result->points = points;
  model.routeResults = {result};
  // Assigning routeResults tells nobody; the page fills its list when this signal arrives.
  emit model.routeResultChanged();
  auto* planPage = page<PlanPage>();
  bringForward(planPage);
  auto* results = planPage->findChild<QListWidget*>("routeResultListWidget");
  ASSERT_EQ(results->count(), 1);
  EXPECT_EQ(results->item(0)->toolTip(), results->item(0)->text())
      << "a cut row reads whole in its tool tip";
  prompter.queueFileName("result.geojson");
  // The page finds the row from a point, here the centre of the row's rectangle. The returned menu
  // is a temporary that lives until the end of the full expression, so its action is still alive
  // while it is triggered.
  trigger(planPage->resultMenu(results->visualItemRect(results->item(0)).center()),
          "Export as GeoJSON...");
  EXPECT_EQ(notice(), "Wrote " + absolutePath("result.geojson"));

  // Unlike the results above, the route is added through a model method, and no signal is emitted
  // by hand for the list to show it.
  model.addRoute(points, "Aisle", Qt::blue);
  auto* routePage = page<RoutePage>();
  bringForward(routePage);
  auto* routes = routePage->findChild<QListWidget*>("routeListWidget");
  ASSERT_EQ(routes->count(), 1);
  prompter.queueFileName("aisle.geojson");
  trigger(routePage->makeRouteListContextMenu(routes->visualItemRect(routes->item(0)).center()),
          "Export as GeoJSON...");
  EXPECT_EQ(notice(), "Wrote " + absolutePath("aisle.geojson"));
  EXPECT_TRUE(prompter.allAnswered());
}

}  // namespace

// The words that say a view shows only part of a message ("first 1024 of
// 1025 shown", "first 4096 of 5000 characters shown") read whole where the
// user looks, in the window laid out as its first start does on the
// smallest screen the program is made for and on a larger one: the field
// tree's rows, the dashboard's alerts line, the status bar, the Lidar,
// Map, V2X and Route pages.

#include "dialogs/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolBox>
#include <QTreeWidget>
#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <quor_msgs/alerts.h>
#include <quor_msgs/map_info.h>
#include <sensor_msgs/PointCloud2.h>
#include <visualization_msgs/MarkerArray.h>

#include "core/data_center.h"
#include "core/nearby_robot_center.h"
#include "dialogs/dashboard.h"
#include "dialogs/main_window_fixture.h"
#include "graphics/graphics_view.h"
#include "graphics/status_notice.h"
#include "messages/alerts_family.h"
#include "messages/map_info_family.h"
#include "messages/planning_state.h"
#include "messages/planning_state_family.h"
#include "pages/bag_page.h"
#include "pages/lidar_page.h"
#include "pages/map_info_ui_logic.h"
#include "pages/map_page.h"
#include "pages/route_page.h"
#include "pages/v2x_page.h"
#include "support/qt/desktop_first_start.h"
#include "support/qt/navi_frames.h"
#include "support/qt/qt_printers.h"
#include "support/qt/tree_rows.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "v2x/robot_trend.h"

namespace {

using telvor_test::share;

struct Screen {
  const char* name;
  QRect available;  // what a desktop's panel leaves of the screen
};
const Screen kScreens[] = {{"1366 x 768", {0, 0, 1366, 738}}, {"1600 x 1000", {0, 0, 1600, 1000}}};

// The margin an item view keeps on either side of a cell's text.
int cellMargin(const QWidget& view) {
  return view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
}

// Fails the test where `notice` is not read whole in `text` shown in
// `room` pixels of `view`'s font: the text is cut short at its end.
void expectNoticeInRoom(const QWidget& view, const QString& text, const QString& notice, int room) {
  ASSERT_TRUE(text.contains(notice)) << text.left(200).toStdString();
  const QString shown = view.fontMetrics().elidedText(text, Qt::ElideRight, room);
  EXPECT_TRUE(shown.contains(notice)) << shown.toStdString() << " in " << room << " px";
}

// The value of the row at `labels` as the tree shows it.
void expectNoticeInTree(const QTreeWidget& tree, const QStringList& labels, const QString& notice) {
  SCOPED_TRACE(labels.join(" > ").toStdString());
  const QTreeWidgetItem* row = telvor_test::findTreeRow(tree, labels);
  ASSERT_NE(row, nullptr);
  const QHeaderView* header = tree.header();
  const int room = std::min(header->sectionSize(1),
                            tree.viewport()->width() - header->sectionViewportPosition(1)) -
                   2 * cellMargin(tree);
  expectNoticeInRoom(tree, row->text(1), notice, room);
}

// A row of a list with a check box or an icon before its text.
void expectNoticeInList(const QListWidget& list, int row, const QString& notice) {
  SCOPED_TRACE(row);
  ASSERT_LT(row, list.count());
  const QListWidgetItem* item = list.item(row);
  const int decoration = list.iconSize().width() +
                         list.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &list) +
                         4 * cellMargin(list);
  const int room = std::min(list.visualItemRect(item).width(), list.viewport()->width()) -
                   decoration - 2 * cellMargin(list);
  expectNoticeInRoom(list, item->text(), notice, room);
}

struct Part {
  const char* name;
  size_t shown;
  size_t total;
};

QString firstOf(size_t shown, size_t total) {
  return QStringLiteral("first %1 of %2 shown").arg(shown).arg(total);
}

class MainWindowNoticesTest
    : public telvor_test::MainWindowFixtureWith<telvor_test::EveryPageShown> {
 protected:
  template <class Widget>
  Widget* child(const char* name) const {
    return window->findChild<Widget*>(QString::fromLatin1(name));
  }
  void bringForward(QWidget* page) { child<QToolBox>("toolBox")->setCurrentWidget(page); }
  // Laid out as the first start on `screen`, its layouts and the status
  // bar's settled.
  void layOutOn(const Screen& screen) {
    telvor_test::layOutAsFirstStartOn(*window, screen.available);
    QApplication::processEvents();
  }
  // Keeps the window's notes up however long the test reads them: on a
  // loaded machine a frame past every bound can take longer to lay out
  // than a note stays.
  void keepNotes() {
    showStatusNotice(window.get(), QStringLiteral("kept"));
    statusNoticeLabel(window.get())
        ->findChild<QTimer*>(QString::fromLatin1(kStatusNoticeTimerName))
        ->setInterval(std::numeric_limits<int>::max());
    clearStatusNotice(window.get());
  }
};

// Every part of one frame past its bound at once, the longest of each
// kind of value before the words.
telvor_test::NaviFrameSequence framePastEveryBound() {
  telvor_test::NaviFrameSequence frames;
  frames.frameAt(0.5);
  quor_msgs::Alerts alerts;
  alerts.alerts.resize(1025);
  for (size_t i = 0; i < alerts.alerts.size(); ++i)
    alerts.alerts[i].code = int32_t(1000000 + i);
  alerts.alerts[0].msg = std::string(5000, 'm');
  frames.put(&quor::NaviFrame::alerts, &quor::NaviFrame::alertsFormat, "/alerts", share(alerts),
             telvor_gui::kAlertsFormatLatest);

  telvor_gui::PlanningState state;
  state.fail_reasons.assign(131000000 / 1000, 3);
  frames.put(&quor::NaviFrame::planningState, &quor::NaviFrame::planningStateFormat,
             "/planning_state", share(state), telvor_gui::kPlanningStateFormatLatest);

  visualization_msgs::MarkerArray paths;
  paths.markers.resize(1290000 / 1000);
  for (visualization_msgs::Marker& marker : paths.markers) {
    marker.header.frame_id = "map";
    marker.header.stamp = frames.current().stamp;
    marker.points.resize(2);
  }
  frames.put(&quor::NaviFrame::dwaCandidatePaths, "/planning/dwa_candidate_paths", share(paths));

  std::vector<kivo::Pose2> poses(262145, kivo::Pose2{1.0f, 1.0f, 0.0f});
  frames.put(&quor::NaviFrame::path, "/path", telvor_test::path2dMsg(poses))
      .put(&quor::NaviFrame::primaryPath, "/primary_path", telvor_test::path2dMsg(poses));

  // Robots with uids as long as a trend takes (31 characters), on a site
  // of some hundred metres, the first with a path of the most points a
  // trend holds.
  auto robots = std::make_shared<std::vector<quor::V2xNearbyRobotRecord>>();
  for (int i = 0; i < 100; ++i) {
    sp<quor::RobotTrend> trend = quor::RobotTrend::make();
    trend->setUid("warehouse-7-forklift-" + std::to_string(1000000000 + i));
    trend->setMapUid("0123456789abcdef0123456789abcdef");
    trend->trend = {{-123.456f, -78.901f}};
    trend->heading = -3.1f;
    for (size_t p = 0; p < (i == 0 ? 32767u : 2u); ++p)
      trend->path.push_back({1.0f + 0.001f * float(p), 1.0f});
    robots->push_back({frames.current().stamp, trend});
  }
  frames.current().v2xRobots = robots;

  std::string features;
  for (size_t i = 0; i <= MapInfoUiLogic::kMaxMapFeatures; ++i) {
    features += std::string(i ? "," : "") + R"({"id":"w","properties":{"lineType":"2"},)" +
                R"("geometry":{"type":"LineString","coordinates":[[0,0],[1,1]]}})";
  }
  frames.put(&quor::NaviFrame::mapInfo, &quor::NaviFrame::mapInfoFormat, "/map/info",
             telvor_test::mapInfoMsg("site", "uid", 0.05f, 40, 40, 0, 0,
                                     R"({"overlays":{"features":[)" + features + "]}}"),
             telvor_gui::kMapInfoFormatLatest);
  return frames;
}

TEST_F(MainWindowNoticesTest, TheWordsOnWhatIsLeftOutReadWholeWhereTheUserLooks) {
  keepNotes();
  {
    telvor_test::TestBagWriter writer("lidar.bag");
    std::vector<telvor_test::CloudPoint> points(131073);
    for (size_t i = 0; i < points.size(); ++i)
      points[i] = {float(i % 100), 1.0f, 0.0f, 0.0f, 0.5f};
    writer.write("/horizontal_laser_2d/points2",
                 telvor_test::layoutIdOf<sensor_msgs::PointCloud2>(),
                 telvor_test::serializedBody(
                     *telvor_test::pointCloudMsg(points, 1234567, ros::Time(100, 0), "laser")));
  }
  window->loadFile("lidar.bag");
  ASSERT_TRUE(model.bagMaps);
  bringForward(child<LidarPage>("LidarPage"));
  auto* lidarTree = child<QTreeWidget>("treeWidget");
  const QTreeWidgetItem* message = lidarTree->topLevelItem(3)->child(0);
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    layOutOn(screen);
    expectNoticeInTree(*lidarTree,
                       {message->parent()->text(0), message->text(0), "131073 Point(s)"},
                       firstOf(131072, 131073));
  }

  const telvor_test::NaviFrameSequence frames = framePastEveryBound();
  model.addRoute(std::vector<kivo::Pose2>(262145, kivo::Pose2{1.0f, 1.0f, 0.0f}),
                 QStringLiteral("Route from a recording of a whole shift"), Qt::blue);
  auto* tree = child<QTreeWidget>("fieldTreeWidget");
  for (const Screen& screen : kScreens) {
    SCOPED_TRACE(screen.name);
    bringForward(child<BagPage>("BagPage"));
    layOutOn(screen);
    // The status bar's note takes the room the window has when it is made.
    model.setBagMaps(telvor_test::bagWithFrames(frames.frames()));
    ASSERT_TRUE(model.bagMaps);
    const QLabel* note = statusNoticeLabel(window.get());
    ASSERT_NE(note, nullptr);
    QApplication::processEvents();
    // Each part whole: in full where the note fits, else in short after
    // the words that they are parts.
    const QString parts = note->text();
    EXPECT_FALSE(parts.contains(QChar(0x2026))) << parts.toStdString();
    for (const Part& part : {Part{"/path", 262144, 262145}, Part{"/primary_path", 262144, 262145},
                             Part{"Map features", 16384, 16385}}) {
      SCOPED_TRACE(part.name);
      EXPECT_TRUE(
          parts.contains(
              QStringLiteral("%1: %2").arg(part.name, firstOf(part.shown, part.total))) ||
          (parts.startsWith("Shown in part: ") &&
           parts.contains(
               QStringLiteral("%1 %2 of %3").arg(part.name).arg(part.shown).arg(part.total))))
          << parts.toStdString();
    }
    EXPECT_LE(note->fontMetrics().horizontalAdvance(parts), note->contentsRect().width());
    // The label takes what its text asks for: the note itself keeps to the
    // share of the window it may have.
    EXPECT_LE(note->fontMetrics().horizontalAdvance(parts), window->width() / 2);

    for (const QStringList& labels :
         {QStringList{"/alerts"}, QStringList{"/alerts", "[0]"}, QStringList{"/planning_state"},
          QStringList{"V2X Robots"}, QStringList{"V2X Robots", "[0]"}})
      telvor_test::findTreeRow(*tree, labels)->setExpanded(true);
    expectNoticeInTree(*tree, {"/alerts"}, firstOf(1024, 1025));
    expectNoticeInTree(*tree, {"/alerts", "[0]", "msg"}, "first 4096 of 5000 characters shown");
    expectNoticeInTree(*tree, {"/planning_state", "fail_reasons"}, firstOf(1024, 131000));
    expectNoticeInTree(*tree, {"/planning/dwa_candidate_paths"}, firstOf(1024, 1290));
    expectNoticeInTree(*tree, {"V2X Robots"}, firstOf(64, 100));
    expectNoticeInTree(*tree, {"V2X Robots", "[0]", "path"}, firstOf(1024, 32767));

    // The dashboard lies over the map view's corner and is cut at its edge:
    // the alerts line as written, up to the words' end, within the view.
    const auto* dashboard = window->findChild<Dashboard*>();
    ASSERT_NE(dashboard, nullptr);
    QString alertsLine;
    for (const QString& line : dashboard->text().split(QStringLiteral("<br>"))) {
      if (line.startsWith(QStringLiteral("Alerts : ")))
        alertsLine = QTextDocumentFragment::fromHtml(line).toPlainText();
    }
    const QString dashboardNotice = firstOf(64, 1025);
    ASSERT_TRUE(alertsLine.contains(dashboardNotice)) << alertsLine.toStdString();
    const int alertsLineEnd = dashboard->x() + dashboard->frameWidth() + dashboard->margin() +
                              dashboard->fontMetrics().horizontalAdvance(alertsLine.left(
                                  alertsLine.indexOf(dashboardNotice) + dashboardNotice.size()));
    EXPECT_LE(alertsLineEnd, dashboard->parentWidget()->width());

    bringForward(child<MapPage>("MapPage"));
    layOutOn(screen);
    expectNoticeInTree(*child<QTreeWidget>("mapInfoTreeWidget"), {"Map Info"},
                       QStringLiteral("first 16384 of 16385 features shown"));

    bringForward(child<V2xPage>("V2xPage"));
    layOutOn(screen);
    expectNoticeInList(*child<QListWidget>("robotListWidget"), 0,
                       QStringLiteral("path first 4096 of 32767 shown"));
    const QLabel* leftOut = child<QLabel>("leftOutLabel");
    EXPECT_TRUE(leftOut->isVisible());
    EXPECT_LE(leftOut->fontMetrics().horizontalAdvance(leftOut->text()),
              leftOut->contentsRect().width());

    bringForward(child<RoutePage>("RoutePage"));
    layOutOn(screen);
    expectNoticeInList(*child<QListWidget>("routeListWidget"), 0, firstOf(262144, 262145));
  }
}

}  // namespace

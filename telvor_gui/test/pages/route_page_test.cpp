/*
 * Drives the route page through its named actions, list and context menus, then checks the list
 * entries, the drawn scene items and the shared data model against one another. Most tests use a
 * fixture that wires a model, scene, view, tunnel item and page together; a scripted prompter
 * stands in for the dialogs and records what was asked. An answer has to be queued before the
 * action that asks for it is triggered, and a dialog with no queued answer counts as cancelled.
 * The tests rely on list rows, drawn items and model routes keeping the order in which routes were
 * added. The later tests feed the page from a bag whose navigation frames are set in memory, and
 * one test builds its own page to check what outlives it.
 */
#include "pages/route_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <boost/make_shared.hpp>

#include "core/data_center.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/route_result_item.h"
#include "planning_ros/move_to.h"
#include "quor_msgs/path2d.h"
#include "support/qt/navi_frames.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scene_items.h"
#include "support/qt/scripted_prompter.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/route.h"
#include "tools/route_file.h"

namespace {

using telvor_test::sceneItemsBottomToTop;
using telvor_test::ScriptedPrompter;

// Marks a pose without a heading. NaN is unequal even to itself, so the tests check headings with
// std::isnan rather than EXPECT_EQ.
constexpr float kNaN = NAN;

// Writes into the working directory, truncating what an earlier test or run left under the same
// name. A failed open ends just this helper with a fatal failure; the calling test runs on.
void writeFile(const QString& path, const QByteArray& contents) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(contents);
}

// Two line features: an L of 3 points (7 m) and a straight run of 2 (5 m).
const char* const kTwoRoutes = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "geometry": {"type": "LineString",
   "coordinates": [[0, 0], [3, 0], [3, 4]]}},
  {"type": "Feature", "geometry": {"type": "LineString",
   "coordinates": [[10, 10], [13, 14]]}}]})";

// Samples the middle of the icon, away from any border or blended edge. The icon must yield a
// pixmap of more than 8 pixels each way, or the sample falls outside the image.
QRgb iconColor(const QListWidgetItem* item) {
  return item->icon().pixmap(16, 16).toImage().pixel(8, 8);
}

// Members are built in declaration order and destroyed in reverse, so the page goes first, then
// the view and scene, then the model, and the prompter last. Keep that order when adding members,
// as the page holds pointers to the others.
class RoutePageTest : public ::testing::Test {
 protected:
  // Runs after the page is constructed. The scene takes ownership of the tunnel item here, the
  // view gets a real size for the fitting test, and showing the page lets the list lay out its
  // entries so that their rectangles can be used as click positions.
  RoutePageTest() {
    scene.addItem(tunnelItem);
    view.resize(400, 300);
    page.show();
    // The model's own start-up notes (no planner library here) are not the
    // page's questions.
    prompter.clear();
  }

  // Looks the widget up by object name at each call. A renamed widget gives null, which most
  // callers dereference unchecked.
  QListWidget* list() { return page.findChild<QListWidget*>("routeListWidget"); }
  QAction* action(const char* name) { return page.findChild<QAction*>(name); }
  // Picks out just the route items, so the tunnel item in the same scene does not shift the
  // indices. The scene owns the items: fetch the list again after a removal instead of keeping old
  // pointers.
  std::vector<RouteResultItem*> routeItems() {
    QList<RouteResultItem*> items = sceneItemsBottomToTop<RouteResultItem>(scene);
    return {items.begin(), items.end()};
  }
  QStringList entryTexts() {
    QStringList texts;
    for (int row = 0; row < list()->count(); ++row)
      texts << list()->item(row)->text();
    return texts;
  }

  // The file name is queued first because trigger() runs the page's handler, dialog included,
  // before it returns.
  void loadRoutes(const QString& path) {
    prompter.queueFileName(path);
    action("addRouteAction")->trigger();
  }

  // The context menu at the middle of the entry in `row`, or in the empty
  // part of the list below the entries when `row` is -1.
  std::unique_ptr<QMenu> menuAt(int row) {
    // The point is 5 pixels under the last entry's bottom edge, or 5 pixels from the top of an
    // empty list, so no entry lies beneath it.
    if (row < 0) {
      const int below =
          list()->count() == 0
              ? 5
              : list()->visualItemRect(list()->item(list()->count() - 1)).bottom() + 5;
      // With too many entries the point would leave the visible list and the result would say
      // nothing about its empty part, so tests using row -1 must keep the list short.
      EXPECT_LT(below, list()->viewport()->height());
      return page.makeRouteListContextMenu(QPoint(5, below));
    }
    // visualItemRect gives viewport coordinates, the same system as the point built for the empty
    // part above.
    return page.makeRouteListContextMenu(list()->visualItemRect(list()->item(row)).center());
  }
  static QStringList actionTexts(const QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions())
      texts << action->text();
    return texts;
  }
  // Triggers the entry `text` of the context menu of the entry in `row`.
  void triggerOnEntry(int row, const QString& text) {
    // The menu owns its actions, so it is held here until the triggered action has finished. A
    // null menu fails this helper but does not stop the calling test.
    std::unique_ptr<QMenu> menu = menuAt(row);
    ASSERT_TRUE(menu);
    for (QAction* action : menu->actions()) {
      if (action->text() == text) {
        // Returns straight after the first match, so the loop does not go on over the menu once
        // the handler has changed the page.
        action->trigger();
        return;
      }
    }
    // Reached when no text matches, so a renamed menu entry shows up as a failure instead of a
    // silently skipped step.
    FAIL() << "no menu entry " << text.toStdString();
  }

  // Declared before the model because the model already raises notes while it is being
  // constructed, and those have to land here rather than in real dialogs.
  ScriptedPrompter prompter;
  DataCenter model;
  QGraphicsScene scene;
  QGraphicsView view{&scene};
  // A raw pointer because the scene deletes the item once addItem has run; the page merely borrows
  // it. It must stay above the page, whose initialiser reads it.
  ObstacleMapItem* tunnelItem = new ObstacleMapItem;
  RoutePage page{nullptr, &model, &scene, &view, tunnelItem};
};

// The two arrays run in parallel and also fix the tool bar order: entry i must be the tool bar's
// action i, the very object found by name.
TEST_F(RoutePageTest, FormHasItsActionsAndListSettings) {
  EXPECT_EQ(page.objectName(), "RoutePage");
  EXPECT_EQ(page.windowTitle(), "Route");
  const char* const names[] = {"addRouteAction", "removeRouteAction", "routeSelectAllAction",
                               "routeSelectNoneAction", "routeInvertSelectionAction"};
  const char* const texts[] = {"Add route", "Remove route", "Select all routes", "Deselect route",
                               "Invert route selection"};
  auto* toolBar = page.findChild<QWidget*>("routeToolBar");
  ASSERT_TRUE(toolBar);
  ASSERT_EQ(toolBar->actions().size(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(names[i]);
    ASSERT_TRUE(action(names[i]));
    EXPECT_EQ(action(names[i])->text(), texts[i]);
    EXPECT_EQ(toolBar->actions()[i], action(names[i]));
  }
  // The custom policy makes Qt emit a signal for a right click instead of handling it in the
  // widget, and extended selection is what lets several routes be removed at once.
  EXPECT_EQ(list()->contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_EQ(list()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(RoutePageTest, LoadsEveryRouteOfAFileTitledWithTheFileName) {
  writeFile("two.geojson", kTwoRoutes);
  QSignalSpy added(&model, &DataCenter::routeAdded);
  loadRoutes("two.geojson");

  // A successful load asks for the file and nothing more; a second question here would be a
  // warning box.
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].kind, ScriptedPrompter::Kind::OpenFile);
  EXPECT_EQ(prompter.asked()[0].title, "Load Route GeoJSON");
  EXPECT_EQ(prompter.asked()[0].directory, ".");
  EXPECT_EQ(prompter.asked()[0].text, "GeoJSON (*.geojson)");

  EXPECT_EQ(added.count(), 2);
  ASSERT_EQ(model.routes.size(), 2u);
  EXPECT_EQ(model.routes.front()->name, "two.geojson");
  EXPECT_EQ(model.routes.front()->colour, QColor(Qt::black));
  // The lengths are sums of straight segments: 3 + 4 = 7 m for the L, and the square root of 3² +
  // 4² = 5 m for the straight run.
  EXPECT_EQ(entryTexts(), QStringList({"two.geojson, 7.00m, 3pts", "two.geojson, 5.00m, 2pts"}));
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(list()->item(row)->checkState(), Qt::Checked);
    EXPECT_EQ(iconColor(list()->item(row)), qRgb(0, 0, 0));
  }
  const std::vector<RouteResultItem*> items = routeItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->poses().size(), 3u);
  // Point 1 of the second feature is (13, 14). The file gives positions without headings, so theta
  // must arrive as NaN and not as 0, which would be a real heading.
  EXPECT_EQ(items[1]->poses()[1].x, 13.0f);
  EXPECT_TRUE(std::isnan(items[1]->poses()[1].theta));
}

// Covers three ways to fail: no such file, text that is not JSON, and valid JSON that holds a
// point instead of a line. Each must leave list, model and scene empty, which is checked once
// after the loop.
TEST_F(RoutePageTest, FileThatFailsToLoadIsReportedAndAddsNothing) {
  writeFile("broken.geojson", "{\"type\": ");
  writeFile("points.geojson", R"({"type": "Point", "coordinates": [1, 2]})");
  struct Case {
    const char* path;
    const char* error;
  };
  const Case cases[] = {{"missing.geojson", "File doesn't exist."},
                        {"broken.geojson", "Failed to parse contents as JSON."},
                        {"points.geojson", "No route data found in this file."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    prompter.clear();
    loadRoutes(c.path);
    // Question 0 is the file dialog itself, question 1 the warning that follows it.
    ASSERT_EQ(prompter.asked().size(), 2u);
    const ScriptedPrompter::Question& box = prompter.asked()[1];
    EXPECT_EQ(box.boxKind, Prompter::BoxKind::Warning);
    EXPECT_EQ(box.title, "Load Route GeoJSON");
    EXPECT_EQ(box.text,
              QString("Fail to load route from file: %1\nError message: %2").arg(c.path, c.error));
  }
  prompter.clear();
  action("addRouteAction")->trigger();  // cancelled: no file name
  EXPECT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(list()->count(), 0);
  EXPECT_TRUE(model.routes.empty());
  EXPECT_TRUE(routeItems().empty());
}

// Mixes two routes from a file with one added through the model, to show that both kinds obey the
// check boxes. The item pointers are fetched once, which holds because this test removes no route.
TEST_F(RoutePageTest, CheckBoxesShowAndHideTheDrawnRoutes) {
  writeFile("two.geojson", kTwoRoutes);
  loadRoutes("two.geojson");
  model.addRoute({{0, 0, 0}, {1, 0, 0}}, "third", Qt::red);
  const std::vector<RouteResultItem*> items = routeItems();
  ASSERT_EQ(items.size(), 3u);
  const auto visible = [&items] {
    std::vector<bool> flags;
    for (RouteResultItem* item : items)
      flags.push_back(item->isVisible());
    return flags;
  };

  list()->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(visible(), std::vector<bool>({true, false, true}));
  // The "select" actions work on the check marks, not on the highlighted rows: {shown, hidden,
  // shown} turns into {hidden, shown, hidden} although no row is highlighted.
  action("routeInvertSelectionAction")->trigger();
  EXPECT_EQ(visible(), std::vector<bool>({false, true, false}));
  EXPECT_EQ(list()->item(0)->checkState(), Qt::Unchecked);
  action("routeSelectAllAction")->trigger();
  EXPECT_EQ(visible(), std::vector<bool>({true, true, true}));
  action("routeSelectNoneAction")->trigger();
  EXPECT_EQ(visible(), std::vector<bool>({false, false, false}));
}

// Walks the branches in turn: an empty list is silent, a list with nothing selected gives a
// notice, and a selection asks for confirmation, answered first with No and then with Yes.
TEST_F(RoutePageTest, RemovesTheSelectedRoutesAfterConfirmation) {
  action("removeRouteAction")->trigger();
  EXPECT_TRUE(prompter.asked().empty()) << "nothing to remove, nothing asked";

  writeFile("two.geojson", kTwoRoutes);
  loadRoutes("two.geojson");
  sp<DisplayRoute> kept = model.addRoute({{0, 0, 0}, {1, 0, 0}}, "kept", Qt::red);
  prompter.clear();
  action("removeRouteAction")->trigger();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].boxKind, Prompter::BoxKind::Information);
  EXPECT_EQ(prompter.asked()[0].title, "Remove routes");
  EXPECT_EQ(prompter.asked()[0].text, "No route selected.");

  list()->item(0)->setSelected(true);
  list()->item(1)->setSelected(true);
  prompter.clear();
  prompter.queueButton(prompter_buttons::kNo);
  action("removeRouteAction")->trigger();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].boxKind, Prompter::BoxKind::Question);
  EXPECT_EQ(prompter.asked()[0].title, "Confirm removal");
  EXPECT_EQ(prompter.asked()[0].text, "Remove all selected routes?");
  EXPECT_EQ(list()->count(), 3);
  EXPECT_EQ(model.routes.size(), 3u);

  // The rows are not selected again after the No, so this second attempt also shows that a refused
  // removal keeps the selection.
  QSignalSpy removed(&model, &DataCenter::routeRemoved);
  prompter.queueButton(prompter_buttons::kYes);
  action("removeRouteAction")->trigger();
  EXPECT_EQ(removed.count(), 2);
  EXPECT_EQ(entryTexts(), QStringList({"kept, 1.00m, 2pts"}));
  ASSERT_EQ(routeItems().size(), 1u);
  EXPECT_EQ(routeItems()[0]->title(), "kept");
  ASSERT_EQ(model.routes.size(), 1u);
  // Compares the shared pointers, so the surviving route must be the same object that addRoute
  // returned, not an equal copy.
  EXPECT_EQ(model.routes.front(), kept);

  // Removal elsewhere (through the model) takes the entry away as well.
  EXPECT_TRUE(model.removeRoute(kept));
  EXPECT_EQ(list()->count(), 0);
  EXPECT_TRUE(routeItems().empty());
  EXPECT_TRUE(prompter.allAnswered());
}

// The page answers with a null menu rather than an empty one when it has nothing to offer, so
// callers must check before showing it.
TEST_F(RoutePageTest, MenuOfAnEntryListsThePerRouteActions) {
  model.addRoute({{0, 0, 0}, {1, 0, 0}}, "r", Qt::red);
  std::unique_ptr<QMenu> menu = menuAt(0);
  ASSERT_TRUE(menu);
  EXPECT_EQ(actionTexts(*menu),
            QStringList({"Copy shape points", "Export as GeoJSON...", "Show tunnel costmap",
                         "Generate pathway costmap", "Set as reference route", "Change color...",
                         "Change title...", "Simplify"}));
  EXPECT_FALSE(menuAt(-1)) << "no bag: nothing to offer outside the entries";
}

// Headings are turned from radians into degrees, so 1.5707964 gives 90 and -0.5 gives -28.6479.
// Numbers carry six significant digits, hence 1234567.8 becomes 1.23457e+06. The route of a single
// point yields the header line alone.
TEST_F(RoutePageTest, CopiesShapePointsWithHeadingsInDegrees) {
  writeFile("one.geojson",
            R"({"type": "LineString", "coordinates": [[0.5, -1.25], [1234567.8, 2]]})");
  loadRoutes("one.geojson");
  model.addRoute({{1.0f, 2.0f, 1.5707964f}, {2.0f, 2.0f, -0.5f}}, "with headings", Qt::blue);
  model.addRoute({{4.0f, 4.0f, 0.0f}}, "single", Qt::blue);
  EXPECT_EQ(list()->item(2)->text(), "single, 0.00m, 1pts");

  struct Case {
    int row;
    const char* text;
  };
  const Case cases[] = {{0, "x,y,heading\n0.5,-1.25,nan\n1.23457e+06,2,nan"},
                        {1, "x,y,heading\n1,2,90\n2,2,-28.6479"},
                        {2, "x,y,heading"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Overwrites the previous case's text, so an action that copies nothing cannot pass on
    // leftovers.
    QGuiApplication::clipboard()->setText("before");
    triggerOnEntry(c.row, "Copy shape points");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text);
  }
}

// A route as long as a path message can be (tens of millions of poses) is
// drawn up to the bound, and its entry says how much was left out; the
// model keeps the whole route.
TEST_F(RoutePageTest, ARouteAboveTheBoundDrawsItsFirstPosesAndItsEntrySaysSo) {
  // One route sits exactly at the bound and one a single pose above it, to catch an off-by-one.
  // Poses lie 1 m apart along x, so the last x shown tells where drawing stopped.
  const size_t bound = RouteResultItem::kMaxShownPoses;
  std::vector<kivo::Pose2> poses(bound + 1);
  for (size_t i = 0; i < poses.size(); ++i)
    poses[i] = {float(i), 0.0f, 0.0f};
  model.addRoute({poses.begin(), poses.begin() + long(bound)}, "at", Qt::red);
  model.addRoute(poses, "past", Qt::red);

  const std::vector<RouteResultItem*> items = routeItems();
  ASSERT_EQ(items.size(), 2u);
  for (RouteResultItem* item : items) {
    SCOPED_TRACE(item->title().toStdString());
    ASSERT_EQ(item->poses().size(), bound);
    EXPECT_EQ(item->poses().back().x, float(bound - 1));
  }
  // Length and count both describe the drawn part: bound poses at 1 m spacing span bound - 1
  // metres, for the longer route too.
  const QString drawn = QStringLiteral(", %1.00m, %2pts").arg(bound - 1).arg(bound);
  const QString leftOut = QStringLiteral("first %1 of %2 shown: ").arg(bound).arg(bound + 1);
  EXPECT_EQ(entryTexts(), QStringList({"at" + drawn, leftOut + "past" + drawn}));
  EXPECT_EQ(model.routes.back()->points.size(), bound + 1);
}

// The coordinates are exact binary fractions, so they survive the trip through text and can be
// compared for equality. The headings 0.3 and 0.1 are there to be lost.
TEST_F(RoutePageTest, ExportsARouteThatReadsBackEqual) {
  model.addRoute({{1.5f, 2.25f, 0.3f}, {4.0f, -2.0f, 0.1f}, {8.125f, 0.0f, kNaN}}, "r", Qt::red);

  prompter.queueFileName("out.geojson");
  triggerOnEntry(0, "Export as GeoJSON...");
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].kind, ScriptedPrompter::Kind::SaveFile);
  EXPECT_EQ(prompter.asked()[0].title, "Export path as GeoJSON");
  EXPECT_EQ(prompter.asked()[0].directory, ".");
  EXPECT_EQ(prompter.asked()[0].text, "GeoJSON (*.geojson)");

  loadRoutes("out.geojson");
  ASSERT_EQ(model.routes.size(), 2u);
  // Loading adds a second route beside the exported one, so the copy that was read back is the
  // last in the model.
  const sp<DisplayRoute> back = model.routes.back();
  EXPECT_EQ(back->name, "out.geojson");
  ASSERT_EQ(back->points.size(), 3u);
  const float xs[] = {1.5f, 4.0f, 8.125f};
  const float ys[] = {2.25f, -2.0f, 0.0f};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back->points[i].x, xs[i]);
    EXPECT_EQ(back->points[i].y, ys[i]);
    EXPECT_TRUE(std::isnan(back->points[i].theta)) << "files carry no headings";
  }

  // A folder that does not exist cannot take the file; a cancelled dialog
  // ends quietly.
  prompter.clear();
  prompter.queueFileName("no_such_folder/out.geojson");
  triggerOnEntry(0, "Export as GeoJSON...");
  triggerOnEntry(0, "Export as GeoJSON...");
  // The first attempt accounts for two questions, the save dialog and the warning; the second has
  // no queued name and adds just its dialog.
  ASSERT_EQ(prompter.asked().size(), 3u);
  EXPECT_EQ(prompter.asked()[1].boxKind, Prompter::BoxKind::Warning);
  EXPECT_EQ(prompter.asked()[1].title, "Export path as GeoJSON");
  EXPECT_EQ(prompter.asked()[1].text, "Error in exporting path as GeoJSON.");
  EXPECT_EQ(prompter.asked()[2].kind, ScriptedPrompter::Kind::SaveFile);
}

TEST_F(RoutePageTest, ChangedColourAndTitleStayWithTheEntryAndReachTheSimplifiedCopy) {
  writeFile("aisle.geojson",
            R"({"type": "LineString", "coordinates": [[0, 0], [1, 0], [2, 0], [8, 0], [9, 0.01],
                                                       [10, 0]]})");
  loadRoutes("aisle.geojson");
  const sp<DisplayRoute> route = model.routes.front();
  // The pointer stays valid through the test because colour and title are changed on the existing
  // item. at() throws on an empty list instead of reading past its end.
  RouteResultItem* item = routeItems().at(0);

  prompter.clear();
  triggerOnEntry(0, "Change color...");  // cancelled: nothing changes
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].kind, ScriptedPrompter::Kind::Color);
  EXPECT_EQ(prompter.asked()[0].title, "");
  EXPECT_EQ(item->color(), QColor(Qt::black));

  prompter.queueColor(QColor(200, 10, 20));
  triggerOnEntry(0, "Change color...");
  EXPECT_EQ(item->color(), QColor(200, 10, 20));
  EXPECT_EQ(item->pen().color(), QColor(200, 10, 20));
  EXPECT_EQ(iconColor(list()->item(0)), qRgb(200, 10, 20));
  EXPECT_EQ(route->colour, QColor(Qt::black)) << "the model's route keeps its colour";

  prompter.clear();
  prompter.queueText(true, "Aisle 3");
  triggerOnEntry(0, "Change title...");
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].kind, ScriptedPrompter::Kind::Text);
  EXPECT_EQ(prompter.asked()[0].title, "Route title");
  EXPECT_EQ(prompter.asked()[0].text, "Change title to:");
  EXPECT_EQ(list()->item(0)->text(), "Aisle 3");
  EXPECT_EQ(item->title(), "Aisle 3");
  // The label keeps the text made from the model's name even though the title has changed. The
  // tiny sideways step of 0.01 m adds about 0.0001 m, which rounds away to 10.00m.
  EXPECT_EQ(item->label(), "aisle.geojson, 10.00m, 6pts");
  EXPECT_EQ(route->name, "aisle.geojson");

  // The copy takes its name and colour from the drawn item, not from the model's route, which is
  // still black and named after the file.
  triggerOnEntry(0, "Simplify");
  ASSERT_EQ(model.routes.size(), 2u);
  const sp<DisplayRoute> simplified = model.routes.back();
  EXPECT_EQ(simplified->name, "Aisle 3 (Simplified)");
  EXPECT_EQ(simplified->colour, QColor(200, 10, 20));
  EXPECT_LT(simplified->points.size(), 6u);
  EXPECT_EQ(list()->count(), 2);
  // The point count is left open, since it depends on how far the simplification goes; the check
  // above merely demands fewer than 6.
  EXPECT_TRUE(list()->item(1)->text().startsWith("Aisle 3 (Simplified), 10.00m, "));
  EXPECT_EQ(iconColor(list()->item(1)), qRgb(200, 10, 20));
}

// Pathways accumulate, one for each trigger, while there is a single pathway costmap. The
// reference route is a copy of the L, whose third point is (3, 4).
TEST_F(RoutePageTest, RouteBecomesAPathwayAndTheReferenceRoute) {
  writeFile("two.geojson", kTwoRoutes);
  loadRoutes("two.geojson");

  QSignalSpy pathway(&model, &DataCenter::pathwayChanged);
  triggerOnEntry(0, "Generate pathway costmap");
  triggerOnEntry(1, "Generate pathway costmap");
  EXPECT_EQ(pathway.count(), 2);
  EXPECT_EQ(model.pathways.size(), 2u);
  ASSERT_TRUE(model.pathwayCostmap);

  QSignalSpy reference(&model, &DataCenter::referenceRouteChanged);
  triggerOnEntry(0, "Set as reference route");
  ASSERT_EQ(reference.count(), 1);
  ASSERT_EQ(model.referenceRoute.size(), 3u);
  EXPECT_EQ(model.referenceRoute[2].x, 3.0f);
  EXPECT_EQ(model.referenceRoute[2].y, 4.0f);
}

TEST_F(RoutePageTest, TunnelCostmapOfARouteReplacesTheSharedItemsCostmap) {
  writeFile("two.geojson", kTwoRoutes);
  loadRoutes("two.geojson");
  model.addRoute({{50, 50, 0}}, "single", Qt::red);
  // Maps the item's outline to scene coordinates, so it can be compared with route positions
  // directly.
  const auto tunnelArea = [this] { return tunnelItem->mapRectToScene(tunnelItem->outline()); };
  const auto covers = [](const QRectF& area, QRectF route, double margin) {
    return area.contains(route.adjusted(-margin, -margin, margin, margin));
  };

  // The radius is read when the action runs. The two margins bracket it: at 1 m the area must
  // reach 0.9 m beyond the route's bounds but not 1.5 m.
  model.planningOptions.tunnelRadius = 1.0f;
  triggerOnEntry(0, "Show tunnel costmap");
  QRectF area = tunnelArea();
  EXPECT_TRUE(covers(area, QRectF(0, 0, 3, 4), 0.9)) << "the corridor reaches the radius";
  EXPECT_FALSE(covers(area, QRectF(0, 0, 3, 4), 1.5));

  model.planningOptions.tunnelRadius = 2.0f;
  triggerOnEntry(0, "Show tunnel costmap");
  EXPECT_TRUE(covers(tunnelArea(), QRectF(0, 0, 3, 4), 1.9)) << "the option's radius is used";

  triggerOnEntry(1, "Show tunnel costmap");
  area = tunnelArea();
  EXPECT_TRUE(covers(area, QRectF(10, 10, 3, 4), 1.9));
  // With a radius of 2 m the second tunnel starts near (8, 8), so (3, 4), the end of the first
  // route, must lie outside unless the old costmap was kept.
  EXPECT_FALSE(area.contains(QPointF(3, 4))) << "the first route's tunnel is gone";

  triggerOnEntry(2, "Show tunnel costmap");  // no points drawn: nothing shown
  EXPECT_TRUE(tunnelItem->outline().isNull());
}

// Emits the list's signal directly, so no mouse position is involved. The far route spans 20 m by
// 10 m; an unscaled view 400 pixels wide would show about 400 units, well above the limit of twice
// the route's width.
TEST_F(RoutePageTest, DoubleClickFitsTheViewOnTheRoute) {
  model.addRoute({{0, 0, 0}, {1, 0, 0}}, "near", Qt::red);
  model.addRoute({{100, 50, 0}, {120, 60, 0}}, "far", Qt::red);
  emit list()->itemDoubleClicked(list()->item(1));
  const QRectF shown = view.mapToScene(view.viewport()->rect()).boundingRect();
  const QRectF route = routeItems().at(1)->sceneBoundingRect();
  EXPECT_TRUE(shown.contains(route));
  EXPECT_LT(shown.width(), 2 * route.width()) << "fitted, not merely centred";
  EXPECT_FALSE(shown.contains(QPointF(0, 0)));
}

// Three routes mark the page's lifetime. The one added before is never listed, the one added
// during is drawn, and the one added after gets no item because the page no longer listens. The
// page must also cope with a null view and tunnel item here.
TEST(RoutePage, DrawnRoutesStayInTheSceneWhenThePageGoes) {
  ScriptedPrompter prompter;
  DataCenter model;
  QGraphicsScene scene;
  model.addRoute({{0, 0, 0}, {1, 0, 0}}, "before", Qt::red);
  {
    RoutePage page(nullptr, &model, &scene, nullptr, nullptr);
    EXPECT_EQ(page.findChild<QListWidget*>("routeListWidget")->count(), 0)
        << "routes held before the page was made are not listed";
    model.addRoute({{0, 0, 0}, {2, 0, 0}}, "during", Qt::red);
    ASSERT_EQ(sceneItemsBottomToTop<RouteResultItem>(scene).size(), 1);
  }
  model.addRoute({{0, 0, 0}, {3, 0, 0}}, "after", Qt::red);
  // Removes "before", which has no item, so the drawn "during" must be untouched.
  EXPECT_TRUE(model.removeRoute(model.routes.front()));
  const QList<RouteResultItem*> items = sceneItemsBottomToTop<RouteResultItem>(scene);
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0]->title(), "during");
}

// A bag whose navigation frames are `frames` (the file itself is empty).
sp<quor::BagMaps> bagWithFrames(const std::vector<quor::NaviFrame>& frames) {
  { telvor_test::TestBagWriter writer("frames.bag"); }
  // The writer above has been destroyed by now, so the file is finished before it is opened. A
  // failed open is handed on as null, which callers check before using the bag.
  sp<quor::BagMaps> bag = quor::BagMaps::create("frames.bag");
  if (bag)
    bag->setNaviFrames(quor::NaviFrameStore(frames));
  return bag;
}

// The given route is a flat list of alternating x and y values, so {7, 8, 9, 10} means the points
// (7, 8) and (9, 10).
planning_ros::MoveTo moveToWithRoute(std::vector<float> givenRoute) {
  planning_ros::MoveTo moveTo;
  moveTo.given_route = std::move(givenRoute);
  return moveTo;
}

// A path or given route of more points than the map draws is kept only as
// far as it is drawn; its entry says how many of all, also after a new
// title.
TEST_F(RoutePageTest, AFramesRouteAboveTheBoundIsKeptAsFarAsItIsDrawn) {
  using telvor_test::share;
  // The path exceeds the bound by 3 points and the given route by 2, so an entry that reports the
  // other's total is caught.
  const size_t bound = RouteResultItem::kMaxShownPoses;
  std::vector<quor_msgs::PlanarPose> pathPoses(bound + 3);
  std::vector<float> given((bound + 2) * 2);
  for (size_t i = 0; i < pathPoses.size(); ++i)
    pathPoses[i].x = float(i);
  // Fills the x values alone: index 6 becomes x = 3 of point 3, and each y stays 0 from the
  // vector's initialisation.
  for (size_t i = 0; i < given.size(); i += 2)
    given[i] = float(i / 2);
  auto path = boost::make_shared<quor_msgs::Path2D>();
  path->points = pathPoses;
  const boost::shared_ptr<const quor_msgs::Path2D> shownPath = path;
  telvor_test::NaviFrameSequence frames;
  frames.frameAt(1.0)
      .put(&quor::NaviFrame::path, "/path", shownPath)
      .put(&quor::NaviFrame::moveTo, "/planning/move_to", share(moveToWithRoute(given)));
  sp<quor::BagMaps> bag = bagWithFrames(frames.frames());
  ASSERT_TRUE(bag);
  model.setBagMaps(bag);
  // The menu is built from the current frame, so bag and frame index must be set before menuAt.
  model.setCurrentNaviFrameIndex(0);
  std::unique_ptr<QMenu> menu = menuAt(-1);
  ASSERT_TRUE(menu);
  ASSERT_EQ(actionTexts(*menu),
            QStringList({"Add current path as route.", "Add current given route."}));
  menu->actions()[0]->trigger();
  menu->actions()[1]->trigger();

  ASSERT_EQ(model.routes.size(), 2u);
  const struct {
    const char* name;
    size_t total;
  } cases[] = {{"/path", bound + 3}, {"Given route", bound + 2}};
  int row = 0;
  for (const sp<DisplayRoute>& route : model.routes) {
    const auto& c = cases[row];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(route->name, c.name);
    ASSERT_EQ(route->points.size(), bound);
    EXPECT_EQ(route->points.back().x, float(bound - 1));
    // points holds just the drawn part, while pointCount() still reports how many there were in
    // the message.
    EXPECT_EQ(route->pointCount(), c.total);
    const QString leftOut = QStringLiteral("first %1 of %2 shown: ").arg(bound).arg(c.total);
    EXPECT_TRUE(entryTexts()[row].startsWith(leftOut + c.name)) << qPrintable(entryTexts()[row]);
    prompter.queueText(true, "renamed");
    triggerOnEntry(row, "Change title...");
    // 7 is the length of "renamed". The note on left-out points must stay in front of the new
    // title, or the user would take the shortened route for the whole.
    EXPECT_EQ(entryTexts()[row].left(leftOut.size() + 7), leftOut + "renamed");
    ++row;
  }
}

TEST_F(RoutePageTest, MenuOutsideTheEntriesAddsTheFramesPathAndGivenRoute) {
  using telvor_test::share;
  // Each frame adds one thing to what came before: nothing, a path, a valid given route, then a
  // given route with an odd number of values.
  telvor_test::NaviFrameSequence frames;
  frames.frameAt(0.0);  // neither a path nor a given route
  frames.frameAt(1.0).put(&quor::NaviFrame::path, "/path",
                          telvor_test::path2dMsg({{1, 2, 0.5f}, {3, 4, 1.0f}, {5, 4, 1.5f}}));
  frames.frameAt(2.0).put(&quor::NaviFrame::moveTo, "/planning/move_to",
                          share(moveToWithRoute({7, 8, 9, 10})));
  frames.frameAt(3.0).put(&quor::NaviFrame::moveTo, "/planning/move_to",
                          share(moveToWithRoute({7, 8, 9})));
  sp<quor::BagMaps> bag = bagWithFrames(frames.frames());
  ASSERT_TRUE(bag);
  model.setBagMaps(bag);
  // Gives the list one entry, so row -1 really means the space below entries and not an empty
  // list. It is also the route skipped in the checks below.
  model.addRoute({{0, 0, 0}, {1, 0, 0}}, "listed", Qt::red);

  ASSERT_EQ(model.currentNaviFrameIndex, 0);
  EXPECT_FALSE(menuAt(-1)) << "nothing in this frame to add";

  model.setCurrentNaviFrameIndex(1);
  std::unique_ptr<QMenu> menu = menuAt(-1);
  ASSERT_TRUE(menu);
  EXPECT_EQ(actionTexts(*menu), QStringList({"Add current path as route."}));

  // Path of frame 1 and the given route of frame 2 both show in frame 2;
  // the menu keeps what it was built from when the frame changes.
  model.setCurrentNaviFrameIndex(2);
  menu = menuAt(-1);
  ASSERT_TRUE(menu);
  ASSERT_EQ(actionTexts(*menu),
            QStringList({"Add current path as route.", "Add current given route."}));
  // Frame 0 has neither path nor given route, so the actions can add both routes only from data
  // they hold themselves.
  model.setCurrentNaviFrameIndex(0);
  menu->actions()[0]->trigger();
  menu->actions()[1]->trigger();
  ASSERT_EQ(model.routes.size(), 3u);
  const sp<DisplayRoute> path = *std::next(model.routes.begin());
  const sp<DisplayRoute> given = model.routes.back();
  EXPECT_EQ(path->name, "/path");
  EXPECT_EQ(path->colour, QColor(Qt::black));
  ASSERT_EQ(path->points.size(), 3u);
  EXPECT_EQ(path->points[1].x, 3.0f);
  EXPECT_EQ(path->points[1].theta, 1.0f);
  EXPECT_EQ(given->name, "Given route");
  ASSERT_EQ(given->points.size(), 2u);
  EXPECT_EQ(given->points[1].x, 9.0f);
  EXPECT_EQ(given->points[1].y, 10.0f);
  EXPECT_TRUE(std::isnan(given->points[1].theta));
  // The path measures 2.83 + 2 = 4.83 m over its two segments, and the given route 2.83 m over
  // one.
  EXPECT_EQ(entryTexts().mid(1), QStringList({"/path, 4.83m, 3pts", "Given route, 2.83m, 2pts"}));

  model.setCurrentNaviFrameIndex(3);
  menu = menuAt(-1);
  ASSERT_TRUE(menu);
  // The path of frame 1 still shows in frame 3, but the three values {7, 8, 9} cannot be paired,
  // and the valid given route of frame 2 must not take their place.
  EXPECT_EQ(actionTexts(*menu), QStringList({"Add current path as route."}))
      << "an odd count of given-route values is no route";
}

}  // namespace

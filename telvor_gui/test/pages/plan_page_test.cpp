// The plan page on a real model: planning through the real planner library
// on a static map written by the test, results listed and drawn into a
// scene, the result and pose menus, and the potential fields.

#include "pages/plan_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <cmath>
#include <string>
#include <vector>

#include <planning_ros/move_to.h>

#include "core/data_center.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/potential_map_item.h"
#include "graphics/route_result_item.h"
#include "pages/navi_test_bag.h"
#include "planner_api/planner_debug_info.h"
#include "support/built_file.h"
#include "support/qt/qt_printers.h"
#include "support/qt/scene_items.h"
#include "support/qt/scripted_prompter.h"
#include "support/static_map_files.h"
#include "tools/route_file.h"
#include "tools/static_map_loader.h"

namespace {

using telvor_test::ScriptedPrompter;
using telvor_test::Visibility;

// Initialised before main() runs; the fixture's constructor hands it to each test's DataCenter as
// the planner library to load.
const std::string kLibraryPath = telvor_test::builtFile("telvor_ros.dll");

Some<kivo::Pose2> pose(float x, float y, float theta = 0.0f) {
  return Some<kivo::Pose2>(kivo::Pose2{x, y, theta});
}

// A 10 m x 10 m static map at 0.05 m, origin (0, 0): a wall 2 m thick from
// x = 4 m to 6 m with a door from y = 4.25 m to 5.75 m.
void loadWallMap(DataCenter& model) {
  // 200 cells of 0.05 m make the 10 m side, and 200 x 200 gives the 40000 cells that the
  // kept-field test counts on.
  constexpr int kSide = 200;
  std::vector<uint8_t> pixels(size_t(kSide) * kSide, 254);
  for (int my = 0; my < kSide; ++my) {
    // Columns 80 to 119 are the wall: 80 x 0.05 = 4 m and 120 x 0.05 = 6 m.
    for (int mx = 80; mx < 120; ++mx) {
      // Rows 85 to 114 stay open as the door: 85 x 0.05 = 4.25 m and 115 x 0.05 = 5.75 m, a gap of
      // 30 cells or 1.5 m.
      if (!(my >= 85 && my < 115)) {
        // Image rows run from the top down while map y runs up, so the row is flipped: my = 0
        // lands in image row 199, and the cell (80, 0) at index 199 x 200 + 80 = 39880.
        pixels[size_t(kSide - 1 - my) * kSide + size_t(mx)] = 0;
      }
    }
  }
  telvor_test::writeGreyPng("wall.png", kSide, kSide, pixels);
  telvor_test::writeTextFile(
      "wall.json", R"({"image": "wall.png", "resolution": 0.05, "origin": [0.0, 0.0, 0.0], )"
                   R"("occupied_thresh": 65, "free_thresh": 196})");
  quor::StaticMapLoader loader;
  // A failure returns from this helper alone, leaving the model without the map; the calling test
  // continues and fails at its planning checks.
  ASSERT_TRUE(loader.loadFromJson("wall.json"));
  model.setStaticMap(loader.mapMsg, loader.mapInfoMsg, loader.rawMapMsg);
}

QStringList actionTexts(const QMenu* menu) {
  QStringList texts;
  // A null menu reads as an empty list, so a comparison with expected entries fails instead of
  // crashing. A check for an empty list therefore accepts both a null menu and one without
  // entries.
  if (menu == nullptr) {
    return texts;
  }
  for (const QAction* action : menu->actions()) {
    // Separators become "-", so the comparisons cover the grouping of the entries as well as their
    // order.
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  }
  return texts;
}

void trigger(QMenu* menu, const QString& text) {
  ASSERT_NE(menu, nullptr);
  // Takes the first entry whose text matches exactly and returns right after triggering it,
  // without touching the menu again; falling out of the loop is the failure.
  for (QAction* action : menu->actions()) {
    if (action->text() == text) {
      action->trigger();
      return;
    }
  }
  FAIL() << "no entry " << text.toStdString();
}

sp<DisplayRoute> displayRoute(const QString& name, const QColor& colour,
                              std::vector<kivo::Pose2> points) {
  // The fields are set directly, without the planner, so a test can build results that a real run
  // would hardly give, such as one without points.
  sp<DisplayRoute> route = DisplayRoute::make();
  route->name = name;
  route->colour = colour;
  route->points = std::move(points);
  return route;
}

class PlanPageTest : public ::testing::Test {
 protected:
  // The page keeps working on the model, the scene and the tunnel item, so these members are
  // declared before it and outlive it: members are destroyed in reverse order.
  PlanPageTest()
      : model(kLibraryPath), tunnel(new ObstacleMapItem()), page(nullptr, &model, &scene, tunnel) {
    // The scene takes ownership of the item and deletes it; the fixture's raw pointer is just for
    // looking at it.
    scene.addItem(tunnel);
  }

  template <class Widget>
  Widget* child(const char* name) {
    Widget* widget = page.findChild<Widget*>(name);
    // ASSERT cannot be used in a function that returns a value. The failure is recorded with the
    // name, but callers use the pointer at once, so a misspelt name still crashes the test after
    // the message.
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QListWidget* list() { return child<QListWidget>("routeResultListWidget"); }
  QStringList rowTexts() {
    QStringList texts;
    // Hidden rows are included, so the indices here match those of list()->item().
    for (int i = 0; i < list()->count(); ++i) {
      texts << list()->item(i)->text();
    }
    return texts;
  }
  // Replaces the model's results as a planning run does and announces them.
  void setResults(std::vector<sp<DisplayRoute>> results) {
    // The results have to be in place before the signal, since the page reads them while it
    // handles it.
    model.routeResults = std::move(results);
    emit model.routeResultChanged();
  }
  // The wall map, every router enabled, start and end on either side of
  // the wall.
  void readyToPlanWithEveryRouter() {
    loadWallMap(model);
    // Iterates by reference; a copy of the option would leave the model's routers as they were.
    for (RouterOption& option : model.planningOptions.routers) {
      option.enabled = true;
    }
    // (2, 8) lies left of the wall and (8, 2) right of it, so a route has to come down to the door
    // between y = 4.25 m and 5.75 m and runs through many points.
    model.setStartPose(pose(2, 8));
    model.setEndPose(pose(8, 2));
  }
  // The point is in the coordinates of the list's viewport, which is what resultMenu() is given to
  // find the row.
  QPoint rowPoint(int row) { return list()->visualItemRect(list()->item(row)).center(); }
  void selectPotentials(int index) {
    child<QComboBox>("potentialSourceComboBox")->setCurrentIndex(index);
  }

  // Declared first and so destroyed last: scripted answers are available through the whole life of
  // the model and the page.
  ScriptedPrompter prompter;
  DataCenter model;
  QGraphicsScene scene;
  ObstacleMapItem* tunnel;
  PlanPage page;
};

TEST_F(PlanPageTest, FormStartsWithoutReadingTheModel) {
  EXPECT_EQ(page.windowTitle(), "Plan");
  EXPECT_EQ(page.objectName(), "PlanPage");
  EXPECT_EQ(child<QLineEdit>("startPoseEdit")->text(), "N/A");
  EXPECT_EQ(child<QLineEdit>("endPoseEdit")->text(), "N/A");
  EXPECT_EQ(child<QLineEdit>("secondaryStartPoseEdit")->text(), "N/A");
  EXPECT_EQ(child<QLineEdit>("referenceRouteEdit")->text(), "Primary route result.");
  QComboBox* sources = child<QComboBox>("potentialSourceComboBox");
  ASSERT_EQ(sources->count(), 3);
  for (int i = 0; i < 3; ++i) {
    // The item data repeats the row number, and selectPotentials() relies on that order: 0 for
    // none, 1 for NavFn A*, 2 for NavFn Dijkstra.
    EXPECT_EQ(sources->itemData(i, Qt::UserRole), QVariant(i));
  }
  EXPECT_EQ(sources->itemText(0), "None");
  EXPECT_EQ(sources->itemText(1), "NavFn A*");
  EXPECT_EQ(sources->itemText(2), "NavFn Dijkstra");
  EXPECT_EQ(sources->currentIndex(), 0);
  // The potential item exists and sits in the scene from the start; choosing a source changes its
  // visibility, not its presence.
  ASSERT_NE(page.potentialItem(), nullptr);
  EXPECT_EQ(page.potentialItem()->scene(), &scene);
  EXPECT_FALSE(page.potentialItem()->isVisible());
  EXPECT_EQ(child<QAction>("removeAllResultsAction")->toolTip(), "Remove All");
}

TEST_F(PlanPageTest, PoseRowsShowHeadingsFromTheForwardAxis) {
  struct Case {
    const char* why;
    Some<kivo::Pose2> pose;
    QString text;
  };
  // The shown heading is the yaw in degrees less 90, brought into 0 to 360: 0 - 90 gives 270, 180
  // - 90 gives 90, and -90 - 90 gives 180. Coordinates are cut to six significant digits, so
  // 12.3456789 reads 12.3457.
  const Case cases[] = {
      {"yaw 0 is 270", pose(1, 2, 0.0f), "(1,2,270)"},
      {"yaw pi/2 is 0", pose(-1.5f, 0.25f, 1.5707964f), "(-1.5,0.25,0)"},
      {"yaw pi is 90", pose(12.3456789f, 0, 3.14159265f), "(12.3457,0,90)"},
      {"negative yaw", pose(0, 0, -1.5707964f), "(0,0,180)"},
      {"unset pose", Some<kivo::Pose2>(), "N/A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // All three poses get the same value so that one expected text serves the three rows. The
    // unset case comes last, which also checks that a row showing a pose goes back to "N/A".
    model.setStartPose(c.pose);
    model.setEndPose(c.pose);
    model.setSecondaryStartPose(c.pose);
    EXPECT_EQ(child<QLineEdit>("startPoseEdit")->text(), c.text);
    EXPECT_EQ(child<QLineEdit>("endPoseEdit")->text(), c.text);
    EXPECT_EQ(child<QLineEdit>("secondaryStartPoseEdit")->text(), c.text);
  }
}

TEST_F(PlanPageTest, PlanningThroughTheLibraryListsAndDrawsEveryResult) {
  readyToPlanWithEveryRouter();

  // A failed precondition only shows its message.
  model.setStartPose(Some<kivo::Pose2>());
  // Everything but the start pose is in place, so the message can come from that one missing
  // precondition.
  child<QAction>("startPlanningAction")->trigger();
  EXPECT_EQ(child<QTextEdit>("planningMessageTextEdit")->toPlainText(), "No start pose set.");
  EXPECT_EQ(list()->count(), 0);

  model.setStartPose(pose(2, 8));
  child<QAction>("startPlanningAction")->trigger();
  EXPECT_EQ(child<QTextEdit>("planningMessageTextEdit")->toPlainText(), model.planningMessage);
  // One result for each of the three enabled routers, in the order of the names below.
  ASSERT_EQ(model.routeResults.size(), 3u);
  ASSERT_EQ(list()->count(), 3);
  ASSERT_EQ(page.drawnResults().size(), 3u);
  const QStringList names{"NavFn A*(1st)", "NavFn Dijkstra(1st)", "Theta*(1st)"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const sp<DisplayRoute>& result = model.routeResults[size_t(i)];
    ASSERT_GT(result->points.size(), 10u);
    EXPECT_EQ(result->name, names[i]);
    // Drawn items and model results share an index here because every result has points; a result
    // without points gets no drawn item and shifts the later ones.
    RouteResultItem* drawn = page.drawnResults()[size_t(i)];
    EXPECT_EQ(drawn->scene(), &scene);
    EXPECT_TRUE(drawn->isVisible());
    EXPECT_EQ(drawn->color(), result->colour);
    QListWidgetItem* row = list()->item(i);
    EXPECT_EQ(row->text(), drawn->label());
    EXPECT_TRUE(row->text().startsWith(names[i] + ", "));
    // The point count is checked exactly, but the length in front of it is left open because it
    // depends on the route the planner finds.
    EXPECT_TRUE(row->text().endsWith(QStringLiteral("m, %1pts").arg(result->points.size())));
    EXPECT_EQ(row->checkState(), Qt::Checked);
    EXPECT_EQ(row->data(Qt::UserRole), QVariant(i));
    // Samples the middle of the 16 x 16 icon, away from its edges, to see that the row carries the
    // colour of its drawn route.
    EXPECT_EQ(row->icon().pixmap(16, 16).toImage().pixelColor(8, 8), result->colour);
  }

  // The run clears the results (and so the list) before it plans: a row of
  // another router starts checked, whatever the row at its place was, and
  // with a single router the surplus rows go.
  list()->item(0)->setCheckState(Qt::Unchecked);
  // Unchecking a row hides its drawn item at once, without another run.
  EXPECT_FALSE(page.drawnResults()[0]->isVisible());
  for (RouterOption& option : model.planningOptions.routers) {
    // Assigns the flag for every router, which switches the other two off as well as leaving this
    // one on.
    option.enabled = option.name == "NavFn Dijkstra";
  }
  child<QAction>("startPlanningAction")->trigger();
  ASSERT_EQ(model.routeResults.size(), 1u);
  ASSERT_EQ(list()->count(), 1);
  EXPECT_EQ(list()->item(0)->checkState(), Qt::Checked);
  ASSERT_EQ(page.drawnResults().size(), 1u);
  EXPECT_TRUE(page.drawnResults()[0]->isVisible());
  // Counts in the scene rather than in the page's list: three items of the earlier run would still
  // be found here if they had been dropped by the page but left in the scene.
  EXPECT_EQ(telvor_test::countSceneItems<RouteResultItem>(scene), 1);
}

TEST_F(PlanPageTest, AnUncheckedResultStaysUncheckedInTheNextRunsOfItsRouter) {
  readyToPlanWithEveryRouter();
  QAction* plan = child<QAction>("startPlanningAction");
  // Reads the rows, while the lambda after it reads the drawn items; comparing both shows that a
  // remembered state reaches the scene and not just the check box.
  auto states = [this] {
    std::vector<Qt::CheckState> found;
    for (int i = 0; i < list()->count(); ++i) {
      found.push_back(list()->item(i)->checkState());
    }
    return found;
  };
  auto visible = [this] {
    std::vector<bool> found;
    for (const RouteResultItem* item : page.drawnResults()) {
      found.push_back(item->isVisible());
    }
    return found;
  };
  const Qt::CheckState on = Qt::Checked;
  const Qt::CheckState off = Qt::Unchecked;

  plan->trigger();
  ASSERT_EQ(list()->count(), 3);
  list()->item(1)->setCheckState(Qt::Unchecked);  // "NavFn Dijkstra(1st)"
  plan->trigger();
  ASSERT_EQ(model.routeResults.size(), 3u);
  // The run cleared the list first, so this state comes from what the page remembers and not from
  // a reused row.
  EXPECT_EQ(states(), (std::vector<Qt::CheckState>{on, off, on}));
  EXPECT_EQ(visible(), (std::vector<bool>{true, false, true}));

  // A run without that router and the next one with it again.
  model.planningOptions.routers[1].enabled = false;
  plan->trigger();
  // Two rows are left, and the second now belongs to Theta*. It is checked although the row at
  // that place was unchecked before, so the state follows the name and not the position.
  EXPECT_EQ(states(), (std::vector<Qt::CheckState>{on, on}));
  model.planningOptions.routers[1].enabled = true;
  plan->trigger();
  // The choice outlives a run in which its router gave no result at all.
  EXPECT_EQ(states(), (std::vector<Qt::CheckState>{on, off, on}));

  // Checking it again is kept just as well.
  list()->item(1)->setCheckState(Qt::Checked);
  plan->trigger();
  EXPECT_EQ(visible(), (std::vector<bool>{true, true, true}));

  // "Remove All" forgets what the user chose.
  child<QAction>("invertResultSelectionAction")->trigger();
  plan->trigger();
  // Inverting three checked rows unchecks them all, and that too is remembered. It sets up the
  // next step: if "Remove All" kept the choices, the rows after it would still be off.
  EXPECT_EQ(states(), (std::vector<Qt::CheckState>{off, off, off}));
  prompter.queueButton(prompter_buttons::kYes);
  child<QAction>("removeAllResultsAction")->trigger();
  ASSERT_TRUE(prompter.allAnswered());
  plan->trigger();
  EXPECT_EQ(states(), (std::vector<Qt::CheckState>{on, on, on}));
  EXPECT_EQ(visible(), (std::vector<bool>{true, true, true}));
}

TEST_F(PlanPageTest, CheckStatesAreKeptForEachPassOfARouter) {
  // A primary router without a secondary one runs once per enabled entry:
  // every pass gives a result of the same name.
  auto run = [this](std::vector<sp<DisplayRoute>> results) {
    // Announcing an empty list first repeats what a planning run does: the old rows go, and the
    // new ones get their state from the page's memory. Without this step the rows would be reused
    // and keep their state by position.
    setResults({});
    setResults(std::move(results));
  };
  const std::vector<kivo::Pose2> points{{0, 0, 0}, {1, 0, 0}};
  // Makes new route objects on every call, so a state can be carried over by name and order but
  // not by the identity of a result. "P(1st)" appears twice on purpose.
  auto passes = [&] {
    return std::vector<sp<DisplayRoute>>{
        displayRoute("P(1st)", Qt::red, points), displayRoute("A(2nd)", Qt::green, points),
        displayRoute("P(1st)", Qt::red, points), displayRoute("B(2nd)", Qt::blue, points)};
  };
  run(passes());
  list()->item(2)->setCheckState(Qt::Unchecked);  // the second pass's "P(1st)"
  run(passes());
  ASSERT_EQ(list()->count(), 4);
  // Both rows are called "P(1st)"; just the second of them is unchecked, so a state stored under
  // the name alone would fail here.
  EXPECT_EQ(list()->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(list()->item(2)->checkState(), Qt::Unchecked);
  EXPECT_FALSE(page.drawnResults()[2]->isVisible());

  // With the first pass's second stage failing, the rows move up; the
  // state stays with its pass.
  run({displayRoute("P(1st)", Qt::red, points), displayRoute("P(1st)", Qt::red, points),
       displayRoute("B(2nd)", Qt::blue, points)});
  // The second "P(1st)" has moved from row 2 to row 1 and brings its unchecked state along. Row 2
  // now holds "B(2nd)" and is checked, although the row at that place was not.
  EXPECT_EQ(list()->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(list()->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(list()->item(2)->checkState(), Qt::Checked);
}

TEST_F(PlanPageTest, APlannedResultIsCopiedExportedAndSimplified) {
  loadWallMap(model);
  for (RouterOption& option : model.planningOptions.routers) {
    // With a single router enabled the result is row 0, which rowPoint(0) and routeResults[0]
    // below depend on.
    option.enabled = option.name == "NavFn Dijkstra";
  }
  model.setStartPose(pose(2, 8));
  model.setEndPose(pose(8, 2));
  child<QAction>("startPlanningAction")->trigger();
  ASSERT_EQ(model.routeResults.size(), 1u);
  // A copy taken before the menu entries run, so the later comparisons do not depend on what those
  // entries do to the result.
  const std::vector<kivo::Pose2> points = model.routeResults[0]->points;
  ASSERT_GT(points.size(), 10u);
  std::unique_ptr<QMenu> menu = page.resultMenu(rowPoint(0));
  ASSERT_NE(menu, nullptr);

  trigger(menu.get(), "Copy shape points");
  const QStringList lines = QGuiApplication::clipboard()->text().split('\n');
  // One header line plus one line per point. The exact count also rules out a line break at the
  // end, which would split into one more, empty, line.
  ASSERT_EQ(lines.size(), int(points.size()) + 1);
  EXPECT_EQ(lines[0], "x,y,heading");
  for (size_t i : {size_t(0), points.size() - 1}) {
    SCOPED_TRACE(i);
    // The heading here is the plain yaw in degrees, theta x 57.295776, without the quarter turn
    // that the pose rows of the form apply.
    EXPECT_EQ(lines[int(i) + 1],
              QStringLiteral("%1,%2,%3")
                  .arg(QString::number(points[i].x, 'g', 6), QString::number(points[i].y, 'g', 6),
                       QString::number(points[i].theta * 57.295776f, 'g', 6)));
  }

  prompter.queueFileName("planned.geojson");
  trigger(menu.get(), "Export as GeoJSON...");
  QString error;
  std::vector<std::shared_ptr<quor::Route>> read;
  ASSERT_TRUE(quor::readRoutes(error, "planned.geojson", read)) << error.toStdString();
  ASSERT_EQ(read.size(), 1u);
  ASSERT_EQ(read[0]->points.size(), points.size());
  // The values went through the text of a file and back, so a small tolerance replaces the exact
  // comparison used for "Simplify" below.
  EXPECT_NEAR(read[0]->points.front().x, points.front().x, 1e-4);
  EXPECT_NEAR(read[0]->points.back().y, points.back().y, 1e-4);

  std::vector<sp<DisplayRoute>> added;
  // Model and page live in the same thread, so the lambda runs during the trigger and the route is
  // in the vector when the trigger returns.
  QObject::connect(&model, &DataCenter::routeAdded, &page,
                   [&added](sp<DisplayRoute> route) { added.push_back(route); });
  trigger(menu.get(), "Simplify");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0]->name, "NavFn Dijkstra(1st) (Simplified)");
  EXPECT_EQ(added[0]->colour, model.routeResults[0]->colour);
  ASSERT_GE(added[0]->points.size(), 2u);
  // Points must actually drop out, while the ends of the route have to stay exactly where they
  // were.
  EXPECT_LT(added[0]->points.size(), points.size());
  EXPECT_EQ(added[0]->points.front().x, points.front().x);
  EXPECT_EQ(added[0]->points.back().y, points.back().y);
  EXPECT_TRUE(prompter.allAnswered());
}

TEST_F(PlanPageTest, PotentialsOfBothNavFnPlannersAreShownOnRequest) {
  // Before any run the chosen field is empty but shown; "None" hides it.
  selectPotentials(1);
  // Visibility follows the chosen source and not whether there is a field to draw; the empty
  // rectangle shows that nothing is there yet.
  EXPECT_TRUE(page.potentialItem()->isVisible());
  EXPECT_TRUE(page.potentialItem()->boundingRect().isEmpty());
  selectPotentials(0);
  EXPECT_FALSE(page.potentialItem()->isVisible());

  readyToPlanWithEveryRouter();
  selectPotentials(2);
  // Planned through the model and not the page's action, so the page has to learn of the new
  // fields from the model's signals.
  ASSERT_TRUE(model.planRoute());
  // Shown at the end of the rebuild, without choosing again.
  EXPECT_TRUE(page.potentialItem()->isVisible());
  const QRectF dijkstraBounds = page.potentialItem()->sceneBoundingRect();
  EXPECT_FALSE(dijkstraBounds.isEmpty());

  // One run fills both fields, so switching between the sources shows the other field without
  // planning again.
  for (int source : {1, 2}) {
    SCOPED_TRACE(source);
    selectPotentials(source);
    const quor::PlannerDebugInfo& info =
        source == 1 ? *model.aStarDebugInfo : *model.dijkstraDebugInfo;
    // A resolution above 0 marks a field that was kept; in the test of the cell limit, a dropped
    // field has resolution 0 and no cells.
    ASSERT_GT(info.resolution, 0.0f);
    ASSERT_EQ(info.potential.size(), size_t(info.width) * info.height);
    EXPECT_TRUE(page.potentialItem()->isVisible());
    const QRectF bounds = page.potentialItem()->sceneBoundingRect();
    // The scene is in metres: cells times resolution, so 200 cells of 0.05 m would span 10 m.
    EXPECT_NEAR(bounds.width(), info.width * info.resolution, 1e-3);
    EXPECT_NEAR(bounds.height(), info.height * info.resolution, 1e-3);
    EXPECT_NEAR(bounds.left(), info.originX, 1e-3);
    // The item reads the planner's own field: nothing was copied.
    ASSERT_NE(page.potentialItem()->potentials(), nullptr);
    // Compares addresses, not contents: the pointer has to lead to the vector inside the model's
    // own debug info, and the next line checks that the cells are the same buffer too.
    EXPECT_EQ(page.potentialItem()->potentials().get(), &info.potential);
    EXPECT_EQ(page.potentialItem()->potentials()->data(), info.potential.data());
  }

  // Removing the results empties the fields: the item stays shown, empty.
  prompter.queueButton(prompter_buttons::kYes);
  // Choosing a source is separate from having results: the fields are emptied, but source 2 is
  // still selected, so the item stays visible until "None" is chosen.
  child<QAction>("removeAllResultsAction")->trigger();
  EXPECT_TRUE(page.potentialItem()->isVisible());
  EXPECT_TRUE(page.potentialItem()->boundingRect().isEmpty());
  selectPotentials(0);
  EXPECT_FALSE(page.potentialItem()->isVisible());
}

// On a map of as many cells as the model's limit, a planner keeps its field
// only while the page shows it; the result lines name the others. Below the
// limit both are kept again, without a word.
TEST_F(PlanPageTest, OnAMapOfManyCellsOnlyTheFieldOnShowIsKept) {
  readyToPlanWithEveryRouter();
  // Both references are taken before the first run and read after each one, so they rely on the
  // model refilling the same debug info objects instead of replacing them.
  const quor::PlannerDebugInfo& aStar = *model.aStarDebugInfo;
  const quor::PlannerDebugInfo& dijkstra = *model.dijkstraDebugInfo;
  auto notKept = [&](const QString& name) {
    return name + ": potential field not kept, the map has 40000 cells; choose it under "
                  "\"Show Potentials:\" and plan again to see it.";
  };
  // Picks out the notes by their text because the message also holds the result lines, whose
  // lengths vary with the planner.
  auto noteLines = [&] {
    QStringList notes;
    for (const QString& line :
         child<QTextEdit>("planningMessageTextEdit")->toPlainText().split('\n')) {
      if (line.contains("potential field not kept"))
        notes << line;
    }
    return notes;
  };
  // Exactly the 200 x 200 cells of the wall map: a map that just reaches the limit already counts
  // as too large.
  model.keptFieldCells = 40000;

  struct Step {
    int source;
    bool aStarKept;
    bool dijkstraKept;
    QStringList notes;
  };
  // The order makes each kept field get dropped afterwards: Dijkstra's is kept in the first step
  // and gone in the second, A*'s is kept in the second and gone in the third. A field left over
  // from an earlier run would show up here.
  const Step steps[] = {
      {2, false, true, {notKept("NavFn A*")}},
      {1, true, false, {notKept("NavFn Dijkstra")}},
      {0, false, false, {notKept("NavFn A*"), notKept("NavFn Dijkstra")}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.source);
    selectPotentials(step.source);
    ASSERT_TRUE(model.planRoute());
    // A dropped field leaves neither cells nor a resolution, so the two are checked together.
    EXPECT_EQ(aStar.potential.size(), step.aStarKept ? 40000u : 0u);
    EXPECT_EQ(aStar.resolution > 0.0f, step.aStarKept);
    EXPECT_EQ(dijkstra.potential.size(), step.dijkstraKept ? 40000u : 0u);
    EXPECT_EQ(dijkstra.resolution > 0.0f, step.dijkstraKept);
    EXPECT_EQ(noteLines(), step.notes);
    // Dropping a field costs no route: all three routers still deliver their results.
    EXPECT_EQ(model.routeResults.size(), 3u);
    if (step.source != 0) {
      EXPECT_TRUE(page.potentialItem()->isVisible());
      EXPECT_FALSE(page.potentialItem()->boundingRect().isEmpty());
    }
  }

  // One above the map's 40000 cells, so the limit is no longer reached. "None" is still chosen
  // from the last step, which shows that both fields are now kept without being on show.
  model.keptFieldCells = 40001;
  ASSERT_TRUE(model.planRoute());
  EXPECT_EQ(aStar.potential.size(), 40000u);
  EXPECT_EQ(dijkstra.potential.size(), 40000u);
  EXPECT_TRUE(noteLines().isEmpty());
}

TEST_F(PlanPageTest, ResultsWithoutPointsGetHiddenRowsThatInvertSkips) {
  // The lengths are easy to follow: (0, 0) to (3, 4) is 5 m, and the two steps of 1 m in the last
  // result add up to 2 m. The middle result has no points and so nothing to draw.
  setResults({displayRoute("A(1st)", Qt::darkCyan, {{0, 0, 0}, {3, 4, 0}}),
              displayRoute("B(1st)", Qt::darkYellow, {}),
              displayRoute("C(1st)", Qt::darkRed, {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}})});
  ASSERT_EQ(list()->count(), 3);
  EXPECT_EQ(rowTexts()[0], "A(1st), 5.00m, 2pts");
  EXPECT_EQ(rowTexts()[2], "C(1st), 2.00m, 3pts");
  EXPECT_TRUE(list()->item(1)->isHidden());
  // The row's data is the index of its drawn item, not of its result. The row without points has
  // no item and holds -1, so the third row points to drawn item 1.
  EXPECT_EQ(list()->item(1)->data(Qt::UserRole), QVariant(-1));
  EXPECT_EQ(list()->item(2)->data(Qt::UserRole), QVariant(1));
  ASSERT_EQ(page.drawnResults().size(), 2u);
  EXPECT_EQ(page.drawnResults()[1]->title(), "C(1st)");

  child<QAction>("invertResultSelectionAction")->trigger();
  EXPECT_EQ(list()->item(0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(list()->item(1)->checkState(), Qt::Checked);  // hidden: untouched
  EXPECT_EQ(list()->item(2)->checkState(), Qt::Unchecked);
  EXPECT_EQ(telvor_test::countSceneItems<RouteResultItem>(scene, Visibility::VisibleOnly), 0);
  // A state that is neither on nor off: inverting turns it into checked, so just a fully checked
  // row gets unchecked.
  list()->item(2)->setCheckState(Qt::PartiallyChecked);
  child<QAction>("invertResultSelectionAction")->trigger();
  EXPECT_EQ(list()->item(2)->checkState(), Qt::Checked);
  EXPECT_EQ(telvor_test::countSceneItems<RouteResultItem>(scene, Visibility::VisibleOnly), 2);

  // A rebuild keeps the check state of the rows it reuses: the unchecked
  // first row hides the new result there; a result with points at the
  // hidden row's place shows that row again; the surplus row goes.
  list()->item(0)->setCheckState(Qt::Unchecked);
  // Announced without an empty list in between, unlike a planning run, so the existing rows are
  // reused and three rows shrink to two.
  setResults({displayRoute("A(1st)", Qt::darkCyan, {{0, 0, 0}, {3, 0, 0}}),
              displayRoute("B(1st)", Qt::darkYellow, {{0, 0, 0}, {0, 1, 0}})});
  ASSERT_EQ(list()->count(), 2);
  EXPECT_EQ(list()->item(0)->checkState(), Qt::Unchecked);
  EXPECT_FALSE(page.drawnResults()[0]->isVisible());
  EXPECT_FALSE(list()->item(1)->isHidden());
  EXPECT_EQ(rowTexts(), QStringList({"A(1st), 3.00m, 2pts", "B(1st), 1.00m, 2pts"}));
  // Both results have an item in the scene, but the one of the unchecked first row is hidden,
  // hence two in total and one visible.
  EXPECT_EQ(telvor_test::countSceneItems<RouteResultItem>(scene), 2);
  EXPECT_EQ(telvor_test::countSceneItems<RouteResultItem>(scene, Visibility::VisibleOnly), 1);
}

TEST_F(PlanPageTest, RemoveAllAsksOnlyWhenThereAreResults) {
  // With no results there is nothing to confirm. No answer is queued, and the empty record below
  // shows that no question was put.
  child<QAction>("removeAllResultsAction")->trigger();
  EXPECT_TRUE(prompter.asked().empty());

  setResults({displayRoute("A(1st)", Qt::darkCyan, {{0, 0, 0}, {3, 4, 0}})});
  prompter.queueButton(prompter_buttons::kNo);
  child<QAction>("removeAllResultsAction")->trigger();
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].boxKind, Prompter::BoxKind::Question);
  EXPECT_EQ(prompter.asked()[0].title, "Confirm removal");
  EXPECT_EQ(prompter.asked()[0].text, "Remove all route results?");
  EXPECT_EQ(prompter.asked()[0].buttons, prompter_buttons::kYes | prompter_buttons::kNo);
  // Answering No has to leave the results alone; the same action is repeated below with Yes.
  EXPECT_EQ(list()->count(), 1);

  prompter.queueButton(prompter_buttons::kYes);
  child<QAction>("removeAllResultsAction")->trigger();
  EXPECT_TRUE(prompter.allAnswered());
  // Removal reaches the model, the rows and the scene, and each of the three is checked on its
  // own.
  EXPECT_TRUE(model.routeResults.empty());
  EXPECT_EQ(list()->count(), 0);
  EXPECT_EQ(telvor_test::countSceneItems<RouteResultItem>(scene), 0);
}

TEST_F(PlanPageTest, ResultMenuCopiesExportsAndReusesTheDrawnResult) {
  const std::vector<kivo::Pose2> points{{1, 2, -1.5707964f}, {1.5f, 2.25f, 0.5f}, {3, 3, 0}};
  setResults({displayRoute("NavFn Dijkstra(1st)", Qt::darkYellow, points)});
  std::unique_ptr<QMenu> menu = page.resultMenu(rowPoint(0));
  EXPECT_EQ(actionTexts(menu.get()),
            QStringList({"Copy shape points", "Export as GeoJSON...", "Show tunnel costmap",
                         "Add to route list", "Simplify"}));
  // The point is 2 pixels above the bottom of the viewport, below the single row, so there is no
  // result to build a menu for.
  EXPECT_EQ(page.resultMenu(QPoint(5, list()->viewport()->height() - 2)), nullptr);

  trigger(menu.get(), "Copy shape points");
  // Headings are yaw in degrees with six significant digits: -1.5707964 gives -90 and 0.5 gives
  // 28.6479. There is no line break after the last point.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "x,y,heading\n1,2,-90\n1.5,2.25,28.6479\n3,3,0");

  prompter.queueFileName("");
  trigger(menu.get(), "Export as GeoJSON...");
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].kind, ScriptedPrompter::Kind::SaveFile);
  EXPECT_EQ(prompter.asked()[0].title, "Export path as GeoJSON");
  EXPECT_EQ(prompter.asked()[0].directory, ".");
  EXPECT_EQ(prompter.asked()[0].text, "GeoJSON (*.geojson)");
  prompter.queueFileName("result.geojson");
  trigger(menu.get(), "Export as GeoJSON...");
  QString error;
  std::vector<std::shared_ptr<quor::Route>> read;
  ASSERT_TRUE(quor::readRoutes(error, "result.geojson", read)) << error.toStdString();
  ASSERT_EQ(read.size(), 1u);
  ASSERT_EQ(read[0]->points.size(), 3u);
  EXPECT_FLOAT_EQ(read[0]->points[1].x, 1.5f);
  EXPECT_FLOAT_EQ(read[0]->points[1].y, 2.25f);
  prompter.queueFileName("no_such_folder/result.geojson");
  trigger(menu.get(), "Export as GeoJSON...");
  // Three file questions so far plus the warning make four, so the warning is at index 3; the
  // folder does not exist and the write fails.
  ASSERT_EQ(prompter.asked().size(), 4u);
  EXPECT_EQ(prompter.asked()[3].boxKind, Prompter::BoxKind::Warning);
  EXPECT_EQ(prompter.asked()[3].title, "Export path as GeoJSON");
  EXPECT_EQ(prompter.asked()[3].text, "Error in exporting path as GeoJSON.");

  EXPECT_TRUE(tunnel->boundingRect().isEmpty());
  trigger(menu.get(), "Show tunnel costmap");
  // The corridor reaches the tunnel radius around the points.
  const QRectF corridor = tunnel->sceneBoundingRect();
  // The points span x = 1 to 3 and the radius is 1.5 m, so the corridor has to reach from -0.5 to
  // 4.5; 0.05 m of slack is allowed at either side.
  EXPECT_LE(corridor.left(), 1.0 - 1.5 + 0.05);
  EXPECT_GE(corridor.right(), 3.0 + 1.5 - 0.05);

  std::vector<sp<DisplayRoute>> added;
  QObject::connect(&model, &DataCenter::routeAdded, &page,
                   [&added](sp<DisplayRoute> route) { added.push_back(route); });
  trigger(menu.get(), "Add to route list");
  trigger(menu.get(), "Simplify");
  ASSERT_EQ(added.size(), 2u);
  // Adding a result gives it a fixed name and black, while "Simplify" derives the name from the
  // result and keeps its colour.
  EXPECT_EQ(added[0]->name, "Result");
  EXPECT_EQ(added[0]->colour, QColor(Qt::black));
  EXPECT_EQ(added[0]->points, points);
  EXPECT_EQ(added[1]->name, "NavFn Dijkstra(1st) (Simplified)");
  EXPECT_EQ(added[1]->colour, QColor(Qt::darkYellow));
  EXPECT_FALSE(added[1]->points.empty());
}

TEST_F(PlanPageTest, PoseMenusFollowTheModelState) {
  // Nothing is set yet, so neither "Clear" nor "Use robot pose" is offered.
  EXPECT_EQ(actionTexts(page.startPoseMenu().get()), QStringList({"Select All", "-", "Edit..."}));
  EXPECT_EQ(actionTexts(page.endPoseMenu().get()), QStringList({"Select All", "-", "Edit..."}));
  EXPECT_TRUE(actionTexts(page.referenceRouteMenu().get()).isEmpty());

  model.setStartPose(pose(1, 2));
  model.setEndPose(pose(3, 4));
  model.setSecondaryStartPose(pose(5, 6));
  model.setRobotPose(Pose3d{kivo::Vec3d{7, 8, 0}, kivo::Quaterniond()});
  // The robot pose is given in three dimensions; the menus and the comparison below work with the
  // flat pose that the model derives from it.
  ASSERT_TRUE(bool(model.robotPose2));
  // Selecting the text turns "Select All" into "Copy" in this row's menu. The other two rows have
  // no selection and keep "Select All".
  child<QLineEdit>("startPoseEdit")->selectAll();
  EXPECT_EQ(actionTexts(page.startPoseMenu().get()),
            QStringList({"Copy", "-", "Clear", "Use robot pose", "Edit..."}));
  // The end pose offers no "Use robot pose", although the robot pose is known and both start poses
  // have the entry.
  EXPECT_EQ(actionTexts(page.endPoseMenu().get()),
            QStringList({"Select All", "-", "Clear", "Edit..."}));
  EXPECT_EQ(actionTexts(page.secondaryStartPoseMenu().get()),
            QStringList({"Select All", "-", "Clear", "Use robot pose", "Edit..."}));

  trigger(page.startPoseMenu().get(), "Use robot pose");
  EXPECT_EQ(model.startPose, model.robotPose2);
  trigger(page.secondaryStartPoseMenu().get(), "Clear");
  EXPECT_FALSE(bool(model.secondaryStartPose));
  EXPECT_EQ(child<QLineEdit>("secondaryStartPoseEdit")->text(), "N/A");

  // Edit...: a cancelled dialog changes nothing; Ok stores the edited pose.
  prompter.queueDialog([](QDialog& dialog) {
    // Queued before the entry is triggered, because the dialog runs inside that call and is
    // answered there.
    dialog.reject();
    return dialog.result();
  });
  trigger(page.endPoseMenu().get(), "Edit...");
  EXPECT_EQ(model.endPose, pose(3, 4));
  prompter.queueDialog([](QDialog& dialog) {
    QLineEdit* x = dialog.findChild<QLineEdit*>("xEdit");
    x->setText("9.5");
    // QLineEdit emits this signal on Return or on losing focus, not on setText(), so it is emitted
    // by hand to let the dialog take in the new text.
    emit x->editingFinished();
    dialog.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    return dialog.result();
  });
  trigger(page.endPoseMenu().get(), "Edit...");
  EXPECT_TRUE(prompter.allAnswered());
  ASSERT_TRUE(bool(model.endPose));
  EXPECT_FLOAT_EQ(model.endPose.value.x, 9.5f);
  // Just x was edited; y keeps its 4, and the unchanged yaw of 0 reads as 270 in the row below.
  EXPECT_FLOAT_EQ(model.endPose.value.y, 4.0f);
  EXPECT_EQ(child<QLineEdit>("endPoseEdit")->text(), "(9.5,4,270)");
}

TEST(PlanPageMoveTo, EndPoseFromAMoveCommand) {
  planning_ros::MoveTo moveTo;
  moveTo.pos.x = 1.25;
  moveTo.pos.y = -3.5;
  moveTo.ori = 0.75f;
  // The position is filled in but not marked valid, so no pose comes out; the numbers alone do not
  // count.
  EXPECT_FALSE(bool(PlanPage::endPoseOfMoveTo(moveTo)));
  moveTo.pos_valid = true;
  Some<kivo::Pose2> end = PlanPage::endPoseOfMoveTo(moveTo);
  ASSERT_TRUE(bool(end));
  // 1.25, -3.5 and 0.75 are exactly representable as float, which is why narrowing from the
  // message still allows an exact comparison.
  EXPECT_EQ(end.value.x, 1.25f);
  EXPECT_EQ(end.value.y, -3.5f);
  // Without a valid orientation the heading is NaN, even though ori already holds 0.75: the pose
  // says that the heading is open.
  EXPECT_TRUE(std::isnan(end.value.theta));
  moveTo.ori_valid = true;
  end = PlanPage::endPoseOfMoveTo(moveTo);
  EXPECT_EQ(end.value.theta, 0.75f);
}

TEST_F(PlanPageTest, EndPoseFromTheMoveCommandOfTheCurrentFrame) {
  using telvor_test::MoveToFields;
  using telvor_test::moveToRecord;
  MoveToFields positionOnly;
  positionOnly.x = 1.25;
  positionOnly.y = -3.5;
  positionOnly.ori = 0.75f;
  positionOnly.posValid = true;
  // A different x tells this command from the position-only one, so a menu still working on the
  // earlier frame would be noticed.
  MoveToFields withHeading = positionOnly;
  withHeading.x = 4.5;
  withHeading.oriValid = true;
  MoveToFields headingOnly = withHeading;
  headingOnly.posValid = false;
  // The frame at 1 s has no command, and the next three have one command each, so every case of
  // the menu has its own time.
  sp<quor::BagMaps> bag =
      telvor_test::writeNaviTestBag("move_to.bag", {{1.0, {}},
                                                    {2.0, {moveToRecord(positionOnly)}},
                                                    {3.0, {moveToRecord(withHeading)}},
                                                    {4.0, {moveToRecord(headingOnly)}}});
  ASSERT_TRUE(bag);
  model.setBagMaps(bag);
  const QString entry = "Use end pose from `/planning/move_to` msg.";

  const auto showFrameAt = [&](double seconds) {
    // A move command can complete a frame of its own, so several frames may share a time; the last
    // one holds the command for certain.
    const int index = telvor_test::lastFrameAt(*bag, seconds);
    ASSERT_GE(index, 0) << seconds;
    model.setCurrentNaviFrameIndex(index);
  };
  showFrameAt(1.0);  // no move command yet
  EXPECT_EQ(actionTexts(page.endPoseMenu().get()), QStringList({"Select All", "-", "Edit..."}));
  showFrameAt(4.0);  // the target position is not in use
  EXPECT_FALSE(actionTexts(page.endPoseMenu().get()).contains(entry));

  showFrameAt(2.0);
  std::unique_ptr<QMenu> menu = page.endPoseMenu();
  // The end pose is still unset, so there is no "Clear" here. After the entry has been used, the
  // menu for the next frame has one.
  EXPECT_EQ(actionTexts(menu.get()), QStringList({"Select All", "-", entry, "Edit..."}));
  trigger(menu.get(), entry);
  ASSERT_TRUE(bool(model.endPose));
  EXPECT_EQ(model.endPose.value.x, 1.25f);
  EXPECT_EQ(model.endPose.value.y, -3.5f);
  // The command at 2 s carries 0.75 as its heading but does not mark it valid, so the stored
  // heading is NaN and the row prints it as "nan".
  EXPECT_TRUE(std::isnan(model.endPose.value.theta));
  EXPECT_EQ(child<QLineEdit>("endPoseEdit")->text(), "(1.25,-3.5,nan)");
  EXPECT_FALSE(bool(model.startPose)) << "setting the end pose plans nothing";

  showFrameAt(3.0);
  // The menu is built from the state at the time of the call, so it has to be asked for again
  // after the frame has changed.
  menu = page.endPoseMenu();
  EXPECT_EQ(actionTexts(menu.get()), QStringList({"Select All", "-", "Clear", entry, "Edit..."}));
  trigger(menu.get(), entry);
  ASSERT_TRUE(bool(model.endPose));
  EXPECT_EQ(model.endPose.value.x, 4.5f);
  EXPECT_EQ(model.endPose.value.theta, 0.75f);
}

TEST_F(PlanPageTest, ReferenceRouteIsDrawnAndCanBeReset) {
  QLineEdit* edit = child<QLineEdit>("referenceRouteEdit");
  model.setReferenceRoute({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
  EXPECT_EQ(edit->text(), "Custom route.");
  EXPECT_EQ(edit->styleSheet(), "color: red");
  ASSERT_NE(page.drawnReferenceRoute(), nullptr);
  EXPECT_EQ(page.drawnReferenceRoute()->scene(), &scene);
  // Two legs of 2 m each give the 4.00m in the label.
  EXPECT_EQ(page.drawnReferenceRoute()->label(), "Reference route, 4.00m, 3pts");
  EXPECT_EQ(page.drawnReferenceRoute()->color(), QColor(Qt::red));

  std::unique_ptr<QMenu> menu = page.referenceRouteMenu();
  EXPECT_EQ(actionTexts(menu.get()), QStringList({"Reset"}));
  trigger(menu.get(), "Reset");
  EXPECT_TRUE(model.referenceRoute.empty());
  // Resetting takes the item out of the page and out of the scene; the count below would find one
  // that was left behind.
  EXPECT_EQ(page.drawnReferenceRoute(), nullptr);
  EXPECT_EQ(telvor_test::countSceneItems<RouteResultItem>(scene), 0);
  EXPECT_EQ(edit->text(), "Primary route result.");
  EXPECT_EQ(edit->styleSheet(), "color: black");
}

}  // namespace

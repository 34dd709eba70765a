/*
 * Builds a main window over a fresh model and checks what the user meets first: the actions,
 * menus, tool bar, scene items and tool box pages, then how the display options travel from the
 * settings file into the window and back. Options written to the file before the fixture is built
 * decide the starting state; the toggles change the live window, and the file gets the result when
 * the window goes away. A test that spans a restart therefore closes one fixture's scope before it
 * edits or reads the file or builds the next window. Widgets and actions are looked up by object
 * name, so a renamed object breaks these tests even where the user sees no change.
 */
#include "dialogs/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGraphicsItemGroup>
#include <QGraphicsView>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QToolBar>
#include <QToolBox>
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/data_center.h"
#include "core/settings_file.h"
#include "dialogs/dashboard.h"
#include "dialogs/icon_resources.h"
#include "graphics/graphics_view.h"
#include "graphics/narrow_passage_mark_item.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/pallet_item.h"
#include "graphics/plan_point_item.h"
#include "graphics/point_cloud2_item.h"
#include "graphics/pre_placed_footprint_debug_item.h"
#include "graphics/robot_anti_fog_margin_item.h"
#include "graphics/robot_footprint_item.h"
#include "graphics/robot_fov_costmap_item.h"
#include "graphics/robot_fov_item.h"
#include "graphics/static_map_item.h"
#include "graphics/voxel_grid_item.h"
#include "graphics/zero_static_cost_zone_item.h"
#include "support/qt/scene_items.h"
#include "support/qt/scripted_prompter.h"

namespace {

using telvor_test::ScriptedPrompter;

// The search goes through the whole tree below the window and gives null for an unknown name. The
// table test asserts on the result; the other callers use it at once, so a wrong name there ends
// in a null dereference and not in a failed check.
QAction* action(QWidget& window, const char* name) {
  return window.findChild<QAction*>(QString::fromLatin1(name));
}

// Separators become "-", so that one list comparison covers the texts, their order and the
// grouping.
QStringList entryTexts(const QList<QAction*>& actions) {
  QStringList texts;
  for (QAction* a : actions)
    texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return texts;
}

// The titles come in index order, which is the order the user sees from top to bottom; hidden
// pages are expected to be absent from the box, not merely invisible in it.
QStringList toolBoxTitles(QToolBox* toolBox) {
  QStringList titles;
  for (int i = 0; i < toolBox->count(); ++i)
    titles << toolBox->itemText(i);
  return titles;
}

// The key is taken below "display/", so a layer key has to bring its own "scene/" part:
// "scene/showPath" ends up as "display/scene/showPath", while "currentToolBoxPage" is stored
// directly under "display/". The local QSettings writes its changes out when it is destroyed at
// the end of the call. Call this before building a WindowFixture, as the options are taken up
// while the window is made.
void writeSceneOption(const char* key, const QVariant& value) {
  QSettings settings(kSettingsFileName, QSettings::IniFormat);
  settings.setValue(QStringLiteral("display/") + QLatin1String(key), value);
}

// The window with its model; the prompter answers every question.
struct WindowFixture {
  // Declared first, so it is in place before the model and the window are made and is still there
  // while they are destroyed.
  ScriptedPrompter prompter;
  DataCenter model;
  // The window gets a bare pointer to the model. Members are destroyed in reverse order, so
  // declaring the window after the model keeps that pointer valid through the window's destructor.
  std::unique_ptr<MainWindow> window{new MainWindow(&model)};
  QToolBox* toolBox() const { return window->findChild<QToolBox*>(QStringLiteral("toolBox")); }
  GraphicsView* view() const {
    return window->findChild<GraphicsView*>(QStringLiteral("graphicsView"));
  }
  // Goes through view(), so the form has to hold a graphics view named "graphicsView"; without it
  // this dereferences null.
  QGraphicsScene* scene() const { return view()->scene(); }
};

// One table serves two checks: the order of the rows is compared with the order in which the form
// makes the actions, and each row's values with its action. A new action must be added at its
// place in the form, not at the end of the table.
TEST(MainWindow, FormHoldsEveryActionWithItsTextShortcutAndStartingState) {
  struct Case {
    const char* name;
    const char* text;
    const char* shortcut;
    const char* toolTip;  // null: Qt's default from the text
    bool checkable;
    bool checked;  // with the settings defaults
    const char* icon;
  };
  // An empty shortcut means that the action has none, since an empty key sequence turns into an
  // empty string. The checked column holds what a start without stored options gives, so a changed
  // default has to be changed here too.
  const Case cases[] = {
      {"loadMapAction", "&Load Map...", "", nullptr, false, false, "open"},
      {"aboutAction", "&About", "", nullptr, false, false, nullptr},
      {"copyPlanAction", "&Copy Plan", "Ctrl+C", nullptr, false, false, nullptr},
      {"pastePlanAction", "&Paste Plan", "Ctrl+V", nullptr, false, false, nullptr},
      {"exitAction", "E&xit", "", nullptr, false, false, nullptr},
      {"saveMapAsBlackWhiteImageAction", "Save Map as Black/White Image...", "", nullptr, false,
       false, nullptr},
      {"preferencesAction", "&Preferences...", "", nullptr, false, false, nullptr},
      {"showCellBorderAction", "Show cell border when zoom in", "", nullptr, true, true,
       "layer_grid"},
      {"showLowResObstacleMapAction", "Show low-res obstacle map", "", nullptr, true, true,
       "low_obs_map"},
      {"showTrackedPosesAction", "Show tracked poses", "", nullptr, true, true, "polyline"},
      {"saveStaticMapAsAction", "Save Static Map as...", "", nullptr, false, false, nullptr},
      {"showHighResObstacleMapAction", "Show high-res obstacle map", "", nullptr, true, true,
       "high_obs_map"},
      {"showHighResCellBorderAction", "Show cell border of hi-res obstacle map", "",
       "Show cell border of high-res obstacle map", true, false, "high_grid"},
      {"showLowResCellBorderAction", "Show cell border of low-res obstacle map", "", nullptr, true,
       false, "low_grid"},
      {"exportObstacleMapAction", "Export Obstacle Map...", "", nullptr, false, false, nullptr},
      {"showStaticMapAction", "Show static map", "", nullptr, true, true, "map"},
      {"showTunnelCostmapAction", "Show tunnel costmap", "", nullptr, true, false,
       "tunnel_costmap"},
      {"showScanMatchedPoints2Action", "Show scan_matched_points2", "",
       "Show /scan_matched_points2", true, true, "point_cloud"},
      {"showDwaCandidatePathsAction", "Show /planning/dwa_candidate_paths", "", nullptr, true,
       false, "peacock"},
      {"showFootprintAction", "Show Footprint", "", nullptr, true, true, "robo_to"},
      {"showPathAction", "Show /path", "", nullptr, true, true, "path"},
      {"showMapInfoAction", "Show MapInfo", "", nullptr, true, false, "hlocchart"},
      {"startPlanningAction", "Start Planning", "", nullptr, false, false, "start_planning"},
      {"showHorizontalLaser2dPoints2Action", "Show /horizontal_laser_2d/points2", "", nullptr, true,
       false, "radar"},
      {"showPathwayCostmapAction", "Show pathway costmap", "", nullptr, true, false,
       "pathway_costmap"},
      {"collisionDetectorAction", "&CollisionDetector...", "", nullptr, false, false, nullptr},
      {"showZeroStaticCostZoneAction", "showZeroStaticCostZone", "", nullptr, true, false,
       "zero_static_cost"},
      {"showPrimaryPathAction", "Show /primary_path", "", nullptr, true, false, "primary_path"},
      {"narrowPassageFinderAction", "&NarrowPassageFinder...", "", nullptr, false, false, nullptr},
      {"showNarrowPassageMarkAction", "Show narrow passage mark", "", nullptr, true, false,
       "narrow_bridge_48"},
      {"dynamicWaitingPoseFinderAction", "DynamicWaitingPoseFinder...", "", nullptr, false, false,
       nullptr},
      {"showMoveToTargetAction", "Show move_to target", "", nullptr, true, true, "target"},
      {"showGivenRouteAction", "Show given route", "", nullptr, true, true, "given_route"},
      {"showHighResVoxelGridAction", "Show hi-res VoxelGrid", "", nullptr, true, false, "voxel"},
      {"routeLateralMinCostCollectorAction", "RouteLateralMinCostCollector...", "", nullptr, false,
       false, nullptr},
      {"showDetectedRackV2Action", "Show /detected_features/racks_v2", "", nullptr, true, true,
       "table"},
      {"exportBaseLinkLidarPointsAction", "Export base_link lidar points...", "", nullptr, false,
       false, nullptr},
      {"showLocalPathAction", "Show /local_path", "", nullptr, true, false, "local_path"},
      {"zoomToRobotAction", "Zoom to robot", "", nullptr, false, false, "zoom_to_robot"},
      {"showDashboardAction", "Show dashboard", "", nullptr, true, true, "text_align_left"},
      {"showRosMasterInfoAction", "Show ROS master info...", "", nullptr, false, false, nullptr},
      {"showDetectedPalletAction", "Show detected pallet", "", nullptr, true, true,
       "shipping_pallet"},
  };
  WindowFixture f;
  MainWindow& window = *f.window;
  EXPECT_EQ(window.objectName(), "MainWindow");
  EXPECT_EQ(window.windowTitle(), "Telvor GUI (Release) - [No map]");

  QStringList formOrder;
  // Qt keeps children in the order they were added, which makes this list the creation order. Only
  // direct children count, so actions owned by a menu or tool bar stay out, and so do unnamed
  // ones.
  for (QAction* a : window.findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!a->objectName().isEmpty())
      formOrder << a->objectName();
  }
  QStringList expectedOrder;
  for (const Case& c : cases)
    expectedOrder << c.name;
  EXPECT_EQ(formOrder, expectedOrder) << "the form makes the actions in table order";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QAction* a = action(window, c.name);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->text(), c.text);
    EXPECT_EQ(a->shortcut().toString(), c.shortcut);
    // Rows with a null tool tip skip this check. A tip is given where it differs from the text, as
    // for showScanMatchedPoints2Action, whose tip has a slash before the topic that the text
    // lacks.
    if (c.toolTip) {
      EXPECT_EQ(a->toolTip(), c.toolTip);
    }
    EXPECT_EQ(a->isCheckable(), c.checkable);
    EXPECT_EQ(a->isChecked(), c.checked);
    // Compares only whether there is an icon. The names in the table are checked as loadable
    // images by the IconResources test at the end.
    EXPECT_EQ(a->icon().isNull(), c.icon == nullptr);
  }
  // Enabled and checked are separate states here: this toggle starts unchecked, yet the user can
  // reach it because its map is on.
  EXPECT_TRUE(action(window, "showLowResCellBorderAction")->isEnabled())
      << "the low-res obstacle map is shown, so its border toggle is enabled";
}

TEST(MainWindow, MenusAndToolBarListTheirEntriesInOrder) {
  WindowFixture f;
  MainWindow& window = *f.window;
  QStringList menus;
  // Each entry of the menu bar has to carry a menu, as its object name is read without a check.
  // Joining name and text, as in "fileMenu:&File", pins both in one comparison.
  for (QAction* a : window.menuBar()->actions())
    menus << a->menu()->objectName() + ":" + a->text();
  EXPECT_EQ(menus, QStringList({"fileMenu:&File", "planningMenu:&Planning",
                                "settingsMenu:&Settings", "menuTools:&Tools", "helpMenu:&Help"}));
  // Submenus appear in the result by their title only, so "Recent Files" is one entry of the File
  // menu however many files it lists.
  auto menu = [&](const char* name) {
    return entryTexts(window.findChild<QMenu*>(QString::fromLatin1(name))->actions());
  };
  EXPECT_EQ(menu("fileMenu"),
            QStringList({"&Load Map...", "Recent Files", "-", "Save Static Map as...",
                         "Export Obstacle Map...", "Save Map as Black/White Image...",
                         "Export base_link lidar points...", "-", "E&xit"}));
  EXPECT_EQ(menu("planningMenu"), QStringList({"&Copy Plan", "&Paste Plan"}));
  EXPECT_EQ(menu("settingsMenu"), QStringList({"&Preferences..."}));
  EXPECT_EQ(menu("menuTools"),
            QStringList({"&CollisionDetector...", "&NarrowPassageFinder...",
                         "DynamicWaitingPoseFinder...", "RouteLateralMinCostCollector...",
                         "Show ROS master info..."}));
  EXPECT_EQ(menu("helpMenu"), QStringList({"&About"}));
  // The submenu itself is disabled, not just empty. This rests on a start whose settings hold no
  // recent files.
  EXPECT_FALSE(window.findChild<QMenu*>(QStringLiteral("recentFilesMenu"))->isEnabled())
      << "no recent files yet";

  QStringList toolBar;
  // Object names are compared here and not texts, so rewording an action leaves this list alone
  // while moving a button does not.
  for (QAction* a : window.findChild<QToolBar*>(QStringLiteral("toolBar"))->actions())
    toolBar << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
  EXPECT_EQ(toolBar, QStringList({"loadMapAction",
                                  "-",
                                  "showMapInfoAction",
                                  "showCellBorderAction",
                                  "showStaticMapAction",
                                  "showZeroStaticCostZoneAction",
                                  "showLowResCellBorderAction",
                                  "showLowResObstacleMapAction",
                                  "showHighResCellBorderAction",
                                  "showHighResObstacleMapAction",
                                  "showHighResVoxelGridAction",
                                  "showScanMatchedPoints2Action",
                                  "showHorizontalLaser2dPoints2Action",
                                  "showMoveToTargetAction",
                                  "showTrackedPosesAction",
                                  "showFootprintAction",
                                  "showPrimaryPathAction",
                                  "showPathAction",
                                  "showLocalPathAction",
                                  "showGivenRouteAction",
                                  "showDetectedRackV2Action",
                                  "showDetectedPalletAction",
                                  "showDwaCandidatePathsAction",
                                  "showDashboardAction",
                                  "showTunnelCostmapAction",
                                  "showPathwayCostmapAction",
                                  "showNarrowPassageMarkAction",
                                  "-",
                                  "startPlanningAction",
                                  "-",
                                  "zoomToRobotAction"}));
}

TEST(MainWindow, SceneHoldsTheItemsInDrawingOrderWithTheirStartingVisibility) {
  WindowFixture f;
  // Ascending order runs from the bottom item to the top one. Among siblings of equal z value Qt
  // stacks by insertion, so this is also the order in which the items were added to the scene.
  const QList<QGraphicsItem*> items = f.scene()->items(Qt::AscendingOrder);
  struct Expected {
    const std::type_info& type;
    bool visible;  // with the settings defaults, no pose yet
  };
  // The position in this table is the item's identity: several types occur more than once, and
  // later tests refer to the same positions from 0. Inserting an item shifts the indices in
  // keyedItems and the direct items[3] lookup below.
  const Expected expected[] = {
      {typeid(StaticMapItem), true},
      {typeid(ZeroStaticCostZoneItem), false},
      {typeid(ObstacleMapItem), true},
      {typeid(ObstacleMapItem), true},
      {typeid(NarrowPassageMarkItem), false},
      {typeid(VoxelGridItem), false},
      {typeid(VoxelGridItem), false},
      {typeid(RobotFovCostmapItem), false},
      {typeid(QGraphicsItemGroup), false},
      {typeid(PlanPointItem), true},
      {typeid(PlanPointItem), true},
      {typeid(PlanPointItem), true},
      {typeid(PointCloud2Item), true},
      {typeid(PlanPointItem), true},
      {typeid(PlanPointItem), true},
      {typeid(PlanPointItem), true},
      {typeid(PlanPointItem), true},
      {typeid(RobotFootprintItem), false},
      {typeid(PrePlacedFootprintDebugItem), false},
      {typeid(ObstacleMapItem), false},
      {typeid(ObstacleMapItem), false},
      {typeid(ObstacleMapItem), true},
      {typeid(RobotFovItem), false},
      {typeid(RobotAntiFogMarginItem), false},
      {typeid(QGraphicsItemGroup), false},
      {typeid(QGraphicsItemGroup), false},
      {typeid(RobotFootprintItem), true},
      {typeid(PalletItem), true},
  };
  // The pre-placed footprint keeps its cell-difference image as a plain
  // pixmap item beside it.
  QList<QGraphicsItem*> topLevel;
  // The scene lists child items as well, and these are dropped. The type is compared exactly, so
  // only plain pixmap items are left out; an item of a class derived from QGraphicsPixmapItem
  // would stay in.
  for (QGraphicsItem* item : items) {
    if (item->parentItem() == nullptr && typeid(*item) != typeid(QGraphicsPixmapItem))
      topLevel << item;
  }
  // Fatal, because the loop below indexes 28 entries. Further items after these are allowed and
  // not looked at.
  ASSERT_GE(topLevel.size(), 28);
  for (int i = 0; i < 28; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(typeid(*topLevel[i]), expected[i].type);
    EXPECT_EQ(topLevel[i]->isVisible(), expected[i].visible);
    // A z value other than 0 would let an item leave its place in the insertion order, and the
    // order of the table would no longer say what is drawn over what.
    EXPECT_EQ(topLevel[i]->zValue(), 0.0);
  }
  // The colours of the plan points from bottom to top. Dark blue occurs twice, for the items at
  // positions 13 and 16 counted from 0, so the colour alone does not identify a point.
  const QColor colors[] = {Qt::darkGreen, Qt::red,         Qt::darkYellow, Qt::darkBlue,
                           Qt::darkRed,   Qt::darkMagenta, Qt::darkBlue};
  int next = 0;
  for (QGraphicsItem* item : topLevel.mid(0, 28)) {
    if (auto* point = dynamic_cast<PlanPointItem*>(item)) {
      EXPECT_EQ(point->color, colors[next++]);
      EXPECT_FALSE(point->pose.hasValue);
    }
  }
  // Shows that the cast found a point for each colour; with fewer points the checks in the loop
  // would pass without having covered the list.
  EXPECT_EQ(next, 7);
  EXPECT_EQ(f.view()->scene(), f.scene());
  Dashboard* dashboard = f.view()->findChild<Dashboard*>();
  ASSERT_TRUE(dashboard);
  // The window is never shown in this test, so isVisible() would be false in any case. isHidden()
  // tells whether the widget itself was hidden.
  EXPECT_FALSE(dashboard->isHidden());
}

// The pages are made in the order Map, Plan, Bag, Route, Lidar, V2X, and hiding some keeps the
// order of the rest. The stored current page is matched by title and gives way to the first page
// left when it is itself hidden.
TEST(MainWindow, ToolBoxShowsTheVisiblePagesInCreationOrder) {
  struct Case {
    const char* why;
    QVariant hidden;  // invalid: the settings default
    QVariant current;
    QStringList titles;
    QString currentTitle;
  };
  // An absent key and an empty list differ: without the key the defaults leave only Map, Plan and
  // Bag, while the empty list shows all six. In the third case "map" hides nothing because of its
  // small m, whereas "Plan" is hidden and also stored as current, so Map takes its place.
  const Case cases[] = {
      {"defaults: Route hidden, Bag current",
       QVariant(),
       QVariant(),
       {"Map", "Plan", "Bag"},
       "Bag"},
      {"current page restored",
       QStringList(),
       QString("Route"),
       {"Map", "Plan", "Bag", "Route", "Lidar", "V2X"},
       "Route"},
      {"hidden titles compare exactly",
       QStringList({"map", "Plan"}),
       QString("Plan"),
       {"Map", "Bag", "Route", "Lidar", "V2X"},
       "Map"},
      {"a hidden current page leaves the first page current",
       QStringList({"Route"}),
       QString("Route"),
       {"Map", "Plan", "Bag", "Lidar", "V2X"},
       "Map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The cases share one settings file, and the window of the case before has stored its options
    // there. Without the removal a case that writes no key would start from those and not from the
    // defaults.
    QFile::remove(kSettingsFileName);
    if (c.hidden.isValid())
      writeSceneOption("hiddenToolBoxPages", c.hidden);
    if (c.current.isValid())
      writeSceneOption("currentToolBoxPage", c.current);
    WindowFixture f;
    EXPECT_EQ(toolBoxTitles(f.toolBox()), c.titles);
    ASSERT_TRUE(f.toolBox()->currentWidget());
    EXPECT_EQ(f.toolBox()->currentWidget()->windowTitle(), c.currentTitle);
  }
}

TEST(MainWindow, ClosingStoresTheCurrentPageUnlessEveryPageIsHidden) {
  {
    // The inner scope ends this window before the settings below are written; a window still alive
    // would store its own options over them later.
    WindowFixture f;
    // With the default pages Map, Plan and Bag, index 1 is Plan.
    f.toolBox()->setCurrentIndex(1);
    f.window->close();
    EXPECT_EQ(f.model.displayOptions.currentToolBoxPage, "Plan");
  }
  writeSceneOption("hiddenToolBoxPages",
                   QStringList({"Map", "Plan", "Route", "Bag", "Lidar", "V2X"}));
  writeSceneOption("currentToolBoxPage", QString("Map"));
  WindowFixture f;
  EXPECT_EQ(f.toolBox()->count(), 0);
  f.window->close();
  // An empty tool box has no current page to store. The earlier choice stays, so it is still there
  // once the pages are shown again.
  EXPECT_EQ(f.model.displayOptions.currentToolBoxPage, "Map");
}

TEST(MainWindow, ToggleStatesSurviveARestartInTheSameFolder) {
  // This toggle is off by default. Starting it checked is what gives the later checks on the
  // greyed-out toggle a state that could be lost.
  writeSceneOption("scene/showHighResObstacleMapCellBorder", true);
  {
    WindowFixture f;
    MainWindow& window = *f.window;
    EXPECT_FALSE(f.model.usePathwaysInPlanning);
    action(window, "showMoveToTargetAction")->trigger();
    // Off by default, so this switches the costmap on, whereas the move_to target and the
    // dashboard start on and are switched off. The restart below thus sees changes in both
    // directions.
    action(window, "showPathwayCostmapAction")->trigger();
    EXPECT_TRUE(f.model.usePathwaysInPlanning) << "planning follows the pathway toggle at once";
    action(window, "showDashboardAction")->trigger();
    EXPECT_TRUE(f.view()->findChild<Dashboard*>()->isHidden());
    // The widget is already hidden while the option still holds the old value: the options must
    // not be read as the window's live state.
    EXPECT_TRUE(f.model.displayOptions.showDashboard) << "options are written at exit only";

    // An obstacle map switched off greys out its border toggle and keeps
    // its state; switched on again, the toggle comes back as it was.
    QAction* map = action(window, "showHighResObstacleMapAction");
    QAction* border = action(window, "showHighResCellBorderAction");
    map->trigger();
    EXPECT_FALSE(border->isEnabled());
    EXPECT_TRUE(border->isChecked());
    map->trigger();
    EXPECT_TRUE(border->isEnabled());
    EXPECT_TRUE(border->isChecked());

    // The anti-fog circle stays hidden while its option is off.
    QAction* footprint = action(window, "showFootprintAction");
    // Two triggers leave the toggle checked as it was, but run both the hiding and the showing.
    // Showing brings up the RobotFovItem, which is hidden at the start, and must not bring up the
    // anti-fog item along with it.
    footprint->trigger();
    footprint->trigger();
    EXPECT_EQ(telvor_test::countSceneItems<RobotAntiFogMarginItem>(
                  *f.scene(), telvor_test::Visibility::VisibleOnly),
              0);
    EXPECT_EQ(telvor_test::countSceneItems<RobotFovItem>(*f.scene(),
                                                         telvor_test::Visibility::VisibleOnly),
              1);
  }
  // The first window is gone by now and has stored its toggles, so this one starts from them.
  WindowFixture f;
  EXPECT_FALSE(action(*f.window, "showMoveToTargetAction")->isChecked());
  EXPECT_TRUE(action(*f.window, "showPathwayCostmapAction")->isChecked());
  EXPECT_FALSE(action(*f.window, "showDashboardAction")->isChecked());
  EXPECT_TRUE(f.view()->findChild<Dashboard*>()->isHidden());
  // The model takes the stored pathway toggle at the start as well, without the action being
  // triggered.
  EXPECT_TRUE(f.model.usePathwaysInPlanning);
  int hiddenTargets = 0;
  // Two plan points are dark blue, and only the move_to target follows the toggle. A count of
  // exactly 1 shows that it is hidden and that the other one is not.
  for (QGraphicsItem* item : f.scene()->items()) {
    auto* point = dynamic_cast<PlanPointItem*>(item);
    if (point && point->color == QColor(Qt::darkBlue) && !point->isVisible())
      ++hiddenTargets;
  }
  EXPECT_EQ(hiddenTargets, 1) << "the move_to target starts hidden";
  const QList<QGraphicsItem*> items = f.scene()->items(Qt::AscendingOrder);
  // Position 3 is the second obstacle map, the high-res one. This list is unfiltered, so the index
  // agrees with the table of the drawing order test only while the items before it have no
  // children; the assertion on the cast catches an item of another type.
  auto* highRes = dynamic_cast<ObstacleMapItem*>(items[3]);
  ASSERT_TRUE(highRes);
  EXPECT_TRUE(highRes->showCellBorder());
  EXPECT_TRUE(highRes->showOutline());
}

// Each layer key of the display options sets its toggle and its item at
// start, and the toggles are written back at exit; the low-res voxel grid
// has a key but no toggle and keeps its value.
TEST(MainWindow, EveryLayerKeySetsItsToggleAndItemAndIsSavedAtExit) {
  struct Key {
    const char* key;
    const char* action;
  };
  // The pairs are spelled out because an action's name does not always follow from its key:
  // "showStaticMapCellBorder" belongs to "showCellBorderAction", and "showRobotFootprint" to
  // "showFootprintAction".
  const Key keys[] = {
      {"showMapInfo", "showMapInfoAction"},
      {"showStaticMapCellBorder", "showCellBorderAction"},
      {"showStaticMap", "showStaticMapAction"},
      {"showLowResObstacleMapCellBorder", "showLowResCellBorderAction"},
      {"showLowResObstacleMap", "showLowResObstacleMapAction"},
      {"showHighResObstacleMapCellBorder", "showHighResCellBorderAction"},
      {"showHighResObstacleMap", "showHighResObstacleMapAction"},
      {"showHighResVoxelGrid", "showHighResVoxelGridAction"},
      {"showScanMatchedPoints2", "showScanMatchedPoints2Action"},
      {"showHorizontalLaser2dPoints2", "showHorizontalLaser2dPoints2Action"},
      {"showTrackedPoses", "showTrackedPosesAction"},
      {"showRobotFootprint", "showFootprintAction"},
      {"showPrimaryPath", "showPrimaryPathAction"},
      {"showPath", "showPathAction"},
      {"showLocalPath", "showLocalPathAction"},
      {"showGivenRoute", "showGivenRouteAction"},
      {"showDwaCandidatePaths", "showDwaCandidatePathsAction"},
      {"showDashboard", "showDashboardAction"},
      {"showTunnelCostmap", "showTunnelCostmapAction"},
      {"showPathwayCostmap", "showPathwayCostmapAction"},
      {"showZeroStaticCostZone", "showZeroStaticCostZoneAction"},
      {"showMoveToTarget", "showMoveToTargetAction"},
      {"showDetectedRackV2", "showDetectedRackV2Action"},
      {"showDetectedPallet", "showDetectedPalletAction"},
  };
  // Scene items (creation order, from 0) whose visibility a key sets.
  const int keyedItems[] = {0, 1, 2, 3, 5, 6, 8, 12, 13, 19, 20, 24, 25, 26, 27};
  // Uses the same filter as the drawing order test, so that the indices mean the same items. The
  // resize cuts off what follows the first 28 and would fill a shorter list with false, which
  // keeps the indexing in range.
  auto topLevelVisibility = [](QGraphicsScene& scene) {
    std::vector<bool> visible;
    for (QGraphicsItem* item : scene.items(Qt::AscendingOrder)) {
      if (item->parentItem() == nullptr && typeid(*item) != typeid(QGraphicsPixmapItem))
        visible.push_back(item->isVisible());
    }
    visible.resize(28);
    return visible;
  };

  std::vector<bool> defaults;
  std::vector<bool> defaultItems;
  {
    // The defaults are read from a real start and not written down again, so this test still holds
    // when a default changes. The scope has to end before the file is removed, because the closing
    // window writes the file.
    WindowFixture f;
    for (const Key& k : keys)
      defaults.push_back(action(*f.window, k.action)->isChecked());
    defaultItems = topLevelVisibility(*f.scene());
  }
  QFile::remove(kSettingsFileName);
  // Stores the opposite of each default, so a key that is ignored at the start shows up as a
  // toggle still at its default. The temporary string lives until the call returns, which is long
  // enough for its c_str().
  for (size_t i = 0; i < std::size(keys); ++i)
    writeSceneOption((std::string("scene/") + keys[i].key).c_str(), !defaults[i]);
  // Position 5 is the low-res voxel grid. It has no action to read a default from, so the item's
  // own visibility stands in for one.
  writeSceneOption("scene/showLowResVoxelGrid", !defaultItems[5]);
  {
    WindowFixture f;
    const std::vector<bool> items = topLevelVisibility(*f.scene());
    for (int i = 0; i < 28; ++i) {
      SCOPED_TRACE(i);
      const bool keyed =
          std::find(std::begin(keyedItems), std::end(keyedItems), i) != std::end(keyedItems);
      // Both directions matter: a keyed item must have flipped, and one without a key must not
      // have, which catches a key wired to the wrong item. Position 21, for example, is an
      // obstacle map that no key here reaches.
      EXPECT_EQ(items[i], keyed ? !defaultItems[i] : defaultItems[i]);
    }
    for (size_t i = 0; i < std::size(keys); ++i) {
      SCOPED_TRACE(keys[i].key);
      QAction* a = action(*f.window, keys[i].action);
      EXPECT_EQ(a->isChecked(), !defaults[i]);
      // Puts the toggle back to its default while the file still holds the opposite. If the exit
      // did not write this key, the old value would remain and the check after the restart would
      // fail.
      a->trigger();
    }
  }
  QSettings settings(kSettingsFileName, QSettings::IniFormat);
  for (size_t i = 0; i < std::size(keys); ++i) {
    SCOPED_TRACE(keys[i].key);
    // An INI file holds its values as text, so the value is converted before it is compared.
    EXPECT_EQ(settings.value(QStringLiteral("display/scene/") + keys[i].key).toBool(), defaults[i]);
  }
  // Still the value written before the start. Saving at exit must carry over an option that has no
  // toggle and not reset it to its default.
  EXPECT_EQ(settings.value("display/scene/showLowResVoxelGrid").toBool(), !defaultItems[5]);
}

TEST(MainWindow, ObstacleMapKeysEnableTheirBorderToggles) {
  // Each pass overwrites both keys, so what the window of the pass before stored at its exit does
  // not matter. The fixture ends with the pass.
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    writeSceneOption("scene/showLowResObstacleMap", shown);
    writeSceneOption("scene/showHighResObstacleMap", shown);
    WindowFixture f;
    EXPECT_EQ(action(*f.window, "showLowResCellBorderAction")->isEnabled(), shown);
    EXPECT_EQ(action(*f.window, "showHighResCellBorderAction")->isEnabled(), shown);
  }
}

TEST(MainWindow, ZoomToRobotWithoutARobotPoseDoesNothing) {
  WindowFixture f;
  // No bag is loaded, so there is no pose to go to. The transform holds the zoom and rotation of
  // the view; the scroll position is not part of it and not compared.
  const QTransform before = f.view()->transform();
  action(*f.window, "zoomToRobotAction")->trigger();
  EXPECT_EQ(f.view()->transform(), before);
}

// Needs a running event loop, so the trigger is queued first and delivered once exec() runs.
// Triggered directly, the exit would come before the loop started and could not end it, and exec()
// would then wait for good.
TEST(MainWindow, ExitClosesTheWindowAndEndsTheEventLoop) {
  WindowFixture f;
  // The window has to be visible first, or the last check would hold without the action having
  // closed anything.
  f.window->show();
  QMetaObject::invokeMethod(action(*f.window, "exitAction"), "trigger", Qt::QueuedConnection);
  // Returns only when the action ends the loop, so a broken exit action shows up as a test that
  // hangs, not as a failed comparison.
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(f.window->isVisible());
}

// Every icon the forms of the window and the pages name is one of our
// resources.
TEST(IconResources, EveryIconTheFormsNameLoads) {
  // No window is made in this test, so the resources are loaded here, before the first path is
  // looked up.
  loadIconResources();
  const char* const names[] = {"open",
                               "layer_grid",
                               "low_obs_map",
                               "polyline",
                               "high_obs_map",
                               "high_grid",
                               "low_grid",
                               "map",
                               "tunnel_costmap",
                               "point_cloud",
                               "peacock",
                               "robo_to",
                               "path",
                               "hlocchart",
                               "radar",
                               "pathway_costmap",
                               "zero_static_cost",
                               "primary_path",
                               "narrow_bridge_48",
                               "target",
                               "given_route",
                               "voxel",
                               "table",
                               "local_path",
                               "zoom_to_robot",
                               "text_align_left",
                               "shipping_pallet",
                               "start_planning",
                               "browse/go_to_begin",
                               "browse/previous",
                               "browse/play",
                               "browse/pause",
                               "browse/next",
                               "browse/go_to_end",
                               "browse/fast_rewind",
                               "browse/fast_forward",
                               "timeline_marker",
                               "snapshot",
                               "information",
                               "file_extension_log",
                               "select",
                               "to_do_list_checked_all",
                               "disk",
                               "table_export",
                               "add",
                               "delete",
                               "invert_selection",
                               "page_copy"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Names may contain a folder: "browse/play" becomes ":/icons/icons/browse/play.png".
    const QIcon icon(QStringLiteral(":/icons/icons/%1.png").arg(QLatin1String(name)));
    // A missing image gives an empty pixmap, and QIcon scales down but not up. The exact size
    // therefore also fails for an image smaller than 24 x 24 or one that is not square.
    EXPECT_EQ(icon.pixmap(24, 24).size(), QSize(24, 24));
  }
}

}  // namespace

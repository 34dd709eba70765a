/*
 * Builds the main window and ties its menu actions, the map scene and the tool-box pages to one
 * shared DataCenter. The constructor makes the scene items first, because the pages are handed
 * several of them, then arranges the pages and restores the check marks from the display options.
 * From then on a view action reaches its handler, which shows or hides the matching scene item.
 * The check marks go back into the display options in the destructor, while the current page is
 * stored when a close is accepted.
 */
#include "dialogs/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsItemGroup>
#include <QStyleOptionGraphicsItem>
#include <QToolBox>
#include <QTreeWidgetItem>

#include "core/busy_scope.h"
#include "core/data_center.h"
#include "core/display_options.h"
#include "core/nearby_robot_center.h"
#include "core/router_atlas.h"
#include "dialogs/dashboard.h"
#include "dialogs/icon_resources.h"
#include "dialogs/load_progress_dialog.h"
#include "graphics/data_center_view_model.h"
#include "graphics/graphics_view.h"
#include "graphics/graphics_view_zoomer.h"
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
#include "graphics/route_result_item.h"
#include "graphics/static_map_item.h"
#include "graphics/voxel_grid_item.h"
#include "graphics/zero_static_cost_zone_item.h"
#include "pages/bag_page.h"
#include "pages/lidar_page.h"
#include "pages/map_page.h"
#include "pages/plan_page.h"
#include "pages/route_page.h"
#include "pages/v2x_page.h"
#include "ui_main_window.h"

namespace {

const char kApplicationTitle[] = "Telvor GUI (Release)";

// The anti-fog margin drawn around the robot, metres.
constexpr float kAntiFogMargin = 0.5f;

// Zoom to robot brings the view to at least this many pixels per metre.
constexpr double kRobotZoomLevel = 75.0;

// The layer toggles restored from and saved to the display options (group
// "scene"); `showLowResVoxelGrid` has no toggle and keeps its value.
struct ViewActionOption {
  bool DisplayOptions::*option;
  QAction* Ui::MainWindow::*action;
};

// This one table serves both restoreViewActions and saveViewActions, so a toggle missing from it
// is neither restored nor saved; showNarrowPassageMarkAction is such a toggle. A new row also
// needs its item's first visibility set in setupScene, since restoring a check mark does not run
// the action's handler.
const ViewActionOption kViewActionOptions[] = {
    {&DisplayOptions::showMapInfo, &Ui::MainWindow::showMapInfoAction},
    {&DisplayOptions::showStaticMapCellBorder, &Ui::MainWindow::showCellBorderAction},
    {&DisplayOptions::showStaticMap, &Ui::MainWindow::showStaticMapAction},
    {&DisplayOptions::showLowResObstacleMapCellBorder, &Ui::MainWindow::showLowResCellBorderAction},
    {&DisplayOptions::showLowResObstacleMap, &Ui::MainWindow::showLowResObstacleMapAction},
    {&DisplayOptions::showHighResObstacleMapCellBorder,
     &Ui::MainWindow::showHighResCellBorderAction},
    {&DisplayOptions::showHighResObstacleMap, &Ui::MainWindow::showHighResObstacleMapAction},
    {&DisplayOptions::showHighResVoxelGrid, &Ui::MainWindow::showHighResVoxelGridAction},
    {&DisplayOptions::showScanMatchedPoints2, &Ui::MainWindow::showScanMatchedPoints2Action},
    {&DisplayOptions::showHorizontalLaser2dPoints2,
     &Ui::MainWindow::showHorizontalLaser2dPoints2Action},
    {&DisplayOptions::showTrackedPoses, &Ui::MainWindow::showTrackedPosesAction},
    {&DisplayOptions::showRobotFootprint, &Ui::MainWindow::showFootprintAction},
    {&DisplayOptions::showPrimaryPath, &Ui::MainWindow::showPrimaryPathAction},
    {&DisplayOptions::showPath, &Ui::MainWindow::showPathAction},
    {&DisplayOptions::showLocalPath, &Ui::MainWindow::showLocalPathAction},
    {&DisplayOptions::showGivenRoute, &Ui::MainWindow::showGivenRouteAction},
    {&DisplayOptions::showDwaCandidatePaths, &Ui::MainWindow::showDwaCandidatePathsAction},
    {&DisplayOptions::showDashboard, &Ui::MainWindow::showDashboardAction},
    {&DisplayOptions::showTunnelCostmap, &Ui::MainWindow::showTunnelCostmapAction},
    {&DisplayOptions::showPathwayCostmap, &Ui::MainWindow::showPathwayCostmapAction},
    {&DisplayOptions::showZeroStaticCostZone, &Ui::MainWindow::showZeroStaticCostZoneAction},
    {&DisplayOptions::showMoveToTarget, &Ui::MainWindow::showMoveToTargetAction},
    {&DisplayOptions::showDetectedRackV2, &Ui::MainWindow::showDetectedRackV2Action},
    {&DisplayOptions::showDetectedPallet, &Ui::MainWindow::showDetectedPalletAction},
};

// The scene takes ownership of the item. Returning it with its own type lets the callers create,
// add and keep an item in one statement.
template <class Item>
Item* addItem(QGraphicsScene& scene, Item* item, bool visible) {
  scene.addItem(item);
  item->setVisible(visible);
  return item;
}

PlanPointItem* addPlanPointItem(QGraphicsScene& scene, const QColor& color, bool visible) {
  auto* item = new PlanPointItem;
  item->color = color;
  return addItem(scene, item, visible);
}

// The busy indicator of the model's long work: the wait cursor.
void showWaitCursor(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

}  // namespace

MainWindow::MainWindow(DataCenter* dataCenter, QWidget* parent)
    : QMainWindow(parent),
      ui(new Ui::MainWindow),
      dataCenter(dataCenter),
      viewModel(new DataCenterViewModel(dataCenter)),
      lastDirectory(QStringLiteral(".")) {
  loadIconResources();
  ui->setupUi(this);
  // The indicator is set through a static call and is not tied to this window, so the destructor
  // has to clear it. Qt stacks override cursors: each showWaitCursor(true) needs one matching
  // showWaitCursor(false), or the wait cursor stays.
  BusyScope::setIndicator(&showWaitCursor);

  connect(ui->loadMapAction, &QAction::triggered, this, &MainWindow::onLoadMapActionTriggered);
  connect(ui->exitAction, &QAction::triggered, this, &MainWindow::onExitActionTriggered);
  // Menu handlers of main_window_tools.cpp and main_window_exports.cpp.
  connect(ui->saveStaticMapAsAction, &QAction::triggered, this,
          &MainWindow::onSaveStaticMapAsActionTriggered);
  connect(ui->exportObstacleMapAction, &QAction::triggered, this,
          &MainWindow::onExportObstacleMapActionTriggered);
  connect(ui->saveMapAsBlackWhiteImageAction, &QAction::triggered, this,
          &MainWindow::onSaveMapAsBlackWhiteImageActionTriggered);
  connect(ui->exportBaseLinkLidarPointsAction, &QAction::triggered, this,
          &MainWindow::onExportBaseLinkLidarPointsActionTriggered);
  connect(ui->copyPlanAction, &QAction::triggered, this, &MainWindow::onCopyPlanActionTriggered);
  connect(ui->pastePlanAction, &QAction::triggered, this, &MainWindow::onPastePlanActionTriggered);
  connect(ui->preferencesAction, &QAction::triggered, this,
          &MainWindow::onPreferencesActionTriggered);
  connect(ui->collisionDetectorAction, &QAction::triggered, this,
          &MainWindow::onCollisionDetectorActionTriggered);
  connect(ui->narrowPassageFinderAction, &QAction::triggered, this,
          &MainWindow::onNarrowPassageFinderActionTriggered);
  connect(ui->dynamicWaitingPoseFinderAction, &QAction::triggered, this,
          &MainWindow::onDynamicWaitingPoseFinderActionTriggered);
  connect(ui->routeLateralMinCostCollectorAction, &QAction::triggered, this,
          &MainWindow::onRouteLateralMinCostCollectorActionTriggered);
  connect(ui->showRosMasterInfoAction, &QAction::triggered, this,
          &MainWindow::onShowRosMasterInfoActionTriggered);
  connect(ui->aboutAction, &QAction::triggered, this, &MainWindow::onAboutActionTriggered);

  // The view handlers listen to triggered, which Qt sends when the user picks an action or
  // trigger() is called, but not on setChecked. Restoring the check marks therefore changes no
  // item, and each handler runs only for a real switch.
  connect(ui->showCellBorderAction, &QAction::triggered, this,
          &MainWindow::onShowCellBorderActionTriggered);
  connect(ui->showLowResObstacleMapAction, &QAction::triggered, this,
          &MainWindow::onShowLowResObstacleMapActionTriggered);
  connect(ui->showTrackedPosesAction, &QAction::triggered, this,
          &MainWindow::onShowTrackedPosesActionTriggered);
  connect(ui->showHighResObstacleMapAction, &QAction::triggered, this,
          &MainWindow::onShowHighResObstacleMapActionTriggered);
  connect(ui->showHighResCellBorderAction, &QAction::triggered, this,
          &MainWindow::onShowHighResCellBorderActionTriggered);
  connect(ui->showLowResCellBorderAction, &QAction::triggered, this,
          &MainWindow::onShowLowResCellBorderActionTriggered);
  connect(ui->showStaticMapAction, &QAction::triggered, this,
          &MainWindow::onShowStaticMapActionTriggered);
  connect(ui->showTunnelCostmapAction, &QAction::triggered, this,
          &MainWindow::onShowTunnelCostmapActionTriggered);
  connect(ui->showScanMatchedPoints2Action, &QAction::triggered, this,
          &MainWindow::onShowScanMatchedPoints2ActionTriggered);
  connect(ui->showDwaCandidatePathsAction, &QAction::triggered, this,
          &MainWindow::onShowDwaCandidatePathsActionTriggered);
  connect(ui->showFootprintAction, &QAction::triggered, this,
          &MainWindow::onShowFootprintActionTriggered);
  connect(ui->showPathAction, &QAction::triggered, this, &MainWindow::onShowPathActionTriggered);
  connect(ui->showMapInfoAction, &QAction::triggered, this,
          &MainWindow::onShowMapInfoActionTriggered);
  connect(ui->startPlanningAction, &QAction::triggered, this,
          &MainWindow::onStartPlanningActionTriggered);
  connect(ui->showHorizontalLaser2dPoints2Action, &QAction::triggered, this,
          &MainWindow::onShowHorizontalLaser2dPoints2ActionTriggered);
  connect(ui->showPathwayCostmapAction, &QAction::triggered, this,
          &MainWindow::onShowPathwayCostmapActionTriggered);
  connect(ui->showZeroStaticCostZoneAction, &QAction::triggered, this,
          &MainWindow::onShowZeroStaticCostZoneActionTriggered);
  connect(ui->showPrimaryPathAction, &QAction::triggered, this,
          &MainWindow::onShowPrimaryPathActionTriggered);
  connect(ui->showNarrowPassageMarkAction, &QAction::triggered, this,
          &MainWindow::onShowNarrowPassageMarkActionTriggered);
  connect(ui->showMoveToTargetAction, &QAction::triggered, this,
          &MainWindow::onShowMoveToTargetActionTriggered);
  connect(ui->showGivenRouteAction, &QAction::triggered, this,
          &MainWindow::onShowGivenRouteActionTriggered);
  connect(ui->showHighResVoxelGridAction, &QAction::triggered, this,
          &MainWindow::onShowHighResVoxelGridActionTriggered);
  connect(ui->showDetectedRackV2Action, &QAction::triggered, this,
          &MainWindow::onShowDetectedRackV2ActionTriggered);
  connect(ui->showLocalPathAction, &QAction::triggered, this,
          &MainWindow::onShowLocalPathActionTriggered);
  connect(ui->zoomToRobotAction, &QAction::triggered, this,
          &MainWindow::onZoomToRobotActionTriggered);
  connect(ui->showDashboardAction, &QAction::triggered, this,
          &MainWindow::onShowDashboardActionTriggered);
  connect(ui->showDetectedPalletAction, &QAction::triggered, this,
          &MainWindow::onShowDetectedPalletActionTriggered);
  ui->toolBox->setCurrentIndex(0);

  // Called once by hand, because recentFilesChanged reports only later changes.
  updateRecentFilesMenu();
  setWindowTitle(tr("%1 - [No map]").arg(QLatin1String(kApplicationTitle)));

  connect(dataCenter, &DataCenter::startPoseChanged, this, &MainWindow::onStartPoseChanged);
  connect(dataCenter, &DataCenter::endPoseChanged, this, &MainWindow::onEndPoseChanged);
  connect(dataCenter, &DataCenter::secondaryStartPoseChanged, this,
          &MainWindow::onSecondaryStartPoseChanged);
  connect(dataCenter, &DataCenter::currentNaviFrameIndexChanged, this,
          &MainWindow::onCurrentNaviFrameIndexChanged);
  connect(dataCenter, &DataCenter::robotPoseChanged, this, &MainWindow::onRobotPoseChanged);
  connect(dataCenter, &DataCenter::pathwayChanged, this, &MainWindow::onPathwayChanged);
  connect(dataCenter, &DataCenter::recentFilesChanged, this, &MainWindow::updateRecentFilesMenu);
  connect(dataCenter, &DataCenter::bagFileChanged, this, &MainWindow::onBagFileChanged);
  connect(dataCenter->nearbyRobotCenter, &NearbyRobotCenter::keepSideCostmapChanged, this,
          &MainWindow::onKeepSideCostmapChanged);

  // This order matters: setupPages passes on mapInfoGroup, tunnelCostmapItem, dwaPathsGroup,
  // moveToTargetItem, laserPointsGroup and keepSideCostmapItem, which would still be unset before
  // setupScene has run.
  setupScene();
  setupPages();

  dashboard = new Dashboard(ui->graphicsView);
  // Taken from the option directly, since restoreViewActions sets only the check mark of
  // showDashboardAction.
  dashboard->setVisible(dataCenter->displayOptions.showDashboard);

  // Needs the page list that setupPages filled. The argument asks for the page that was current at
  // the last accepted close.
  arrangeToolBoxPages(true);
  restoreViewActions();
  setAcceptDrops(true);
  _restorePlacement();
}

MainWindow::~MainWindow() {
  BusyScope::setIndicator(nullptr);
  // Must run in the destructor's body, while the form and its actions still exist. It writes to
  // dataCenter, which therefore has to outlive the window.
  saveViewActions();
  // The members go in reverse order: the scene with every item (the pages'
  // included) before the form; the child widgets (pages, the map view with
  // the dashboard) last, with the base class.
}

// Creates the scene items and gives each its start state from the display options, the planning
// options and the robot dimension. Items with equal z values are drawn in the order they are
// added, so moving an addItem call can change what covers what. Most setters run before the item
// enters the scene.
void MainWindow::setupScene() {
  GraphicsView* view = ui->graphicsView;
  connect(view, &GraphicsView::mapInfoTreeWidgetItemSelected, this,
          &MainWindow::onMapInfoTreeWidgetItemSelected);
  connect(view, &GraphicsView::lidarTreeWidgetItemSelected, this,
          &MainWindow::onLidarTreeWidgetItemSelected);
  connect(view, &GraphicsView::dwaPathTreeWidgetItemSelected, this,
          &MainWindow::onDwaPathTreeWidgetItemSelected);
  RobotDimension* dimension = &dataCenter->robotDimension;
  connect(dimension, &RobotDimension::robotFootprintChanged, this,
          &MainWindow::onRobotFootprintChanged);
  connect(dimension, &RobotDimension::robotFovChanged, this, &MainWindow::onRobotFovChanged);

  // Picking lidar points by rectangle needs the points on the map.
  connect(view, &GraphicsView::modeChanged, this, [this] {
    if (ui->graphicsView->mode() == GraphicsView::kRubberBandMode &&
        !ui->showHorizontalLaser2dPoints2Action->isChecked()) {
      // trigger() and not setChecked(), so that the handler runs and laserPointsGroup really
      // appears. It flips the action, which is why the test above must first make sure that the
      // action is off; otherwise entering the mode would hide the points.
      ui->showHorizontalLaser2dPoints2Action->trigger();
    }
  });
  view->setModel(viewModel.get());
  view->setFileDropTarget(this);
  view->setStatusBar(ui->statusbar);
  view->setScene(&scene);

  const DisplayOptions& options = dataCenter->displayOptions;

  staticMapItem = new StaticMapItem;
  staticMapItem->setShowCellBorder(options.showStaticMapCellBorder);
  staticMapItem->setShowMeterGrid(options.showMeterGridOfStaticMap);
  staticMapItem->setStyle(options.staticMapStyle);
  staticMapItem->setRouterAtlas(dataCenter->routerAtlas);
  addItem(scene, staticMapItem, options.showStaticMap);

  zeroStaticCostZoneItem =
      addItem(scene, new ZeroStaticCostZoneItem, options.showZeroStaticCostZone);

  lowResObstacleMapItem = new ObstacleMapItem;
  // Border and outline follow the same option here and the same toggle in
  // onShowLowResCellBorderActionTriggered; the high-resolution map below is treated alike.
  // Changing one place alone would make the picture after a start differ from the one after a
  // click.
  lowResObstacleMapItem->setShowCellBorder(options.showLowResObstacleMapCellBorder);
  lowResObstacleMapItem->setShowOutline(options.showLowResObstacleMapCellBorder);
  addItem(scene, lowResObstacleMapItem, options.showLowResObstacleMap);

  highResObstacleMapItem = new ObstacleMapItem;
  highResObstacleMapItem->setShowCellBorder(options.showHighResObstacleMapCellBorder);
  highResObstacleMapItem->setShowOutline(options.showHighResObstacleMapCellBorder);
  addItem(scene, highResObstacleMapItem, options.showHighResObstacleMap);

  // Hidden at every start, because no display option stands behind it.
  narrowPassageMarkItem = addItem(scene, new NarrowPassageMarkItem, false);

  lowResVoxelGridItem = new VoxelGridItem;
  lowResVoxelGridItem->setColor(Qt::magenta);
  addItem(scene, lowResVoxelGridItem, options.showLowResVoxelGrid);

  highResVoxelGridItem = new VoxelGridItem;
  highResVoxelGridItem->setColor(Qt::green);
  addItem(scene, highResVoxelGridItem, options.showHighResVoxelGrid);

  robotFovCostmapItem = new RobotFovCostmapItem;
  robotFovCostmapItem->setInflationEnabled(dataCenter->planningOptions.fovInflationEnabled);
  robotFovCostmapItem->setFovPolygon(dimension->fov());
  robotFovCostmapItem->setFillUnknown(dimension->fillUnknown());
  addItem(scene, robotFovCostmapItem, false);

  // Hiding a group hides all its children, so the toggle needs no knowledge of what MapPage, which
  // receives this group, puts into it. The laser points and DWA path groups below work the same
  // way for LidarPage and BagPage.
  mapInfoGroup = addItem(scene, new QGraphicsItemGroup, options.showMapInfo);

  startPoseItem = addPlanPointItem(scene, Qt::darkGreen, true);
  endPoseItem = addPlanPointItem(scene, Qt::red, true);
  secondaryStartPoseItem = addPlanPointItem(scene, Qt::darkYellow, true);

  pointCloudItem = new PointCloud2Item;
  pointCloudItem->setShowConnectingLines(options.showScanMatchedPoints2ConnectingLines);
  addItem(scene, pointCloudItem, options.showScanMatchedPoints2);

  moveToTargetItem = addPlanPointItem(scene, Qt::darkBlue, options.showMoveToTarget);
  chargerItem = addPlanPointItem(scene, Qt::darkRed, true);
  rackPoseItem = addPlanPointItem(scene, Qt::darkMagenta, true);
  waitingPoseItem = addPlanPointItem(scene, Qt::darkBlue, true);

  robotFootprintItem = new RobotFootprintItem;
  robotFootprintItem->setFootprint(dimension->footprint());
  robotFootprintItem->setJackParams(options.jackWidth, options.jackLength,
                                    options.jackOffsetToRobot);
  robotFootprintItem->setShowJack(options.showJackOnRobot);
  // Starts hidden even when the showRobotFootprint option is set, and so do
  // prePlacedFootprintItem, robotFovItem and antiFogMarginItem, the other items that
  // showFootprintAction switches.
  addItem(scene, robotFootprintItem, false);

  prePlacedFootprintItem = addItem(scene, new PrePlacedFootprintDebugItem, false);
  // The same polygon as robotFootprintItem gets above, so both items start from one footprint.
  prePlacedFootprintItem->setFootprint(dimension->footprint());
  prePlacedFootprintItem->setKind(options.prePlacedFootprintKind);
  prePlacedFootprintItem->setShowCellDifference(options.showFootprintCellDifference);

  tunnelCostmapItem = addItem(scene, new ObstacleMapItem, options.showTunnelCostmap);

  pathwayCostmapItem = addItem(scene, new ObstacleMapItem, options.showPathwayCostmap);
  // Set by hand to match the visibility just given: the handler that normally keeps the two
  // together does not run when the check mark is restored. Without this line the first planning
  // run could disagree with what the map shows.
  dataCenter->usePathwaysInPlanning = options.showPathwayCostmap;

  keepSideCostmapItem = new ObstacleMapItem;
  keepSideCostmapItem->setShowOutline(true);
  // No view action switches this item, so it is made visible here; V2xPage receives it in
  // setupPages.
  addItem(scene, keepSideCostmapItem, true);

  robotFovItem = new RobotFovItem;
  robotFovItem->setFovPolygon(dimension->fov());
  addItem(scene, robotFovItem, false);

  antiFogMarginItem = new RobotAntiFogMarginItem;
  antiFogMarginItem->setRobotDimensions(dimension->dimensions());
  antiFogMarginItem->setMargin(kAntiFogMargin);
  addItem(scene, antiFogMarginItem, false);

  laserPointsGroup = addItem(scene, new QGraphicsItemGroup, options.showHorizontalLaser2dPoints2);
  dwaPathsGroup = addItem(scene, new QGraphicsItemGroup, options.showDwaCandidatePaths);

  detectedRackItem = new RobotFootprintItem;
  detectedRackItem->setColor(Qt::darkYellow);
  addItem(scene, detectedRackItem, options.showDetectedRackV2);

  palletItem = new PalletItem;
  palletItem->setColor(Qt::darkYellow);
  addItem(scene, palletItem, options.showDetectedPallet);
}

void MainWindow::setupPages() {
  ui->toolBox->removeItem(ui->toolBox->indexOf(ui->placeHolderPage));
  // QToolBox::removeItem only takes the page out of the box and does not delete it. The pointer is
  // cleared afterwards because the form object lives on and would otherwise keep a dangling one.
  delete ui->placeHolderPage;
  ui->placeHolderPage = nullptr;

  // One line per page, in tool-box order.
  pages.push_back(mapPage = new MapPage(this, dataCenter, mapInfoGroup, ui->graphicsView));
  // The order of the push_back calls is the order of the tool box, which arrangeToolBoxPages
  // reproduces whenever pages are hidden or shown again. The list holds plain pointers; the pages
  // belong to the window as its child widgets.
  pages.push_back(new PlanPage(this, dataCenter, &scene, tunnelCostmapItem));
  pages.push_back(bagPage = new BagPage(this, dataCenter, &scene, ui->graphicsView, dwaPathsGroup,
                                        moveToTargetItem));
  pages.push_back(new RoutePage(this, dataCenter, &scene, ui->graphicsView, tunnelCostmapItem));
  auto* lidar = new LidarPage(this, dataCenter, &scene, ui->graphicsView, laserPointsGroup);
  lidar->setShowConnectingLines(
      dataCenter->displayOptions.showHorizontalLaser2DPoints2ConnectingLines);
  // lidarPage is cast back to LidarPage with qobject_cast where the fog marks are asked about.
  pages.push_back(lidarPage = lidar);
  pages.push_back(new V2xPage(this, dataCenter, &scene, ui->graphicsView, keepSideCostmapItem));
}

// Brings the tool box in line with `pages` and the hidden titles while moving as little as
// possible. `position` counts the shown pages handled so far, and the slots before it are final.
// Example: the box lists A, B, C and B becomes hidden. A stays at 0, B is found at 1 and removed,
// and C, now at 1, stays. When B is shown again, slot 1 holds C, so B is inserted there and C is
// then found at 2.
void MainWindow::arrangeToolBoxPages(bool restoreCurrent) {
  const DisplayOptions& options = dataCenter->displayOptions;
  QToolBox* toolBox = ui->toolBox;
  QWidget* current = nullptr;
  int position = 0;
  for (QWidget* page : pages) {
    const QString title = page->windowTitle();
    // The options know a page by its window title, compared exactly. Changing a title therefore
    // loses the stored hidden state and the stored current page for it.
    if (options.hiddenToolBoxPages.contains(title, Qt::CaseSensitive)) {
      // Hidden explicitly because a page outside the tool box is still a child of the window, and
      // Qt would show it along with the window.
      page->hide();
      // While the box lists these pages in list order, a page that is still listed stands exactly
      // at `position`. Any other widget there, or none, means this page is already out.
      if (toolBox->widget(position) == page)
        toolBox->removeItem(position);
    } else {
      if (toolBox->widget(position) != page) {
        // A page listed further down (or not at all) moves to its place.
        const int listed = toolBox->indexOf(page);
        // The slots before `position` belong to pages handled earlier, so a listed page sits
        // behind it and taking it out does not shift the place to insert at.
        if (listed >= 0)
          toolBox->removeItem(listed);
        toolBox->insertItem(position, page, QIcon(), title);
      }
      ++position;
    }
    if (title == options.currentToolBoxPage)
      current = page;
  }
  // A stored page that is hidden now is no longer in the box and is skipped. When restoreCurrent
  // is false, the stored page is not selected, and the choice stays with the tool box.
  if (restoreCurrent && current != nullptr && toolBox->indexOf(current) >= 0)
    toolBox->setCurrentWidget(current);
}

void MainWindow::restoreViewActions() {
  const DisplayOptions& options = dataCenter->displayOptions;
  for (const ViewActionOption& view : kViewActionOptions)
    ((*ui).*view.action)->setChecked(options.*view.option);
  // Follows the rule of the two obstacle map handlers: the border toggle can be used only while
  // its map is shown. Since those handlers do not run here, the enabled state has to be set as
  // well.
  ui->showLowResCellBorderAction->setEnabled(options.showLowResObstacleMap);
  ui->showHighResCellBorderAction->setEnabled(options.showHighResObstacleMap);
}

void MainWindow::saveViewActions() {
  // Works on a full copy, so options without a row in the table go back unchanged.
  DisplayOptions options = dataCenter->displayOptions;
  for (const ViewActionOption& view : kViewActionOptions)
    options.*view.option = ((*ui).*view.action)->isChecked();
  dataCenter->setDisplayOptions(options);
}

// Asked by the progress dialog when the window is closed during a long work. With unsaved fog
// marks the answer is false, because closeEvent will put a question to the user and the window
// should still be there for it. Without a LidarPage there is nothing to ask.
bool MainWindow::leavesScreenAtOnce() const {
  const auto* lidar = qobject_cast<const LidarPage*>(lidarPage);
  return lidar == nullptr || !lidar->hasUnsavedFogMarks();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A close during a long work is held back by its progress dialog until
  // the work has ended (load_progress_dialog.h). Unsaved fog marks are
  // offered for saving; cancelling keeps the window.
  auto* lidar = qobject_cast<LidarPage*>(lidarPage);
  // Comes before anything is stored, so a close the user calls off leaves the stored page and
  // placement as they were.
  if (lidar != nullptr && !lidar->maySaveUnsavedFogMarks()) {
    event->ignore();
    return;
  }
  // Null when every page is hidden; the title stored earlier is then kept.
  if (QWidget* current = ui->toolBox->currentWidget()) {
    DisplayOptions options = dataCenter->displayOptions;
    options.currentToolBoxPage = current->windowTitle();
    dataCenter->setDisplayOptions(options);
  }
  _savePlacement();
  event->accept();
}

void MainWindow::onExitActionTriggered() {
  // Goes through closeEvent like the window's own close button, so unsaved fog marks are offered
  // for saving here too.
  close();
}

void MainWindow::onShowMapInfoActionTriggered(bool checked) {
  mapInfoGroup->setVisible(checked);
}

void MainWindow::onShowCellBorderActionTriggered(bool checked) {
  staticMapItem->setShowCellBorder(checked);
}

void MainWindow::onShowStaticMapActionTriggered(bool checked) {
  staticMapItem->setVisible(checked);
}

void MainWindow::onShowZeroStaticCostZoneActionTriggered(bool checked) {
  zeroStaticCostZoneItem->setVisible(checked);
}

void MainWindow::onShowLowResCellBorderActionTriggered(bool checked) {
  lowResObstacleMapItem->setShowCellBorder(checked);
  lowResObstacleMapItem->setShowOutline(checked);
}

void MainWindow::onShowLowResObstacleMapActionTriggered(bool checked) {
  lowResObstacleMapItem->setVisible(checked);
  // Only the enabled state changes: the border toggle keeps its check mark, and the border is back
  // as soon as the map is shown again.
  ui->showLowResCellBorderAction->setEnabled(checked);
}

void MainWindow::onShowHighResCellBorderActionTriggered(bool checked) {
  highResObstacleMapItem->setShowCellBorder(checked);
  highResObstacleMapItem->setShowOutline(checked);
}

void MainWindow::onShowHighResObstacleMapActionTriggered(bool checked) {
  highResObstacleMapItem->setVisible(checked);
  ui->showHighResCellBorderAction->setEnabled(checked);
}

void MainWindow::onShowHighResVoxelGridActionTriggered(bool checked) {
  highResVoxelGridItem->setVisible(checked);
}

void MainWindow::onShowScanMatchedPoints2ActionTriggered(bool checked) {
  pointCloudItem->setVisible(checked);
}

void MainWindow::onShowHorizontalLaser2dPoints2ActionTriggered(bool checked) {
  laserPointsGroup->setVisible(checked);
}

void MainWindow::onShowMoveToTargetActionTriggered(bool checked) {
  moveToTargetItem->setVisible(checked);
}

void MainWindow::onShowTrackedPosesActionTriggered(bool checked) {
  // setupScene does not create this item, so it may be null. The choice is not lost then, because
  // the action keeps its check mark.
  if (trackedPosesItem)
    trackedPosesItem->setVisible(checked);
}

void MainWindow::onShowFootprintActionTriggered(bool checked) {
  robotFootprintItem->setVisible(checked);
  robotFovItem->setVisible(checked);
  prePlacedFootprintItem->setVisible(checked);
  // The margin needs both the toggle and its own option. Switching the footprint on with
  // showRobotAntiFogMarginCircle off shows the other three items only.
  antiFogMarginItem->setVisible(checked && dataCenter->displayOptions.showRobotAntiFogMarginCircle);
}

void MainWindow::onShowPrimaryPathActionTriggered(bool checked) {
  // Null is allowed here and in the handlers for the path, the local path and the given route, for
  // the same reason as with the tracked poses.
  if (primaryPathItem)
    primaryPathItem->setVisible(checked);
}

void MainWindow::onShowPathActionTriggered(bool checked) {
  if (pathItem)
    pathItem->setVisible(checked);
}

void MainWindow::onShowLocalPathActionTriggered(bool checked) {
  if (localPathItem)
    localPathItem->setVisible(checked);
}

void MainWindow::onShowGivenRouteActionTriggered(bool checked) {
  if (givenRouteItem)
    givenRouteItem->setVisible(checked);
}

void MainWindow::onShowDetectedRackV2ActionTriggered(bool checked) {
  detectedRackItem->setVisible(checked);
}

void MainWindow::onShowDetectedPalletActionTriggered(bool checked) {
  palletItem->setVisible(checked);
}

void MainWindow::onShowDwaCandidatePathsActionTriggered(bool checked) {
  dwaPathsGroup->setVisible(checked);
}

void MainWindow::onShowDashboardActionTriggered(bool checked) {
  dashboard->setVisible(checked);
}

void MainWindow::onShowTunnelCostmapActionTriggered(bool checked) {
  // PlanPage and RoutePage hold this same item, so the toggle changes only its visibility and
  // leaves its content to them.
  tunnelCostmapItem->setVisible(checked);
}

void MainWindow::onShowPathwayCostmapActionTriggered(bool checked) {
  pathwayCostmapItem->setVisible(checked);
  // Planning runs use the pathways only while their costmap is shown.
  dataCenter->usePathwaysInPlanning = checked;
}

void MainWindow::onShowNarrowPassageMarkActionTriggered(bool checked) {
  narrowPassageMarkItem->setVisible(checked);
}

void MainWindow::onStartPlanningActionTriggered() {
  dataCenter->planRoute();
}

void MainWindow::onZoomToRobotActionTriggered() {
  // Without a known robot pose there is nowhere to go, and the view stays as it is.
  if (!dataCenter->robotPose2.hasValue)
    return;
  GraphicsView* view = ui->graphicsView;
  const double level = QStyleOptionGraphicsItem::levelOfDetailFromTransform(view->transform());
  // Scales by the missing factor: at 25 pixels per metre it is 75 / 25 = 3. At 100 nothing is
  // scaled, so the action never zooms out. The test for a positive level keeps the division from
  // meeting zero.
  if (level < kRobotZoomLevel && level > 0.0)
    view->scale(kRobotZoomLevel / level, kRobotZoomLevel / level);
  const QPointF robot(dataCenter->robotPose2.value.x, dataCenter->robotPose2.value.y);
  view->centerOn(robot);
  // The zoomer has a target point of its own, which centerOn is not told to update, so it is set
  // to the robot as well.
  view->zoomer()->setTargetPoint(robot);
}

void MainWindow::onMapInfoTreeWidgetItemSelected() {
  // A page hidden through the options has index -1 in the tool box, and the selection then leaves
  // the current page alone. The two handlers below follow the same rule.
  if (mapPage && ui->toolBox->indexOf(mapPage) >= 0)
    ui->toolBox->setCurrentWidget(mapPage);
}

void MainWindow::onLidarTreeWidgetItemSelected() {
  if (lidarPage && ui->toolBox->indexOf(lidarPage) >= 0)
    ui->toolBox->setCurrentWidget(lidarPage);
}

void MainWindow::onDwaPathTreeWidgetItemSelected() {
  // Opens BagPage because that page was given dwaPathsGroup, the group that holds the DWA paths.
  if (bagPage && ui->toolBox->indexOf(bagPage) >= 0)
    ui->toolBox->setCurrentWidget(bagPage);
}

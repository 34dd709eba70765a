#include "dialogs/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <cstring>

#include "core/data_center.h"
#include "core/display_options.h"

namespace {

struct ViewActionSpec {
  const char* key;
  bool DisplayOptions::*option;
  const char* text;
};

// The layer toggles in tool-bar order, each with the display option (group
// "scene" of the settings file) it mirrors.
const ViewActionSpec kViewActionSpecs[] = {
    {"showMapInfo", &DisplayOptions::showMapInfo, "Show MapInfo"},
    {"showStaticMapCellBorder", &DisplayOptions::showStaticMapCellBorder,
     "Show cell border when zoom in"},
    {"showStaticMap", &DisplayOptions::showStaticMap, "Show static map"},
    {"showZeroStaticCostZone", &DisplayOptions::showZeroStaticCostZone, "showZeroStaticCostZone"},
    {"showLowResObstacleMapCellBorder", &DisplayOptions::showLowResObstacleMapCellBorder,
     "Show cell border of low-res obstacle map"},
    {"showLowResObstacleMap", &DisplayOptions::showLowResObstacleMap, "Show low-res obstacle map"},
    {"showHighResObstacleMapCellBorder", &DisplayOptions::showHighResObstacleMapCellBorder,
     "Show cell border of hi-res obstacle map"},
    {"showHighResObstacleMap", &DisplayOptions::showHighResObstacleMap,
     "Show high-res obstacle map"},
    {"showHighResVoxelGrid", &DisplayOptions::showHighResVoxelGrid, "Show hi-res VoxelGrid"},
    {"showScanMatchedPoints2", &DisplayOptions::showScanMatchedPoints2,
     "Show scan_matched_points2"},
    {"showHorizontalLaser2dPoints2", &DisplayOptions::showHorizontalLaser2dPoints2,
     "Show /horizontal_laser_2d/points2"},
    {"showMoveToTarget", &DisplayOptions::showMoveToTarget, "Show move_to target"},
    {"showTrackedPoses", &DisplayOptions::showTrackedPoses, "Show tracked poses"},
    {"showRobotFootprint", &DisplayOptions::showRobotFootprint, "Show Footprint"},
    {"showPrimaryPath", &DisplayOptions::showPrimaryPath, "Show /primary_path"},
    {"showPath", &DisplayOptions::showPath, "Show /path"},
    {"showLocalPath", &DisplayOptions::showLocalPath, "Show /local_path"},
    {"showGivenRoute", &DisplayOptions::showGivenRoute, "Show given route"},
    {"showDetectedRackV2", &DisplayOptions::showDetectedRackV2, "Show /detected_features/racks_v2"},
    {"showDetectedPallet", &DisplayOptions::showDetectedPallet, "Show detected pallet"},
    {"showDwaCandidatePaths", &DisplayOptions::showDwaCandidatePaths,
     "Show /planning/dwa_candidate_paths"},
    {"showDashboard", &DisplayOptions::showDashboard, "Show dashboard"},
    {"showTunnelCostmap", &DisplayOptions::showTunnelCostmap, "Show tunnel costmap"},
    {"showPathwayCostmap", &DisplayOptions::showPathwayCostmap, "Show pathway costmap"},
};

}  // namespace

MainWindow::MainWindow(DataCenter* dataCenter, QWidget* parent)
    : QMainWindow(parent), _dataCenter(dataCenter) {
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(tr("%1 - [No map]").arg(QStringLiteral("Telvor GUI (Release)")));
  resize(675, 866);

  QMenu* fileMenu = menuBar()->addMenu(tr("&File"));
  QAction* exitAction = fileMenu->addAction(tr("E&xit"));
  exitAction->setObjectName(QStringLiteral("exitAction"));
  connect(exitAction, &QAction::triggered, this, &QWidget::close);

  QMenu* viewMenu = menuBar()->addMenu(tr("&View"));
  QToolBar* toolBar = addToolBar(QStringLiteral("toolBar"));
  toolBar->setObjectName(QStringLiteral("toolBar"));
  for (const ViewActionSpec& spec : kViewActionSpecs) {
    QAction* action = new QAction(tr(spec.text), this);
    action->setCheckable(true);
    viewMenu->addAction(action);
    toolBar->addAction(action);
    _viewActions.push_back({spec.key, spec.option, action});
  }
  connect(viewAction("showPathwayCostmap"), &QAction::triggered, this,
          &MainWindow::onShowPathwayCostmapActionTriggered);
  // A cell border can only be shown on a shown obstacle map.
  connect(viewAction("showLowResObstacleMap"), &QAction::triggered,
          viewAction("showLowResObstacleMapCellBorder"), &QAction::setEnabled);
  connect(viewAction("showHighResObstacleMap"), &QAction::triggered,
          viewAction("showHighResObstacleMapCellBorder"), &QAction::setEnabled);

  _setupScene();
  _restoreViewActions();
}

MainWindow::~MainWindow() {
  // Before any widget goes: the model saves these states at its teardown.
  _saveViewActions();
  delete _graphicsView;
  _graphicsView = nullptr;
  delete _scene;
  _scene = nullptr;
}

QAction* MainWindow::viewAction(const char* key) const {
  for (const ViewAction& view : _viewActions) {
    if (std::strcmp(view.key, key) == 0)
      return view.action;
  }
  return nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // This form has no tool box yet, so there is no current page to store.
  event->accept();
}

void MainWindow::onShowPathwayCostmapActionTriggered(bool checked) {
  _dataCenter->usePathwaysInPlanning = checked;
}

void MainWindow::_setupScene() {
  _scene = new QGraphicsScene(this);
  _graphicsView = new QGraphicsView(_scene, this);
  _graphicsView->setObjectName(QStringLiteral("graphicsView"));
  // Map coordinates have y pointing up.
  _graphicsView->scale(1, -1);
  _graphicsView->setDragMode(QGraphicsView::ScrollHandDrag);
  _graphicsView->setMouseTracking(true);
  setCentralWidget(_graphicsView);
  _dataCenter->usePathwaysInPlanning = _dataCenter->displayOptions.showPathwayCostmap;
}

void MainWindow::_restoreViewActions() {
  // Setting a check state emits no `triggered`.
  const DisplayOptions& options = _dataCenter->displayOptions;
  for (const ViewAction& view : _viewActions)
    view.action->setChecked(options.*view.option);
  viewAction("showLowResObstacleMapCellBorder")->setEnabled(options.showLowResObstacleMap);
  viewAction("showHighResObstacleMapCellBorder")->setEnabled(options.showHighResObstacleMap);
}

void MainWindow::_saveViewActions() {
  DisplayOptions options = _dataCenter->displayOptions;
  for (const ViewAction& view : _viewActions)
    options.*view.option = view.action->isChecked();
  _dataCenter->setDisplayOptions(options);
}

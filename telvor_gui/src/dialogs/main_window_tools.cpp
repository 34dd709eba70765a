// The Planning, Settings, Tools and Help handlers of the main window: the
// plan clipboard, the preferences, the collision detector, the narrow
// passage and waiting pose searches, the route clearance, the ROS master
// report and the About box. Each reads the model, runs one tool and reports.

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QList>

#include "core/atlas_build_progress.h"
#include "core/busy_scope.h"
#include "core/data_center.h"
#include "core/heap_release.h"
#include "core/prompter.h"
#include "core/robot_dimension.h"
#include "core/ros_master_info.h"
#include "core/route_lateral_costs.h"
#include "core/router_atlas.h"
#include "core/waiting_pose_search.h"
#include "dialogs/collision_detector_result_dialog.h"
#include "dialogs/load_progress_dialog.h"
#include "dialogs/main_window.h"
#include "dialogs/narrow_passage_finder_dialog.h"
#include "dialogs/preferences_dialog.h"
#include "dialogs/text_dialog.h"
#include "graphics/graphics_view.h"
#include "graphics/plan_point_item.h"
#include "graphics/point_cloud2_item.h"
#include "graphics/pre_placed_footprint_debug_item.h"
#include "graphics/robot_anti_fog_margin_item.h"
#include "graphics/robot_footprint_item.h"
#include "graphics/robot_fov_costmap_item.h"
#include "graphics/route_result_item.h"
#include "graphics/static_map_item.h"
#include "graphics/status_notice.h"
#include "pages/lidar_page.h"
#include "progress/progress_stage.h"
#include "tools/pose_text.h"
#include "ui_main_window.h"

namespace {

// The first three titles go through tr() wherever they are used, while the application title and
// the version are read as Latin-1 and shown untranslated, so those two must stay within Latin-1.
const char kCollisionDetectorTitle[] = "CollisionDetector";
const char kWaitingPoseTitle[] = "DynamicWaitingPoseFinder";
const char kLateralCostTitle[] = "RouteLateralMinCostCollector";
const char kAboutApplicationTitle[] = "Telvor GUI (Release)";
const char kVersion[] = "1.3.7";

}  // namespace

void MainWindow::onCopyPlanActionTriggered() {
  const StringSlice text = quor::formatPoseText(dataCenter->startPose, dataCenter->endPose);
  // The slice's own length bounds the conversion, so the text needs no terminating zero.
  QApplication::clipboard()->setText(QString::fromUtf8(text.data(), text.length()));
}

// Tries the clipboard text as a pair of poses first and as a single pose only if that fails. A
// pair sets both ends and asks for a route. A single pose replaces the start and leaves the end
// alone, with no route requested here. Text that is neither changes nothing.
void MainWindow::onPastePlanActionTriggered() {
  // constData() points into this array, so it has to stay a named local until both parsers are
  // done with it.
  const QByteArray text = QApplication::clipboard()->text().toUtf8();
  Some<kivo::Pose2> start;
  Some<kivo::Pose2> end;
  if (quor::parsePosePairText(text.constData(), start, end)) {
    dataCenter->setStartPose(start);
    dataCenter->setEndPose(end);
    dataCenter->planRoute();
    return;
  }
  // A fresh variable, so nothing the failed pair attempt may have put in `start` can reach the
  // model.
  Some<kivo::Pose2> single;
  if (quor::parsePoseText(text.constData(), single) > 0) {
    dataCenter->setStartPose(single);
  }
}

// Applies the accepted preferences in a fixed order: first the model's options, then the map items
// that mirror them, then what is derived from them, and the settings file last. Rejecting the
// dialog leaves before the first of these steps.
void MainWindow::onPreferencesActionTriggered() {
  // The dialog gets this list by address, so it is declared first and destroyed after the dialog.
  const QList<QWidget*> pageList(pages.begin(), pages.end());
  PreferencesDialog dialog(dataCenter, &pageList, this);
  if (Prompter::instance().exec(dialog) != QDialog::Accepted) {
    return;
  }
  dataCenter->planningOptions = dialog.planningOptions();
  dataCenter->setDisplayOptions(dialog.displayOptions());

  // Read back from the model after setDisplayOptions(), so the items below show the options the
  // model holds and not the dialog's copy.
  const DisplayOptions& display = dataCenter->displayOptions;
  staticMapItem->setStyle(display.staticMapStyle);
  staticMapItem->setShowMeterGrid(display.showMeterGridOfStaticMap);
  pointCloudItem->setShowConnectingLines(display.showScanMatchedPoints2ConnectingLines);
  // The cast gives null for a page that is missing or of another type, and the setting is then
  // skipped.
  if (auto* page = qobject_cast<LidarPage*>(lidarPage)) {
    page->setShowConnectingLines(display.showHorizontalLaser2DPoints2ConnectingLines);
  }
  robotFovCostmapItem->setVisible(display.showRobotFovCostmap);
  robotFovCostmapItem->setInflationEnabled(dataCenter->planningOptions.fovInflationEnabled);
  // The circle needs both the preference and the footprint action: with the preference on but the
  // action unchecked it stays hidden.
  antiFogMarginItem->setVisible(display.showRobotAntiFogMarginCircle &&
                                ui->showFootprintAction->isChecked());
  prePlacedFootprintItem->setKind(display.prePlacedFootprintKind);
  prePlacedFootprintItem->setShowCellDifference(display.showFootprintCellDifference);
  robotFootprintItem->setShowJack(display.showJackOnRobot);
  robotFootprintItem->setJackParams(display.jackWidth, display.jackLength,
                                    display.jackOffsetToRobot);

  dataCenter->updateRobotFootprint();
  _applyAtlasParams();
  updateChargerCurve();
  arrangeToolBoxPages(false);
  // Saving comes last, once the model holds both sets of options and everything above has taken
  // them over.
  dataCenter->saveSettings();
}

void MainWindow::onCollisionDetectorActionTriggered() {
  // The pose is optional, and get() below relies on this test.
  if (!dataCenter->robotPose2) {
    Prompter::instance().warning(this, tr(kCollisionDetectorTitle), tr("No robot found."));
    return;
  }
  CollisionDetectorResultDialog::Input input;
  input.pose = dataCenter->robotPose2.get();
  input.footprintKind = int32_t(dataCenter->robotDimension.kind());
  input.footprint = dataCenter->robotDimension.footprint();
  input.lowResCostmap = dataCenter->routerAtlas->lowResObstacleCostmap();
  input.highResCostmap = dataCenter->routerAtlas->highResObstacleCostmap();
  // What the checks built goes when the dialog does.
  const HeapReleaseScope releaseAtEnd;
  // Declared after the release scope and therefore destroyed before it, so the dialog's memory is
  // already free when the scope ends.
  CollisionDetectorResultDialog dialog(input, this);
  // Cancelling is possible while the dialog is being constructed, so this is asked before exec(),
  // and a cancelled dialog is never shown.
  if (!dialog.wasCancelled()) {
    Prompter::instance().exec(dialog);
  }
}

void MainWindow::onNarrowPassageFinderActionTriggered() {
  NarrowPassageFinderDialog dialog(dataCenter, narrowPassageMarkItem, this);
  // A result drawn on a hidden layer would look like no result.
  if (Prompter::instance().exec(dialog) == QDialog::Accepted && dialog.foundPassages() &&
      !ui->showNarrowPassageMarkAction->isChecked()) {
    // trigger() flips a checkable action, so without the isChecked() test above a layer already in
    // view would be switched off. foundPassages() has its answer by then because the dialog
    // searches while it is being accepted.
    ui->showNarrowPassageMarkAction->trigger();
  }
}

void MainWindow::onDynamicWaitingPoseFinderActionTriggered() {
  Prompter& prompter = Prompter::instance();
  if (!prompter.askYesNo(this, tr(kWaitingPoseTitle), tr("Show found dynamic waiting pose?"))) {
    // Answering no is the way to remove the marker: an empty pose replaces the old one, and the
    // item is told of the change.
    waitingPoseItem->pose = Some<kivo::Pose2>();
    waitingPoseItem->notifyPoseChanged();
    return;
  }
  if (!dataCenter->robotPose2) {
    prompter.information(this, tr(kWaitingPoseTitle), tr("No current robot found."));
    return;
  }
  // A search over a whole site takes seconds: it shows its progress, and
  // cancelling it leaves the marker as it was. Whatever it held is given
  // back when it ends.
  const HeapReleaseScope releaseAtEnd;
  LoadProgressDialog progress(this, tr(kWaitingPoseTitle), tr("Searching for a waiting pose..."),
                              true);
  const Some<kivo::Pose2> found = whileBusy([&] {
    // The aligned map is made on first use.
    kivo::ProgressStage mapStage(&progress, 0, 200, 1000);
    // The two stages share one scale of 1000: the map takes 0 to 200 and the search 200 to 1000,
    // so a search that is half done stands at 600.
    kivo::ProgressStage searchStage(&progress, 200, 1000, 1000);
    const RouterAtlas::CostmapPtr costmap = [&] {
      // Lives only inside this lambda, so it covers the making of the map and is gone before the
      // search starts.
      const AtlasBuildProgress building(dataCenter->routerAtlas.get(), &mapStage);
      return dataCenter->routerAtlas->alignedObstacleCostmap();
    }();
    return findDynamicWaitingPose(dataCenter->robotPose2.get(),
                                  dataCenter->robotDimension.dimensions().extentX, costmap.get(),
                                  &searchStage);
  });
  progress.finish();
  // Cancelling has to be ruled out before `found` is looked at, or a cancelled search would be
  // reported as one that found nothing.
  if (progress.wasCancelled()) {
    return;
  }
  if (!found) {
    prompter.information(this, tr(kWaitingPoseTitle),
                         tr("quor::DynamicWaitingPoseFinder::find() returns false."));
    return;
  }
  waitingPoseItem->pose = found;
  waitingPoseItem->notifyPoseChanged();
  // The marker is small and may lie off the part of the map in view.
  ui->graphicsView->ensureVisible(waitingPoseItem->boundingRect());
  showStatusNotice(this, tr("Waiting pose found at (%1, %2).")
                             .arg(double(found.value.x), 0, 'f', 2)
                             .arg(double(found.value.y), 0, 'f', 2));
}

// Reduces the shown path to its points, measures the costs along them and offers the result as
// clipboard text. Without a path item the route stays empty and is still handed to the collector,
// whose result decides what is reported.
void MainWindow::onRouteLateralMinCostCollectorActionTriggered() {
  std::vector<kivo::Point2> route;
  if (pathItem != nullptr) {
    route.reserve(pathItem->poses().size());
    for (const kivo::Pose2& pose : pathItem->poses()) {
      route.push_back({pose.x, pose.y});
    }
  }
  // The obstacle distances of a whole-site costmap take seconds: they show
  // their progress, and cancelling shows nothing.
  LoadProgressDialog progress(this, tr(kLateralCostTitle),
                              tr("Measuring the obstacle distances along the route..."), true);
  const RouteLateralCosts result = whileBusy([&] {
    return collectRouteLateralCosts(route, dataCenter->routerAtlas->highResObstacleCostmap(),
                                    &progress);
  });
  progress.finish();
  if (progress.wasCancelled()) {
    return;
  }
  Prompter& prompter = Prompter::instance();
  if (!result.succeeded()) {
    prompter.information(this, tr(kLateralCostTitle), result.failureText());
    return;
  }
  if (prompter.askYesNo(this, tr(kLateralCostTitle),
                        tr("Collecting succeeded. Copy result to clipboard?"))) {
    // The clipboard is overwritten only after a yes, so declining keeps what the user had there.
    QApplication::clipboard()->setText(result.clipboardText());
  }
}

void MainWindow::onShowRosMasterInfoActionTriggered() {
  TextDialog::showText(this, tr("Show ROS master info"),
                       rosMasterInfoLines().join(QLatin1Char('\n')));
}

void MainWindow::onAboutActionTriggered() {
  Prompter::instance().about(
      this, tr("About"),
      tr("%1, version %2\nQt version %3\nPlatform: %4")
          .arg(QString::fromLatin1(kAboutApplicationTitle), QString::fromLatin1(kVersion),
               QLibraryInfo::version().toString(), QGuiApplication::platformName()));
}

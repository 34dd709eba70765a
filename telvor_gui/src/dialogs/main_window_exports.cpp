// The File menu's exports of the main window: the static map as a JSON and
// PNG pair, the inflated static costmap as a black-and-white image, the
// obstacle maps of the current frame (through their export dialog) and the
// open bag's lidar points in the robot frame as CSV. Each asks for a file
// in the working directory, writes synchronously and reports failures in a
// warning titled by the action. No output ever replaces the open bag.

#include <QFileInfo>
#include <QInputDialog>
#include <QStringList>

#include "core/busy_scope.h"
#include "core/data_center.h"
#include "core/heap_release.h"
#include "core/prompter.h"
#include "core/repainted_call.h"
#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "dialogs/load_progress_dialog.h"
#include "dialogs/main_window.h"
#include "dialogs/obstacle_map_export_dialog.h"
#include "graphics/status_notice.h"
#include "progress/progress_stage.h"
#include "tools/bag_maps.h"
#include "tools/black_white_map_image.h"
#include "tools/lidar_points_csv_exporter.h"
#include "tools/output_path_guard.h"
#include "tools/png_file.h"
#include "tools/static_map_writer.h"

namespace {

const char kSaveStaticMapTitle[] = "Save Static Map As...";
const char kBlackWhiteTitle[] = "Save as...";
const char kObstacleMapTitle[] = "Export Obstacle Map...";
const char kLidarPointsTitle[] = "Export base_link lidar points...";
const char kOpenBagRefused[] = "The open bag file cannot be replaced.";

// The pair saveStaticMap writes for `path`: the base name (the path without
// a trailing ".json") with ".json" and with ".png".
QStringList staticMapFiles(const QString& path) {
  const QString suffix = QStringLiteral(".json");
  const QString base = path.endsWith(suffix) ? path.left(path.size() - suffix.size()) : path;
  return {base + suffix, base + QStringLiteral(".png")};
}

}  // namespace

void MainWindow::onSaveStaticMapAsActionTriggered() {
  Prompter& prompter = Prompter::instance();
  RouterAtlas& atlas = *dataCenter->routerAtlas;
  const QStringList kinds = {tr("Raw map"), tr("Painted map")};
  QInputDialog kindDialog(this);
  kindDialog.setWindowTitle(tr(kSaveStaticMapTitle));
  kindDialog.setLabelText(tr("Map image kind:"));
  kindDialog.setComboBoxItems(kinds);
  kindDialog.setComboBoxEditable(false);
  // A bag's "/map" usually comes without a raw map: offer the kind that
  // can be saved.
  const bool onlyPainted = atlas.rawStaticMap() == nullptr && atlas.staticMap() != nullptr;
  kindDialog.setTextValue(onlyPainted ? kinds.last() : kinds.first());
  if (prompter.exec(kindDialog) != QDialog::Accepted || kindDialog.textValue().isEmpty()) {
    return;
  }
  const bool raw = kindDialog.textValue() == kinds.first();
  const quor_msgs::MapMsgConstPtr map = raw ? atlas.rawStaticMap() : atlas.staticMap();
  if (map == nullptr) {
    prompter.warning(
        this, tr(kSaveStaticMapTitle),
        raw ? tr("No raw static map available.") : tr("No painted static map available."));
    return;
  }

  const QString path = prompter.saveFileName(this, tr("Save Static Map"), QStringLiteral("."),
                                             tr("JSON map data files(*.json)"));
  if (path.isEmpty()) {
    return;
  }
  const QStringList files = staticMapFiles(path);
  for (const QString& file : files) {
    if (outputWouldReplaceOpenBag(dataCenter->bagMaps.get(), file)) {
      prompter.warning(this, tr(kSaveStaticMapTitle), tr(kOpenBagRefused));
      return;
    }
  }
  // The save dialog asked about the name as typed; the other file of the
  // pair is asked about here.
  for (const QString& file : files) {
    if (file != path && QFileInfo::exists(file) &&
        !prompter.askYesNo(this, tr(kSaveStaticMapTitle),
                           tr("%1 already exists.\nDo you want to replace it?").arg(file))) {
      return;
    }
  }
  // Cancelling leaves both files as they were.
  const HeapReleaseScope releaseAtEnd;
  LoadProgressDialog progress(this, tr(kSaveStaticMapTitle),
                              tr("Writing %1...").arg(QFileInfo(files[1]).fileName()), true);
  const bool saved = whileBusy(
      [&] { return quor::saveStaticMap(map, atlas.mapInfoMessage(), raw, path, &progress); });
  progress.finish();
  if (progress.wasCancelled()) {
    return;
  }
  if (!saved) {
    prompter.warning(this, tr(kSaveStaticMapTitle), tr("Failed to save static map."));
    return;
  }
  showFilesWrittenNotice(this, files[0], files[1]);
}

void MainWindow::onExportObstacleMapActionTriggered() {
  RouterAtlas& atlas = *dataCenter->routerAtlas;
  if (atlas.lowResObstacleCostmap() == nullptr && atlas.highResObstacleCostmap() == nullptr) {
    Prompter::instance().warning(this, tr(kObstacleMapTitle), tr("No obstacle map available."));
    return;
  }
  ObstacleMapExportDialog dialog(dataCenter, this);
  Prompter::instance().exec(dialog);
}

void MainWindow::onSaveMapAsBlackWhiteImageActionTriggered() {
  Prompter& prompter = Prompter::instance();
  const RouterAtlas::CostmapPtr costmap = dataCenter->routerAtlas->inflatedStaticCostmap();
  // An atlas without a static map holds an empty costmap.
  if (costmap == nullptr || !(costmap->resolution() > 0.0f) || costmap->cellCount() <= 0) {
    prompter.warning(this, tr(kBlackWhiteTitle), tr("No map available."));
    return;
  }
  const QString path = prompter.saveFileName(this, tr("Save Map as Black/White Image"),
                                             QStringLiteral("."), tr("Image files(*.png)"));
  if (path.isEmpty()) {
    return;
  }
  if (outputWouldReplaceOpenBag(dataCenter->bagMaps.get(), path)) {
    prompter.warning(this, tr(kBlackWhiteTitle), tr(kOpenBagRefused));
    return;
  }
  // Cancelling leaves the file as it was.
  const HeapReleaseScope releaseAtEnd;
  LoadProgressDialog progress(this, tr(kBlackWhiteTitle),
                              tr("Writing %1...").arg(QFileInfo(path).fileName()), true);
  const bool saved = whileBusy([&] {
    // The picture is made row by row; the encoder cannot tell how far it is.
    kivo::ProgressStage picture(&progress, 0, 300, 1000);
    kivo::ProgressStage encoding(&progress, 300, 1000, 1000);
    return savePngFile(blackWhiteMapImage(costmap.get(), &picture), path, &encoding);
  });
  progress.finish();
  if (progress.wasCancelled()) {
    return;
  }
  if (!saved) {
    prompter.warning(this, tr(kBlackWhiteTitle), tr("Failed to save map image"));
    return;
  }
  showFileWrittenNotice(this, path);
}

void MainWindow::onExportBaseLinkLidarPointsActionTriggered() {
  Prompter& prompter = Prompter::instance();
  if (dataCenter->bagMaps == nullptr || dataCenter->bagMaps->bagPath.empty()) {
    prompter.warning(this, tr(kLidarPointsTitle), tr("No bag file open."));
    return;
  }
  const QString path = prompter.saveFileName(this, tr("Export base_link lidar points..."),
                                             QStringLiteral("."), tr("CSV files(*.csv)"));
  if (path.isEmpty()) {
    return;
  }
  quor::BagMaps* bag = dataCenter->bagMaps.get();
  // The exporter refuses the bag and its side file itself, with its own text.
  LidarPointsCsvExporter exporter;
  exporter.minX = -0.55f;
  exporter.maxX = 0.55f;
  exporter.minY = -0.75f;
  exporter.maxY = 0.75f;
  exporter.largeRead = &quor::callWhileRepainting;
  // The scans are read from the file the bag was loaded from. Cancelling
  // leaves the file as it was.
  const HeapReleaseScope releaseAtEnd;
  LoadProgressDialog progress(this, tr(kLidarPointsTitle),
                              tr("Writing %1...").arg(QFileInfo(path).fileName()), true);
  std::string changed;
  const bool exported = whileBusy([&] {
    return bag->readLoadedFile(
        [&](const std::string& file) {
          return exporter.exportCsv(bag->bagPath.c_str(), path.toUtf8().constData(), file,
                                    &progress);
        },
        &changed);
  });
  progress.finish();
  if (progress.wasCancelled()) {
    return;
  }
  if (!exported) {
    prompter.warning(this, tr("Failed to dump"),
                     QString::fromStdString(changed.empty() ? exporter.errorText : changed));
    return;
  }
  showFileWrittenNotice(this, path);
}

// File loading of the main window: the "Load Map" dialog, the recent-files
// menu and files dropped on the window or the map view all end in loadFile.

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <string>

#include "core/busy_scope.h"
#include "core/data_center.h"
#include "core/frame_player.h"
#include "core/heap_release.h"
#include "core/map_message_conversions.h"
#include "core/prompter.h"
#include "core/repainted_call.h"
#include "core/router_atlas.h"
#include "core/settings_file.h"
#include "dialogs/load_progress_dialog.h"
#include "dialogs/main_window.h"
#include "graphics/graphics_view.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/route_result_item.h"
#include "graphics/static_map_item.h"
#include "graphics/status_notice.h"
#include "pages/lidar_page.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame_store.h"
#include "tools/static_map_loader.h"
#include "ui_main_window.h"

namespace {

const char kApplicationTitle[] = "Telvor GUI (Release)";

QString fromUtf8(const StringSlice& text) {
  return QString::fromUtf8(text.data(), text.length());
}

}  // namespace

void MainWindow::onLoadMapActionTriggered() {
  const QString path = Prompter::instance().openFileName(this, tr("Load Map"), lastDirectory,
                                                         tr("Map data files(*.json *.bag)"));
  if (!path.isEmpty())
    loadFile(path);
}

void MainWindow::loadFile(const QString& path) {
  // What the status bar says of the last save belongs to what was open.
  clearStatusNotice(this);
  // Either kind of file replaces the open bag: its unsaved fog marks are
  // offered for saving first, and cancelling loads nothing.
  auto* lidar = qobject_cast<LidarPage*>(lidarPage);
  const bool known = path.endsWith(QLatin1String(".json"), Qt::CaseSensitive) ||
                     path.endsWith(QLatin1String(".bag"), Qt::CaseSensitive);
  if (!known) {
    // The suffix alone tells the kind, in exact case; say which ones count.
    Prompter::instance().warning(this, tr("Load Map"),
                                 tr("Cannot open %1.\nOnly map files ending in \".json\" and "
                                    "recorded bag files ending in \".bag\" can be opened.")
                                     .arg(path));
    return;
  }
  if (lidar != nullptr && !lidar->maySaveUnsavedFogMarks())
    return;
  if (path.endsWith(QLatin1String(".json"), Qt::CaseSensitive)) {
    if (!loadStaticMap(path))
      return;
  } else if (path.endsWith(QLatin1String(".bag"), Qt::CaseSensitive)) {
    if (!loadBag(path))
      return;
  } else {
    return;
  }

  dataCenter->setStartPose({});
  dataCenter->setEndPose({});
  dataCenter->setSecondaryStartPose({});
  dataCenter->setReferenceRoute({});

  ui->graphicsView->fitInView(staticMapItem, Qt::KeepAspectRatio);
  setWindowTitle(tr("%1 - %2").arg(QLatin1String(kApplicationTitle), path));
  lastDirectory = QFileInfo(path).absolutePath();
  updateTrackedPoses();
  // What was open before is gone by now, but the C library would keep its
  // pages: replacing a bag should leave the process holding one. Giving
  // back a heap of a gigabyte takes a while of its own.
  quor::callWhileRepainting(&releaseFreeHeapMemory);

  QStringList recentFiles = dataCenter->recentFiles;
  addRecentFile(recentFiles, path);
  dataCenter->setRecentFiles(recentFiles);
  dataCenter->saveSettings();

  if (dataCenter->bagMaps && !dataCenter->bagMaps->incompatibleTopics.empty()) {
    QStringList topics;
    for (const StringSlice& topic : dataCenter->bagMaps->incompatibleTopics)
      topics << fromUtf8(topic);
    Prompter::instance().warning(
        this, tr("WARNING: Incompatible message format"),
        tr("Message in incompatible format encountered in the following topics:\n") +
            topics.join(QStringLiteral(", ")));
  }
}

bool MainWindow::loadStaticMap(const QString& path) {
  const BusyScope busy;
  quor::StaticMapLoader loader;
  const bool loaded = loader.loadFromJson(path.toUtf8().toStdString());
  // A map too large to plan on would show nothing and plan nothing.
  std::string reason = loader.errorText;
  if (!loaded || !fitsPlanningGrid(*loader.mapMsg, &reason)) {
    Prompter::instance().warning(
        this, tr("Load Map"),
        tr("Failed to open map file: %1").arg(path) + '\n' + QString::fromStdString(reason));
    return false;
  }
  dataCenter->setStaticMap(loader.mapMsg, loader.mapInfoMsg, loader.rawMapMsg);
  lowResObstacleMapItem->setCostmap(nullptr);
  highResObstacleMapItem->setCostmap(nullptr);
  return true;
}

bool MainWindow::loadBag(const QString& path) {
  // The bag being replaced gives back what it can read again (its recent
  // messages, and the shown frame's large messages with their pictures), so
  // that the two are never both held at full size; it stays whole should
  // this load fail, and its frame is then shown again. Playing stops: the
  // load takes over the event loop.
  dataCenter->framePlayer->stop();
  dataCenter->withdrawCurrentNaviFrame();
  if (dataCenter->bagMaps)
    dataCenter->bagMaps->releaseCaches();
  LoadProgressDialog progress(this, path);
  std::string errorText;
  sp<quor::BagMaps> bag = quor::BagMaps::create(path.toUtf8().toStdString(), &errorText, &progress);
  // Before any box: a box runs its own event loop, in which the dialog
  // would still show and take the input away from it.
  progress.finish();
  if (progress.closesWindow()) {
    // The window closes once this handler has returned: nothing is shown
    // again, and what the load read is let go with the rest.
    return false;
  }
  if (!bag) {
    // What the load built is freed by now, but the C library would keep its
    // pages: the bag kept should cost what it did before the load.
    quor::callWhileRepainting(&releaseFreeHeapMemory);
    dataCenter->restoreCurrentNaviFrame();
    if (!progress.wasCancelled()) {
      Prompter::instance().warning(
          this, tr("Load Map"),
          tr("Failed to open bag file: %1.\n%2").arg(path, QString::fromStdString(errorText)));
    }
    return false;
  }
  if (bag->naviFrames().empty() && bag->lidarFrames.count() == 0) {
    Prompter::instance().warning(
        this, tr("Load Map"), tr("No navi or lidar frame data loaded from bag file: %1").arg(path));
  }
  // The frames of the bag replaced may hold hundreds of megabytes in
  // millions of small blocks: they are freed beside the window's thread,
  // which goes on painting. The rest of that bag (whose fog marks are a
  // QObject of this thread) is freed here.
  sp<quor::BagMaps> replaced = dataCenter->bagMaps;
  dataCenter->setBagMaps(bag);
  quor::NaviFrameStore replacedFrames;
  if (replaced) {
    replacedFrames = replaced->takeNaviFrames();
    replaced = nullptr;
  }
  quor::callWhileRepainting([&replacedFrames] { replacedFrames = quor::NaviFrameStore(); });
  lowResObstacleMapItem->setCostmap(dataCenter->routerAtlas->lowResObstacleCostmap());
  highResObstacleMapItem->setCostmap(dataCenter->routerAtlas->highResObstacleCostmap());
  // The bag info lists it too, under the topic.
  const std::string leftOut = quor::leftOutSummary(bag->info);
  if (!leftOut.empty())
    showStatusNotice(this, QString::fromStdString(leftOut));
  return true;
}

void MainWindow::onBagFileChanged() {
  quor::BagMaps* bag = dataCenter->bagMaps.get();
  if (bag == nullptr || !bag->takeFileChangeNotice())
    return;
  Prompter::instance().warning(this, tr("Bag file changed"),
                               QString::fromStdString(bag->fileChangedText()));
}

void MainWindow::updateTrackedPoses() {
  deleteItem(trackedPosesItem);
  if (dataCenter->bagMaps && !dataCenter->bagMaps->trackedPoses.empty()) {
    trackedPosesItem =
        new RouteResultItem(dataCenter->bagMaps->trackedPoses, tr("Tracked poses"), Qt::lightGray);
    trackedPosesItem->setVisible(ui->showTrackedPosesAction->isChecked());
    scene.addItem(trackedPosesItem);
  }
  ui->showTrackedPosesAction->setEnabled(trackedPosesItem != nullptr);
}

void MainWindow::onRecentFilesChanged() {
  updateRecentFilesMenu();
}

void MainWindow::updateRecentFilesMenu() {
  QMenu* menu = ui->recentFilesMenu;
  if (dataCenter->recentFiles.isEmpty()) {
    menu->setEnabled(false);
    return;
  }
  menu->setEnabled(true);
  menu->clear();
  QAction* clearAction = menu->addAction(tr("Clear List"));
  clearAction->setShortcut(QKeySequence());
  connect(clearAction, &QAction::triggered, clearAction, [this] {
    if (!Prompter::instance().askYesNo(this, tr("Confirm clearing recent files"),
                                       tr("Are you sure that you want to delete recent files "
                                          "list?"))) {
      return;
    }
    QStringList recentFiles = dataCenter->recentFiles;
    recentFiles.clear();
    dataCenter->setRecentFiles(recentFiles);
    dataCenter->saveSettings();
  });
  menu->addSeparator();
  for (const QString& path : dataCenter->recentFiles) {
    QAction* entry = menu->addAction(path);
    entry->setShortcut(QKeySequence());
    // Loading rebuilds this menu and deletes the entry while its handler
    // runs: the handler works on its own copy of the path.
    connect(entry, &QAction::triggered, entry, [this, path] {
      const QString file = path;
      loadFile(file);
    });
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls())
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty())
    return;
  const QUrl& first = urls.first();
  if (first.isLocalFile())
    loadFile(first.toLocalFile());
}

void MainWindow::deleteItem(RouteResultItem*& item) {
  delete item;
  item = nullptr;
}

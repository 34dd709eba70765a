/*
 * Offers the obstacle maps the atlas can supply and, after Ok, turns the chosen one into a picture
 * file. The combo boxes carry the map number and the colour style as item data, and onAccepted
 * reads them back from there, so the order and wording of the entries do not matter. The export
 * looks the map up again, asks for a path, and then builds, converts and encodes under one
 * progress window. A cancel ends it silently, while a failure brings a warning.
 */
#include "dialogs/obstacle_map_export_dialog.h"

#include <QFileInfo>
#include <QImage>
#include <QSignalBlocker>

#include "core/atlas_build_progress.h"
#include "core/busy_scope.h"
#include "core/data_center.h"
#include "core/heap_release.h"
#include "core/prompter.h"
#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "dialogs/load_progress_dialog.h"
#include "graphics/grid_image_converter.h"
#include "graphics/status_notice.h"
#include "progress/progress_stage.h"
#include "tools/output_path_guard.h"
#include "tools/png_file.h"
#include "ui_obstacle_map_export_dialog.h"

namespace {

const char* const kActionTitle = "Export Obstacle Map...";

// Gives null for a missing atlas and for a number outside the enum, so callers need only test the
// pointer. The number is an int because it comes from combo-box data.
RouterAtlas::CostmapPtr obstacleMap(RouterAtlas* atlas, int which) {
  if (atlas == nullptr) {
    return nullptr;
  }
  switch (which) {
    case ObstacleMapExportDialog::LowResMap:
      return atlas->lowResObstacleCostmap();
    case ObstacleMapExportDialog::SecondaryMap:
      return atlas->alignedObstacleCostmap();
    case ObstacleMapExportDialog::HighResMap:
      return atlas->highResObstacleCostmap();
    default:
      return nullptr;
  }
}

// Whether the atlas holds the map, without building it: the secondary map
// is made from the low-resolution one, and a whole site's takes a second.
bool hasObstacleMap(RouterAtlas* atlas, int which) {
  if (atlas == nullptr) {
    return false;
  }
  // The secondary map is answered for by its source: 2 asks for map 1, while 1 and 3 ask for
  // themselves.
  return obstacleMap(atlas, which == ObstacleMapExportDialog::SecondaryMap
                                ? int(ObstacleMapExportDialog::LowResMap)
                                : which) != nullptr;
}

}  // namespace

ObstacleMapExportDialog::ObstacleMapExportDialog(DataCenter* model, QWidget* parent)
    : QDialog(parent), _ui(std::make_unique<Ui::ObstacleMapExportDialog>()), _model(model) {
  _ui->setupUi(this);
  connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // QDialog hides itself before it emits accepted, so the export runs with this dialog already off
  // the screen.
  connect(this, &QDialog::accepted, this, &ObstacleMapExportDialog::onAccepted);

  RouterAtlas* atlas = _model != nullptr ? _model->routerAtlas.get() : nullptr;
  {
    const QSignalBlocker blocker(_ui->obstacleMapComboBox);
    _ui->obstacleMapComboBox->clear();
    // QT_TR_NOOP only marks the texts for the translation files; the tr call at addItem does the
    // translating.
    const struct {
      const char* text;
      int value;
    } maps[] = {{QT_TR_NOOP("Low-resolution (5cm)"), LowResMap},
                {QT_TR_NOOP("Secondary (Low-res combines static)"), SecondaryMap},
                {QT_TR_NOOP("High-resolution (2cm)"), HighResMap}};
    for (const auto& map : maps) {
      if (hasObstacleMap(atlas, map.value)) {
        _ui->obstacleMapComboBox->addItem(tr(map.text), map.value);
      }
    }
  }
  {
    const QSignalBlocker blocker(_ui->colorStyleComboBox);
    _ui->colorStyleComboBox->clear();
    _ui->colorStyleComboBox->addItem(tr("Grayscale"), kImageKindGrey);
    _ui->colorStyleComboBox->addItem(tr("Colorful (Web Color Scheme)"), kImageKindCostmap);
  }
}

ObstacleMapExportDialog::~ObstacleMapExportDialog() = default;

void ObstacleMapExportDialog::onAccepted() {
  bool ok = false;
  // With no entry in the box the data is invalid and ok turns false, so Ok then does nothing.
  const int which = _ui->obstacleMapComboBox->currentData().toInt(&ok);
  if (!ok) {
    return;
  }
  // The frame may have changed since the dialog was built.
  RouterAtlas* atlas = _model != nullptr ? _model->routerAtlas.get() : nullptr;
  if (!hasObstacleMap(atlas, which)) {
    return;
  }
  const int style = _ui->colorStyleComboBox->currentData().toInt(&ok);
  if (!ok) {
    return;
  }
  Prompter& prompter = Prompter::instance();
  const QString path = prompter.saveFileName(this, tr("Export Obstacle Map"), QStringLiteral("."),
                                             tr("PNG image (*.png)"));
  if (path.isEmpty()) {
    return;
  }
  // Tested before anything is built, so a refused path costs no work.
  if (_model != nullptr && outputWouldReplaceOpenBag(_model->bagMaps.get(), path)) {
    prompter.warning(this, tr(kActionTitle), tr("The open bag file cannot be replaced."));
    return;
  }
  // The map (the secondary one may have to be made) and its picture are
  // made once the file is known, under the progress of the write: a whole
  // site's take a while, and the window stays painted meanwhile. Cancelling
  // leaves the file as it was; the picture is given back when the export
  // ends.
  const HeapReleaseScope releaseAtEnd;
  // Hung on the parent where there is one, since this dialog is hidden by now.
  LoadProgressDialog progress(parentWidget() != nullptr ? parentWidget() : this, tr(kActionTitle),
                              tr("Writing %1...").arg(QFileInfo(path).fileName()), true);
  const bool saved = whileBusy([&] {
    // The stages split one scale of 1000: the map has 0 to 200, the picture 200 to 400 and the
    // encoding 400 to 1000, so half-way through the encoding stands at 700.
    kivo::ProgressStage mapStage(&progress, 0, 200, 1000);
    kivo::ProgressStage picture(&progress, 200, 400, 1000);
    kivo::ProgressStage encoding(&progress, 400, 1000, 1000);
    const RouterAtlas::CostmapPtr costmap = [&] {
      // Lives only inside the inner lambda, so the atlas stops reporting to mapStage before the
      // conversion starts.
      const AtlasBuildProgress building(atlas, &mapStage);
      return obstacleMap(atlas, which);
    }();
    if (mapStage.stopped()) {
      return false;
    }
    const QImage image = GridImageConverter(style, true).convertCostmap(costmap.get(), &picture);
    return !picture.stopped() && savePngFile(image, path, &encoding, PngCompression::FastWhenLarge);
  });
  progress.finish();
  // Asked before `saved`, because a cancelled stage also makes that false and would be reported as
  // a failure.
  if (progress.wasCancelled()) {
    return;
  }
  if (!saved) {
    prompter.warning(this, tr(kActionTitle), tr("Failed to save obstacle map image."));
    return;
  }
  showFileWrittenNotice(this, path);
}

#include "dialogs/obstacle_map_export_dialog.h"

#include <QImage>
#include <QSignalBlocker>

#include "core/busy_scope.h"
#include "core/data_center.h"
#include "core/prompter.h"
#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "graphics/grid_image_converter.h"
#include "graphics/status_notice.h"
#include "tools/output_path_guard.h"
#include "tools/png_file.h"
#include "ui_obstacle_map_export_dialog.h"

namespace {

const char* const kActionTitle = "Export Obstacle Map...";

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

}  // namespace

ObstacleMapExportDialog::ObstacleMapExportDialog(DataCenter* model, QWidget* parent)
    : QDialog(parent), _ui(std::make_unique<Ui::ObstacleMapExportDialog>()), _model(model) {
  _ui->setupUi(this);
  connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(this, &QDialog::accepted, this, &ObstacleMapExportDialog::onAccepted);

  RouterAtlas* atlas = _model != nullptr ? _model->routerAtlas.get() : nullptr;
  {
    const QSignalBlocker blocker(_ui->obstacleMapComboBox);
    _ui->obstacleMapComboBox->clear();
    const struct {
      const char* text;
      int value;
    } maps[] = {{QT_TR_NOOP("Low-resolution (5cm)"), LowResMap},
                {QT_TR_NOOP("Secondary (Low-res combines static)"), SecondaryMap},
                {QT_TR_NOOP("High-resolution (2cm)"), HighResMap}};
    for (const auto& map : maps) {
      if (obstacleMap(atlas, map.value) != nullptr) {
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
  const int which = _ui->obstacleMapComboBox->currentData().toInt(&ok);
  if (!ok) {
    return;
  }
  // The frame may have changed since the dialog was built.
  RouterAtlas* atlas = _model != nullptr ? _model->routerAtlas.get() : nullptr;
  const RouterAtlas::CostmapPtr costmap = obstacleMap(atlas, which);
  if (costmap == nullptr) {
    return;
  }
  const int style = _ui->colorStyleComboBox->currentData().toInt(&ok);
  if (!ok) {
    return;
  }
  const QImage image = GridImageConverter(style, true).convertCostmap(costmap.get());

  Prompter& prompter = Prompter::instance();
  const QString path = prompter.saveFileName(this, tr("Export Obstacle Map"), QStringLiteral("."),
                                             tr("PNG image (*.png)"));
  if (path.isEmpty()) {
    return;
  }
  if (_model != nullptr && outputWouldReplaceOpenBag(_model->bagMaps.get(), path)) {
    prompter.warning(this, tr(kActionTitle), tr("The open bag file cannot be replaced."));
    return;
  }
  const bool saved = whileBusy([&] { return savePngFile(image, path); });
  if (!saved) {
    prompter.warning(this, tr(kActionTitle), tr("Failed to save obstacle map image."));
    return;
  }
  showFileWrittenNotice(this, path);
}

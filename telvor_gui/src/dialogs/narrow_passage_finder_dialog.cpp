/*
 * Searches one of the atlas's costmaps for narrow passages when the dialog is accepted, and passes
 * the marked cells to an overlay item it does not own. onAccepted() does the whole job: it picks
 * the map by the combo box's value, has it built if need be, runs the finder and hands over the
 * result. A cancelled search leaves the overlay untouched, while one that could not run clears it.
 * The caller reads the outcome from foundPassages() once the dialog has finished.
 */
#include "dialogs/narrow_passage_finder_dialog.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/atlas_build_progress.h"
#include "core/busy_scope.h"
#include "core/data_center.h"
#include "core/heap_release.h"
#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "dialogs/load_progress_dialog.h"
#include "dialogs/number_text.h"
#include "dialogs/tree_helpers.h"
#include "graphics/grid_geometry.h"
#include "graphics/narrow_passage_mark_item.h"
#include "graphics/status_notice.h"
#include "narrow_passage/narrow_passage_finder.h"
#include "progress/progress_stage.h"
#include "ui_narrow_passage_finder_dialog.h"

namespace {

constexpr float kPassageMargin = 0.2f;  // metres

const ComboBoxEntry kMapKinds[] = {
    {"Static Map", NarrowPassageFinderDialog::StaticMap},
    {"Low-res Obstacle Map", NarrowPassageFinderDialog::LowResObstacleMap},
    {"Reroute Map", NarrowPassageFinderDialog::RerouteMap},
    {"Secondary Map", NarrowPassageFinderDialog::SecondaryMap},
};

// Without an atlas, or for an unknown kind, the result is null, which travels on to the finder as
// a null costmap.
RouterAtlas::CostmapPtr costmapOfKind(RouterAtlas* atlas, int kind) {
  if (atlas == nullptr) {
    return nullptr;
  }
  switch (kind) {
    case NarrowPassageFinderDialog::StaticMap:
      return atlas->inflatedStaticCostmap();
    case NarrowPassageFinderDialog::LowResObstacleMap:
      return atlas->lowResObstacleCostmap();
    case NarrowPassageFinderDialog::RerouteMap:
      return atlas->combinedCostmap();
    case NarrowPassageFinderDialog::SecondaryMap:
      return atlas->alignedObstacleCostmap();
    default:
      return nullptr;
  }
}

}  // namespace

NarrowPassageFinderDialog::NarrowPassageFinderDialog(DataCenter* model,
                                                     NarrowPassageMarkItem* markItem,
                                                     QWidget* parent)
    : QDialog(parent),
      _ui(std::make_unique<Ui::NarrowPassageFinderDialog>()),
      _markItem(markItem),
      _model(model) {
  _ui->setupUi(this);
  fillComboBox(_ui->mapKindComboBox, kMapKinds, int(std::size(kMapKinds)), StaticMap);
  // Six significant digits without trailing zeros, so 1.0 appears as "1".
  _ui->maxWidthEdit->setText(QString::number(1.0, 'g', 6));
  connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The search hangs on the accepted signal, so it runs inside accept() and has finished before a
  // modal exec() returns.
  connect(this, &QDialog::accepted, this, &NarrowPassageFinderDialog::onAccepted);
}

NarrowPassageFinderDialog::~NarrowPassageFinderDialog() = default;

void NarrowPassageFinderDialog::onAccepted() {
  // Reset ahead of every early return, so a cancelled or skipped search cannot leave the answer of
  // an earlier one.
  _foundPassages = false;
  if (_markItem == nullptr) {
    return;
  }
  if (!_ui->showResultCheckBox->isChecked()) {
    _markItem->clear();
    return;
  }
  // A search over a whole site takes seconds: it shows its progress, and
  // cancelling it leaves the map as it was. Whatever it held is given back
  // when it ends.
  const HeapReleaseScope releaseAtEnd;
  LoadProgressDialog progress(
      parentWidget() != nullptr ? parentWidget() : this, windowTitle(),
      tr("Searching the %1 for narrow passages...").arg(_ui->mapKindComboBox->currentText()), true);
  const BusyScope busy;
  RouterAtlas* atlas = _model != nullptr ? _model->routerAtlas.get() : nullptr;
  // The map may have to be built first (an inflated map is made on first
  // use).
  kivo::ProgressStage mapStage(&progress, 0, 200, 1000);
  // The search follows on where the map stage ends: a quarter of it done stands at 400 of 1000.
  kivo::ProgressStage searchStage(&progress, 200, 1000, 1000);
  const RouterAtlas::CostmapPtr costmap = [&] {
    const AtlasBuildProgress building(atlas, &mapStage);
    return costmapOfKind(atlas, _ui->mapKindComboBox->currentData().toInt());
  }();

  quor::NarrowPassageParams params;
  // The finder gets a plain pointer, and the local `costmap` keeps the map alive for as long as
  // `params` is used.
  params.costmap = costmap.get();
  params.robotWidth = floatFromText(_ui->maxWidthEdit->text());
  params.margin = kPassageMargin;
  std::vector<bool> result;
  // The ramp values the map writes in the cells are read from the costmap
  // for the cells in sight: a site's whole ramp is not kept.
  quor::NarrowPassageDetails details;
  details.wantsOccupancyValues = false;
  const bool searched = quor::findNarrowPassages(params, &result, &details, &searchStage);
  progress.finish();
  if (progress.wasCancelled()) {
    return;
  }
  if (!searched) {
    _markItem->clear();
    showStatusNotice(this,
                     tr("Narrow passage search did not run: the frame has no %1, or the width "
                        "is not above 0.")
                         .arg(_ui->mapKindComboBox->currentText()));
    return;
  }
  // Worked out before the result is moved away below. A search without a hit does not return here:
  // its empty marking still replaces the previous one on the map.
  _foundPassages = std::find(result.begin(), result.end(), true) != result.end();
  if (!_foundPassages) {
    showStatusNotice(
        this, tr("No narrow passage found in the %1.").arg(_ui->mapKindComboBox->currentText()));
  }
  const GridGeometry geometry = GridGeometry::of(costmap.get());
  _markItem->setResult(&geometry, std::move(result), std::move(details));
  // Taken from the same parameters as the search, so the ramp drawn matches the cells that were
  // found.
  const quor::NarrowPassageCells cells = quor::narrowPassageCells(params);
  // The item receives the owning pointer here, not the plain one, since it reads the costmap after
  // this method has ended.
  _markItem->setRampSource(costmap, cells.dilationCells, cells.rampCells);
  _markItem->setShowOccupancyValues(_ui->showOccupancyValuesCheckBox->isChecked());
}

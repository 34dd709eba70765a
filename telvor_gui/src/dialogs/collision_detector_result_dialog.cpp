/*
 * Runs the collision queries for one footprint at one pose and lists the answers in a tree, by
 * collision model and costmap. The constructor calls refresh(), which has _prepareDetectors() make
 * the four detectors and then lets fillOutput() query each of them. An edited distance limit calls
 * refresh() again with the detectors it already has, so only the queries are repeated. _detectors
 * and _distanceLimit carry the state between calls, and both must be set before fillOutput() reads
 * them.
 */
#include "dialogs/collision_detector_result_dialog.h"

#include <cfloat>
#include <cmath>

#include <QTreeWidgetItem>

#include "collision/collision_detector.h"
#include "core/busy_scope.h"
#include "core/heap_release.h"
#include "core/option_enums.h"
#include "dialogs/dialog_fit.h"
#include "dialogs/load_progress_dialog.h"
#include "dialogs/number_text.h"
#include "dialogs/tree_helpers.h"
#include "progress/progress_stage.h"
#include "ui_collision_detector_result_dialog.h"

namespace {

// 180 / pi: a turn of 1.5708 radians comes out as 90.0 degrees.
constexpr float kDegreesPerRadian = 57.295776f;
const char* const kFltMaxText = "FLT_MAX";

QTreeWidgetItem* addRow(QTreeWidgetItem* parent, const QString& field, const QString& value) {
  auto* row = new QTreeWidgetItem(parent);
  row->setText(0, field);
  row->setText(1, value);
  return row;
}

}  // namespace

CollisionDetectorResultDialog::CollisionDetectorResultDialog(const Input& input, QWidget* parent)
    : QDialog(parent),
      _ui(std::make_unique<Ui::CollisionDetectorResultDialog>()),
      _input(input),
      _distanceLimit(FLT_MAX) {
  _ui->setupUi(this);
  connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(_ui->distanceLimitEdit, &QLineEdit::editingFinished, this,
          &CollisionDetectorResultDialog::onDistanceLimitEditEditingFinished);
  // The limit is already FLT_MAX here, so the first answers are for an unlimited distance query. A
  // constructor cannot return a cancel, hence the flag.
  _cancelled = !refresh();
  fitDialogToTree(this, _ui->treeWidget);
}

CollisionDetectorResultDialog::~CollisionDetectorResultDialog() = default;

void CollisionDetectorResultDialog::onDistanceLimitEditEditingFinished() {
  const QString text = _ui->distanceLimitEdit->text();
  // Only the exact spelling, capitals included, stands for no limit; other text goes through the
  // number parser.
  const float limit = text == QLatin1String(kFltMaxText) ? FLT_MAX : floatFromText(text);
  // The signal also comes when the field merely loses focus, so an unchanged limit must not run
  // the queries again.
  if (limit == _distanceLimit) {
    return;
  }
  const float previous = _distanceLimit;
  // Set before refresh() because fillOutput() reads the member, not a parameter.
  _distanceLimit = limit;
  if (!refresh()) {
    // The answers shown stay those of the limit before.
    _distanceLimit = previous;
  }
}

bool CollisionDetectorResultDialog::refresh() {
  const BusyScope busy;
  // Has to come before the tree is cleared: a cancel returns here with the old rows still in
  // place.
  if (!_prepareDetectors()) {
    return false;
  }
  _ui->footprintKindEdit->setText(
      QString::fromLatin1(footprintKindText(FootprintKind(_input.footprintKind))));
  _ui->poseEdit->setText(poseText(_input.pose));

  QTreeWidget* tree = _ui->treeWidget;
  tree->clear();
  const char* const titles[] = {"Using precise pose", "Using pre-placed pose"};
  // The index picks both the title and the first index of _detectors, so the two must keep the
  // same order: 0 precise, 1 pre-placed.
  for (int model = 0; model < 2; ++model) {
    auto* top = new QTreeWidgetItem(tree);
    top->setText(0, tr(titles[model]));
    top->setExpanded(true);
    fillOutput(top, tr("Low-res costmap"), _detectors[model][0].get(), _input.pose);
    fillOutput(top, tr("High-res costmap"), _detectors[model][1].get(), _input.pose);
  }
  tree->resizeColumnToContents(0);
  return true;
}

bool CollisionDetectorResultDialog::_prepareDetectors() {
  // The slot filled last stands for all four: the loop below stores in pairs, low-res costmap
  // first, and a cancel empties every slot.
  if (_detectors[1][1] != nullptr) {
    return true;
  }
  // One detector per collision model and costmap: a detector keeps the
  // pre-placed footprint it made while the costmap resolution stays the
  // same, so switching the model on one detector could leave the other
  // model's spans in use. The pre-placed model takes the maps the precise
  // one made for the same costmap.
  const HeapReleaseScope releaseAtEnd;
  // While the constructor runs, this dialog is not visible yet, so the progress goes over the
  // parent if there is one.
  LoadProgressDialog progress(isVisible() || parentWidget() == nullptr ? this : parentWidget(),
                              tr("CollisionDetector"),
                              tr("Checking the footprint against the obstacle maps..."), true);
  const std::shared_ptr<quor::Costmap2D> costmaps[] = {_input.lowResCostmap, _input.highResCostmap};
  for (int costmap = 0; costmap < 2; ++costmap) {
    // Each costmap has half of the bar: low-res runs from 0 to 500 of 1000, high-res from 500 to
    // 1000.
    kivo::ProgressStage stage(&progress, 500 * uint64_t(costmap), 500 * uint64_t(costmap + 1),
                              1000);
    auto precise = std::make_unique<quor::CollisionDetector>(_input.footprint);
    precise->setUsePrePlacedPose(false);
    precise->setProgress(&stage);
    precise->setCostmap(costmaps[costmap], false);
    precise->prepare();
    const bool stopped = precise->stopped();
    // The stage dies at the end of this pass while the detector is kept, so the detector must not
    // go on pointing to it.
    precise->setProgress(nullptr);
    if (stopped) {
      break;
    }
    auto prePlaced = std::make_unique<quor::CollisionDetector>(_input.footprint);
    prePlaced->setUsePrePlacedPose(true);
    // Needs the precise detector already prepared, since its maps are taken over here rather than
    // made a second time.
    prePlaced->setCostmapFrom(*precise);
    prePlaced->prepare();
    // The pre-placed detector is given no progress, so the end of this half is reported here; a
    // false answer ends the loop before the pair is stored.
    if (!progress.onWorkProgress(500 * uint64_t(costmap + 1), 1000)) {
      break;
    }
    _detectors[0][costmap] = std::move(precise);
    _detectors[1][costmap] = std::move(prePlaced);
  }
  progress.finish();
  if (progress.wasCancelled()) {
    // A cancel during the high-res pass leaves the low-res pair stored. Dropping it too keeps the
    // slots all filled or all empty, which the test at the top relies on.
    for (auto& model : _detectors) {
      for (auto& detector : model) {
        detector.reset();
      }
    }
    return false;
  }
  return true;
}

void CollisionDetectorResultDialog::fillOutput(QTreeWidgetItem* parent, const QString& title,
                                               quor::CollisionDetector* detector,
                                               const kivo::Pose2& pose) {
  auto* group = new QTreeWidgetItem(parent);
  group->setText(0, title);
  group->setExpanded(true);
  // A detector is made even when its costmap is null, so the costmap has to be asked for, not the
  // detector. The group then keeps this one line and no query runs.
  if (detector->getCostmap() == nullptr) {
    group->setText(1, tr("Costmap not available."));
    return;
  }

  auto* testRow = addRow(group, QStringLiteral("test()"), QString());
  setBoolCell(testRow, Some<bool>(detector->test(pose)));

  std::vector<kivo::Point2i> cells;
  detector->collideCells(pose, &cells, nullptr);
  addRow(group, tr("Collide cells"), QString::number(cells.size()));

  float turnLeft = 0.0f;
  float turnRight = 0.0f;
  detector->rotationRange(pose, &turnLeft, &turnRight, nullptr);
  addRow(group, tr("Rotation Range (In radians)"),
         QStringLiteral("[%1, %2]")
             .arg(QString::number(double(turnLeft), 'f', 3),
                  QString::number(double(turnRight), 'f', 3)));
  const float leftDegrees = turnLeft * kDegreesPerRadian;
  const float rightDegrees = turnRight * kDegreesPerRadian;
  addRow(group, tr("Rotation Range (In degrees)"),
         QStringLiteral("[%1\u00b0, %2\u00b0]")
             .arg(QString::number(double(leftDegrees), 'f', 1),
                  QString::number(double(rightDegrees), 'f', 1)));

  // Six significant digits, not six decimals: 0.123456789 reads 0.123457, and very large values
  // switch to exponent form.
  addRow(
      group, QStringLiteral("outlineToObstacleDistance"),
      QString::number(double(detector->outlineToObstacleDistance(pose, _distanceLimit)), 'g', 6));
}

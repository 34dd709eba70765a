#include "dialogs/collision_detector_result_dialog.h"

#include <cfloat>
#include <cmath>

#include <QTreeWidgetItem>

#include "collision/collision_detector.h"
#include "core/busy_scope.h"
#include "core/option_enums.h"
#include "dialogs/dialog_fit.h"
#include "dialogs/number_text.h"
#include "dialogs/tree_helpers.h"
#include "ui_collision_detector_result_dialog.h"

namespace {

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
  refresh();
  fitDialogToTree(this, _ui->treeWidget);
}

CollisionDetectorResultDialog::~CollisionDetectorResultDialog() = default;

void CollisionDetectorResultDialog::onDistanceLimitEditEditingFinished() {
  const QString text = _ui->distanceLimitEdit->text();
  const float limit = text == QLatin1String(kFltMaxText) ? FLT_MAX : floatFromText(text);
  if (limit == _distanceLimit) {
    return;
  }
  _distanceLimit = limit;
  refresh();
}

void CollisionDetectorResultDialog::refresh() {
  const BusyScope busy;
  _ui->footprintKindEdit->setText(
      QString::fromLatin1(footprintKindText(FootprintKind(_input.footprintKind))));
  _ui->poseEdit->setText(poseText(_input.pose));

  QTreeWidget* tree = _ui->treeWidget;
  tree->clear();
  // One detector per collision model: a detector keeps the pre-placed
  // footprint it made while the costmap resolution stays the same, so
  // switching the model on one detector could leave the other model's spans
  // in use.
  const struct {
    const char* title;
    bool prePlaced;
  } models[] = {{"Using precise pose", false}, {"Using pre-placed pose", true}};
  for (const auto& model : models) {
    auto* top = new QTreeWidgetItem(tree);
    top->setText(0, tr(model.title));
    top->setExpanded(true);
    quor::CollisionDetector detector(_input.footprint);
    detector.setUsePrePlacedPose(model.prePlaced);
    detector.setCostmap(_input.lowResCostmap, false);
    fillOutput(top, tr("Low-res costmap"), &detector, _input.pose);
    detector.setCostmap(_input.highResCostmap, false);
    fillOutput(top, tr("High-res costmap"), &detector, _input.pose);
  }
  tree->resizeColumnToContents(0);
}

void CollisionDetectorResultDialog::fillOutput(QTreeWidgetItem* parent, const QString& title,
                                               quor::CollisionDetector* detector,
                                               const kivo::Pose2& pose) {
  auto* group = new QTreeWidgetItem(parent);
  group->setText(0, title);
  group->setExpanded(true);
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

  addRow(
      group, QStringLiteral("outlineToObstacleDistance"),
      QString::number(double(detector->outlineToObstacleDistance(pose, _distanceLimit)), 'g', 6));
}

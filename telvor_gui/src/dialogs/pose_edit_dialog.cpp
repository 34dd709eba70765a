#include "dialogs/pose_edit_dialog.h"

#include <cmath>

#include "core/prompter.h"
#include "dialogs/number_text.h"
#include "dialogs/pose_dial.h"
#include "ui_pose_edit_dialog.h"

namespace {

// Single-precision 180/pi and pi/180, as every degree text of the program
// is computed.
constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kRadiansPerDegree = 0.017453292f;

float finiteOrZero(float value) {
  return std::isfinite(value) ? value : 0.0f;
}

QString editableNumber(float value) {
  return QString::number(double(value), 'g', 6);
}

}  // namespace

Some<kivo::Pose2> PoseEditDialog::edit(const Some<kivo::Pose2>& pose, QWidget* parent) {
  PoseEditDialog dialog(pose, parent);
  if (Prompter::instance().exec(dialog) == QDialog::Accepted) {
    return dialog.pose();
  }
  return Some<kivo::Pose2>();
}

PoseEditDialog::PoseEditDialog(const Some<kivo::Pose2>& pose, QWidget* parent)
    : QDialog(parent), _ui(std::make_unique<Ui::PoseEditDialog>()), _pose(pose) {
  _ui->setupUi(this);
  for (QLineEdit* edit : {_ui->xEdit, _ui->yEdit, _ui->oriEdit}) {
    edit->setValidator(new FiniteNumberValidator(edit));
  }
  connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(_ui->oriDial, &QDial::valueChanged, this, &PoseEditDialog::onOriDialValueChanged);
  connect(_ui->oriEdit, &QLineEdit::editingFinished, this,
          &PoseEditDialog::onOriEditEditingFinished);

  const kivo::Pose2 shown = pose.hasValue ? pose.value : kivo::Pose2();
  _ui->xEdit->setText(editableNumber(finiteOrZero(shown.x)));
  _ui->yEdit->setText(editableNumber(finiteOrZero(shown.y)));
  // The dial takes the degrees as the field shows them (six significant
  // digits), as it would after the user typed them: 90.5 degrees come back
  // from radians as 90.49999, which must not put the needle on 90.
  const QString degrees = editableNumber(finiteOrZero(shown.theta * kDegreesPerRadian));
  _ui->oriDial->setValue(pose_dial::dialValueFromDegrees(floatFromText(degrees)));
  // After the dial: its change wrote whole degrees, the exact ones win.
  _ui->oriEdit->setText(degrees);

  connect(this, &QDialog::accepted, this, &PoseEditDialog::onAccepted);
}

PoseEditDialog::~PoseEditDialog() = default;

void PoseEditDialog::onAccepted() {
  kivo::Pose2 edited;
  edited.x = floatFromText(_ui->xEdit->text());
  edited.y = floatFromText(_ui->yEdit->text());
  edited.theta = floatFromText(_ui->oriEdit->text()) * kRadiansPerDegree;
  _pose = Some<kivo::Pose2>(edited);
}

void PoseEditDialog::onOriDialValueChanged(int value) {
  const int degrees = pose_dial::degreesFromDialValue(value);
  const double typed = std::round(double(floatFromText(_ui->oriEdit->text())));
  if (typed != double(degrees)) {
    _ui->oriEdit->setText(QString::number(degrees));
  }
}

void PoseEditDialog::onOriEditEditingFinished() {
  const int value = pose_dial::dialValueFromDegrees(floatFromText(_ui->oriEdit->text()));
  if (value != _ui->oriDial->value()) {
    _ui->oriDial->setValue(value);
  }
}

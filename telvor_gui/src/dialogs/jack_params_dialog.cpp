#include "dialogs/jack_params_dialog.h"

#include <cmath>

#include "ui_jack_params_dialog.h"

namespace {

// A spin box given NaN shows its maximum; a stored value that is not a
// number says nothing about the jack, so the start value stands in.
double finiteOr(float value, float fallback) {
  return std::isfinite(value) ? double(value) : double(fallback);
}

}  // namespace

JackParamsDialog::JackParamsDialog(const JackParams& params, QWidget* parent)
    : QDialog(parent), _params(params), _ui(std::make_unique<Ui::JackParamsDialog>()) {
  _ui->setupUi(this);
  const JackParams start;
  _ui->jackWidthSpinBox->setValue(finiteOr(params.jackWidth, start.jackWidth));
  _ui->jackLengthSpinBox->setValue(finiteOr(params.jackLength, start.jackLength));
  _ui->jackOffsetToRobotSpinBox->setValue(
      finiteOr(params.jackOffsetToRobot, start.jackOffsetToRobot));

  connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(this, &QDialog::accepted, this, &JackParamsDialog::onAccepted);
}

JackParamsDialog::~JackParamsDialog() = default;

void JackParamsDialog::onAccepted() {
  _params.jackWidth = float(_ui->jackWidthSpinBox->value());
  _params.jackLength = float(_ui->jackLengthSpinBox->value());
  _params.jackOffsetToRobot = float(_ui->jackOffsetToRobotSpinBox->value());
}

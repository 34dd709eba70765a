/*
 * Fills a form from one KeepSideCostmapParams and turns the edited texts back into a bit mask of
 * changed fields. One table of rows drives the filling, the checking and the change test, so a new
 * number field needs a table row and no new code path. The constructor stores the texts it filled
 * in, with the version in slot 0 and the rows after it in table order; the OK handler compares
 * against them by position, so both loops must walk the same table.
 */
#include "dialogs/keep_side_costmap_params_dialog.h"

#include <cmath>

#include <QLineEdit>
#include <QPushButton>

#include "core/prompter.h"
#include "core/ros_parameter_server.h"
#include "ui_keep_side_costmap_params_dialog.h"

namespace {

using Params = KeepSideCostmapParams;

enum class Rule { Any, Positive, NotNegative, DangerCellCost };

struct NumberRow {
  const char* label;
  QLineEdit* Ui::KeepSideCostmapParamsDialog::*edit;
  Params::Field field;
  // The pointers to members let one loop reach the line edit and the value of each row.
  float Params::*member;  // null for the danger cell cost
  Rule rule;
};

// The number rows in the order of the form, which is the order errors are
// listed in.
const NumberRow kNumberRows[] = {
    {"distanceRange", &Ui::KeepSideCostmapParamsDialog::distanceRangeEdit, Params::kDistanceRange,
     &Params::distanceRange, Rule::Positive},
    {"angleRange", &Ui::KeepSideCostmapParamsDialog::angleRangeEdit, Params::kAngleRange,
     &Params::angleRange, Rule::NotNegative},
    {"lateralOffset", &Ui::KeepSideCostmapParamsDialog::lateralOffsetEdit, Params::kLateralOffset,
     &Params::lateralOffset, Rule::Any},
    {"costRadius", &Ui::KeepSideCostmapParamsDialog::costRadiusEdit, Params::kCostRadius,
     &Params::costRadius, Rule::Positive},
    {"pithMaxLength", &Ui::KeepSideCostmapParamsDialog::pithMaxLengthEdit, Params::kPithMaxLength,
     &Params::pithMaxLength, Rule::NotNegative},
    {"dangerCellCost", &Ui::KeepSideCostmapParamsDialog::dangerCellCostEdit,
     Params::kDangerCellCost, nullptr, Rule::DangerCellCost},
    {"areaWidth", &Ui::KeepSideCostmapParamsDialog::highPotentialAreaWidthEdit,
     Params::kHighPotentialAreaWidth, &Params::highPotentialAreaWidth, Rule::Positive},
    {"extraWidth", &Ui::KeepSideCostmapParamsDialog::highPotentialExtraWidthEdit,
     Params::kHighPotentialExtraWidth, &Params::highPotentialExtraWidth, Rule::NotNegative},
    {"inflateRadius", &Ui::KeepSideCostmapParamsDialog::highPotentialInflateRadiusEdit,
     Params::kHighPotentialInflateRadius, &Params::highPotentialInflateRadius, Rule::NotNegative},
};

constexpr int32_t kMaxDangerCellCost = 252;

// Six significant digits hide float noise: 0.1f shows as "0.1", but 1.2345678f shows as "1.23457",
// so the text alone cannot restore the value.
QString floatText(float value) {
  return QString::number(double(value), 'g', 6);
}

// Parses one number row into `params`; false when the text breaks the
// row's rule. Non-finite numbers ("nan", "inf") are never valid.
bool parseRow(const NumberRow& row, const QString& text, Params* params) {
  bool ok = false;
  if (row.rule == Rule::DangerCellCost) {
    // Whole decimal numbers only: an empty text, "1.5" and "0x10" fail, 0 and 252 pass, 253 fails.
    const int cost = text.toInt(&ok, 10);
    if (!ok || cost < 0 || cost > kMaxDangerCellCost) {
      return false;
    }
    params->dangerCellCost = cost;
    return true;
  }
  const float value = text.toFloat(&ok);
  if (!ok || !std::isfinite(value)) {
    return false;
  }
  // Zero separates the two rules: "0" fails Positive and passes NotNegative.
  if ((row.rule == Rule::Positive && !(value > 0.0f)) ||
      (row.rule == Rule::NotNegative && value < 0.0f)) {
    return false;
  }
  // A null member must not get here; the one row that has it returned in the branch above.
  params->*row.member = value;
  return true;
}

}  // namespace

KeepSideCostmapParamsDialog::KeepSideCostmapParamsDialog(QWidget* parent)
    : QDialog(parent), _ui(std::make_unique<Ui::KeepSideCostmapParamsDialog>()) {
  _ui->setupUi(this);
  _loadedFromServer = _loaded.loadFromParamServer();

  _ui->versionEdit->setText(QString::fromStdString(_loaded.version));
  for (const NumberRow& row : kNumberRows) {
    QLineEdit* edit = (*_ui).*row.edit;
    edit->setText(row.member == nullptr ? QString::number(_loaded.dangerCellCost)
                                        : floatText(_loaded.*row.member));
  }
  // Read back from the widgets, so that a text the line edit itself altered does not count as an
  // edit.
  _filledTexts.append(_ui->versionEdit->text());
  for (const NumberRow& row : kNumberRows) {
    _filledTexts.append(((*_ui).*row.edit)->text());
  }

  if (_loadedFromServer) {
    _ui->masterStatusLabel->hide();
  } else {
    _ui->masterStatusLabel->setText(
        tr("No ROS master answers at %1: the fields show the start values, and OK writes "
           "nothing.")
            .arg(QString::fromStdString(ros_parameters::masterUri())));
  }

  connect(_ui->buttonBox, &QDialogButtonBox::accepted, this,
          &KeepSideCostmapParamsDialog::onButtonBoxAccepted);
  connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares that class.
KeepSideCostmapParamsDialog::~KeepSideCostmapParamsDialog() = default;

void KeepSideCostmapParamsDialog::onButtonBoxAccepted() {
  // Starting from the loaded values keeps unedited fields exact.
  Params edited = _loaded;
  uint32_t changed = 0;
  if (_ui->versionEdit->text() != _filledTexts[0]) {
    edited.version = _ui->versionEdit->text().toStdString();
    changed |= Params::kVersion;
  }
  QStringList errors;
  int index = 1;
  for (const NumberRow& row : kNumberRows) {
    const QString text = ((*_ui).*row.edit)->text();
    Params parsed;
    // Untouched rows are checked too, so an invalid value that came from the server also keeps the
    // dialog open. The comparison is of texts: "0.50" typed over "0.5" counts as changed.
    if (!parseRow(row, text, &parsed)) {
      errors.append(QString::fromLatin1(row.label));
    } else if (text != _filledTexts[index]) {
      // An untouched text keeps the value read, which its 6-digit text
      // may only approximate.
      if (row.member == nullptr) {
        edited.dangerCellCost = parsed.dangerCellCost;
      } else {
        edited.*row.member = parsed.*row.member;
      }
      changed |= row.field;
    }
    ++index;
  }
  if (!errors.isEmpty()) {
    Prompter::instance().warning(
        this, tr("Value error in fields"),
        tr("Value error detected in the following field(s): %1").arg(errors.join(',')));
    return;
  }
  // Reached only when no row failed, so a save is never made from a partly valid form.
  if (_loadedFromServer && changed != 0) {
    edited.saveToParamServer(changed);
  }
  accept();
}

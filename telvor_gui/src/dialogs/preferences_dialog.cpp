/*
 * Fills the widgets from the dialog's copies of the options and, on Ok, reads them back into the
 * same copies. fill and collect mirror each other, so an editable option added to one needs its
 * line in the other. The constructor fills before it connects its slots; from then on changes to
 * the footprint widgets lead to updateFootprintPreview, which reads the widgets because the copies
 * are still old. The jack values bypass fill and collect and enter the copy as soon as their own
 * dialog is accepted, so the copies mean something to the caller only after Ok.
 */
#include "dialogs/preferences_dialog.h"

#include <vector>

#include <QCheckBox>
#include <QColor>
#include <QIcon>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidgetItem>

#include <quor_msgs/robot_model.h>

#include "core/data_center.h"
#include "core/option_enums.h"
#include "core/prompter.h"
#include "core/robot_dimension.h"
#include "dialogs/dialog_fit.h"
#include "dialogs/jack_params_dialog.h"
#include "dialogs/number_text.h"
#include "dialogs/tree_helpers.h"
#include "tools/bag_info.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame.h"
#include "ui_preferences_dialog.h"

namespace {

// The smallest distance between the points of the charger curve.
constexpr float kMinCurvePointInterval = 0.001f;

// Six significant digits hide the noise of single precision: 0.1f reads "0.1", not
// "0.10000000149".
QString numberText(float value) {
  return QString::number(double(value), 'g', 6);
}

// The text of a number field as a float: a text that is not a number gives
// 0, a number no float holds gives `previous`.
float numberFromText(const QString& text, float previous) {
  // validate takes its text and position by non-const reference, so it gets a copy and a dummy
  // position.
  QString input = text;
  int position = 0;
  // "1e39" is Invalid and gives `previous`; "abc" is Acceptable and goes on to floatFromText,
  // which makes it 0; "2.5" gives 2.5.
  if (FiniteNumberValidator(nullptr).validate(input, position) == QValidator::Invalid) {
    return previous;
  }
  return floatFromText(text);
}

// A combo-box table from the values the dialog offers and their display texts.
template <class Enum>
std::vector<ComboBoxEntry> comboEntries(const std::vector<Enum>& values,
                                        const char* (*displayText)(Enum)) {
  std::vector<ComboBoxEntry> entries;
  for (Enum value : values) {
    entries.push_back({displayText(value), int(value)});
  }
  return entries;
}

// The counterpart of comboValue: the enum goes in as an int and comes back by a cast, so both
// calls for one box must name the same Enum.
template <class Enum>
void fillEnumComboBox(QComboBox* box, const std::vector<Enum>& values,
                      const char* (*displayText)(Enum), Enum selected) {
  const std::vector<ComboBoxEntry> entries = comboEntries(values, displayText);
  fillComboBox(box, entries.data(), int(entries.size()), int(selected));
}

// A box without a current entry has invalid data, which toInt reads as 0, so the result is then
// the enum value 0.
template <class Enum>
Enum comboValue(const QComboBox* box) {
  return Enum(box->currentData().toInt());
}

QIcon colorSquare(const QColor& color) {
  QPixmap square(16, 16);
  square.fill(color);
  return QIcon(square);
}

// The validator belongs to the edit and is deleted with it. It filters what the user types, not
// what setText puts in: an infinite option is shown as "inf", and numberFromText then keeps the
// option as it was.
void setLineEditNumber(QLineEdit* edit, float value) {
  edit->setValidator(new FiniteNumberValidator(edit));
  edit->setText(numberText(value));
}

}  // namespace

// `dataCenter` is dereferenced in the initialiser list to copy the options, so it must not be
// null. `pages` may be null.
PreferencesDialog::PreferencesDialog(DataCenter* dataCenter, const QList<QWidget*>* pages,
                                     QWidget* parent)
    : QDialog(parent),
      _dataCenter(dataCenter),
      _planningOptions(dataCenter->planningOptions),
      _displayOptions(dataCenter->displayOptions),
      _ui(std::make_unique<Ui::PreferencesDialog>()) {
  _ui->setupUi(this);
  // Comes before the connections below, so setting the widgets does not run this dialog's slots;
  // fill refreshes the preview once by itself.
  fill(pages);
  // Follows fill because the rows and the heights of the lists are set there.
  fitDialogToScrollAreas(this);

  connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(this, &QDialog::accepted, this, &PreferencesDialog::onAccepted);
  connect(_ui->robotFootprintComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &PreferencesDialog::onRobotFootprintComboBoxCurrentIndexChanged);
  connect(_ui->explicitFootprintSnEdit, &QLineEdit::editingFinished, this,
          &PreferencesDialog::onExplicitFootprintSnEditEditingFinished);
  // All three buttons share one slot, which sorts out the button being switched off from the one
  // being switched on.
  for (QRadioButton* button : {_ui->snInBagFileNameRadioButton, _ui->explicitSnRadioButton,
                               _ui->explicitKindRadioButton}) {
    connect(button, &QRadioButton::toggled, this,
            &PreferencesDialog::onFootprintSourceRadioButtonToggled);
  }
  connect(_ui->useFootprintFromRobotModelTopicCheckBox, &QCheckBox::stateChanged, this,
          &PreferencesDialog::onUseFootprintFromRobotModelTopicCheckBoxStateChanged);
  connect(_ui->jackParamsPushButton, &QPushButton::clicked, this,
          &PreferencesDialog::onJackParamsPushButtonClicked);
}

PreferencesDialog::~PreferencesDialog() = default;

// Writes the copies into the widgets. It appends rows to the router tree and the page list without
// clearing them, so it is meant to run once.
void PreferencesDialog::fill(const QList<QWidget*>* pages) {
  Ui::PreferencesDialog& ui = *_ui;
  const PlanningOptions& planning = _planningOptions;
  const DisplayOptions& display = _displayOptions;

  // Planning tab.
  setLineEditNumber(ui.scalingFactorEdit, planning.costmapScalingFactor);
  setLineEditNumber(ui.potentialRadiusEdit, planning.costmapPotentialRadius);
  ui.isRerouteCheckBox->setChecked(planning.primaryIsReroute);
  setLineEditNumber(ui.tunnelRadiusEdit, planning.tunnelRadius);
  fillEnumComboBox(ui.secondaryTargetRuleComboBox, offeredSecondaryTargetRules(),
                   &secondaryTargetRuleDisplayText, planning.secondaryTargetRule);
  ui.secondaryTargetIgnoreFovCheckBox->setChecked(planning.secondaryTargetIgnoreFov);
  ui.allowAlternativeEndCheckBox->setChecked(planning.allowAlternativeEnd);
  ui.routeOptimizationInFovCheckBox->setChecked(planning.routeOptimizationInFovEnabled);
  ui.enableFovInflationCheckBox->setChecked(planning.fovInflationEnabled);
  setLineEditNumber(ui.secondaryJointSmoothRadiusEdit, planning.secondaryJointSmoothRadius);
  setLineEditNumber(ui.secondaryTargetNoDetourRadiusEdit, planning.secondaryTargetNoDetourRadius);
  setLineEditNumber(ui.givenRouteFreeDistanceAfterObstacleEdit,
                    planning.givenRouteFreeDistanceAfterObstacle);
  setLineEditNumber(ui.givenRouteMaxObstacleDistanceToAvoidEdit,
                    planning.givenRouteMaxObstacleDistanceToAvoid);
  setLineEditNumber(ui.givenRouteDodgeDistanceEdit, planning.givenRouteDodgeDistance);
  setLineEditNumber(ui.givenRouteAdvanceDriftRatioEdit, planning.givenRouteAdvanceDriftRatio);

  // The box is matched on the router's id, not on the name it displays.
  fillRouterComboBox(ui.primaryRouterComboBox, planning.primaryPlannerName);
  fillRouterComboBox(ui.secondaryRouterComboBox, planning.secondaryPlannerName);

  // The rows keep the order of planning.routers, because collect finds each router again by its
  // row index. Sorting the tree would give a tick to the wrong router.
  for (const RouterOption& router : planning.routers) {
    // Passing the tree as the parent both appends the row and hands its ownership to the tree.
    auto* row = new QTreeWidgetItem(ui.routersTreeWidget, {router.name});
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, router.enabled ? Qt::Checked : Qt::Unchecked);
    row->setIcon(1, colorSquare(router.resultColor));
    // A factor of 150 gives the same hue half as bright again, shown beside the plain colour.
    row->setIcon(2, colorSquare(router.resultColor.lighter(150)));
  }
  ui.routersTreeWidget->setRootIsDecorated(false);
  // The sizes are fitted only now, when the rows to measure exist.
  fitWidthToColumns(ui.routersTreeWidget);
  fitHeightToRows(ui.routersTreeWidget);

  // Display tab.
  fillEnumComboBox(ui.staticMapStyleComboBox, offeredStaticMapStyles(), &staticMapStyleDisplayText,
                   display.staticMapStyle);
  ui.showStaticMapMeterGridCheckBox->setChecked(display.showMeterGridOfStaticMap);
  ui.showScanMatchedPoints2ConnectingLinesCheckBox->setChecked(
      display.showScanMatchedPoints2ConnectingLines);
  ui.showHorizontalLaser2DPoints2ConnectingLinesCheckBox->setChecked(
      display.showHorizontalLaser2DPoints2ConnectingLines);
  ui.showRobotFovCostmapCheckBox->setChecked(display.showRobotFovCostmap);
  ui.showRobotAntiFogMarginCircleCheckBox->setChecked(display.showRobotAntiFogMarginCircle);
  fillEnumComboBox(ui.prePlacedFootprintComboBox, offeredPrePlacedFootprintKinds(),
                   &prePlacedFootprintKindDisplayText, display.prePlacedFootprintKind);
  ui.showFootprintCellDifferenceCheckBox->setChecked(display.showFootprintCellDifference);
  ui.showJackOnRobotCheckBox->setChecked(display.showJackOnRobot);
  ui.showCurveConnectingRobotAndChargerGroupBox->setChecked(
      display.showCurveConnectingRobotAndCharger);
  setLineEditNumber(ui.curvePointIntervalEdit, display.connectingCurvePointInterval);
  setLineEditNumber(ui.curveEndStraightDistanceEdit, display.connectingCurveEndStraightDistance);

  // The serial number in the bag's file name is the fallback for a source that is neither of the
  // two explicit ones; collect and updateFootprintPreview fall back the same way.
  QRadioButton* source = ui.snInBagFileNameRadioButton;
  if (display.footprintSource == FootprintSource::explicitSn) {
    source = ui.explicitSnRadioButton;
  } else if (display.footprintSource == FootprintSource::explicitKind) {
    source = ui.explicitKindRadioButton;
  }
  {
    // Silences only the button being checked. A button switched off in exchange may still emit
    // toggled(false), which onFootprintSourceRadioButtonToggled ignores.
    const QSignalBlocker blocker(source);
    source->setChecked(true);
  }
  {
    const QSignalBlocker blocker(ui.useFootprintFromRobotModelTopicCheckBox);
    ui.useFootprintFromRobotModelTopicCheckBox->setChecked(display.useFootprintFromRobotModelTopic);
  }
  ui.explicitFootprintSnEdit->setText(display.explicitFootprintSn);
  fillEnumComboBox(ui.robotFootprintComboBox, offeredFootprintKinds(), &footprintKindDisplayText,
                   display.footprintKind);
  // Needs the source buttons, the topic check box, the serial number and the footprint kind to be
  // set, so it must stay below them. It is called by hand because the slots are not connected yet.
  updateFootprintPreview();
  fillEnumComboBox(ui.robotFovComboBox, offeredFovKinds(), &fovKindDisplayText, display.fovKind);

  if (pages != nullptr) {
    for (const QWidget* page : *pages) {
      auto* row = new QListWidgetItem(page->windowTitle(), ui.toolBoxPageListWidget);
      row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
      // The options list the hidden pages, not the visible ones, so a page whose title is not
      // listed starts ticked. The title is the key, and its case counts.
      row->setCheckState(display.hiddenToolBoxPages.contains(page->windowTitle(), Qt::CaseSensitive)
                             ? Qt::Unchecked
                             : Qt::Checked);
    }
  }
  fitHeightToRows(ui.toolBoxPageListWidget);
}

// Reads the widgets back into the copies. A value that cannot be used leaves the copy's old one in
// place, so the copies must still hold what fill displayed.
void PreferencesDialog::collect() {
  Ui::PreferencesDialog& ui = *_ui;
  PlanningOptions& planning = _planningOptions;
  DisplayOptions& display = _displayOptions;
  // Hands the option's present value over as the fallback: with 0.5 stored, "1e39" leaves 0.5,
  // whereas "abc" stores 0.
  const auto number = [](const QLineEdit* edit, float* option) {
    *option = numberFromText(edit->text(), *option);
  };

  number(ui.scalingFactorEdit, &planning.costmapScalingFactor);
  number(ui.potentialRadiusEdit, &planning.costmapPotentialRadius);
  planning.primaryIsReroute = ui.isRerouteCheckBox->isChecked();
  number(ui.tunnelRadiusEdit, &planning.tunnelRadius);
  planning.secondaryTargetRule = comboValue<SecondaryTargetRule>(ui.secondaryTargetRuleComboBox);
  planning.secondaryTargetIgnoreFov = ui.secondaryTargetIgnoreFovCheckBox->isChecked();
  planning.allowAlternativeEnd = ui.allowAlternativeEndCheckBox->isChecked();
  planning.routeOptimizationInFovEnabled = ui.routeOptimizationInFovCheckBox->isChecked();
  planning.fovInflationEnabled = ui.enableFovInflationCheckBox->isChecked();
  number(ui.secondaryJointSmoothRadiusEdit, &planning.secondaryJointSmoothRadius);
  number(ui.secondaryTargetNoDetourRadiusEdit, &planning.secondaryTargetNoDetourRadius);
  number(ui.givenRouteFreeDistanceAfterObstacleEdit, &planning.givenRouteFreeDistanceAfterObstacle);
  number(ui.givenRouteMaxObstacleDistanceToAvoidEdit,
         &planning.givenRouteMaxObstacleDistanceToAvoid);
  number(ui.givenRouteDodgeDistanceEdit, &planning.givenRouteDodgeDistance);
  number(ui.givenRouteAdvanceDriftRatioEdit, &planning.givenRouteAdvanceDriftRatio);
  // Stores the id held as item data; for "All Checked" that is kAllEnabledPlannerName.
  planning.primaryPlannerName = ui.primaryRouterComboBox->currentData().toString();
  planning.secondaryPlannerName = ui.secondaryRouterComboBox->currentData().toString();
  const int routerRows = ui.routersTreeWidget->topLevelItemCount();
  // Row i belongs to router i, as fill laid them out. The second bound matters because
  // topLevelItem returns null beyond the last row.
  for (int i = 0; i < int(planning.routers.size()) && i < routerRows; ++i) {
    planning.routers[size_t(i)].enabled =
        ui.routersTreeWidget->topLevelItem(i)->checkState(0) == Qt::Checked;
  }

  display.staticMapStyle = comboValue<StaticMapStyle>(ui.staticMapStyleComboBox);
  display.showMeterGridOfStaticMap = ui.showStaticMapMeterGridCheckBox->isChecked();
  display.showScanMatchedPoints2ConnectingLines =
      ui.showScanMatchedPoints2ConnectingLinesCheckBox->isChecked();
  display.showHorizontalLaser2DPoints2ConnectingLines =
      ui.showHorizontalLaser2DPoints2ConnectingLinesCheckBox->isChecked();
  display.showRobotFovCostmap = ui.showRobotFovCostmapCheckBox->isChecked();
  display.showRobotAntiFogMarginCircle = ui.showRobotAntiFogMarginCircleCheckBox->isChecked();
  display.prePlacedFootprintKind =
      comboValue<PrePlacedFootprintKind>(ui.prePlacedFootprintComboBox);
  display.showFootprintCellDifference = ui.showFootprintCellDifferenceCheckBox->isChecked();
  display.showJackOnRobot = ui.showJackOnRobotCheckBox->isChecked();
  display.showCurveConnectingRobotAndCharger =
      ui.showCurveConnectingRobotAndChargerGroupBox->isChecked();
  // Does not use the `number` helper, since this option also has a lower limit. "0.05" is taken
  // and "0.001" just passes, while "0.0005" and "abc", which reads as 0, leave the stored interval
  // alone.
  const float interval =
      numberFromText(ui.curvePointIntervalEdit->text(), display.connectingCurvePointInterval);
  if (interval >= kMinCurvePointInterval) {
    display.connectingCurvePointInterval = interval;
  }
  number(ui.curveEndStraightDistanceEdit, &display.connectingCurveEndStraightDistance);

  // The topic check box is stored separately from the source, so the chosen source is kept even
  // while the topic has precedence.
  if (ui.explicitSnRadioButton->isChecked()) {
    display.footprintSource = FootprintSource::explicitSn;
  } else if (ui.explicitKindRadioButton->isChecked()) {
    display.footprintSource = FootprintSource::explicitKind;
  } else {
    display.footprintSource = FootprintSource::snInBagFileName;
  }
  display.useFootprintFromRobotModelTopic = ui.useFootprintFromRobotModelTopicCheckBox->isChecked();
  display.explicitFootprintSn = ui.explicitFootprintSnEdit->text();
  display.footprintKind = comboValue<FootprintKind>(ui.robotFootprintComboBox);
  display.fovKind = comboValue<FovKind>(ui.robotFovComboBox);

  // Rebuilt from the rows rather than amended, so ticking a page again is enough to drop its
  // title. The row text is the window title that fill compares with.
  display.hiddenToolBoxPages.clear();
  for (int i = 0; i < ui.toolBoxPageListWidget->count(); ++i) {
    const QListWidgetItem* row = ui.toolBoxPageListWidget->item(i);
    if (row->checkState() == Qt::Unchecked) {
      display.hiddenToolBoxPages.append(row->text());
    }
  }
}

// Puts "All Checked" first and selects it, then moves the selection if a router's id equals
// `plannerName`. A name that matches no router therefore leaves "All Checked" selected.
void PreferencesDialog::fillRouterComboBox(QComboBox* box, const QString& plannerName) {
  // Keeps the box from announcing each intermediate selection while it is cleared and refilled.
  const QSignalBlocker blocker(box);
  box->clear();
  box->addItem(tr("All Checked"), QString::fromLatin1(kAllEnabledPlannerName));
  box->setCurrentIndex(0);
  for (const RouterOption& router : _planningOptions.routers) {
    const QString id = QString::fromLatin1(router.id);
    box->addItem(router.name, id);
    if (id == plannerName) {
      // The entry just added is the last one: for the second router the count is 3, "All Checked"
      // included, so the index is 2.
      box->setCurrentIndex(box->count() - 1);
    }
  }
}

// Works out the footprint from the widgets as they stand, because the option copies do not change
// until collect. Each slot for a footprint input ends here.
void PreferencesDialog::updateFootprintPreview() {
  const Ui::PreferencesDialog& ui = *_ui;
  FootprintSource source = FootprintSource::snInBagFileName;
  if (ui.explicitSnRadioButton->isChecked()) {
    source = FootprintSource::explicitSn;
  } else if (ui.explicitKindRadioButton->isChecked()) {
    source = FootprintSource::explicitKind;
  }
  // Without an open bag a default slice stands in for the file name, so the preview can still be
  // made.
  const sp<quor::BagMaps> bag = _dataCenter->bagMaps;
  const StringSlice bagFileName = bag ? bag->info.fileName : StringSlice();

  // A local object takes the trial footprint, so the model's own robot dimension is not touched by
  // a choice that may yet be cancelled.
  RobotDimension preview;
  const quor::NaviFrame* frame = _dataCenter->currentNaviFrame();
  // The topic wins over the chosen source only when its box is ticked and the current frame
  // carries a robot model. If either is lacking, the preview falls back to the source, even with
  // the box ticked.
  if (ui.useFootprintFromRobotModelTopicCheckBox->isChecked() && frame != nullptr &&
      frame->robotModel) {
    preview.setFootprintFromRobotModel(&frame->robotModel->footprint);
  } else {
    preview.applyFootprintSource(source, bagFileName, ui.explicitFootprintSnEdit->text(),
                                 comboValue<FootprintKind>(ui.robotFootprintComboBox));
  }
  _ui->robotDimensionEdit->setPlainText(preview.description());
}

// Runs on the accepted signal, before exec returns, so the caller finds the copies complete. After
// Cancel it does not run.
void PreferencesDialog::onAccepted() {
  collect();
}

void PreferencesDialog::onUseFootprintFromRobotModelTopicCheckBoxStateChanged(int) {
  updateFootprintPreview();
}

void PreferencesDialog::onRobotFootprintComboBoxCurrentIndexChanged(int) {
  updateFootprintPreview();
}

void PreferencesDialog::onFootprintSourceRadioButtonToggled(bool checked) {
  // Switching between two exclusive buttons emits toggled twice, once for each; only the one now
  // checked refreshes the preview, so it is computed once per choice.
  if (checked) {
    updateFootprintPreview();
  }
}

// editingFinished comes with Enter or when the field loses focus, so the preview does not follow
// each keystroke.
void PreferencesDialog::onExplicitFootprintSnEditEditingFinished() {
  updateFootprintPreview();
}

void PreferencesDialog::onJackParamsPushButtonClicked() {
  // A child of this dialog: it goes with it.
  auto* dialog = new JackParamsDialog(_displayOptions.jackParams(), this);
  // The values go straight into the copy, and collect leaves them alone, so they survive a later
  // Ok. Opening the jack dialog again starts from the values accepted last.
  if (Prompter::instance().exec(*dialog) == QDialog::Accepted) {
    _displayOptions.setJackParams(dialog->jackParams());
  }
}

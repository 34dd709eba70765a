#pragma once
// PreferencesDialog: edits copies of the model's planning and display
// options in two tabs ("Planning", "Display"). Nothing reaches the model
// while it is open; after exec() returned Accepted the caller reads the
// collected copies, takes them over, applies and saves them. The only live
// effect is the read-only preview of the robot footprint that the chosen
// footprint source would give.
//
// Number fields: a text that is not a number is stored as 0; a number no
// float holds ("inf", "nan", "1e39") cannot be typed and, when present
// anyway, keeps the option's previous value; so does a charger-curve point
// interval below 0.001 m (the curve builder would place points without
// end). The jack values change only through the jack dialog.

#include <memory>

#include <QDialog>
#include <QList>

#include "core/display_options.h"
#include "core/planning_options.h"

namespace Ui {
class PreferencesDialog;
}

class DataCenter;
class QComboBox;
class QWidget;

class PreferencesDialog : public QDialog {
  Q_OBJECT

 public:
  // `pages`, when given, are the tool-box pages in the main window's order;
  // their window titles name the rows of the page list. `dataCenter` is not
  // owned and must outlive the dialog.
  PreferencesDialog(DataCenter* dataCenter, const QList<QWidget*>* pages, QWidget* parent);
  ~PreferencesDialog() override;

  const PlanningOptions& planningOptions() const { return _planningOptions; }
  const DisplayOptions& displayOptions() const { return _displayOptions; }

 public slots:
  void onAccepted();
  void onUseFootprintFromRobotModelTopicCheckBoxStateChanged(int state);
  void onRobotFootprintComboBoxCurrentIndexChanged(int index);
  void onFootprintSourceRadioButtonToggled(bool checked);
  void onExplicitFootprintSnEditEditingFinished();
  void onJackParamsPushButtonClicked();

 private:
  void fill(const QList<QWidget*>* pages);
  void collect();
  void fillRouterComboBox(QComboBox* box, const QString& plannerName);
  void updateFootprintPreview();

  DataCenter* _dataCenter;
  PlanningOptions _planningOptions;
  DisplayOptions _displayOptions;
  std::unique_ptr<Ui::PreferencesDialog> _ui;
};

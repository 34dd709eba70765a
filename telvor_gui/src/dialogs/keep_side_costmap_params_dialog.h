#pragma once
// KeepSideCostmapParamsDialog: shows the keep-side costmap parameters read
// from the ROS parameter server when it opens, and writes back on OK the
// fields whose text the user changed, and only those: a parameter the
// robot's own nodes set keeps its exact value unless it was edited here.
//
// When no master answers, the fields show the start values, a line in the
// dialog says so, and OK writes nothing. Invalid texts are listed in a
// warning ("Value error in fields") and keep the dialog open; nothing is
// written then either. The dialog keeps no record between openings.

#include <memory>

#include <QDialog>
#include <QStringList>

#include "core/keep_side_costmap_params.h"

namespace Ui {
class KeepSideCostmapParamsDialog;
}

class KeepSideCostmapParamsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit KeepSideCostmapParamsDialog(QWidget* parent);
  ~KeepSideCostmapParamsDialog() override;

 public slots:
  // Validates every field; writes the changed ones and accepts when all
  // are valid.
  void onButtonBoxAccepted();

 private:
  std::unique_ptr<Ui::KeepSideCostmapParamsDialog> _ui;
  // What the form was filled with, to tell edited fields from untouched ones.
  KeepSideCostmapParams _loaded;
  bool _loadedFromServer = false;
  QStringList _filledTexts;
};

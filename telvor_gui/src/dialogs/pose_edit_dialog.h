#pragma once
// PoseEditDialog: types a 2-D pose, x and y in metres and the heading in
// degrees, with a dial whose needle follows the heading and can be turned
// to set it (the mapping and its rounding are in pose_dial.h). The planning
// page edits its start, end and secondary start poses with it and the V2X
// page the pose of a nearby robot, both through `edit`.
//
// The fields take any text; one that is not a number reads as 0 on Ok, and
// texts naming a non-finite number cannot be typed. An absent pose is shown
// as 0, 0, 0; a non-finite value in the given pose is shown as 0.

#include <memory>

#include <QDialog>

#include "geometry/pose2.h"
#include "object/some.h"

namespace Ui {
class PoseEditDialog;
}

class PoseEditDialog : public QDialog {
  Q_OBJECT

 public:
  // Runs a dialog for `pose` through the Prompter; the edited pose when it
  // was accepted, an empty one (flag false, values 0) otherwise.
  static Some<kivo::Pose2> edit(const Some<kivo::Pose2>& pose, QWidget* parent);

  PoseEditDialog(const Some<kivo::Pose2>& pose, QWidget* parent);
  ~PoseEditDialog() override;

  // The caller's pose until Ok stores the edited one (theta in radians).
  const Some<kivo::Pose2>& pose() const { return _pose; }

 public slots:
  void onAccepted();
  void onOriDialValueChanged(int value);
  void onOriEditEditingFinished();

 private:
  std::unique_ptr<Ui::PoseEditDialog> _ui;
  Some<kivo::Pose2> _pose;
};

#pragma once
// MoveTaskListDialog: the robot's move tasks in the current bag as a
// two-column tree, one "task[N]" row per task with its action id, type,
// start and end time, duration, final state and, for a failed task, the
// fail reason. Times the recording only bounds carry "Before " or "After ".
//
// A double click on a time value, or its "Go to time: ..." entry, seeks the
// model there; the name cell of a task row offers the motor current
// recorded during the task as "time_in_bag, motor_current" lines.
//
// The tree is built once from the bag current when the dialog is made; the
// menu entries read the model's current bag when they run.

#include <memory>

#include <QDialog>

namespace Ui {
class MoveTaskListDialog;
}

class DataCenter;
class QMenu;
class QPoint;
class QTreeWidgetItem;

// Task rows keep their index in the bag's move-task list (int) in this
// column-0 role.
constexpr int MoveTaskIndexRole = Qt::UserRole + 12;

class MoveTaskListDialog : public QDialog {
  Q_OBJECT

 public:
  // `model` is not owned and must outlive the dialog.
  MoveTaskListDialog(DataCenter* model, QWidget* parent);
  ~MoveTaskListDialog() override;

  // The context menu of the cell at `position` (tree viewport coordinates):
  // the copy entries, the task's time series submenu, the time entries.
  // Null when no row is there.
  std::unique_ptr<QMenu> contextMenu(const QPoint& position);

 public slots:
  void onTreeWidgetCustomContextMenuRequested(const QPoint& position);
  void onTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int column);

 private:
  std::unique_ptr<Ui::MoveTaskListDialog> _ui;
  DataCenter* _model;
  QTreeWidgetItem* _tasksItem = nullptr;
};

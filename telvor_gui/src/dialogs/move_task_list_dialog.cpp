/*
 * Turns the move-task records of a bag into tree rows and answers clicks on them. The constructor
 * stores what the handlers need later: the task's index on the first cell of its row and a
 * date-time on each time value. The menu and double-click handlers read these roles back instead
 * of parsing the cell texts, then seek the model or copy motor currents. The rows are a snapshot,
 * while the handlers ask the model for its bag again, so a stored index is checked against the
 * present list before use.
 */
#include "dialogs/move_task_list_dialog.h"

#include <algorithm>
#include <cstdint>

#include <QAction>
#include <QBrush>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QStringList>
#include <QTreeWidgetItem>

#include <quor_msgs/baseboard_state.h>

#include "core/data_center.h"
#include "dialogs/dialog_fit.h"
#include "dialogs/tree_helpers.h"
#include "messages/message_value_texts.h"
#include "tools/bag_maps.h"
#include "tools/move_task_list.h"
#include "tools/navi_frame_store.h"
#include "tools/time_text.h"
#include "ui_move_task_list_dialog.h"

namespace {

// These values are compared with a record's finalState. They choose the colour of the state cell,
// and the failed state alone adds a fail_reason row.
constexpr int32_t kMoveStateSucceeded = 4;
constexpr int32_t kMoveStateFailed = 5;
constexpr int32_t kMoveStateCancelled = 6;

// Any flag other than the two bounds gives an empty prefix, so the stamp then stands by itself.
QString timePrefix(int32_t flag) {
  switch (flag) {
    case quor::kMoveTaskTimeBefore:
      return QStringLiteral("Before ");
    case quor::kMoveTaskTimeAfter:
      return QStringLiteral("After ");
    default:
      return QString();
  }
}

int64_t nanoseconds(const ros::Time& time) {
  // Both parts are widened before the arithmetic: 1700000000 s becomes 1.7e18 ns, far beyond 32
  // bits but within the 9.2e18 that int64_t holds.
  return int64_t(time.sec) * 1000000000 + int64_t(time.nsec);
}

// An end known only as "before" leaves no usable length, so that case is settled first. A start
// before its stamp or an end after its stamp makes the difference a lower bound, marked "> ". From
// 10.0 s to 12.5 s the difference is 2500000000 ns, or 2.5 s.
QString durationText(const quor::MoveTaskRecord& task) {
  if (task.endFlag == quor::kMoveTaskTimeBefore) {
    return QStringLiteral("Unknown");
  }
  // Bag stamps are subtracted in nanoseconds: ros::Time arithmetic throws
  // on a result out of its range.
  const double seconds = double(nanoseconds(task.endTime) - nanoseconds(task.startTime)) * 1e-9;
  const QString text = quor::formatDurationSeconds(seconds);
  if (task.startFlag == quor::kMoveTaskTimeBefore || task.endFlag == quor::kMoveTaskTimeAfter) {
    return QStringLiteral("> ") + text;
  }
  return text;
}

Qt::GlobalColor finalStateColor(int32_t state) {
  switch (state) {
    case kMoveStateSucceeded:
      return Qt::darkGreen;
    case kMoveStateFailed:
      return Qt::darkRed;
    case kMoveStateCancelled:
      return Qt::darkYellow;
    default:
      return Qt::lightGray;
  }
}

// The number stays beside the text, so the raw value can still be read from the row.
QString enumText(const QString& text, int32_t value) {
  return QStringLiteral("%1 (%2)").arg(text).arg(value);
}

void addTimeRow(QTreeWidgetItem* task, const char* name, int32_t flag, const ros::Time& stamp) {
  auto* row = new QTreeWidgetItem(
      task, {QString::fromLatin1(name), timePrefix(flag) + quor::formatStamp(stamp)});
  // The time is kept on the value column only, so a double click on the name cell finds none and
  // does nothing.
  row->setData(1, TimeRole, quor::dateTimeFromStamp(stamp));
}

// Every "/baseboard_state" message seen from the first frame at or after
// the task's start to the last frame not after its end, once each, at the
// offset of the first frame that carries it.
QString motorCurrentText(const quor::BagMaps& bag, const quor::MoveTaskRecord& task) {
  // The heading is always there, so a task without messages in its stretch still copies this one
  // line.
  QStringList lines{QStringLiteral("time_in_bag, motor_current")};
  const quor::NaviFrameStore& frames = bag.naviFrames();
  const int64_t start = nanoseconds(task.startTime);
  const int64_t end = nanoseconds(task.endTime);
  const std::vector<ros::Time>& stamps = frames.stamps();
  // The binary search needs the stamps in ascending order. The position it finds is then used as a
  // frame index, so stamps and frames must run in the same order.
  const auto from = std::lower_bound(
      stamps.begin(), stamps.end(), start,
      [](const ros::Time& stamp, int64_t time) { return nanoseconds(stamp) < time; });
  auto frame = frames.iteratorAt(size_t(from - stamps.begin()));
  bool first = true;
  const quor_msgs::BaseboardState* previous = nullptr;
  for (const auto last = frames.end(); frame != last && nanoseconds(frame->stamp) <= end; ++frame) {
    const quor_msgs::BaseboardState* message = frame->baseboardState.get();
    // Repeats are recognised by the message's address, not its content. Frames carrying A, A, B
    // give two lines, and two separate messages with equal currents still give one each.
    if (!first && message == previous) {
      continue;
    }
    first = false;
    previous = message;
    if (message != nullptr) {
      lines.append(QStringLiteral("%1, %2")
                       .arg(QString::number(frame->relativeStamp, 'f', 4))
                       .arg(QString::number(double(message->motor_current), 'f', 4)));
    }
  }
  return lines.join('\n');
}

}  // namespace

MoveTaskListDialog::MoveTaskListDialog(DataCenter* model, QWidget* parent)
    : QDialog(parent), _ui(std::make_unique<Ui::MoveTaskListDialog>()), _model(model) {
  _ui->setupUi(this);
  QTreeWidget* tree = _ui->treeWidget;
  _tasksItem = new QTreeWidgetItem(tree, {tr("Move tasks")});
  // This copy of the pointer holds the bag while the rows are filled. Without a bag the count is 0
  // and only the heading row appears.
  const sp<quor::BagMaps> bag = model->bagMaps;
  const int count = bag ? int(bag->moveTasks.size()) : 0;
  for (int index = 0; index < count; ++index) {
    const quor::MoveTaskRecord& task = bag->moveTasks[size_t(index)];
    auto* row = new QTreeWidgetItem(_tasksItem, {QStringLiteral("task[%1]").arg(index)});
    // Set on column 0 only, which is why the menu offers the time series on a task's name cell and
    // nowhere else.
    row->setData(0, MoveTaskIndexRole, index);
    new QTreeWidgetItem(row, {tr("action_id"), QString::number(int32_t(task.actionId))});
    new QTreeWidgetItem(row, {tr("type"), enumText(telvor_gui::moveActionTypeText(task.actionType),
                                                   task.actionType)});
    addTimeRow(row, "start_time", task.startFlag, task.startTime);
    addTimeRow(row, "end_time", task.endFlag, task.endTime);
    new QTreeWidgetItem(row, {tr("duration"), durationText(task)});
    auto* state = new QTreeWidgetItem(
        row,
        {tr("final_state"), enumText(telvor_gui::moveStateText(task.finalState), task.finalState)});
    state->setForeground(1, QBrush(finalStateColor(task.finalState)));
    if (task.finalState == kMoveStateFailed) {
      new QTreeWidgetItem(
          row, {tr("fail_reason"),
                enumText(telvor_gui::planningFailReasonText(task.failReason), task.failReason)});
    }
  }
  // Expanding comes first because the column is measured from the rows laid out, and collapsed
  // children would not count. The dialog is fitted last, to the final column width.
  tree->expandAll();
  tree->resizeColumnToContents(0);
  fitDialogToTree(this, tree);

  connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(tree, &QTreeWidget::customContextMenuRequested, this,
          &MoveTaskListDialog::onTreeWidgetCustomContextMenuRequested);
  connect(tree, &QTreeWidget::itemDoubleClicked, this,
          &MoveTaskListDialog::onTreeWidgetItemDoubleClicked);
}

// Defined here, where the Ui class is complete, because the header only declares it and unique_ptr
// needs the full type to delete it.
MoveTaskListDialog::~MoveTaskListDialog() = default;

std::unique_ptr<QMenu> MoveTaskListDialog::contextMenu(const QPoint& position) {
  QTreeWidgetItem* item = nullptr;
  int column = -1;
  std::unique_ptr<QMenu> menu = makeTreeContextMenu(_ui->treeWidget, position, &item, &column);
  // No menu means no row at that position, so `item` must not be used before this test.
  if (!menu) {
    return menu;
  }
  const sp<quor::BagMaps> bag = _model->bagMaps;
  const QVariant indexData = item->data(column, MoveTaskIndexRole);
  // The type test matters because toInt() on an empty variant gives 0, which would pass for the
  // first task.
  if (bag && indexData.type() == QVariant::Int) {
    const int index = indexData.toInt();
    if (index >= 0 && size_t(index) < bag->moveTasks.size()) {
      // A copy of the record, captured by the action below, so the action does not depend on the
      // list staying as it is.
      const quor::MoveTaskRecord task = bag->moveTasks[size_t(index)];
      // A task seen only in the first frame has no stretch of its own.
      if (!(task.startFlag == quor::kMoveTaskTimeBefore &&
            task.endFlag == quor::kMoveTaskTimeBefore)) {
        QMenu* series = menu->addMenu(tr("Copy task time series data"));
        DataCenter* model = _model;
        connect(series->addAction(QStringLiteral("motor_current")), &QAction::triggered,
                [model, task] {
                  const sp<quor::BagMaps> current = model->bagMaps;
                  if (current) {
                    QGuiApplication::clipboard()->setText(motorCurrentText(*current, task),
                                                          QClipboard::Clipboard);
                  }
                });
      }
    }
  }
  DataCenter* model = _model;
  addTimeContextMenuActions(item, menu.get(),
                            [model](const ros::Time& stamp) { model->seekToTime(stamp); });
  return menu;
}

void MoveTaskListDialog::onTreeWidgetCustomContextMenuRequested(const QPoint& position) {
  std::unique_ptr<QMenu> menu = contextMenu(position);
  // The position is in viewport coordinates, so the viewport and not the tree does the mapping.
  // The menu is owned here until the call returns.
  popUpMenuIfAny(menu.get(), _ui->treeWidget->viewport()->mapToGlobal(position));
}

void MoveTaskListDialog::onTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int column) {
  const QDateTime time = item->data(column, TimeRole).toDateTime();
  // Cells without a stored time give an invalid date-time and are ignored.
  if (time.isValid()) {
    _model->seekToTime(quor::stampFromDateTime(time));
  }
}

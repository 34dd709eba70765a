/*
 * Lists the V2X payloads of a bag for one direction as a tree, with the fields of each payload a
 * decoder accepts. The constructor builds the tree once: the messages are collected from the
 * navigation frames, each becomes a detached row with its stamp, bytes and decoded fields, and the
 * rows join the root in batches. Time rows also carry their time as data, which the double click
 * and the context menu use to move the model to that moment.
 */
#include "pages/v2x_message_list_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include <QBrush>
#include <QByteArray>
#include <QList>
#include <QMenu>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <quor_msgs/uint8_array.h>

#include "core/busy_scope.h"
#include "core/data_center.h"
#include "core/shown_part.h"
#include "dialogs/cell_text.h"
#include "dialogs/dialog_fit.h"
#include "dialogs/tree_helpers.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame.h"
#include "tools/time_text.h"
#include "ui_v2x_message_list_dialog.h"
#include "v2x/door_control.h"
#include "v2x/door_state.h"
#include "v2x/footprint_answer.h"
#include "v2x/footprint_query.h"
#include "v2x/robot_intent.h"
#include "v2x/robot_trend.h"

namespace {

// Message rows are handed to the tree this many at a time.
constexpr int kBatchSize = 1000;

using PayloadMessage = boost::shared_ptr<const quor_msgs::UInt8Array>;

// Shares the message rather than copying its bytes. The stamp comes from the frame, not from the
// payload.
struct CollectedMessage {
  ros::Time stamp;  // of the first navigation frame that carries the message
  PayloadMessage message;
};

// Each message of the topic once, in frame order.
std::vector<CollectedMessage> collectMessages(const quor::BagMaps* bag, unsigned kind) {
  std::vector<CollectedMessage> messages;
  // Without a bag the result is empty, and the tree keeps just its titled root.
  if (bag == nullptr) {
    return messages;
  }
  // Successive frames may carry the same message object, so each is compared by address with the
  // last one taken. Frames with A, A, none, A, B give A, B. Two separate messages with equal bytes
  // are both listed.
  const quor_msgs::UInt8Array* last = nullptr;
  for (const quor::NaviFrame& frame : bag->naviFrames()) {
    // Any kind but kInbound reads the outbound message, so the caller has to turn other values
    // away first, as buildTree does.
    const PayloadMessage& message =
        kind == V2xMessageListDialog::kInbound ? frame.v2xInbound : frame.v2xOutbound;
    if (!message || message.get() == last) {
      continue;
    }
    last = message.get();
    messages.push_back({frame.stamp, message});
  }
  return messages;
}

// The helpers here are free functions without a tr() of their own; this looks the text up in the
// dialog's translation context.
QString translated(const char* text) {
  return V2xMessageListDialog::tr(text);
}

QString fromStd(const std::string& text) {
  return QString::fromStdString(text);
}

// Six significant digits hide the noise of a float widened to double: 0.3f shows as "0.3". Large
// values turn to exponents, as 1234567 to "1.23457e+06".
QString general(double value) {
  return QString::number(value, 'g', 6);
}

// The number follows the name, so that a value without a known name can still be told: "[unknown]
// (42)".
QString enumText(const QString& text, int32_t value) {
  return QStringLiteral("%1 (%2)").arg(text).arg(value);
}

// Values are shown cut when long, copied whole (dialogs/cell_text.h).
QTreeWidgetItem* addRow(QTreeWidgetItem* parent, const char* name, const QString& value) {
  // Constructing the row with a parent appends it there, and the parent then owns it. The name
  // goes to column 0 and the value to column 1.
  auto* row = new QTreeWidgetItem(parent, {translated(name)});
  setCellText(row, 1, value);
  return row;
}

// A text of a decoded payload, which the row keeps.
QTreeWidgetItem* addRow(QTreeWidgetItem* parent, const char* name, const SharedText& value) {
  auto* row = new QTreeWidgetItem(parent, {translated(name)});
  setCellText(row, 1, value);
  return row;
}

void addTimeRow(QTreeWidgetItem* parent, const char* name, const ros::Time& stamp) {
  // One local-time conversion for the text and the time.
  const QDateTime time = quor::dateTimeFromStamp(stamp);
  QTreeWidgetItem* row = addRow(parent, name, quor::formatDateTime(time));
  // This is what makes the row seekable: the double click handler reads the time from this role,
  // not from the text. It has to be in the column the user clicks, the value column.
  row->setData(1, TimeRole, time);
}

// Both a null and an empty name count as unknown.
QString doorStateText(int32_t state) {
  const char* name = doorStateValueName(state);
  return enumText(
      name != nullptr && name[0] != '\0' ? QString::fromLatin1(name) : QStringLiteral("[unknown]"),
      state);
}

// The state is a raw byte of the payload and may hold any value, hence the default case. enumText
// takes it as a 32-bit integer, so it is printed as a number and not as a character.
QString intentStateText(uint8_t state) {
  switch (state) {
    case uint8_t(RobotIntentState::none):
      return enumText(QStringLiteral("none"), state);
    case uint8_t(RobotIntentState::waitingForOccupiedDestination):
      return enumText(QStringLiteral("waitingForOccupiedDestination"), state);
    case uint8_t(RobotIntentState::movingToUnoccupiedDestination):
      return enumText(QStringLiteral("movingToUnoccupiedDestination"), state);
    default:
      return enumText(QStringLiteral("[unknown]"), state);
  }
}

// The texts are passed together with `decoded`, which owns them, because the strings are members
// of that object and end with it. The flag and pose rows are made empty and then filled by the
// cell helpers.
void addTrendRows(QTreeWidgetItem* item, const sp<quor::RobotTrend>& decoded) {
  const quor::RobotTrend& trend = *decoded;
  setBoolCell(addRow(item, "active", QString()), trend.active);
  setBoolCell(addRow(item, "idle", QString()), trend.idle);
  addRow(item, "uid", sharedText(decoded, trend.uid));
  addRow(item, "map uid", sharedText(decoded, trend.map_uid));
  addRow(item, "radius", general(double(trend.radius)));
  kivo::Pose2 pose;
  // The position is the first point of the trend, while the heading is a field of its own. An
  // empty trend has no first point, so x and y become NaN rather than a false position at the
  // origin.
  pose.x = trend.trend.empty() ? std::numeric_limits<float>::quiet_NaN() : trend.trend[0].x;
  pose.y = trend.trend.empty() ? std::numeric_limits<float>::quiet_NaN() : trend.trend[0].y;
  pose.theta = trend.heading;
  setPoseCell(addRow(item, "pose", QString()), pose);
  addRow(item, "footprint digest", sharedText(decoded, trend.footprint_digest));
}

// Rows depend on the state: waiting gives uid, state, destination and start time; moving gives the
// first three; none and unknown values give only uid and state.
void addIntentRows(QTreeWidgetItem* item, const sp<quor::RobotIntent>& decoded) {
  const quor::RobotIntent& intent = *decoded;
  addRow(item, "uid", sharedText(decoded, intent.uid));
  addRow(item, "state", intentStateText(intent.state));
  if (intent.state == uint8_t(RobotIntentState::waitingForOccupiedDestination) ||
      intent.state == uint8_t(RobotIntentState::movingToUnoccupiedDestination)) {
    addRow(item, "destination",
           QStringLiteral("(%1, %2)")
               .arg(general(double(intent.destination_x)), general(double(intent.destination_y))));
  }
  if (intent.state == uint8_t(RobotIntentState::waitingForOccupiedDestination)) {
    addTimeRow(item, "start time", intent.start_time);
  }
}

// Adds the decoded fields below `item` and returns the type name; empty
// when no decoder accepts the bytes.
QString addDecodedRows(QTreeWidgetItem* item, const uint8_t* bytes, int32_t length) {
  // The decoders are tried in turn and the first to accept the bytes names the type, so changing
  // the order could change the result for bytes that more than one accepts. Rows are added only
  // after a decoder has accepted, so a failed attempt leaves nothing below `item`.
  if (sp<quor::RobotTrend> trend = quor::RobotTrend::makeWithBytes(bytes, length)) {
    addTrendRows(item, trend);
    return QStringLiteral("RobotTrend");
  }
  DoorState doorState;
  if (doorState.decode(bytes, length)) {
    addRow(item, "id", fromStd(doorState.id));
    addRow(item, "state", doorStateText(doorState.state));
    // The etc row appears only for an open door.
    if (doorState.state == int32_t(DoorStateValue::open)) {
      addRow(item, "etc", general(double(doorState.etc)));
    }
    return QStringLiteral("DoorState");
  }
  DoorControl doorControl;
  if (doorControl.decode(bytes, length)) {
    addRow(item, "id", fromStd(doorControl.id));
    addRow(item, "cmd", fromStd(doorControl.cmd));
    return QStringLiteral("DoorControl");
  }
  if (sp<quor::RobotIntent> intent = quor::RobotIntent::makeWithBytes(bytes, length)) {
    addIntentRows(item, intent);
    return QStringLiteral("RobotIntent");
  }
  FootprintQuery query;
  if (query.decode(bytes, length)) {
    // The digests become child rows "[0]", "[1]" and so on; a query without digests leaves this
    // row childless.
    QTreeWidgetItem* digests = addRow(item, "digests", QString());
    for (size_t i = 0; i < query.digests.size(); ++i) {
      auto* row = new QTreeWidgetItem(digests, {QStringLiteral("[%1]").arg(i)});
      setCellText(row, 1, fromStd(query.digests[i]));
    }
    return QStringLiteral("FootprintQuery");
  }
  FootprintAnswer answer;
  if (answer.decode(bytes, length)) {
    addRow(item, "digest", fromStd(answer.digest));
    return QStringLiteral("FootprintAnswer");
  }
  return QString();
}

// The "msg[index]" row of one message, not yet in a tree.
QTreeWidgetItem* makeMessageItem(int index, const CollectedMessage& entry) {
  auto* item = new QTreeWidgetItem({QStringLiteral("msg[%1]").arg(index)});
  const std::vector<uint8_t>& payload = entry.message->data;
  addTimeRow(item, "stamp", entry.stamp);
  addRow(item, "byte count", QString::number(payload.size()));
  // Cut before the conversion to hex, which takes about three characters per byte: 01 ab ff is
  // eight characters for three bytes.
  const size_t shown = std::min(payload.size(), V2xMessageListDialog::kMaxShownPayloadBytes);
  // fromRawData does not copy, so `raw` must not outlive the payload; toHex then makes a text of
  // its own.
  const QByteArray raw =
      QByteArray::fromRawData(reinterpret_cast<const char*>(payload.data()), int(shown));
  // What is left out comes first, where the row is not cut by the column.
  QString bytes = QString::fromLatin1(raw.toHex(' '));
  if (shown < payload.size())
    bytes = firstShownText(shown, payload.size()) + QStringLiteral(": ") + bytes;
  addRow(item, "bytes", bytes);
  // The decoders take a 32-bit length; nothing that long is a V2X payload.
  const QString type = payload.size() <= size_t(std::numeric_limits<int32_t>::max())
                           ? addDecodedRows(item, payload.data(), int32_t(payload.size()))
                           : QString();
  // An empty type marks a payload no decoder accepted, or one too long to be tried. Its stamp,
  // byte count and bytes are still listed.
  if (type.isEmpty()) {
    item->setText(1, QStringLiteral("[Unknown]"));
    item->setForeground(1, QBrush(Qt::gray));
  } else {
    item->setText(1, type);
    item->setForeground(1, QBrush(Qt::darkGreen));
  }
  return item;
}

}  // namespace

// The order matters: setupUi creates the tree, buildTree fills it, and only then can the dialog be
// fitted to its contents. The model must not be null, since building reads its bag.
V2xMessageListDialog::V2xMessageListDialog(DataCenter* model, unsigned kind, QWidget* parent)
    : QDialog(parent), _ui(std::make_unique<Ui::V2xMessageListDialog>()), _model(model) {
  _ui->setupUi(this);
  // Every V2X payload of the bag is decoded for the list.
  whileBusy([&] { buildTree(kind); });
  fitDialogToTree(this, _ui->treeWidget);

  connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(_ui->treeWidget, &QTreeWidget::customContextMenuRequested, this,
          &V2xMessageListDialog::onTreeWidgetCustomContextMenuRequested);
  connect(_ui->treeWidget, &QTreeWidget::itemDoubleClicked, this,
          &V2xMessageListDialog::onTreeWidgetItemDoubleClicked);
}

// Defined here because the unique_ptr member needs the complete Ui type to delete it.
V2xMessageListDialog::~V2xMessageListDialog() = default;

void V2xMessageListDialog::buildTree(unsigned kind) {
  QTreeWidget* tree = _ui->treeWidget;
  // Deleting the root takes it out of the tree along with all its message rows, so a rebuild does
  // not add to the old list.
  delete _rootItem;
  _rootItem = new QTreeWidgetItem(tree);
  // A kind that is neither direction leaves a bare root without text or messages.
  if (kind != kInbound && kind != kOutbound) {
    return;
  }
  if (kind == kInbound) {
    setWindowTitle(tr("V2x inbound message list"));
    _rootItem->setText(0, tr("V2X Inbound Messages"));
  } else {
    setWindowTitle(tr("V2x outbound message list"));
    _rootItem->setText(0, tr("V2X Outbound Messages"));
  }

  const std::vector<CollectedMessage> messages = collectMessages(_model->bagMaps.get(), kind);
  // Stops the tree from repainting for each batch. Every path from here has to reach the call that
  // turns updates on again, or the tree would stay frozen.
  tree->setUpdatesEnabled(false);
  QList<QTreeWidgetItem*> batch;
  batch.reserve(kBatchSize);
  for (size_t i = 0; i < messages.size(); ++i) {
    batch.append(makeMessageItem(int(i), messages[i]));
    // Flushes a full batch, and the last one however small: 2500 messages go in as 1000, 1000 and
    // 500. Without the second test the final 500 would be lost, and their rows leaked.
    if (batch.size() == kBatchSize || i + 1 == messages.size()) {
      _rootItem->addChildren(batch);
      batch.clear();
    }
  }
  // Opened before the column is measured, so that the message rows count for its width. The
  // message rows themselves stay collapsed.
  _rootItem->setExpanded(true);
  tree->resizeColumnToContents(0);
  tree->setUpdatesEnabled(true);
}

// Returns null when the tree helper offers no menu at `position`; otherwise `item` has been set to
// the row the time actions are for.
std::unique_ptr<QMenu> V2xMessageListDialog::contextMenu(const QPoint& position) {
  QTreeWidgetItem* item = nullptr;
  std::unique_ptr<QMenu> menu = makeTreeContextMenu(_ui->treeWidget, position, &item);
  if (!menu) {
    return menu;
  }
  // A local copy, so that the action captures the model alone and not the dialog.
  DataCenter* model = _model;
  addTimeContextMenuActions(item, menu.get(),
                            [model](const ros::Time& stamp) { model->seekToTime(stamp); });
  return menu;
}

void V2xMessageListDialog::onTreeWidgetCustomContextMenuRequested(const QPoint& position) {
  std::unique_ptr<QMenu> menu = contextMenu(position);
  popUpMenuIfAny(menu.get(), _ui->treeWidget->viewport()->mapToGlobal(position));
}

// Looks only at the clicked column. addTimeRow stores the time in column 1, so a double click on
// the value of a time row seeks there, while one on its name finds no valid time and does nothing.
void V2xMessageListDialog::onTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int column) {
  const QDateTime time = item->data(column, TimeRole).toDateTime();
  if (time.isValid()) {
    _model->seekToTime(quor::stampFromDateTime(time));
  }
}

/*
 * Fills a tree once with the summary of a bag and offers its texts for copying. The constructor
 * makes the fixed rows first, then one row per topic with its details as children. Each topic row
 * carries its message definition as item data, which contextMenu later reads back, so the menu
 * needs nothing from the bag summary.
 */
#include "dialogs/bag_info_dialog.h"

#include <QAction>
#include <QBrush>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTreeWidgetItem>

#include "dialogs/cell_text.h"
#include "dialogs/dialog_fit.h"
#include "dialogs/tree_helpers.h"
#include "tools/bag_info.h"
#include "tools/time_text.h"
#include "ui_bag_info_dialog.h"

namespace {

// The length is passed along, so the text need not end in a zero byte.
QString utf8(const StringSlice& text) {
  return QString::fromUtf8(text.data(), text.length());
}

// A state outside the four known ones gets light gray, so an unexpected value still gives a
// readable row.
Qt::GlobalColor parseStateColor(int32_t state) {
  switch (state) {
    case quor::kTopicParseNone:
      return Qt::black;
    case quor::kTopicParseOk:
      return Qt::darkGreen;
    case quor::kTopicParseFailed:
      return Qt::red;
    case quor::kTopicParsePartlyOk:
      return Qt::darkYellow;
    default:
      return Qt::lightGray;
  }
}

}  // namespace

QString byteSizeText(uint64_t bytes) {
  QString shortForm;
  if (bytes < 1000) {
    shortForm = QStringLiteral("%1B").arg(bytes);
  } else {
    static const char kUnits[] = "KMGTPE";
    // `value` counts in the unit below `*unit`, which is why it is divided by 1000.0 once more for
    // display. 1234567 is too large for K, becomes 1234 and shows as 1.23M; 999999999 becomes
    // 999999, still below the limit, and rounds to 1000.00M.
    uint64_t value = bytes;
    for (const char* unit = kUnits; *unit != '\0'; ++unit) {
      // 2^64 is below 1000^7, so the walk stops at E at the latest.
      if (value < 1000000 || unit[1] == '\0') {
        shortForm = QStringLiteral("%1%2")
                        .arg(QString::number(double(value) / 1000.0, 'f', 2))
                        .arg(QLatin1Char(*unit));
        break;
      }
      value /= 1000;
    }
  }
  return QStringLiteral("%1 (%2)").arg(shortForm).arg(bytes);
}

BagInfoDialog::BagInfoDialog(const quor::BagInfo& info, QWidget* parent)
    : QDialog(parent), _ui(std::make_unique<Ui::BagInfoDialog>()) {
  _ui->setupUi(this);
  QTreeWidget* tree = _ui->treeWidget;
  // The order is fixed: the code below fills the rows by index, and "topics" must stay at index
  // 10.
  const char* const names[] = {"full path",         "file name",     "robot uid", "version",
                               "duration",          "start",         "end",       "file size",
                               "message data size", "message count", "topics"};
  QTreeWidgetItem* rows[std::size(names)];
  for (size_t i = 0; i < std::size(names); ++i) {
    rows[i] = new QTreeWidgetItem(tree, {tr(names[i])});
  }
  _topicsItem = rows[10];
  _topicsItem->setExpanded(true);
  // Measured before the topic rows exist, so this call sees only the fixed names.
  tree->resizeColumnToContents(0);

  // Texts of the bag are shown cut when long, copied whole.
  setCellText(rows[0], 1, utf8(info.path));
  setCellText(rows[1], 1, utf8(info.fileName));
  setCellText(rows[2], 1, utf8(info.robotId));
  setCellText(rows[3], 1, utf8(info.version));
  rows[4]->setText(1, quor::formatDuration(info.duration));
  rows[5]->setText(1, quor::formatStamp(info.begin));
  rows[6]->setText(1, quor::formatStamp(info.end));
  rows[7]->setText(1, byteSizeText(info.fileSize));
  rows[8]->setText(1, byteSizeText(info.messageDataSize));
  rows[9]->setText(1, QString::number(info.messageCount));

  clearTreeWidgetItemChildren(_topicsItem);
  for (size_t i = 0; i < info.topics.size(); ++i) {
    const quor::TopicInfo& topic = info.topics[i];
    auto* row = new QTreeWidgetItem(_topicsItem, {QStringLiteral("[%1]").arg(i)});
    setCellText(row, 1, utf8(topic.topic));
    // Kept on column 1, where contextMenu looks whichever column was clicked. The child rows get
    // no such data and so no definition entry.
    row->setData(1, MessageDefinitionRole, utf8(topic.messageDefinition));
    row->setForeground(1, QBrush(parseStateColor(topic.parseState)));
    new QTreeWidgetItem(row, {tr("msg"), QString::number(topic.messageCount)});
    setCellText(new QTreeWidgetItem(row, {tr("type")}), 1, utf8(topic.datatype));
    setCellText(new QTreeWidgetItem(row, {tr("md5")}), 1, utf8(topic.md5sum));
    new QTreeWidgetItem(row, {tr("size"), byteSizeText(topic.dataSize)});
    new QTreeWidgetItem(
        row, {tr("parse state"), QString::fromLatin1(quor::topicParseStateText(topic.parseState))});
    // This row appears only for a topic that has something to report here.
    if (!topic.leftOut.isEmpty())
      new QTreeWidgetItem(row, {tr("left out"), utf8(topic.leftOut)});
  }

  connect(_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(tree, &QTreeWidget::customContextMenuRequested, this,
          &BagInfoDialog::onTreeWidgetCustomContextMenuRequested);
  // Comes last, once the tree holds all its rows.
  fitDialogToTree(this, tree);
}

// Defined here because unique_ptr needs the complete Ui::BagInfoDialog to delete it, and the
// header only declares that type.
BagInfoDialog::~BagInfoDialog() = default;

std::unique_ptr<QMenu> BagInfoDialog::contextMenu(const QPoint& position) {
  QTreeWidgetItem* item = nullptr;
  std::unique_ptr<QMenu> menu = makeTreeContextMenu(_ui->treeWidget, position, &item);
  // Without a menu `item` may still be null, so it must not be used before this return.
  if (!menu) {
    return menu;
  }
  const QString definition = item->data(1, MessageDefinitionRole).toString();
  if (!definition.isEmpty()) {
    // The text is captured by value, so the action does not depend on the row once the menu is
    // built.
    connect(menu->addAction(tr("Copy message definition")), &QAction::triggered, [definition] {
      QGuiApplication::clipboard()->setText(definition, QClipboard::Clipboard);
    });
  }
  return menu;
}

// The menu is owned here and destroyed on return; the pointer passed on is null where no row was
// hit. The position arrives in viewport coordinates and is mapped to the screen.
void BagInfoDialog::onTreeWidgetCustomContextMenuRequested(const QPoint& position) {
  std::unique_ptr<QMenu> menu = contextMenu(position);
  popUpMenuIfAny(menu.get(), _ui->treeWidget->viewport()->mapToGlobal(position));
}

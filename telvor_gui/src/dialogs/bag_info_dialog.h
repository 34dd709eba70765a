#pragma once
// BagInfoDialog: the summary of the open bag as a read-only two-column
// tree: path, file name, robot, format version, time range, sizes, message
// count, and per topic its message count, type, MD5, data size and how
// well its messages decoded (the topic name coloured by that state). Every
// row can be copied; a topic row also copies its message definition.
//
// Filled once from the summary it is given; it keeps no reference to it.

#include <cstdint>
#include <memory>

#include <QDialog>
#include <QString>

namespace Ui {
class BagInfoDialog;
}

namespace quor {
struct BagInfo;
}  // namespace quor

class QMenu;
class QPoint;
class QTreeWidgetItem;

// Topic rows keep their message definition (QString) in this column-1 role.
constexpr int MessageDefinitionRole = Qt::UserRole + 9;

// "999B (999)", "1.00K (1000)", "1.23M (1234567)", "1000.00M (999999999)":
// below 1000 bytes the count itself, otherwise the value in the largest
// unit (K, M, ... E, powers of 1000) that keeps it below 1000000 of the
// next lower unit, truncated to whole thousands of that lower unit and
// shown with 2 decimals, then the exact count.
QString byteSizeText(uint64_t bytes);

class BagInfoDialog : public QDialog {
  Q_OBJECT

 public:
  BagInfoDialog(const quor::BagInfo& info, QWidget* parent);
  ~BagInfoDialog() override;

  // The context menu of the row at `position` (tree viewport coordinates):
  // the copy entries, then "Copy message definition" on topic rows. Null
  // when no row is there.
  std::unique_ptr<QMenu> contextMenu(const QPoint& position);

 public slots:
  void onTreeWidgetCustomContextMenuRequested(const QPoint& position);

 private:
  std::unique_ptr<Ui::BagInfoDialog> _ui;
  QTreeWidgetItem* _topicsItem = nullptr;
};

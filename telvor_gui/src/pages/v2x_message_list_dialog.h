#pragma once
// V2xMessageListDialog: every V2X payload of the open bag in one direction,
// received ("/v2x/inbound") or sent ("/v2x/outbound"), as a two-column
// tree. Each distinct message gets a "msg[N]" row with its type (the first
// V2X decoder that accepts the bytes, "[Unknown]" when none does), the
// stamp of the first navigation frame that carries it, its byte count, its
// bytes in hex (of a longer payload the first kMaxShownPayloadBytes,
// followed by "(first 262144 of N shown)") and the decoded fields.
//
// A double click on a time value, or its "Go to time: ..." entry, seeks the
// model there. The tree is built once from the bag current when the dialog
// is made; a long bag's rows are added in batches with the tree's updates
// paused.

#include <cstddef>
#include <memory>

#include <QDialog>

namespace Ui {
class V2xMessageListDialog;
}

class DataCenter;
class QMenu;
class QPoint;
class QTreeWidgetItem;

class V2xMessageListDialog : public QDialog {
  Q_OBJECT

 public:
  // Which payloads the dialog lists.
  static constexpr unsigned kInbound = 1;
  static constexpr unsigned kOutbound = 2;
  // The "bytes" row shows at most this many bytes, the first ones.
  // Measured on the window opening the list with a payload of 655360
  // bytes: each byte costs about 50 ns and 6 bytes of text. The largest
  // payload a robot sends, a trend with a path of 32767 points, is about
  // 131 KB; 262144 bytes take about 15 ms.
  static constexpr size_t kMaxShownPayloadBytes = 262144;

  // `model` is not owned and must outlive the dialog. A `kind` other than
  // kInbound and kOutbound gives an empty root row.
  V2xMessageListDialog(DataCenter* model, unsigned kind, QWidget* parent);
  ~V2xMessageListDialog() override;

  // The context menu of the cell at `position` (tree viewport coordinates):
  // the copy entries, then the time entries. Null when no row is there.
  std::unique_ptr<QMenu> contextMenu(const QPoint& position);

 public slots:
  void onTreeWidgetCustomContextMenuRequested(const QPoint& position);
  void onTreeWidgetItemDoubleClicked(QTreeWidgetItem* item, int column);

 private:
  void buildTree(unsigned kind);

  std::unique_ptr<Ui::V2xMessageListDialog> _ui;
  DataCenter* _model;
  QTreeWidgetItem* _rootItem = nullptr;
};

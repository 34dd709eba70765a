#pragma once
// ValueToolTips: in a field/value tree, every value cell (column 1 and
// later), and every label its column cuts short, shows its whole text as its
// tool tip, so that a value or label cut short ("...") can still be read
// where it stands. A cell with a tool tip of its own keeps it; an empty cell
// shows none.
//
// The texts are read when the tool tip is asked for, so rows refreshed
// every frame cost nothing more. A child of its tree, living as long as it.
// GUI thread only.

#include <QObject>

class QModelIndex;
class QString;
class QTreeWidget;
class QWidget;

class ValueToolTips : public QObject {
 public:
  explicit ValueToolTips(QTreeWidget* tree);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Whether `text` of the cell at `index` needs more than `width` pixels.
  bool isCutShort(const QString& text, const QModelIndex& index, int width) const;

  QTreeWidget* _tree;
  QWidget* _viewport;
};

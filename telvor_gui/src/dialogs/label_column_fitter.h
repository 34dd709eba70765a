#pragma once
// LabelColumnFitter: keeps the label column (column 0) of a field/value tree
// as wide as the labels it shows, but never so wide that the value column
// loses its room: the labels take at most kMaxLabelShare of the viewport.
// A tree whose usual values want more room than that leaves gives the
// fitter that room: the labels then give way to it, down to kMinLabelShare
// of the viewport.
// It refits whenever the tree's viewport changes size and a row is
// expanded or collapsed; the tree's owner calls fit() after it refilled
// the tree. Each fit measures up to a thousand rows, so rows opened by the
// hundred in one go (the "*" key on a row of many children) refit once,
// after them: the first few of one turn of the event loop refit at once,
// the rest once when the turn ends. A tree not shown yet gives its labels all the room they need.
// A width the user drags stays until the next fit.
//
// The fitter is a child of its tree and lives as long as it. GUI thread
// only.

#include <QObject>
#include <functional>

class QTreeWidget;
class QWidget;

class LabelColumnFitter : public QObject {
  Q_OBJECT

 public:
  // Share of the viewport width the label column may take at most.
  static constexpr double kMaxLabelShare = 0.65;
  // Share of the viewport width the labels keep when they give way to the
  // value column's room.
  static constexpr double kMinLabelShare = 0.35;
  // Rows opened or closed in one turn of the event loop that refit at once.
  static constexpr int kImmediateFitsPerTurn = 16;

  explicit LabelColumnFitter(QTreeWidget* tree);

  // The pixels the value column keeps, asked for at each fit (they follow
  // the tree's font); the tree is refitted now.
  void setValueRoom(std::function<int()> valueRoom);

  void fit();

  // The label column's width for labels that need `labelWidth` pixels in
  // a viewport `viewportWidth` wide whose value column keeps `valueRoom`.
  static int fittedWidth(int labelWidth, int viewportWidth, int valueRoom = 0);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _onRowOpenedOrClosed();
  void _endTurn();

  QTreeWidget* _tree;
  QWidget* _viewport;
  std::function<int()> _valueRoom;
  int _fitsThisTurn = 0;
  bool _fitPending = false;
};

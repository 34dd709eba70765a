#pragma once
// Where a user right-clicks a widget whose menu is its own
// (Qt::CustomContextMenu) to meet every menu it offers: one place for each
// kind of row or item it holds, the heaviest of the kind.
//
// Kinds: rows of a tree or list are of one kind when they agree in depth
// (past three levels counted as three), in having rows of their own, in
// being checkable, in which of their cell's user data roles are set (and
// their children's) and in whether the clicked cell is empty; a row counts
// once for each column, and only the first 64 rows under a parent are
// looked at for kinds (the rest are weighed). Items of a graphics view are of one kind when they
// are of one class and carry the same keys of data, and lidar point squares
// when they agree in whether their points take fog marks (looked at on the
// first 64 items of a class, so a scan of a million points costs little); a
// group of items is not clicked itself. Besides those: the empty part below a list's or tree's
// rows, the middle of a graphics view, and the middle of any other widget.
//
// Weights, to choose between places: a row weighs the characters of its
// subtree's cells plus its rows, a cell that says it shows the first part
// of something ("first 4096 of 10485760 characters shown") as much as the
// whole (so the row of a large message outweighs the rest); a point of a
// graphics view the items under it.
//
// GUI thread only.

#include <vector>

#include "support/qt/context_menus.h"

namespace telvor_test {

// The places to right-click `widget`, one of each kind.
std::vector<MenuTarget> contextMenuTargets(QWidget& widget);

}  // namespace telvor_test

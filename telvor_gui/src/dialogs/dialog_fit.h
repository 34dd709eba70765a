#pragma once
// Sizing a dialog to what it shows: when the dialog is first shown (before
// it is placed over its parent), it grows from its form's size until its
// tree shows every column whole and its expanded rows, or until its scroll
// areas need no horizontal scroll bar, but not beyond kMaxScreenShare of
// the available area of its screen; a form larger than that shrinks to it.
// Past the limit the widgets elide and scroll as usual.
//
// The measure waits for the show because only then are the widgets inside
// group boxes and tab pages laid out. GUI thread only.

class QAbstractItemView;
class QDialog;
class QTreeView;
class QTreeWidget;

// Share of the screen's available width and height a dialog may take.
constexpr double kMaxScreenShare = 0.9;

void fitDialogToTree(QDialog* dialog, QTreeWidget* tree);

// For dialogs whose pages scroll vertically (the preferences): wide enough
// for the widest page. The pages of a tab widget share one width, so the
// width of the page on show stands for all.
void fitDialogToScrollAreas(QDialog* dialog);

// For a list, or a tree of one level, inside a page that scrolls (the
// preferences): as tall as its header and all its rows, so that it shows
// every row without a scroll bar of its own in a scroll bar of the page's.
// Call once its rows are in.
void fitHeightToRows(QAbstractItemView* view);

// For a tree inside a page that scrolls: every column as wide as its header
// and its cells, and the tree at least as wide as all its columns, so that
// the page asks for their room. Call once its rows are in.
void fitWidthToColumns(QTreeView* tree);

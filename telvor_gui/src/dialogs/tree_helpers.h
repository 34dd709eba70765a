#pragma once
// The helpers that give every inspection tree of the program (field tree,
// bag information, move tasks, V2X messages, lidar points, map features,
// collision results) the same look and right-click behaviour. The trees
// have the field name in column 0 and its value text in column 1; a row
// with an empty value text is a group row whose value lives in its
// children.
//
// A tree's context menu is built by a function of its own that returns the
// menu (makeTreeContextMenu below gives it the copy entries first), and is
// shown only when it holds an action. Copy entries read the row's texts
// when triggered and write to the system clipboard.
//
// GUI thread only; the helpers keep no state.

#include <functional>
#include <memory>

#include <QPoint>
#include <QString>
#include <Qt>

#include "geometry/pose2.h"
#include "object/some.h"

class QByteArray;
class QComboBox;
class QMenu;
class QStringList;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace ros {
class Time;
}  // namespace ros

// Column-1 data roles shared by the trees: the position of a pose row
// (QPointF, metres; a double click centres the map there) and the time of a
// time row (QDateTime, local time of a ROS stamp).
constexpr int PoseRole = Qt::UserRole + 4;
constexpr int TimeRole = Qt::UserRole + 10;

// Puts plain text given as UTF-8 on the clipboard: a copy of hundreds of
// megabytes is held once, in the bytes of the text, rather than in UTF-16
// at twice the size.
void copyUtf8ToClipboard(QByteArray utf8);

// Makes the lines of a row a writer took, at least the row's own: on any
// thread, from values it holds, so that the lines of a hundred thousand
// points are formatted while the window is repainted.
using ChildrenTextMaker = std::function<QStringList()>;

// The maker of the lines of `row` and its descendants as collectChildrenText
// would write them, for a tree that makes some rows only when they are
// opened; an empty one leaves the row to collectChildrenText.
using ChildrenTextWriter =
    std::function<ChildrenTextMaker(QTreeWidgetItem* row, const QString& indent)>;

// Appends the copy entries that fit the clicked cell: on column 0 "Copy
// field=value" (name and value both non-empty) and "Copy field name" (name
// non-empty), then "Copy all children" when the row has children; on
// column 1 "Copy value" when the value is non-empty; nothing elsewhere.
// Texts a cell shows cut (cell_text.h) are copied whole.
// `writer`, when given, writes the rows it knows for "Copy all children".
void addCopyActions(QMenu* menu, QTreeWidgetItem* item, int column,
                    const ChildrenTextWriter& writer = {});

// Appends a line for `item` ("indent name: value", or "indent name" for a
// group row) and, depth first, for each descendant with two more spaces of
// indent per level; rows that `writer` writes are left to it. Texts a cell
// shows cut (cell_text.h) are written whole.
void collectChildrenText(QTreeWidgetItem* item, QStringList* lines, const QString& indent,
                         const ChildrenTextWriter& writer = {});

// The text of a boolean cell: "TRUE", "FALSE", or "N/A" when absent.
QString boolCellText(Some<bool> value);

// Column 1 of a boolean row: boolCellText() in dark green for true, red for
// false, the view's default colour when absent.
void setBoolCell(QTreeWidgetItem* item, Some<bool> value);

// Column 1 of a pose row: "(x, y), ori=theta(degrees°)" with x, y and theta
// (radians) to 3 decimals and the degrees to 1, with PoseRole set to the
// position; "N/A" and no PoseRole for an absent pose.
void setPoseCell(QTreeWidgetItem* item, const Some<kivo::Pose2>& pose);
// The text of a present pose cell.
QString poseText(const kivo::Pose2& pose);

// Appends the time entries of a row whose column-1 TimeRole holds a valid
// date-time (whichever column was clicked); nothing otherwise. The stamp is
// that date-time's millisecond, taken when the menu is built:
//   "Go to time: yyyy-MM-dd hh:mm:ss.zzz"  calls `seekToTime` with it (the
//       model's seek, which stops the player and moves the navigation and
//       lidar frames to the last ones not later than the stamp);
//   "Copy "ros::Time(sec,nsec)""           copies the literal without the
//       quotation marks.
void addTimeContextMenuActions(QTreeWidgetItem* item, QMenu* menu,
                               std::function<void(const ros::Time&)> seekToTime);

// Removes every child of `item` and deletes it with its subtree.
void clearTreeWidgetItemChildren(QTreeWidgetItem* item);

// One entry of a static combo-box table: an ASCII text and its value.
struct ComboBoxEntry {
  const char* text;
  int value;
};

// Appends the table's entries to `box` (their values in Qt::UserRole) and
// makes the last one whose value is `selected` current, without emitting
// currentIndexChanged. The box is not cleared first.
void fillComboBox(QComboBox* box, const ComboBoxEntry* table, int count, int selected);

// The context menu of a tree row for a click at `position` (viewport
// coordinates): the copy entries of the clicked cell, ready for the
// caller's own entries. Null when no row is at the position. `item` and
// `column`, when given, receive the clicked row and column; `writer` is
// handed to addCopyActions.
std::unique_ptr<QMenu> makeTreeContextMenu(QTreeWidget* tree, const QPoint& position,
                                           QTreeWidgetItem** item = nullptr, int* column = nullptr,
                                           const ChildrenTextWriter& writer = {});

// Shows `menu` at `globalPosition` when it holds at least one action; false
// when there was nothing to show.
bool popUpMenuIfAny(QMenu* menu, const QPoint& globalPosition);

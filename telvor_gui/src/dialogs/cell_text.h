#pragma once
// Long texts in the cells of the program's trees and lists. A text field of
// a message (an alert's msg, a map's overlays, an id) may be as long as the
// message, hundreds of megabytes, while Qt lays out the whole text of a
// cell each time it measures or paints it: about 0.4 us a character
// (tree_cell_text_bench), so a 10 MiB text held the window for seconds at
// every paint, and past 100 MiB the cell stayed blank. A cell therefore
// shows at most kMaxCellTextLength characters of a text, the first ones,
// after the words that say so:
//   "first 4096 of 10485760 characters shown: The robot ...…"
// and keeps the whole text for the tree's copy entries ("Copy value",
// "Copy field=value", "Copy all children"), which copy it whole. A text of
// a message is not copied for that: the cell keeps the message alive and
// reads the text from it when a copy asks, and the copy goes to the
// clipboard as the message's own UTF-8 bytes. The cell's tool tip shows
// what the cell shows.
//
// Lengths are in UTF-16 code units, as QString counts them. A text given as
// bytes is the text QString::fromUtf8 makes of them, whatever the bytes (a
// byte that is not part of well-formed UTF-8 is one U+FFFD): the cell
// counts and cuts that text, the one its copies give. GUI thread only.

#include <cstddef>
#include <memory>
#include <string>

#include <QMetaType>
#include <QString>
#include <Qt>

class QByteArray;
class QTreeWidgetItem;

// The most characters a cell shows of its text. A cell of 4,096 characters
// costs a step's layout and paint about 2.4 ms (1.0 ms at 1,000, 28 ms at
// 65,536), and every ordinary text stays whole (the sample map's overlays
// are about 2,000 characters, an alert a line).
constexpr int kMaxCellTextLength = 4096;

// Role of the text a cell was given, when it shows it cut.
constexpr int WholeTextRole = Qt::UserRole + 20;

// UTF-8 bytes that `owner` keeps alive and unchanged (the owner is usually
// the message that holds them).
struct SharedText {
  std::shared_ptr<const void> owner;
  const char* data = nullptr;
  size_t size = 0;
};

// The bytes of a text held by the object `owner` points to; `Pointer` is a
// shared pointer of any kind (boost, std, sp), copied into the result so
// that the object lives as long as the text is needed.
template <class Pointer>
SharedText sharedText(const Pointer& owner, const char* data, size_t size) {
  return SharedText{
      std::shared_ptr<const void>(static_cast<const void*>(owner.get()), [owner](const void*) {}),
      data, size};
}
template <class Pointer>
SharedText sharedText(const Pointer& owner, const std::string& text) {
  return sharedText(owner, text.data(), text.size());
}

// What a cell shows of `text`: the text itself up to kMaxCellTextLength
// characters, else the words "first N of M characters shown: ", its first
// kMaxCellTextLength characters and "…".
QString cellText(const QString& text);
QString cellText(const SharedText& text);

// Column `column` of `item` shows cellText of `text`; a text shown cut is
// kept whole in WholeTextRole for the copies, any earlier one dropped.
void setCellText(QTreeWidgetItem* item, int column, const QString& text);
void setCellText(QTreeWidgetItem* item, int column, const SharedText& text);

// cellText of a text, and whether it is cut: worked out apart from the
// cell, on any thread, when the text is so long that walking it takes
// tenths of a second; then setCellText with it.
struct ShownCellText {
  QString text;
  bool cut = false;
};
ShownCellText shownCellText(const SharedText& text);
void setCellText(QTreeWidgetItem* item, int column, const SharedText& text,
                 const ShownCellText& shown);

// The whole text of a cell: the text setCellText was given when the cell
// still shows what it made of it, else the cell's text.
QString wholeCellText(const QTreeWidgetItem* item, int column);

// What a cell keeps of a text it shows cut.
struct WholeCellText {
  QString shown;     // the cell's text when it was written
  QString text;      // the whole text, when it was given as a QString
  SharedText bytes;  // else its UTF-8 bytes
};
Q_DECLARE_METATYPE(WholeCellText)

// The whole text of a cell as it is held, taken without copying it (the
// QString shares its data, the bytes keep their owner alive), so that a copy
// can be joined away from the GUI thread: `bytes` set for a text of a
// message, else `text`.
WholeCellText heldCellText(const QTreeWidgetItem* item, int column);
// Appends a held text in UTF-8 to `utf8`: a text of a message as its bytes,
// a QString converted a slice at a time, without a whole copy of either on
// the way. Any thread.
void appendHeldText(QByteArray* utf8, const WholeCellText& held);
